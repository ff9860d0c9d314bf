#pragma once

#include <cstdint>
#include <string>

class ZBControl;

/// The script runtime of one control (or of a document's shared scripts). It holds the script's
/// source text and, once a script is loaded, the interpreter state with the callbacks the script
/// defines. Callbacks are only ever called through the Call* operations, which never raise for
/// script errors: a callback that is missing, already running or failed answers false.
class ZBScript {
public:
    /// Callback ids; each names a global function a script may define.
    enum Callback : int32_t {
        INIT = 0,               // init
        UPDATE = 1,             // update
        EXIT = 2,               // exit
        ON_VALUE_CHANGED = 3,   // onValueChanged
        ON_POINTER = 4,         // onPointer
        ON_RECEIVE_MIDI = 5,    // onReceiveMIDI
        ON_RECEIVE_OSC = 6,     // onReceiveOSC
        ON_RECEIVE_NOTIFY = 7,  // onReceiveNotify
        ON_RECEIVE_GAMEPAD = 8, // onReceiveGamepad
        CALLBACK_COUNT = 9,
    };

    /// The runtime of the owner's script. Controls allow require; a document's own script does not.
    /// Nothing is loaded until Load or Compile runs with a non-empty source.
    ZBScript(ZBControl* owner, bool requireAllowed);
    ZBScript(const ZBScript&) = delete;
    ZBScript& operator=(const ZBScript&) = delete;
    ~ZBScript();

    /// Stores the text and marks the script dirty, only when the text differs from the stored one.
    void SetSource(const std::string& text);
    const std::string& GetSource() const { return mSource; }
    bool IsDirty() const { return mDirty; }

    /// Loads the stored source unless a state exists; run executes the main chunk.
    void Load(bool run);
    /// Drops the loaded state; a non-empty source becomes dirty again.
    void Clear();
    /// Clear, then Load. Afterwards GetErrorLine and GetErrorText describe the last failure.
    void Compile(bool run);

    /// True when a state exists without a recorded error and the callback is defined and not running.
    bool HasCallback(int32_t id) const;

    /// Call a callback; false (doing nothing) without a state, after a load error, for an undefined
    /// or running callback; otherwise the callback's boolean result. An id above 8 raises
    /// std::out_of_range.
    bool Call(int32_t id);
    bool CallWithString(int32_t id, const std::string& text);
    bool CallWithStringInt(int32_t id, const std::string& text, int32_t number);

    /// 0-based line of the last error, -1 for none; and its text.
    int32_t GetErrorLine() const { return mErrorLine; }
    const std::string& GetErrorText() const { return mErrorText; }
    int32_t GetErrorStatus() const { return mErrorStatus; }

    ZBControl* GetOwner() const { return mOwner; }
    bool IsRequireAllowed() const { return mRequireAllowed; }
    bool IsLoaded() const { return mLoaded; }

    /// The global function name of a callback id ("" for an unknown id).
    static const char* GetCallbackName(int32_t id);

private:
    bool BeginCall(int32_t id) const;

    ZBControl* mOwner;
    std::string mSource;
    bool mDirty = false;
    bool mRequireAllowed;
    bool mLoaded = false;
    int32_t mErrorStatus = -1;
    int32_t mErrorLine = -1;
    std::string mErrorText;
    uint32_t mDefinedCallbacks = 0;
    uint32_t mRunningCallbacks = 0;
};
