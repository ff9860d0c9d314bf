#pragma once

// An in-memory virtual MIDI bus for the tests: ports are kept in a table, bytes sent through an
// output connection are recorded, and bytes can be delivered to an input connection as another
// program would send them (through the receive callback, on the caller's thread). No settling
// delays.

#include "v_midi/native/v_VirtualMIDI.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace v {

class LoopbackVirtualMIDILibrary : public VirtualMIDILibrary {
public:
    struct Port {
        std::string owner;
        std::string name;
        int32_t index = -1;
        bool hasInput = false;
        bool hasOutput = false;
    };

    explicit LoopbackVirtualMIDILibrary(bool installed = true);

    bool IsLoaded() override { return true; }
    int IsBusInstalled() override { return mInstalled ? 1 : 0; }
    uint32_t GetVersion() override { return 0x00010002; }
    uint32_t GetDriverVersion() override { return 0x00030004; }
    int AddPort(const std::string& owner, const char* outputName, const char* inputName,
                int32_t* portIndex) override;
    int GetPortIndexByName(const std::string& owner, const std::string& name) override;
    int RemovePort(const std::string& owner, int32_t portIndex) override;
    int Connect(const std::string& owner, int32_t portIndex, int direction, ReceiveCallback callback,
                void* user, Connection* connection) override;
    void Disconnect(Connection connection, int mode) override;
    void Send(Connection connection, const uint8_t* bytes, size_t length) override;
    std::string GetErrorString(int code) override;
    int GetSettleMillis() const override { return 0; }
    int GetRetryMillis() const override { return 0; }

    /// Adds a port as an earlier run would have left it.
    void AddStalePort(const std::string& owner, const std::string& name);
    /// Connect answers "not ready" this many times before it succeeds.
    void SetConnectDelay(int attempts);

    /// Delivers bytes to every input connection of the named port, as another program sending to it.
    void Deliver(const std::string& name, const std::vector<uint8_t>& bytes);

    std::vector<Port> GetPorts() const;
    /// Bytes sent through output connections of the named port, one entry per send.
    std::vector<std::vector<uint8_t>> GetSent(const std::string& name) const;
    int GetAddCount() const;
    int GetRemoveCount() const;
    int GetConnectAttempts() const;
    int CountConnections() const;

private:
    struct ConnectionRecord {
        int32_t portIndex = -1;
        int direction = 0;
        ReceiveCallback callback = nullptr;
        void* user = nullptr;
    };

    Port* FindPort(int32_t index);

    mutable std::mutex mLock;
    const bool mInstalled;
    std::vector<Port> mPorts;
    int32_t mNextIndex = 0;
    std::map<Connection, ConnectionRecord> mConnections;
    uintptr_t mNextConnection = 0x100;
    std::map<std::string, std::vector<std::vector<uint8_t>>> mSent;
    int mAddCount = 0;
    int mRemoveCount = 0;
    int mConnectAttempts = 0;
    int mConnectDelay = 0;
    int mPendingConnects = 0;
};

} // namespace v
