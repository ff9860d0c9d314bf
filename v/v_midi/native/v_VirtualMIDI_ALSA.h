#pragma once

// Virtual MIDI ports through the ALSA sequencer: the application is one sequencer client, each
// virtual port one sequencer port named as the port, which other MIDI software subscribes to. The
// bus counts as installed when the sequencer opens.

#include "v_midi/native/v_VirtualMIDI.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

struct _snd_seq;
struct snd_midi_event;

namespace v {

class AlsaVirtualMIDILibrary : public VirtualMIDILibrary {
public:
    /// Opens the sequencer; without one (no sound devices) the library reports itself not loaded.
    AlsaVirtualMIDILibrary();
    ~AlsaVirtualMIDILibrary() override;

    bool IsLoaded() override { return mSequencer != nullptr; }
    int IsBusInstalled() override { return mSequencer != nullptr ? 1 : 0; }
    uint32_t GetVersion() override;
    uint32_t GetDriverVersion() override;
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

private:
    struct Port {
        std::string owner;
        std::string name;
    };
    struct ConnectionRecord {
        int32_t port = -1;
        int direction = 0;
        ReceiveCallback callback = nullptr;
        void* user = nullptr;
    };

    /// Reads incoming events until the library goes, handing each input connection its bytes.
    void ReceiveLoop();

    _snd_seq* mSequencer = nullptr;
    std::recursive_mutex mLock;
    std::map<int32_t, Port> mPorts;
    std::map<Connection, ConnectionRecord> mConnections;
    uintptr_t mNextConnection = 0x100;
    snd_midi_event* mEncoder = nullptr;
    std::atomic<bool> mStop{false};
    std::thread mReceiver;
};

} // namespace v
