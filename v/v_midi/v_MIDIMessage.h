#pragma once

#include <Poco/Timestamp.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace v {

/// One MIDI message, received or sent. A plain value: copied freely and shared between threads
/// as Poco::SharedPtr<MIDIMessage>.
///
/// For channel messages mType is the status byte with the channel bits cleared (0x80..0xE0) and
/// mChannel is 0..15; for system messages mType is the whole status byte (0xF0..0xFF). An empty
/// message has type 0. PITCHBEND and SONGPOSITION keep their whole 14-bit value in mData1.
class MIDIMessage {
public:
    /// The empty message: type 0, channel 0, data 0, no system-exclusive bytes, time now.
    MIDIMessage();
    /// A message holding exactly these four numbers (nothing is masked), time now.
    MIDIMessage(int32_t channel, int32_t type, int32_t data1, int32_t data2);
    /// Parses one message from the front of a byte buffer; malformed bytes give the empty message,
    /// and so does a data byte of 128 or more (a system-exclusive message's bytes between F0 and
    /// F7 included).
    MIDIMessage(const uint8_t* bytes, size_t length);
    /// A packed short message: the word's bytes, lowest first, parsed as a 4-byte buffer.
    explicit MIDIMessage(uint32_t packed);

    /// Hex text, separators of any non-word character allowed ("F0 7E 7F", "f0:7e"); the empty
    /// message when the text does not hold a whole, valid message.
    static MIDIMessage FromHexString(const std::string& text);

    /// Every message found one after another in a buffer, up to the first position that does not
    /// start a complete message. Running status is not supported.
    static std::vector<MIDIMessage> ParseAll(const uint8_t* bytes, size_t length);
    static std::vector<MIDIMessage> ParseAll(const std::vector<uint8_t>& bytes);

    /// The byte length of the message: from the kind, the sysex length for SYSTEMEXCLUSIVE,
    /// 0 for the empty message and for unknown kinds.
    int GetSize() const;
    /// The short message packed into a word: status in bits 0..7, data bytes above; 0 for
    /// SYSTEMEXCLUSIVE and unknown kinds.
    uint32_t Pack() const;
    /// GetSize bytes as upper-case hex digits without separators.
    std::string ToHexString() const;
    /// The message's bytes (GetSize of them).
    std::vector<uint8_t> GetBytes() const;

    /// Same kind and the same bytes; the time stamp never takes part.
    bool Equals(const MIDIMessage& other) const;
    bool operator==(const MIDIMessage& other) const { return Equals(other); }
    bool operator!=(const MIDIMessage& other) const { return !Equals(other); }

    int32_t GetType() const { return mType; }
    int32_t GetChannel() const { return mChannel; }
    int32_t GetData1() const { return mData1; }
    int32_t GetData2() const { return mData2; }
    const std::string& GetSysex() const { return mSysex; }
    const Poco::Timestamp& GetTime() const { return mTime; }
    bool IsEmpty() const { return mType == 0; }

    /// The setters store the number as given: nothing is masked or checked.
    void SetType(int32_t type) { mType = type; }
    void SetChannel(int32_t channel) { mChannel = channel; }
    void SetData1(int32_t data1) { mData1 = data1; }
    void SetData2(int32_t data2) { mData2 = data2; }
    /// The whole system-exclusive message, F0 and F7 included.
    void SetSysex(const std::string& sysex) { mSysex = sysex; }
    void SetTime(const Poco::Timestamp& time) { mTime = time; }

    /// Byte length of a kind (status with channel bits cleared, or a system status); 0 for
    /// SYSTEMEXCLUSIVE (whose length is its own) and for anything that is not a kind.
    static int GetKindSize(int32_t type);

    static constexpr int32_t NOTE_OFF = 0x80;
    static constexpr int32_t NOTE_ON = 0x90;
    static constexpr int32_t POLYPRESSURE = 0xA0;
    static constexpr int32_t CONTROLCHANGE = 0xB0;
    static constexpr int32_t PROGRAMCHANGE = 0xC0;
    static constexpr int32_t CHANNELPRESSURE = 0xD0;
    static constexpr int32_t PITCHBEND = 0xE0;
    static constexpr int32_t SYSTEMEXCLUSIVE = 0xF0;
    static constexpr int32_t QUARTERFRAME = 0xF1;
    static constexpr int32_t SONGPOSITION = 0xF2;
    static constexpr int32_t SONGSELECT = 0xF3;
    static constexpr int32_t TUNEREQUEST = 0xF6;
    static constexpr int32_t CLOCK = 0xF8;
    static constexpr int32_t START = 0xFA;
    static constexpr int32_t CONTINUE = 0xFB;
    static constexpr int32_t STOP = 0xFC;
    static constexpr int32_t ACTIVESENSING = 0xFE;
    static constexpr int32_t SYSTEMRESET = 0xFF;

private:
    int32_t mType = 0;
    int32_t mChannel = 0;
    int32_t mData1 = 0;
    int32_t mData2 = 0;
    std::string mSysex;
    Poco::Timestamp mTime;
};

/// One registered (RPN) or non-registered (NRPN) parameter number change.
class MIDIRPNMessage {
public:
    MIDIRPNMessage();
    MIDIRPNMessage(int32_t channel, int32_t parameter, int32_t value, bool nrpn);

    /// The six CONTROLCHANGE messages that send the change: parameter MSB and LSB, data entry
    /// MSB and LSB, then the RPN null (101 = 127, 100 = 127).
    std::vector<MIDIMessage> ToMessages() const;

    int32_t GetChannel() const { return mChannel; }
    int32_t GetParameter() const { return mParameter; }
    int32_t GetValue() const { return mValue; }
    bool IsNRPN() const { return mNRPN; }
    const Poco::Timestamp& GetTime() const { return mTime; }
    void SetChannel(int32_t channel) { mChannel = channel; }
    void SetParameter(int32_t parameter) { mParameter = parameter; }
    void SetValue(int32_t value) { mValue = value; }
    void SetNRPN(bool nrpn) { mNRPN = nrpn; }
    void SetTime(const Poco::Timestamp& time) { mTime = time; }

private:
    int32_t mChannel = 0;
    int32_t mParameter = 0;
    int32_t mValue = 0;
    bool mNRPN = false;
    Poco::Timestamp mTime;
};

/// Assembles RPN and NRPN changes from the control changes of one input, one state record per
/// channel. Not locked: an input feeds it from its one receive thread.
class MIDIRPNDetector {
public:
    MIDIRPNDetector();

    /// Feeds one control change (channel 0..15). Returns true and fills result when the change
    /// completes a parameter value (data entry 6 or 38 after both parameter bytes are known).
    bool ProcessControlChange(int32_t channel, int32_t controller, int32_t value, MIDIRPNMessage& result);
    /// Feeds a message; anything other than a CONTROLCHANGE is ignored.
    bool Process(const MIDIMessage& message, MIDIRPNMessage& result);
    /// Forgets every partial parameter.
    void Reset();

private:
    struct ChannelState {
        uint8_t parameterMSB = 0xFF;
        uint8_t parameterLSB = 0xFF;
        uint8_t valueMSB = 0xFF;
        uint8_t valueLSB = 0xFF;
        bool nrpn = false;
    };
    std::array<ChannelState, 16> mStates;
};

} // namespace v
