/*
 * Turns raw bytes, packed words and hex text into MIDI message values and back, and converts
 * RPN/NRPN parameter changes to and from control changes. Parsing funnels into the byte-buffer
 * constructor, which leaves the message empty unless the bytes pass its checks. Output funnels
 * through Pack, from which GetBytes, ToHexString and Equals work, except that system-exclusive
 * messages use their stored bytes. GetKindSize supplies the length for both directions. The
 * detector keeps partial parameter numbers per channel between calls, so its result depends on the
 * order in which control changes arrive.
 */
#include "v_midi/v_MIDIMessage.h"

#include <Poco/RegularExpression.h>

namespace v {

namespace {

// Whether the count bytes after the status are data bytes (0 .. 127).
bool DataBytes(const uint8_t* bytes, size_t count) {
    // Starts at 1 because bytes[0] is the status; the caller must have checked that bytes[count]
    // exists. A count of 0 passes, as for the one-byte kinds.
    for (size_t i = 1; i <= count; ++i)
        if (bytes[i] >= 0x80)
            return false;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Compiled once, on first use. The underscore is a word character, so it is not stripped and later
// fails as a hex digit.
const Poco::RegularExpression& NonWordExpression() {
    static const Poco::RegularExpression expression("\\W");
    return expression;
}

} // namespace

MIDIMessage::MIDIMessage() = default;

MIDIMessage::MIDIMessage(int32_t channel, int32_t type, int32_t data1, int32_t data2)
    : mType(type), mChannel(channel), mData1(data1), mData2(data2) {}

// Each early return leaves the member defaults, the empty message. A system-exclusive message must
// fill the whole buffer, while the other kinds ignore surplus bytes, which ParseAll and the packed
// constructor rely on.
MIDIMessage::MIDIMessage(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr || length == 0 || bytes[0] < 0x80)
        return;
    const uint8_t status = bytes[0];
    // Below F0 the low four bits are the channel: 0x93 gives kind 0x90 and channel 3. From F0 up
    // they belong to the kind.
    const int32_t kind = status < 0xF0 ? (status & 0xF0) : status;
    const int32_t channel = status < 0xF0 ? (status & 0x0F) : 0;
    if (kind == SYSTEMEXCLUSIVE) {
        // Between F0 and F7 only data bytes: a status byte inside would reach the device as one.
        if (length < 2 || bytes[length - 1] != 0xF7 || !DataBytes(bytes, length - 2))
            return;
        mSysex.assign(reinterpret_cast<const char*>(bytes), length);
    } else {
        // 0xF4, 0xF5, 0xF7, 0xF9 and 0xFD are no kind; every kind's bytes after the status are data.
        const int size = GetKindSize(kind);
        if (size == 0 || length < static_cast<size_t>(size) ||
            !DataBytes(bytes, static_cast<size_t>(size) - 1))
            return;
        if (kind == PITCHBEND || kind == SONGPOSITION) {
            // The low seven bits come first on the wire: E0 00 40 gives 64 * 128 + 0 = 8192.
            mData1 = bytes[2] * 128 + bytes[1];
        } else {
            if (size >= 2)
                mData1 = bytes[1];
            if (size == 3)
                mData2 = bytes[2];
        }
    }
    mType = kind;
    mChannel = channel;
}

// 0x00643C90 becomes 90 3C 64 00: a NOTE_ON on channel 0 with data 60 and 100, the last byte
// ignored.
MIDIMessage::MIDIMessage(uint32_t packed) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(packed & 0xFF), static_cast<uint8_t>((packed >> 8) & 0xFF),
                              static_cast<uint8_t>((packed >> 16) & 0xFF),
                              static_cast<uint8_t>((packed >> 24) & 0xFF)};
    *this = MIDIMessage(bytes, sizeof(bytes));
}

MIDIMessage MIDIMessage::FromHexString(const std::string& text) {
    std::string digits = text;
    NonWordExpression().subst(digits, "", Poco::RegularExpression::RE_GLOBAL);
    // Separators are already gone, so "9 0" counts as one byte, but "0x90" fails on its x. An odd
    // digit count would leave half a byte.
    if (digits.size() < 2 || digits.size() % 2 != 0)
        return MIDIMessage();
    std::vector<uint8_t> bytes;
    bytes.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = HexDigit(digits[i]);
        const int low = HexDigit(digits[i + 1]);
        if (high < 0 || low < 0)
            return MIDIMessage();
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return MIDIMessage(bytes.data(), bytes.size());
}

std::vector<MIDIMessage> MIDIMessage::ParseAll(const uint8_t* bytes, size_t length) {
    std::vector<MIDIMessage> messages;
    if (bytes == nullptr)
        return messages;
    size_t position = 0;
    while (position < length) {
        MIDIMessage message(bytes + position, length - position);
        // Read before the move below, which may empty the system-exclusive text that the size
        // comes from.
        const int size = message.GetSize();
        if (message.mType == 0 || size <= 0)
            break;
        messages.push_back(std::move(message));
        position += static_cast<size_t>(size);
    }
    return messages;
}

std::vector<MIDIMessage> MIDIMessage::ParseAll(const std::vector<uint8_t>& bytes) {
    return ParseAll(bytes.data(), bytes.size());
}

// Compares the whole value, so 0x91 is no kind; callers clear the channel bits first. The parser
// also uses the 0 as its test for undefined status bytes.
int MIDIMessage::GetKindSize(int32_t type) {
    switch (type) {
    case NOTE_OFF:
    case NOTE_ON:
    case POLYPRESSURE:
    case CONTROLCHANGE:
    case PITCHBEND:
    case SONGPOSITION:
        return 3;
    case PROGRAMCHANGE:
    case CHANNELPRESSURE:
    case QUARTERFRAME:
    case SONGSELECT:
        return 2;
    case TUNEREQUEST:
    case CLOCK:
    case START:
    case CONTINUE:
    case STOP:
    case ACTIVESENSING:
    case SYSTEMRESET:
        return 1;
    default:
        return 0;
    }
}

int MIDIMessage::GetSize() const {
    if (mType == SYSTEMEXCLUSIVE)
        return static_cast<int>(mSysex.size());
    return GetKindSize(mType);
}

uint32_t MIDIMessage::Pack() const {
    // The setters check nothing, so each field is cut to eight bits here to keep it out of its
    // neighbours' bits.
    const uint32_t status = static_cast<uint32_t>(mType | mChannel) & 0xFF;
    const uint32_t data1 = static_cast<uint32_t>(mData1) & 0xFF;
    const uint32_t data2 = static_cast<uint32_t>(mData2) & 0xFF;
    if (mType == PITCHBEND || mType == SONGPOSITION) {
        // One 14-bit value, low seven bits first.
        const uint32_t value = static_cast<uint32_t>(mData1) & 0xFFFF;
        // 8192 splits into 0 and 64, so a PITCHBEND on channel 0 packs to 0x4000E0, the reverse of
        // the parser.
        return status | ((value & 0x7F) << 8) | (((value >> 7) & 0x7F) << 16);
    }
    switch (GetKindSize(mType)) {
    case 3:
        return status | (data1 << 8) | (data2 << 16);
    case 2:
        return status | (data1 << 8);
    case 1:
        return status;
    default:
        return 0;
    }
}

std::vector<uint8_t> MIDIMessage::GetBytes() const {
    if (mType == SYSTEMEXCLUSIVE)
        return std::vector<uint8_t>(mSysex.begin(), mSysex.end());
    const uint32_t packed = Pack();
    const int size = GetKindSize(mType);
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(size));
    // Pack puts the first byte sent lowest, so shifting by 0, 8 and 16 restores wire order. Size 0
    // gives no bytes.
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>((packed >> (8 * i)) & 0xFF));
    return bytes;
}

std::string MIDIMessage::ToHexString() const {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t byte : GetBytes()) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

bool MIDIMessage::Equals(const MIDIMessage& other) const {
    if (mType != other.mType)
        return false;
    if (mType == SYSTEMEXCLUSIVE)
        return mSysex == other.mSysex;
    // Only bytes that would be sent count: two PROGRAMCHANGE messages differing just in mData2 are
    // equal.
    return Pack() == other.Pack();
}

MIDIRPNMessage::MIDIRPNMessage() = default;

MIDIRPNMessage::MIDIRPNMessage(int32_t channel, int32_t parameter, int32_t value, bool nrpn)
    : mChannel(channel), mParameter(parameter), mValue(value), mNRPN(nrpn) {}

std::vector<MIDIMessage> MIDIRPNMessage::ToMessages() const {
    const int32_t cc = MIDIMessage::CONTROLCHANGE;
    // 300 is sent as 2 and 44, since 2 * 128 + 44 = 300; 100 is sent as 0 and 100.
    const int32_t valueMSB = mValue <= 127 ? 0 : static_cast<uint8_t>(mValue >> 7);
    const int32_t valueLSB = mValue <= 127 ? mValue : (mValue & 0x7F);
    return {
        MIDIMessage(mChannel, cc, mNRPN ? 99 : 101, static_cast<uint8_t>(mParameter >> 7)),
        MIDIMessage(mChannel, cc, mNRPN ? 98 : 100, mParameter & 0x7F),
        MIDIMessage(mChannel, cc, 6, valueMSB),
        MIDIMessage(mChannel, cc, 38, valueLSB),
        MIDIMessage(mChannel, cc, 101, 127),
        MIDIMessage(mChannel, cc, 100, 127),
    };
}

MIDIRPNDetector::MIDIRPNDetector() = default;

void MIDIRPNDetector::Reset() {
    mStates.fill(ChannelState());
}

bool MIDIRPNDetector::Process(const MIDIMessage& message, MIDIRPNMessage& result) {
    if (message.GetType() != MIDIMessage::CONTROLCHANGE)
        return false;
    return ProcessControlChange(message.GetChannel(), message.GetData1(), message.GetData2(), result);
}

bool MIDIRPNDetector::ProcessControlChange(int32_t channel, int32_t controller, int32_t value,
                                           MIDIRPNMessage& result) {
    // Guards the array index, since a message can hold any channel number.
    if (channel < 0 || channel > 15)
        return false;
    ChannelState& state = mStates[static_cast<size_t>(channel)];
    const uint8_t byte = static_cast<uint8_t>(value);
    switch (controller) {
    case 101:
    case 99:
        state.parameterMSB = byte;
        state.nrpn = controller == 99;
        // A new parameter number voids the old value, so a following 38 completes nothing until a
        // 6 has arrived.
        state.valueMSB = state.valueLSB = 0xFF;
        return false;
    case 100:
    case 98:
        state.parameterLSB = byte;
        state.nrpn = controller == 98;
        state.valueMSB = state.valueLSB = 0xFF;
        return false;
    case 6:
        state.valueMSB = byte;
        // Forgets the previous low part, which would otherwise be combined with the new high part.
        state.valueLSB = 0xFF;
        break;
    case 38:
        state.valueLSB = byte;
        break;
    default:
        return false;
    }
    // 0xFF marks a byte not yet received. The low value byte is not required, so a 6 alone already
    // completes a record.
    if (state.parameterMSB >= 0x80 || state.parameterLSB >= 0x80 || state.valueMSB >= 0x80)
        return false;
    result = MIDIRPNMessage();
    result.SetChannel(channel);
    result.SetParameter(state.parameterMSB * 128 + state.parameterLSB);
    result.SetNRPN(state.nrpn);
    // Parameter data 6 = 2 then 38 = 44 reports twice: first the bare 2, then 300.
    result.SetValue(state.valueLSB < 0x80 ? state.valueMSB * 128 + state.valueLSB : state.valueMSB);
    return true;
}

} // namespace v
