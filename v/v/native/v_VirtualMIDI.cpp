/*
 * Keeps one named virtual MIDI port in step with the roles wanted of it, working through a library
 * interface. Update compares each role with its connection and, on a mismatch, clears the port
 * with Remove, adds it anew and opens the wanted sides through ConnectSide. These calls block the
 * calling thread while it waits for the library to settle or become ready. Error codes go to the
 * log rather than to the caller, and a side left unconnected counts as a mismatch at the next
 * Update.
 */
#include "v/native/v_VirtualMIDI.h"

#include "v/v_Log.h"

#include <Poco/Format.h>
#include <Poco/Thread.h>

namespace v {

namespace {

// Virtual MIDI ports need a virtual MIDI bus that this platform does not provide: the library is
// never loaded, and every operation fails harmlessly.
class UnavailableVirtualMIDILibrary : public VirtualMIDILibrary {
public:
    bool IsLoaded() override { return false; }
    int IsBusInstalled() override { return 0; }
    uint32_t GetVersion() override { return 0; }
    uint32_t GetDriverVersion() override { return 0; }
    int AddPort(const std::string&, const char*, const char*, int32_t*) override { return kNotInstalled; }
    // The negative index makes BMIDIPort::Remove return early, so with this library creating or
    // destroying a port neither sleeps nor logs an error.
    int GetPortIndexByName(const std::string&, const std::string&) override { return -1; }
    int RemovePort(const std::string&, int32_t) override { return kNotInstalled; }
    int Connect(const std::string&, int32_t, int, ReceiveCallback, void*, Connection*) override {
        return kNotInstalled;
    }
    void Disconnect(Connection, int) override {}
    void Send(Connection, const uint8_t*, size_t) override {}
    std::string GetErrorString(int code) override {
        return code == kNotInstalled ? "virtual MIDI bus not installed" : "unknown error";
    }

private:
    // Any non-zero code counts as a failure to BMIDIPort; zero means success.
    static constexpr int kNotInstalled = 1;
};

} // namespace

std::unique_ptr<VirtualMIDILibrary> CreateSystemVirtualMIDILibrary() {
    return std::make_unique<UnavailableVirtualMIDILibrary>();
}

// Starts from a clean state: Remove clears away a port that already exists under the same owner
// and name.
BMIDIPort::BMIDIPort(VirtualMIDILibrary& library, const std::string& owner, const std::string& name)
    : mLibrary(library), mOwner(owner), mName(name), mLogger(GetLogger("v.BMIDIPort[" + name + "]")) {
    mLogger.debug("CONSTRUCT");
    Remove();
}

BMIDIPort::~BMIDIPort() {
    mLogger.debug("DESTRUCT");
    Remove();
}

void BMIDIPort::Settle(int millis) const {
    if (millis > 0)
        Poco::Thread::sleep(millis);
}

void BMIDIPort::Update() {
    // A side is in step when it is both wanted and connected, or neither. If input is wanted but
    // unconnected while output is already connected, the test fails and the whole port is rebuilt,
    // so the output connection is dropped and made again too.
    if (mInputRole == (mInputConnection != nullptr) && mOutputRole == (mOutputConnection != nullptr))
        return;
    mLogger.debug("Update port...");
    Remove();
    if (mInputRole || mOutputRole) {
        mLogger.debug("Adding port...");
        // A null name leaves out the side whose role is off. The index written to mPortIndex is
        // what ConnectSide passes on afterwards, so adding must come before connecting.
        const int result = mLibrary.AddPort(mOwner, mOutputRole ? mName.c_str() : nullptr,
                                            mInputRole ? mName.c_str() : nullptr, &mPortIndex);
        if (result != 0)
            mLogger.error(Poco::format("Error adding port: %d %s", result, mLibrary.GetErrorString(result)));
        Settle(mLibrary.GetSettleMillis());
        mLogger.debug("Adding port... DONE!");
    }
    // Remove has cleared both connections by now, so each wanted side gets connected here.
    if (mInputRole && mInputConnection == nullptr) {
        mLogger.debug("Connecting input...");
        ConnectSide(VirtualMIDILibrary::INPUT_DIRECTION, &mInputConnection, "input");
        mLogger.debug("Connecting input... DONE!");
    }
    if (mOutputRole && mOutputConnection == nullptr) {
        mLogger.debug("Connecting output...");
        ConnectSide(VirtualMIDILibrary::OUTPUT_DIRECTION, &mOutputConnection, "output");
        mLogger.debug("Connecting output... DONE!");
    }
    mLogger.debug("Update port... DONE!");
}

// Writes the connection only on success. On an error, or when the attempts run out, it stays null,
// which is how the next Update knows to try again.
void BMIDIPort::ConnectSide(int direction, VirtualMIDILibrary::Connection* connection, const char* what) {
    const bool input = direction == VirtualMIDILibrary::INPUT_DIRECTION;
    bool waited = false;
    // Only the pending and not-ready answers are retried, with a pause after each; any other
    // answer ends the loop at once. Running out of the 60 attempts returns without an error
    // message.
    for (int attempt = 0; attempt < 60; ++attempt) {
        VirtualMIDILibrary::Connection made = nullptr;
        const int result = mLibrary.Connect(mOwner, mPortIndex, direction, input ? mReceiveCallback : nullptr,
                                            input ? mReceiveUser : nullptr, &made);
        if (result != VirtualMIDILibrary::PORT_PENDING && result != VirtualMIDILibrary::PORT_NOT_READY) {
            if (result == 0)
                *connection = made;
            else
                mLogger.error(Poco::format("Error connecting %s: %d %s", std::string(what), result,
                                           mLibrary.GetErrorString(result)));
            return;
        }
        if (!waited) {
            mLogger.debug("Waiting for public port to exist...");
            waited = true;
        }
        Settle(mLibrary.GetRetryMillis());
    }
}

void BMIDIPort::Remove() {
    // The port is looked up by name, not by mPortIndex, so one that this object did not add is
    // found as well. When there is none, the connections are forgotten without a Disconnect call.
    const int index = mLibrary.GetPortIndexByName(mOwner, mName);
    if (index < 0) {
        mInputConnection = nullptr;
        mOutputConnection = nullptr;
        return;
    }
    mLogger.debug("Removing port...");
    // Connections are closed before the port they belong to is removed.
    if (mInputConnection != nullptr)
        mLibrary.Disconnect(mInputConnection, 3);
    if (mOutputConnection != nullptr)
        mLibrary.Disconnect(mOutputConnection, 3);
    const int result = mLibrary.RemovePort(mOwner, index);
    if (result != 0)
        mLogger.error(Poco::format("Error removing port: %d %s", result, mLibrary.GetErrorString(result)));
    Settle(mLibrary.GetSettleMillis());
    mLogger.debug("Removing port... DONE!");
    mInputConnection = nullptr;
    mOutputConnection = nullptr;
}

} // namespace v
