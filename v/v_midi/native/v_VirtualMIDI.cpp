/*
 * Keeps a named virtual MIDI port in line with the roles wanted for it. Update compares the roles
 * with the connections held and, when they differ, removes the port, adds it again with the wanted
 * directions and connects each side. These steps block the calling thread while the library
 * settles or a new port is not ready yet. The library must outlive the port, whose destructor
 * still calls it.
 */
#include "v_midi/native/v_VirtualMIDI.h"

#include "v_midi/native/v_VirtualMIDI_ALSA.h"

#include "v_settings/v_Log.h"

#include <Poco/Format.h>
#include <Poco/Thread.h>

namespace v {

std::unique_ptr<VirtualMIDILibrary> CreateSystemVirtualMIDILibrary() {
    return std::make_unique<AlsaVirtualMIDILibrary>();
}

// Removing first clears away a port of the same owner and name that already exists, so the object
// starts with none.
BMIDIPort::BMIDIPort(VirtualMIDILibrary& library, const std::string& owner, const std::string& name)
    : mLibrary(library), mOwner(owner), mName(name), mLogger(GetLogger("v.BMIDIPort[" + name + "]")) {
    poco_debug(mLogger, "CONSTRUCT");
    Remove();
}

BMIDIPort::~BMIDIPort() {
    poco_debug(mLogger, "DESTRUCT");
    Remove();
}

void BMIDIPort::Settle(int millis) const {
    if (millis > 0)
        Poco::Thread::sleep(millis);
}

void BMIDIPort::Update() {
    // A role matches when it is wanted and connected, or neither. The directions are fixed when
    // the port is added, so turning on the output of a connected input rebuilds the port and
    // reconnects both sides.
    if (mInputRole == (mInputConnection != nullptr) && mOutputRole == (mOutputConnection != nullptr))
        return;
    poco_debug(mLogger, "Update port...");
    Remove();
    if (mInputRole || mOutputRole) {
        poco_debug(mLogger, "Adding port...");
        // A null name leaves that direction out of the port.
        const int result = mLibrary.AddPort(mOwner, mOutputRole ? mName.c_str() : nullptr,
                                            mInputRole ? mName.c_str() : nullptr, &mPortIndex);
        if (result != 0) {
            poco_error_f(mLogger, "Error adding port: %d %s", result, mLibrary.GetErrorString(result));
        }
        Settle(mLibrary.GetSettleMillis());
        poco_debug(mLogger, "Adding port... DONE!");
    }
    if (mInputRole && mInputConnection == nullptr) {
        poco_debug(mLogger, "Connecting input...");
        ConnectSide(VirtualMIDILibrary::INPUT_DIRECTION, &mInputConnection, "input");
        poco_debug(mLogger, "Connecting input... DONE!");
    }
    if (mOutputRole && mOutputConnection == nullptr) {
        poco_debug(mLogger, "Connecting output...");
        ConnectSide(VirtualMIDILibrary::OUTPUT_DIRECTION, &mOutputConnection, "output");
        poco_debug(mLogger, "Connecting output... DONE!");
    }
    poco_debug(mLogger, "Update port... DONE!");
}

// Tries up to 60 times while the port is pending or not ready; a retry time of 50 ms would mean
// about 3 s. Any other error ends the attempts at once. Without success the connection stays null,
// so the next Update sees a mismatch and rebuilds the port.
void BMIDIPort::ConnectSide(int direction, VirtualMIDILibrary::Connection* connection, const char* what) {
    const bool input = direction == VirtualMIDILibrary::INPUT_DIRECTION;
    bool waited = false;
    for (int attempt = 0; attempt < 60; ++attempt) {
        VirtualMIDILibrary::Connection made = nullptr;
        const int result = mLibrary.Connect(mOwner, mPortIndex, direction, input ? mReceiveCallback : nullptr,
                                            input ? mReceiveUser : nullptr, &made);
        if (result != VirtualMIDILibrary::PORT_PENDING && result != VirtualMIDILibrary::PORT_NOT_READY) {
            if (result == 0)
                *connection = made;
            else {
                poco_error_f(mLogger, "Error connecting %s: %d %s", std::string(what), result,
                             mLibrary.GetErrorString(result));
            }
            return;
        }
        if (!waited) {
            poco_debug(mLogger, "Waiting for public port to exist...");
            waited = true;
        }
        Settle(mLibrary.GetRetryMillis());
    }
}

void BMIDIPort::Remove() {
    // Looked up by name rather than taken from mPortIndex, so that a port this object did not add
    // is found too.
    const int index = mLibrary.GetPortIndexByName(mOwner, mName);
    if (index < 0) {
        mInputConnection = nullptr;
        mOutputConnection = nullptr;
        return;
    }
    poco_debug(mLogger, "Removing port...");
    // Both sides are disconnected before the port they belong to is removed.
    if (mInputConnection != nullptr)
        mLibrary.Disconnect(mInputConnection, 3);
    if (mOutputConnection != nullptr)
        mLibrary.Disconnect(mOutputConnection, 3);
    const int result = mLibrary.RemovePort(mOwner, index);
    if (result != 0) {
        poco_error_f(mLogger, "Error removing port: %d %s", result, mLibrary.GetErrorString(result));
    }
    Settle(mLibrary.GetSettleMillis());
    poco_debug(mLogger, "Removing port... DONE!");
    mInputConnection = nullptr;
    mOutputConnection = nullptr;
}

} // namespace v
