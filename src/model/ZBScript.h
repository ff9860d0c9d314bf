#pragma once

#include "model/ZBConnectionBits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ZBControl;
struct lua_State;
struct lua_Debug;

/// The script runtime of one control (or of a document's shared scripts). It holds the script's
/// source text and, once a script is loaded, a sandboxed Lua state of its own with the callbacks
/// the script defines. Callbacks are only ever called through the Call* operations, which never
/// raise for script errors: a callback that is missing, already running or failed answers false,
/// and an error becomes the stored error status, line and text, a debug log record and a line in
/// the script log. The environment of the owner control (ZBControl::GetEnvironment) answers that
/// log and the application's part of the script API a new state gets; a script of a control in no
/// document has neither. Main thread only.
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

    /// What an invalid use of the script API does.
    struct InvalidAccess {
        enum Type : int32_t { ERROR = 0, WARN = 1, IGNORE = 2 };
    };

    /// Pushes exactly one value onto the given state (a callback argument built in the script's
    /// own state).
    using ValuePusher = std::function<void(lua_State*)>;

    /// Milliseconds a run of script code (with the runs of other scripts nested in it) may take
    /// before it is stopped with "Too many cycles!": 4000 at start; the application sets it on
    /// every mode switch.
    static int32_t TimeLimitMs;
    /// An InvalidAccess value; WARN at start; the application follows "script.access.invalid".
    static int32_t InvalidAccessAction;
    /// Bytes one script's Lua state may hold (0: no limit); beyond it allocations fail as memory
    /// errors.
    static size_t MemoryLimit;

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
    /// Drops the loaded state; a non-empty source becomes dirty again. A state whose code is
    /// running is closed when that run returns.
    void Clear();
    /// Clear, then Load. Afterwards GetErrorLine and GetErrorText describe the last failure.
    void Compile(bool run);

    /// True when a state exists without a recorded error and the callback is defined and not running.
    bool HasCallback(int32_t id) const;
    /// A number that moves on whenever any script of the process looks its callbacks up (a load):
    /// readers that found no script with a callback know that none gained one while it stays.
    /// Main thread only.
    static std::uint64_t GetCallbackGeneration();

    /// Call a callback; false (doing nothing) without a state, after an error, for an undefined or
    /// running callback; otherwise true only when the callback's first result is the boolean true.
    /// An id above 8 raises std::out_of_range.
    bool Call(int32_t id);
    bool CallWithString(int32_t id, const std::string& text);
    bool CallWithStringInt(int32_t id, const std::string& text, int32_t number);
    bool CallWithStringObject(int32_t id, const std::string& text, const ValuePusher& value);
    /// One table argument (onPointer).
    bool CallWithTable(int32_t id, const ValuePusher& table);
    /// A received message and a table of the 10 arrival flags (onReceiveMIDI, onReceiveOSC).
    bool CallReceive(int32_t id, const ValuePusher& message, const ZBConnectionBits<10>& arrival);
    /// A gamepad input id, its value and a table of the 4 arrival flags (onReceiveGamepad).
    bool CallReceiveGamePad(int32_t id, int32_t input, float value, const ZBConnectionBits<4>& arrival);

    /// 0-based line of the last error or warning, -1 for none; its text; the Lua status of the last
    /// error (-1 for none).
    int32_t GetErrorLine() const { return mErrorLine; }
    const std::string& GetErrorText() const { return mErrorText; }
    int32_t GetErrorStatus() const { return mErrorStatus; }

    ZBControl* GetOwner() const { return mOwner; }
    bool IsRequireAllowed() const { return mRequireAllowed; }
    bool IsLoaded() const { return mState != nullptr; }
    /// The loaded state, null when none.
    lua_State* GetLuaState() const;

    /// Records and reports an error of the script: status, text, line (0-based; -1 takes it from
    /// the message), a debug record on the logger "v" and a line in the script log.
    static void ReportError(ZBScript* script, int32_t status, const std::string& message, int32_t line);
    /// Reports an invalid use of the API by the running script, by InvalidAccessAction: a Lua error
    /// raised on L, a "WARNING: line: message" print, or nothing. L is the state the calling API
    /// body runs on.
    static void Warning(lua_State* L, const std::string& message);
    /// The body of the script's onPrint: a debug record and a script-log line.
    void OnPrint(const std::string& text);
    /// The body of the script's require: loads and runs the shared script of that name in this
    /// script's state and pushes its first result (true when it returns none), or false after
    /// reporting why. Answers the number of values pushed.
    int Require(lua_State* L, const std::string& name);
    /// The count hook that stops code running longer than the time limit.
    static void TimeoutHook(lua_State* L, lua_Debug* debug);

    /// The script whose Lua code is running, null when none.
    static ZBScript* GetCurrent();
    /// Pushes a control as a `Control` object (held weakly), nil for null.
    static void PushControl(lua_State* L, ZBControl* control);

    /// The global function name of a callback id ("" for an unknown id).
    static const char* GetCallbackName(int32_t id);

private:
    friend class ZBScriptScope;
    struct State;

    bool BeginCall(int32_t id) const;
    template <class Push>
    bool Invoke(int32_t id, Push&& push);
    void Setup(lua_State* L);
    void LookUpCallbacks(lua_State* L);

    std::shared_ptr<State> mState;
    ZBControl* mOwner;
    std::string mSource;
    bool mDirty = false;
    bool mRequireAllowed;
    int32_t mErrorStatus = -1;
    int32_t mErrorLine = -1;
    std::string mErrorText;
    uint32_t mDefinedCallbacks = 0;
    uint32_t mRunningCallbacks = 0;
    std::array<int, CALLBACK_COUNT> mCallbackRefs;
};

/// The guard around every run of a script's Lua code: the script becomes the current script (the
/// one before it is kept) until the guard ends. The outermost guard starts the clock of the time
/// limit; runs nested in it (one script's callback running another's) share that clock, so that
/// no chain of calls between scripts outlasts the limit.
class ZBScriptScope {
public:
    explicit ZBScriptScope(ZBScript* script);
    ZBScriptScope(const ZBScriptScope&) = delete;
    ZBScriptScope& operator=(const ZBScriptScope&) = delete;
    ~ZBScriptScope();
};
