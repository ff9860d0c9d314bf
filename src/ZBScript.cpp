/*
 * Holds a script's source text, its dirty flag, the last error and the bit masks of its callbacks.
 * SetSource only stores the text; Compile discards the loaded state through Clear and then runs
 * Load, which resets the error fields. The Call methods go through BeginCall for the id check.
 */
#include "ZBScript.h"

#include <stdexcept>

namespace {

// The order must follow the Callback ids, which index this table.
const char* const kCallbackNames[ZBScript::CALLBACK_COUNT] = {
    "init",           "update",          "exit",
    "onValueChanged", "onPointer",       "onReceiveMIDI",
    "onReceiveOSC",   "onReceiveNotify", "onReceiveGamepad",
};

} // namespace

ZBScript::ZBScript(ZBControl* owner, bool requireAllowed) : mOwner(owner), mRequireAllowed(requireAllowed) {}

ZBScript::~ZBScript() {
    Clear();
}

const char* ZBScript::GetCallbackName(int32_t id) {
    if (id < 0 || id >= CALLBACK_COUNT)
        return "";
    return kCallbackNames[id];
}

void ZBScript::SetSource(const std::string& text) {
    if (text == mSource)
        return;
    mSource = text;
    mDirty = true;
}

void ZBScript::Load(bool run) {
    if (mLoaded)
        return;
    // A negative status means no error, which HasCallback tests for.
    mErrorStatus = -1;
    mErrorLine = -1;
    mErrorText.clear();
    if (mSource.empty())
        return;
    // The interpreter is not wired in yet: a script compiles to no callbacks.
    if (run)
        mDirty = false;
}

void ZBScript::Clear() {
    if (!mLoaded)
        return;
    mDefinedCallbacks = 0;
    mRunningCallbacks = 0;
    mLoaded = false;
    if (!mSource.empty())
        mDirty = true;
}

void ZBScript::Compile(bool run) {
    // Load returns at once while a state is loaded, so Clear has to come first.
    Clear();
    Load(run);
}

bool ZBScript::HasCallback(int32_t id) const {
    if (id < 0 || id >= CALLBACK_COUNT)
        return false;
    // Bit n stands for callback id n: ON_POINTER, id 4, has the mask 16. A set running bit blocks
    // a nested call of the same callback.
    const uint32_t bit = 1u << id;
    return mLoaded && mErrorStatus < 0 && (mDefinedCallbacks & bit) != 0 && (mRunningCallbacks & bit) == 0;
}

bool ZBScript::BeginCall(int32_t id) const {
    // Raises for a bad id, where HasCallback just answers false.
    if (id < 0 || id >= CALLBACK_COUNT)
        throw std::out_of_range("ZBScript: callback id out of range");
    return HasCallback(id);
}

// Without an interpreter no callback is ever defined, so every call answers false after the id
// check.
bool ZBScript::Call(int32_t id) {
    BeginCall(id);
    return false;
}

bool ZBScript::CallWithString(int32_t id, const std::string&) {
    BeginCall(id);
    return false;
}

bool ZBScript::CallWithStringInt(int32_t id, const std::string&, int32_t) {
    BeginCall(id);
    return false;
}
