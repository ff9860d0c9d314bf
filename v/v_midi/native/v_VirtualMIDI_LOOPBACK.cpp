/*
 * Implements the virtual MIDI bus with tables in memory, so that port handling can be exercised
 * without a sequencer. AddPort and Connect fill the port and connection tables, Send appends to a
 * record kept by port name, and Deliver plays the other program by calling the receive callbacks
 * on the caller's thread. Counters and a configurable run of "not ready" answers let a test
 * observe and steer the connect retries. One non-recursive mutex guards all of the changing state
 * and is released before callbacks run.
 */
#include "v_midi/native/v_VirtualMIDI_LOOPBACK.h"

#include <algorithm>

namespace v {

namespace {

constexpr int kNoSuchLoopbackPort = 2;
constexpr int kDuplicatePort = 4;

} // namespace

// The flag changes just the answer of IsBusInstalled; ports can be added and connected either way.
LoopbackVirtualMIDILibrary::LoopbackVirtualMIDILibrary(bool installed) : mInstalled(installed) {}

// The caller must hold mLock. The pointer goes into mPorts, so it is valid only until a port is
// added or removed.
LoopbackVirtualMIDILibrary::Port* LoopbackVirtualMIDILibrary::FindPort(int32_t index) {
    auto it =
        std::find_if(mPorts.begin(), mPorts.end(), [&](const Port& port) { return port.index == index; });
    return it != mPorts.end() ? &*it : nullptr;
}

int LoopbackVirtualMIDILibrary::AddPort(const std::string& owner, const char* outputName,
                                        const char* inputName, int32_t* portIndex) {
    std::lock_guard<std::mutex> guard(mLock);
    const std::string name = outputName != nullptr ? outputName : (inputName != nullptr ? inputName : "");
    // A port has one name, so two sides must agree on it: "A" with "A" is accepted, "A" with "B"
    // is refused, and so is a port with no name or an empty one.
    if (name.empty() || (outputName != nullptr && inputName != nullptr && name != inputName))
        return kNoSuchLoopbackPort;
    // Owner and name together identify a port, which makes a port from AddStalePort block the same
    // AddPort until it is removed.
    for (const Port& port : mPorts) {
        if (port.owner == owner && port.name == name)
            return kDuplicatePort;
    }
    Port port;
    port.owner = owner;
    port.name = name;
    port.index = mNextIndex++;
    port.hasOutput = outputName != nullptr;
    port.hasInput = inputName != nullptr;
    mPorts.push_back(port);
    ++mAddCount;
    // Rearms the countdown for Connect. It is one counter for the whole bus, so a later AddPort
    // restarts it for the other ports too.
    mPendingConnects = mConnectDelay;
    if (portIndex != nullptr)
        *portIndex = port.index;
    return 0;
}

int LoopbackVirtualMIDILibrary::GetPortIndexByName(const std::string& owner, const std::string& name) {
    std::lock_guard<std::mutex> guard(mLock);
    for (const Port& port : mPorts) {
        if (port.owner == owner && port.name == name)
            return port.index;
    }
    return -1;
}

int LoopbackVirtualMIDILibrary::RemovePort(const std::string& owner, int32_t portIndex) {
    std::lock_guard<std::mutex> guard(mLock);
    auto it = std::find_if(mPorts.begin(), mPorts.end(),
                           [&](const Port& port) { return port.owner == owner && port.index == portIndex; });
    if (it == mPorts.end())
        return kNoSuchLoopbackPort;
    mPorts.erase(it);
    // Connections go with their port, so a handle kept by the caller no longer matches in Send or
    // Deliver.
    for (auto connection = mConnections.begin(); connection != mConnections.end();) {
        if (connection->second.portIndex == portIndex)
            connection = mConnections.erase(connection);
        else
            ++connection;
    }
    // Counts successful removals; a request for an unknown port has returned before this.
    ++mRemoveCount;
    return 0;
}

int LoopbackVirtualMIDILibrary::Connect(const std::string& owner, int32_t portIndex, int direction,
                                        ReceiveCallback callback, void* user, Connection* connection) {
    std::lock_guard<std::mutex> guard(mLock);
    // Refused attempts count as well. With SetConnectDelay(2) before AddPort, three calls to
    // Connect return 9, 9 and 0, and GetConnectAttempts then gives 3.
    ++mConnectAttempts;
    if (mPendingConnects > 0) {
        --mPendingConnects;
        return PORT_NOT_READY;
    }
    Port* port = FindPort(portIndex);
    // An unknown port is reported as pending, so a caller that retries on this code goes on
    // trying.
    if (port == nullptr || port->owner != owner)
        return PORT_PENDING;
    // The side must have been named in AddPort; this code is not a retry code, so it ends the
    // attempts.
    if ((direction == INPUT_DIRECTION && !port->hasInput) ||
        (direction == OUTPUT_DIRECTION && !port->hasOutput))
        return kNoSuchLoopbackPort;
    auto handle = reinterpret_cast<Connection>(mNextConnection++);
    mConnections[handle] = {portIndex, direction, callback, user};
    if (connection != nullptr)
        *connection = handle;
    return 0;
}

void LoopbackVirtualMIDILibrary::Disconnect(Connection connection, int /*mode*/) {
    std::lock_guard<std::mutex> guard(mLock);
    mConnections.erase(connection);
}

void LoopbackVirtualMIDILibrary::Send(Connection connection, const uint8_t* bytes, size_t length) {
    std::lock_guard<std::mutex> guard(mLock);
    auto it = mConnections.find(connection);
    if (it == mConnections.end() || it->second.direction != OUTPUT_DIRECTION)
        return;
    // Filed under the name rather than the index, so the record outlives RemovePort and continues
    // when a port of that name is added again.
    if (Port* port = FindPort(it->second.portIndex))
        mSent[port->name].emplace_back(bytes, bytes + length);
}

std::string LoopbackVirtualMIDILibrary::GetErrorString(int code) {
    switch (code) {
    case kNoSuchLoopbackPort:
        return "no such port";
    case kDuplicatePort:
        return "port exists";
    default:
        // The two retry codes of Connect end up here, for example "error 9".
        return "error " + std::to_string(code);
    }
}

// Bypasses the duplicate check, leaves GetAddCount unchanged and does not rearm the connect
// countdown, so a test counts just the ports added through AddPort.
void LoopbackVirtualMIDILibrary::AddStalePort(const std::string& owner, const std::string& name) {
    std::lock_guard<std::mutex> guard(mLock);
    Port port;
    port.owner = owner;
    port.name = name;
    port.index = mNextIndex++;
    port.hasInput = true;
    port.hasOutput = true;
    mPorts.push_back(port);
}

void LoopbackVirtualMIDILibrary::SetConnectDelay(int attempts) {
    std::lock_guard<std::mutex> guard(mLock);
    // Takes effect with the next AddPort, which copies it into the countdown.
    mConnectDelay = attempts;
}

void LoopbackVirtualMIDILibrary::Deliver(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The targets are copied under the lock and called after it is released: a callback that calls
    // Send or Disconnect would otherwise lock mLock twice on one thread. A connection removed by
    // an earlier callback in the same round is still called.
    std::vector<std::pair<Connection, ConnectionRecord>> targets;
    {
        std::lock_guard<std::mutex> guard(mLock);
        for (const auto& [handle, record] : mConnections) {
            const Port* port = FindPort(record.portIndex);
            // Matches by name alone, so ports of different owners with the same name all receive
            // the bytes.
            if (port != nullptr && port->name == name && record.direction == INPUT_DIRECTION &&
                record.callback != nullptr)
                targets.emplace_back(handle, record);
        }
    }
    for (const auto& [handle, record] : targets)
        record.callback(handle, bytes.data(), bytes.size(), record.user);
}

std::vector<LoopbackVirtualMIDILibrary::Port> LoopbackVirtualMIDILibrary::GetPorts() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mPorts;
}

std::vector<std::vector<uint8_t>> LoopbackVirtualMIDILibrary::GetSent(const std::string& name) const {
    std::lock_guard<std::mutex> guard(mLock);
    auto it = mSent.find(name);
    // A name that nothing was sent to gives an empty list.
    return it != mSent.end() ? it->second : std::vector<std::vector<uint8_t>>();
}

int LoopbackVirtualMIDILibrary::GetAddCount() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mAddCount;
}

int LoopbackVirtualMIDILibrary::GetRemoveCount() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mRemoveCount;
}

int LoopbackVirtualMIDILibrary::GetConnectAttempts() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mConnectAttempts;
}

int LoopbackVirtualMIDILibrary::CountConnections() const {
    std::lock_guard<std::mutex> guard(mLock);
    return static_cast<int>(mConnections.size());
}

} // namespace v
