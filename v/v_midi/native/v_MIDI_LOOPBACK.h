#pragma once

// An in-memory MIDI service for machines without MIDI hardware (and for the tests): devices are
// added and removed by hand, bytes sent to an output device arrive at the input devices connected
// to it, and bytes can be injected into an input as a device would deliver them.
//
// An input device parses its byte stream as MIDI hardware does: running status, system-exclusive
// messages that arrive in pieces and real-time bytes between the bytes of another message. Each
// complete message reaches the callback in one call, on the thread that sent or injected the bytes.

#include "v_midi/native/v_MIDI_Devices.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace v {

/// Turns a MIDI byte stream into complete messages.
class MIDIStreamParser {
public:
    /// Longest system-exclusive message kept; longer ones are dropped.
    static constexpr size_t kMaxSysex = 65536;

    /// Feeds bytes; every message they complete is appended to out.
    void Feed(const uint8_t* bytes, size_t length, std::vector<std::vector<uint8_t>>& out);
    void Reset();

private:
    uint8_t mRunningStatus = 0;
    std::vector<uint8_t> mMessage;
    size_t mExpected = 0;
    bool mInSysex = false;
    bool mSysexOverflow = false;
};

class LoopbackMIDIDevices : public MIDIDevices {
public:
    LoopbackMIDIDevices();
    ~LoopbackMIDIDevices() override;

    std::string GetName() const override { return "Loopback"; }
    std::vector<MIDIDeviceInfo> GetInputDevices() override;
    std::vector<MIDIDeviceInfo> GetOutputDevices() override;
    std::unique_ptr<MIDIInputDevice> OpenInput(const std::string& identifier,
                                               MIDIInputCallback* callback) override;
    std::unique_ptr<MIDIOutputDevice> OpenOutput(const std::string& identifier) override;

    /// Devices, listed in the order they were added.
    void AddInput(const std::string& name, const std::string& identifier);
    void AddOutput(const std::string& name, const std::string& identifier);
    void RemoveInput(const std::string& identifier);
    void RemoveOutput(const std::string& identifier);
    /// An output and an input of the same name, connected: identifiers prefix + ".out" and ".in".
    void AddPair(const std::string& name, const std::string& prefix);
    /// Bytes sent to the output reach the input.
    void Connect(const std::string& outputIdentifier, const std::string& inputIdentifier);
    /// While set, opening the device fails.
    void SetOpenFails(const std::string& identifier, bool fails);

    /// Bytes arriving at an input device (delivered when it is open and started).
    void Inject(const std::string& inputIdentifier, const std::vector<uint8_t>& bytes);
    /// Every send made through an open output device, one entry per send.
    std::vector<std::vector<uint8_t>> GetSent(const std::string& outputIdentifier) const;
    /// Number of open devices of that identifier.
    int CountOpen(const std::string& identifier) const;

private:
    class Input;
    class Output;
    struct State;

    std::shared_ptr<State> mState;
};

} // namespace v
