/*
 * Publishes virtual MIDI ports on the ALSA sequencer and carries bytes both ways between them and
 * their subscribers. One sequencer handle serves all ports: AddPort creates a port, Connect files
 * a record under a new handle, Send turns bytes into events for the port's subscribers, and a
 * receiver thread decodes incoming events for the callbacks of the matching input records. mLock
 * guards both tables and the encoder, and is held while a callback runs. mSequencer is set before
 * the thread starts and stays fixed until the thread has been joined.
 */
#include "v_midi/native/v_VirtualMIDI_ALSA.h"

#include <alsa/asoundlib.h>

#include <poll.h>

#include <vector>

namespace v {

namespace {

// Error codes must stay clear of PORT_PENDING (3) and PORT_NOT_READY (9), which tell a caller of
// Connect to try again.
constexpr int kNoSuchPort = 2;
constexpr int kNoSequencer = 4;
constexpr int kSequencerError = 5;
// Largest message the encoder and decoder take at once (system exclusive is split by ALSA).
constexpr long kEventBytes = 256;

// ALSA writes its own errors to standard error; the library reports through its results instead.
void Silent(const char*, int, const char*, int, const char*, ...) {}

} // namespace

AlsaVirtualMIDILibrary::AlsaVirtualMIDILibrary() {
    // The error handler is process-wide, so it is silenced just for the open attempt; passing
    // nullptr afterwards brings back ALSA's default one.
    snd_lib_error_set_handler(Silent);
    snd_seq_t* sequencer = nullptr;
    if (snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
        snd_lib_error_set_handler(nullptr);
        return;
    }
    snd_lib_error_set_handler(nullptr);
    mSequencer = sequencer;
    snd_midi_event_new(kEventBytes, &mEncoder);
    // Started last, because ReceiveLoop reads mSequencer without taking the lock.
    mReceiver = std::thread([this] { ReceiveLoop(); });
}

AlsaVirtualMIDILibrary::~AlsaVirtualMIDILibrary() {
    // The loop sees the flag after at most one poll timeout of 100 ms plus the events in hand. The
    // join has to come before the close, since the thread still uses the sequencer handle.
    mStop = true;
    if (mReceiver.joinable()) {
        mReceiver.join();
    }
    if (mEncoder != nullptr) {
        snd_midi_event_free(mEncoder);
    }
    if (mSequencer != nullptr) {
        snd_seq_close(mSequencer);
    }
}

// Version of the ALSA headers used for the build, not of the library loaded at run time.
uint32_t AlsaVirtualMIDILibrary::GetVersion() {
    return SND_LIB_VERSION;
}

uint32_t AlsaVirtualMIDILibrary::GetDriverVersion() {
    if (mSequencer == nullptr) {
        return 0;
    }
    snd_seq_system_info_t* info = nullptr;
    snd_seq_system_info_alloca(&info);
    return snd_seq_system_info(mSequencer, info) == 0
               ? static_cast<uint32_t>(snd_seq_system_info_get_clients(info))
               : 0;
}

int AlsaVirtualMIDILibrary::AddPort(const std::string& owner, const char* outputName, const char* inputName,
                                    int32_t* portIndex) {
    if (mSequencer == nullptr) {
        return kNoSequencer;
    }
    // A port has a single name in the sequencer; when both sides are given, the output name is
    // used.
    const char* name = outputName != nullptr ? outputName : inputName;
    if (name == nullptr) {
        return kNoSuchPort;
    }
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // The client name covers the whole sequencer client, so the owner of the latest AddPort is
    // shown for all ports.
    snd_seq_set_client_name(mSequencer, owner.c_str());
    // Others write to the input side and read (subscribe to) the output side.
    unsigned int caps = 0;
    if (inputName != nullptr) {
        caps |= SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    }
    if (outputName != nullptr) {
        caps |= SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    }
    // The sequencer's own port number serves as the port index, so it can be compared directly
    // with event->dest.port in ReceiveLoop.
    const int port = snd_seq_create_simple_port(
        mSequencer, name, caps, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0) {
        return kSequencerError;
    }
    mPorts[port] = Port{owner, name};
    if (portIndex != nullptr) {
        *portIndex = port;
    }
    return 0;
}

int AlsaVirtualMIDILibrary::GetPortIndexByName(const std::string& owner, const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (const auto& [index, port] : mPorts) {
        if (port.owner == owner && port.name == name) {
            return index;
        }
    }
    // Ports of an earlier run went with its sequencer client.
    return -1;
}

int AlsaVirtualMIDILibrary::RemovePort(const std::string& owner, int32_t portIndex) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const auto it = mPorts.find(portIndex);
    if (mSequencer == nullptr || it == mPorts.end() || it->second.owner != owner) {
        return kNoSuchPort;
    }
    // Both tables are cleared before the sequencer port is deleted, so the records are gone even
    // when the deletion itself fails and kSequencerError is returned.
    mPorts.erase(it);
    for (auto c = mConnections.begin(); c != mConnections.end();) {
        c = c->second.port == portIndex ? mConnections.erase(c) : std::next(c);
    }
    return snd_seq_delete_simple_port(mSequencer, portIndex) < 0 ? kSequencerError : 0;
}

// A port exists as soon as AddPort returns, so there is no pending state here: an unknown index or
// a wrong owner gives kNoSuchPort, which ends the caller's attempts.
int AlsaVirtualMIDILibrary::Connect(const std::string& owner, int32_t portIndex, int direction,
                                    ReceiveCallback callback, void* user, Connection* connection) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const auto it = mPorts.find(portIndex);
    if (mSequencer == nullptr || it == mPorts.end() || it->second.owner != owner) {
        return kNoSuchPort;
    }
    // Handles are counter values, not addresses: the first is 0x100, so none is null, and a number
    // is not used again after Disconnect. A stale handle therefore finds no record.
    Connection made = reinterpret_cast<Connection>(mNextConnection++);
    mConnections[made] = ConnectionRecord{portIndex, direction, callback, user};
    if (connection != nullptr) {
        *connection = made;
    }
    return 0;
}

// Waits for a callback running on the receiver thread, because ReceiveLoop holds the same lock
// during the call.
void AlsaVirtualMIDILibrary::Disconnect(Connection connection, int) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mConnections.erase(connection);
}

void AlsaVirtualMIDILibrary::Send(Connection connection, const uint8_t* bytes, size_t length) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const auto it = mConnections.find(connection);
    if (mSequencer == nullptr || mEncoder == nullptr || bytes == nullptr || it == mConnections.end() ||
        it->second.direction != OUTPUT_DIRECTION) {
        return;
    }
    // The encoder is shared by all connections; the reset drops an incomplete message or running
    // status left by an earlier call.
    snd_midi_event_reset_encode(mEncoder);
    size_t offset = 0;
    while (offset < length) {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        // Encodes up to the end of one event and returns the bytes consumed. A three-byte note-on
        // takes one pass; a 600-byte system exclusive message leaves as events of 256, 256 and 88
        // bytes.
        const long used =
            snd_midi_event_encode(mEncoder, bytes + offset, static_cast<long>(length - offset), &event);
        if (used <= 0) {
            return;
        }
        offset += static_cast<size_t>(used);
        // The bytes ran out before a message was complete, so there is nothing to output.
        if (event.type == SND_SEQ_EVENT_NONE) {
            continue;
        }
        // Addressed to whoever subscribes to the port and sent without a queue. A system exclusive
        // event points into the encoder's buffer, so it has to go out before the next encode call
        // overwrites it.
        snd_seq_ev_set_source(&event, it->second.port);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        snd_seq_event_output_direct(mSequencer, &event);
    }
}

std::string AlsaVirtualMIDILibrary::GetErrorString(int code) {
    switch (code) {
    case 0:
        return "no error";
    case kNoSuchPort:
        return "no such port";
    case kNoSequencer:
        return "virtual MIDI bus not installed";
    case kSequencerError:
        return "the ALSA sequencer refused the port";
    default:
        return "unknown error";
    }
}

void AlsaVirtualMIDILibrary::ReceiveLoop() {
    snd_midi_event_t* decoder = nullptr;
    if (snd_midi_event_new(kEventBytes, &decoder) < 0) {
        return;
    }
    // Turns off running status in the output, so every decoded channel message starts with its
    // status byte and a callback can read it without knowing the one before.
    snd_midi_event_no_status(decoder, 1);
    const int count = snd_seq_poll_descriptors_count(mSequencer, POLLIN);
    // A negative count would become a huge size after the cast, hence the clamp to zero.
    std::vector<pollfd> descriptors(static_cast<size_t>(count > 0 ? count : 0));
    snd_seq_poll_descriptors(mSequencer, descriptors.data(), static_cast<unsigned int>(descriptors.size()),
                             POLLIN);
    std::vector<uint8_t> bytes(kEventBytes);
    while (!mStop) {
        // The timeout is what lets the loop look at mStop while no events arrive.
        if (poll(descriptors.data(), descriptors.size(), 100) <= 0) {
            continue;
        }
        snd_seq_event_t* event = nullptr;
        // The handle is non-blocking, so this drains what is queued and ends with an error result
        // when nothing is left.
        while (snd_seq_event_input(mSequencer, &event) >= 0 && event != nullptr) {
            const long length = snd_midi_event_decode(decoder, bytes.data(), kEventBytes, event);
            // Events with no MIDI byte form, such as subscription notices, decode to no bytes and
            // are skipped.
            if (length <= 0) {
                continue;
            }
            // Taken per event, so other threads can change the tables between events. The mutex is
            // recursive, which lets a callback call Send on this thread.
            std::lock_guard<std::recursive_mutex> lock(mLock);
            for (const auto& [connection, record] : mConnections) {
                if (record.direction == INPUT_DIRECTION && record.port == event->dest.port &&
                    record.callback != nullptr) {
                    record.callback(connection, bytes.data(), static_cast<size_t>(length), record.user);
                }
            }
        }
    }
    snd_midi_event_free(decoder);
}

} // namespace v
