#pragma once

// Virtual MIDI ports: ports the application publishes on the machine so that other MIDI software
// can send to it and receive from it by name.
//
// VirtualMIDILibrary is what the MIDI back end needs of a virtual MIDI bus: add and remove a port
// (by owner and name, with an input side, an output side or both), connect to a side, send, and
// a receive callback called on the library's own thread. BMIDIPort is the back end's record of
// one published port.
//
// On this platform the bus is the ALSA sequencer (v_VirtualMIDI_ALSA); without sound devices it
// reports itself not installed, which disables virtual ports. The loopback library
// (v_VirtualMIDI_LOOPBACK) implements the bus in memory for the tests.

#include <Poco/Logger.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace v {

class VirtualMIDILibrary {
public:
    /// A connection to one side of a port.
    using Connection = void*;
    /// Called by the library on its own thread with the bytes of one received message.
    using ReceiveCallback = void (*)(Connection connection, const uint8_t* bytes, size_t length, void* user);

    /// Directions of Connect.
    static constexpr int OUTPUT_DIRECTION = 1;
    static constexpr int INPUT_DIRECTION = 2;
    /// Connect results that mean "the port does not exist for the library yet, try again".
    static constexpr int PORT_PENDING = 3;
    static constexpr int PORT_NOT_READY = 9;

    virtual ~VirtualMIDILibrary() = default;

    /// Whether the library can be used at all (it was found and its version could be read).
    virtual bool IsLoaded() = 0;
    /// Non-zero when the virtual MIDI bus is installed.
    virtual int IsBusInstalled() = 0;
    virtual uint32_t GetVersion() = 0;
    virtual uint32_t GetDriverVersion() = 0;
    /// 0 on success with the port index stored; else an error code. A side without a name is absent.
    virtual int AddPort(const std::string& owner, const char* outputName, const char* inputName,
                        int32_t* portIndex) = 0;
    /// The port's index, negative when there is no such port.
    virtual int GetPortIndexByName(const std::string& owner, const std::string& name) = 0;
    /// 0 on success, else an error code.
    virtual int RemovePort(const std::string& owner, int32_t portIndex) = 0;
    /// PORT_PENDING or PORT_NOT_READY while the port does not exist yet; 0 on success with the
    /// connection stored; anything else ends the attempts.
    virtual int Connect(const std::string& owner, int32_t portIndex, int direction, ReceiveCallback callback,
                        void* user, Connection* connection) = 0;
    virtual void Disconnect(Connection connection, int mode) = 0;
    virtual void Send(Connection connection, const uint8_t* bytes, size_t length) = 0;
    virtual std::string GetErrorString(int code) = 0;

    /// How long the bus needs to settle after a port was added or removed, and between connect
    /// attempts (milliseconds).
    virtual int GetSettleMillis() const { return 500; }
    virtual int GetRetryMillis() const { return 10; }
};

/// The platform's virtual MIDI bus: the ALSA sequencer, not loaded when the sequencer cannot be
/// opened (then virtual ports are disabled).
std::unique_ptr<VirtualMIDILibrary> CreateSystemVirtualMIDILibrary();

/// One published port: the input side, the output side or both, named by owner and name.
class BMIDIPort {
public:
    /// Withdraws any port of the same owner and name left in the library (by an earlier run).
    BMIDIPort(VirtualMIDILibrary& library, const std::string& owner, const std::string& name);
    /// Withdraws the port.
    ~BMIDIPort();
    BMIDIPort(const BMIDIPort&) = delete;
    BMIDIPort& operator=(const BMIDIPort&) = delete;

    /// Makes the library's port match the two roles: withdraws it when a role changed, adds it
    /// again with the sides of the roles that are set and connects to each.
    void Update();
    /// Withdraws the port from the library and forgets both connections.
    void Remove();

    const std::string& GetOwner() const { return mOwner; }
    const std::string& GetName() const { return mName; }
    int32_t GetPortIndex() const { return mPortIndex; }

    void SetInputRole(bool on) { mInputRole = on; }
    void SetOutputRole(bool on) { mOutputRole = on; }
    bool HasInputRole() const { return mInputRole; }
    bool HasOutputRole() const { return mOutputRole; }

    VirtualMIDILibrary::Connection GetInputConnection() const { return mInputConnection; }
    VirtualMIDILibrary::Connection GetOutputConnection() const { return mOutputConnection; }

    /// The receive callback and its user data handed to the library for the input side.
    void SetReceiver(VirtualMIDILibrary::ReceiveCallback callback, void* user) {
        mReceiveCallback = callback;
        mReceiveUser = user;
    }

private:
    /// Connects one side, retrying while the library says the port is not there yet.
    void ConnectSide(int direction, VirtualMIDILibrary::Connection* connection, const char* what);
    void Settle(int millis) const;

    VirtualMIDILibrary& mLibrary;
    const std::string mOwner;
    const std::string mName;
    int32_t mPortIndex = -1;
    bool mInputRole = false;
    bool mOutputRole = false;
    VirtualMIDILibrary::Connection mInputConnection = nullptr;
    VirtualMIDILibrary::Connection mOutputConnection = nullptr;
    VirtualMIDILibrary::ReceiveCallback mReceiveCallback = nullptr;
    void* mReceiveUser = nullptr;
    Poco::Logger& mLogger;
};

} // namespace v
