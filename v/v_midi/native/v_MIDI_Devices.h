#pragma once

// The system MIDI service as the MIDI back end sees it: lists of input and output devices (name and
// identifier), opening a device, receiving from an open input and sending to an open output.
// PdrMIDI works on this interface; the JUCE implementation serves the program, the loopback one
// (v_MIDI_LOOPBACK) the tests.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace v {

/// One device of one direction as the system lists it.
struct MIDIDeviceInfo {
    std::string name;
    std::string identifier;
};

class MIDIInputDevice;

/// Receives the messages of open input devices, one complete message per call, on a thread of the
/// MIDI service.
class MIDIInputCallback {
public:
    virtual ~MIDIInputCallback() = default;
    virtual void HandleIncomingMIDI(MIDIInputDevice* source, const uint8_t* bytes, size_t length) = 0;
};

/// An open input device. Delivers nothing before Start; its destruction stops it and returns only
/// when no delivery is running any more.
class MIDIInputDevice {
public:
    virtual ~MIDIInputDevice() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};

/// An open output device.
class MIDIOutputDevice {
public:
    virtual ~MIDIOutputDevice() = default;
    /// Sends one message's bytes at once.
    virtual void Send(const uint8_t* bytes, size_t length) = 0;
};

class MIDIDevices {
public:
    virtual ~MIDIDevices() = default;

    /// A short name of the service, for the log.
    virtual std::string GetName() const = 0;
    virtual std::vector<MIDIDeviceInfo> GetInputDevices() = 0;
    virtual std::vector<MIDIDeviceInfo> GetOutputDevices() = 0;
    /// The device with that identifier opened (none on failure); messages go to the callback.
    virtual std::unique_ptr<MIDIInputDevice> OpenInput(const std::string& identifier,
                                                       MIDIInputCallback* callback) = 0;
    virtual std::unique_ptr<MIDIOutputDevice> OpenOutput(const std::string& identifier) = 0;
};

/// The system's MIDI service through JUCE.
std::unique_ptr<MIDIDevices> CreateJUCEMIDIDevices();

} // namespace v
