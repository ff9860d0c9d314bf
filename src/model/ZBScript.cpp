#include "model/ZBScript.h"

#include "lua/ZBLua.h"
#include "lua/ZBLuaFramework.h"
#include "lua/ZBLuaVector.h"
#include "model/ZBControl.h"
#include "model/ZBControlEnvironment.h"
#include "model/ZBScriptLogSink.h"
#include "v_base/v_Text.h"
#include "v_base/v_Time.h"
#include "v_settings/v_Log.h"

#include <Poco/Format.h>
#include <Poco/Logger.h>
#include <Poco/NumberParser.h>
#include <Poco/RegularExpression.h>

#include <cstring>
#include <deque>
#include <optional>
#include <stdexcept>
#include <vector>

// The two libraries added to Lua 5.1 are built as C.
extern "C" int luaopen_bit32(lua_State* L);
extern "C" int luaopen_compat53_utf8(lua_State* L);

int32_t ZBScript::TimeLimitMs = 4000;
int32_t ZBScript::InvalidAccessAction = ZBScript::InvalidAccess::WARN;
size_t ZBScript::MemoryLimit = size_t(64) * 1024 * 1024;

namespace {

const char* const kCallbackNames[ZBScript::CALLBACK_COUNT] = {
    "init",           "update",          "exit",
    "onValueChanged", "onPointer",       "onReceiveMIDI",
    "onReceiveOSC",   "onReceiveNotify", "onReceiveGamepad",
};

// Instructions between two looks at the clock.
constexpr int kHookInterval = 1000;
// Bytes a state may allocate between two looks at the clock, so that a long library call that
// builds large strings or tables is stopped soon after it returns.
constexpr size_t kAllocationCheckInterval = size_t(1) << 20;
// The deepest recursion a pattern may cause in the string library's matcher, which has no limit
// of its own in Lua 5.1 and would overflow the C stack.
constexpr int kPatternDepthLimit = 200;

// Runs of script code nested in one another (through callbacks that change other controls): each
// takes C stack, so a chain longer than this is refused like Lua refuses deep C calls.
constexpr size_t kNestingLimit = 200;
constexpr const char* kNestingError = "C stack overflow";

ZBScript* gCurrentScript = nullptr;
// When the outermost run of script code began. Runs nested in it (other scripts' callbacks, loads)
// share its time: a run that keeps calling into other scripts cannot outlast the limit.
double gRunStart = 0.0;
// Moves on with every look-up of a script's callbacks (GetCallbackGeneration).
std::uint64_t gCallbackGeneration = 0;
// Scripts interrupted by the current one, innermost last; a script that dies while interrupted
// leaves a null entry.
std::deque<ZBScript*> gInterruptedScripts;

// Shapes print, adds table.pack and table.unpack.
const char* const kPrintPrelude = R"(table.unpack = table.unpack or unpack
table.pack = function(...)
  return { n = select("#", ...), ... }
end
print = function(...)
  local text = ""
  for i = 1, select("#", ...) do
    text = text .. tostring((select(i, ...))) .. " "
  end
  onPrint(text)
end
)";

// The base functions scripts must not reach.
const char* const kRemovedGlobals[] = {
    "assert",       "collectgarbage", "dofile", "getfenv",  "getmetatable", "load",   "loadfile",
    "loadstring",   "module",         "pcall",  "rawequal", "rawget",       "rawset", "setfenv",
    "setmetatable", "xpcall",         "gcinfo", "newproxy", "_G",
};

// The operating-system functions beyond the clock and date ones.
const char* const kRemovedOSFunctions[] = {"execute", "exit",      "getenv", "remove",
                                           "rename",  "setlocale", "tmpname"};

int64_t Identity(const ZBScript* script) {
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(script));
}

Poco::Logger& Logger() {
    static Poco::Logger& logger = v::GetLogger("v");
    return logger;
}

// The line of the Lua code that called the running C function (through the binding's own
// functions), -1 when there is none.
int CallingLine(lua_State* L) {
    return ZBLua::CallingLine(L);
}

// Calls the original library function (upvalue 1) with the arguments as given.
int CallOriginal(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// string.find, match, gmatch and gsub: refuses a pattern whose matching could recurse deeper than
// the limit. Every recursion of the matcher passes one of the characters counted here, so their
// number bounds its depth. Upvalue 2 is true for find, whose plain search uses no pattern.
int PatternGuard(lua_State* L) {
    const bool plain = lua_toboolean(L, lua_upvalueindex(2)) != 0 && lua_toboolean(L, 4) != 0;
    if (!plain && lua_type(L, 2) == LUA_TSTRING) {
        size_t length = 0;
        const char* pattern = lua_tolstring(L, 2, &length);
        int depth = 0;
        for (size_t i = 0; i < length; ++i) {
            if (pattern[i] != '\0' && std::strchr("()?*+-", pattern[i]) != nullptr)
                ++depth;
        }
        if (depth > kPatternDepthLimit)
            return luaL_error(L, "pattern too complex");
    }
    return CallOriginal(L);
}

// string.rep: an empty text or a count below 1 gives the empty text at once (Lua 5.1 would count
// up to the count doing nothing).
int RepGuard(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING && lua_type(L, 2) == LUA_TNUMBER &&
        (lua_objlen(L, 1) == 0 || !(lua_tonumber(L, 2) >= 1.0))) {
        lua_pushliteral(L, "");
        return 1;
    }
    return CallOriginal(L);
}

// table.insert: a position below 1 is refused (Lua 5.1 would shift every slot down to it).
int InsertGuard(lua_State* L) {
    if (lua_gettop(L) == 3 && lua_type(L, 2) == LUA_TNUMBER && lua_tonumber(L, 2) < 1.0)
        return luaL_argerror(L, 2, "position out of bounds");
    return CallOriginal(L);
}

void Wrap(lua_State* L, const char* library, const char* name, lua_CFunction guard, int extra) {
    lua_getfield(L, LUA_GLOBALSINDEX, library);
    lua_getfield(L, -1, name);
    int upvalues = 1;
    if (extra >= 0) {
        lua_pushboolean(L, extra);
        ++upvalues;
    }
    lua_pushcclosure(L, guard, upvalues);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

// Opens a library unless the table of loaded modules has it, enters it there and sets the global
// of its name.
void OpenLibrary(lua_State* L, const char* name, lua_CFunction open) {
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, "_LOADED");
    }
    lua_getfield(L, -1, name);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushcfunction(L, open);
        lua_pushstring(L, name);
        lua_call(L, 1, 1);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, name);
    }
    lua_setfield(L, LUA_GLOBALSINDEX, name);
    lua_pop(L, 1);
}

void OpenLibraries(lua_State* L) {
    OpenLibrary(L, "base", &luaopen_base);
    OpenLibrary(L, "string", &luaopen_string);
    OpenLibrary(L, "table", &luaopen_table);
    OpenLibrary(L, "math", &luaopen_math);
    OpenLibrary(L, "os", &luaopen_os);
    OpenLibrary(L, "bit32", &luaopen_bit32);
    OpenLibrary(L, "utf8", &luaopen_compat53_utf8);

    lua_getfield(L, LUA_GLOBALSINDEX, "os");
    for (const char* name : kRemovedOSFunctions) {
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);

    Wrap(L, "string", "find", &PatternGuard, 1);
    Wrap(L, "string", "match", &PatternGuard, 0);
    Wrap(L, "string", "gmatch", &PatternGuard, 0);
    Wrap(L, "string", "gsub", &PatternGuard, 0);
    Wrap(L, "string", "rep", &RepGuard, -1);
    Wrap(L, "table", "insert", &InsertGuard, -1);
}

// The script API: vector bindings, framework bindings, then the application's globals and control
// bindings when the environment of the script's control answers them.
void RegisterAPI(lua_State* L, ZBScriptAPIBinder application) {
    BindGLM(L);
    BindV(L);
    if (application != nullptr)
        application(L);
}

// The environment of the script's control; a script without one works as without an application.
const ZBControlEnvironment& EnvironmentOf(const ZBControl* owner) {
    return owner != nullptr ? owner->GetEnvironment() : ZBNoApplicationEnvironment::Shared();
}

int AppendChunk(lua_State*, const void* data, size_t size, void* code) {
    static_cast<std::string*>(code)->append(static_cast<const char*>(data), size);
    return 0;
}

// The print prelude as byte code, compiled once in a state of its own: a new state loads its
// functions (with their chunk name and lines) without parsing the text again. Empty when it could
// not be compiled; each state then compiles the text.
const std::string& PrintPreludeCode() {
    static const std::string code = [] {
        std::string dumped;
        ZBLua::Budget budget;
        lua_State* L = ZBLua::NewState(&budget);
        if (L == nullptr)
            return dumped;
        if (ZBLua::Load(L, kPrintPrelude) != 0 || lua_dump(L, &AppendChunk, &dumped) != 0)
            dumped.clear();
        lua_close(L);
        return dumped;
    }();
    return code;
}

void RunPrintPrelude(lua_State* L) {
    const std::string& code = PrintPreludeCode();
    const int status = code.empty() ? ZBLua::Load(L, kPrintPrelude)
                                    : luaL_loadbuffer(L, code.data(), code.size(), "=print prelude");
    if (status != 0)
        lua_error(L);
    lua_call(L, 0, 0);
}

void RemoveGlobals(lua_State* L) {
    for (const char* name : kRemovedGlobals) {
        lua_pushnil(L);
        lua_setfield(L, LUA_GLOBALSINDEX, name);
    }
}

// The error text without the chunk name, the binding's "sol: " and the traceback.
std::string CleanErrorText(const std::string& text) {
    static const Poco::RegularExpression chunk("^(lua: error: )*\\[.+?\\]:");
    static const Poco::RegularExpression binding("(sol: )");
    static const Poco::RegularExpression traceback("\\n.*$", Poco::RegularExpression::RE_MULTILINE |
                                                                 Poco::RegularExpression::RE_DOTALL);
    std::string cleaned = text;
    chunk.subst(cleaned, "");
    binding.subst(cleaned, "");
    traceback.subst(cleaned, "");
    return cleaned;
}

// The line a cleaned error text starts with ("12: ..."), 0-based; -1 without one.
int32_t ErrorLine(const std::string& cleaned) {
    static const Poco::RegularExpression number("^(\\d+?):");
    std::vector<std::string> parts;
    if (number.split(cleaned, parts) < 2)
        return -1;
    int value = 0;
    if (!Poco::NumberParser::tryParse(parts[1], value, ','))
        return -1;
    return value - 1;
}

} // namespace

// The Lua state of a loaded script with its memory budget. Every run of code on it holds it, so a
// script cleared or destroyed while its code runs leaves the state to close when the run ends.
struct ZBScript::State {
    explicit State(ZBScript* script) : owner(script) {
        budget.state = this;
        budget.limit = MemoryLimit;
        // A script touching a control that is gone gets a warning (by the invalid-access
        // setting) and nil.
        ZBLua::DeadObjectAction = [](lua_State* S) { ZBScript::Warning(S, ZBLua::kDeadObject); };
        L = ZBLua::NewState(&budget);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (L != nullptr)
            lua_close(L);
    }

    struct Budget : ZBLua::Budget {
        State* state = nullptr;
    };

    Budget budget;
    lua_State* L = nullptr;
    // The script that loaded the state; null once it dropped the state or died.
    ZBScript* owner;
};

// --- Construction

ZBScript::ZBScript(ZBControl* owner, bool requireAllowed) : mOwner(owner), mRequireAllowed(requireAllowed) {
    mCallbackRefs.fill(LUA_NOREF);
}

ZBScript::~ZBScript() {
    if (gCurrentScript == this)
        gCurrentScript = nullptr;
    for (ZBScript*& script : gInterruptedScripts) {
        if (script == this)
            script = nullptr;
    }
    Clear();
}

const char* ZBScript::GetCallbackName(int32_t id) {
    if (id < 0 || id >= CALLBACK_COUNT)
        return "";
    return kCallbackNames[id];
}

ZBScript* ZBScript::GetCurrent() {
    return gCurrentScript;
}

lua_State* ZBScript::GetLuaState() const {
    return mState != nullptr ? mState->L : nullptr;
}

void ZBScript::SetSource(const std::string& text) {
    if (text == mSource)
        return;
    mSource = text;
    mDirty = true;
}

// --- Loading

void ZBScript::Load(bool run) {
    if (mState != nullptr)
        return;
    mErrorStatus = -1;
    mErrorLine = -1;
    mErrorText.clear();
    if (mSource.empty())
        return;
    if (gInterruptedScripts.size() >= kNestingLimit) {
        ReportError(this, LUA_ERRRUN, kNestingError, -1);
        return;
    }

    std::shared_ptr<State> state = std::make_shared<State>(this);
    if (state->L == nullptr) {
        ReportError(this, LUA_ERRMEM, "not enough memory", -1);
        return;
    }
    mState = state;
    lua_State* L = state->L;
    std::string error;
    int status = ZBLua::Protect(
        L, [this](lua_State* S) { Setup(S); }, &error);
    if (status != 0) {
        ReportError(this, status, error, -1);
        return;
    }
    lua_sethook(L, &TimeoutHook, LUA_MASKCOUNT, kHookInterval);

    int chunkStatus = 0;
    {
        ZBScriptScope scope(this);
        status = ZBLua::Protect(
            L,
            [&](lua_State* S) {
                chunkStatus = ZBLua::Load(S, mSource);
                if (chunkStatus != 0) {
                    error = ZBLua::ToText(S, -1);
                    return;
                }
                if (!run)
                    return;
                mDirty = false;
                // From here on this object may go away with the code it runs: only locals.
                chunkStatus = ZBLua::PCall(S, 0, 0);
                if (chunkStatus != 0)
                    error = ZBLua::ToText(S, -1);
            },
            &error);
    }
    if (state->owner != this)
        return; // dropped or destroyed by its own main chunk
    if (status == 0)
        status = chunkStatus;
    if (status != 0)
        ReportError(this, status, error, -1);
    status = ZBLua::Protect(
        L, [this](lua_State* S) { LookUpCallbacks(S); }, &error);
    if (status != 0)
        ReportError(this, status, error, -1);
}

void ZBScript::Setup(lua_State* L) {
    OpenLibraries(L);
    RegisterAPI(L, EnvironmentOf(mOwner).GetScriptAPI());

    PushControl(L, mOwner);
    lua_setfield(L, LUA_GLOBALSINDEX, "self");
    ZBControl* root = mOwner;
    while (root != nullptr && root->GetParent() != nullptr)
        root = root->GetParent();
    PushControl(L, root);
    lua_setfield(L, LUA_GLOBALSINDEX, "root");

    // The functions reach this script through its state, which outlives the Lua state.
    State* state = mState.get();
    if (mRequireAllowed) {
        ZBLua::SetGlobalFunction(L, "require", [state](lua_State* S, std::string name) {
            if (state->owner == nullptr) {
                lua_pushboolean(S, 0);
                return ZBLua::Results{1};
            }
            return ZBLua::Results{state->owner->Require(S, name)};
        });
    }
    ZBLua::SetGlobalFunction(L, "onPrint", [state](std::string text) {
        if (state->owner != nullptr)
            state->owner->OnPrint(text);
    });

    RunPrintPrelude(L);
    RemoveGlobals(L);

    state->budget.watch = [](ZBLua::Budget* budget) {
        // A long library call: have the hook look at the clock at the next instruction.
        State* owner = static_cast<State::Budget*>(budget)->state;
        if (owner->L != nullptr && gCurrentScript != nullptr &&
            v::GetMicros() - gRunStart > static_cast<double>(TimeLimitMs) * 1000.0)
            lua_sethook(owner->L, &TimeoutHook, LUA_MASKCOUNT, 1);
    };
    state->budget.watchInterval = kAllocationCheckInterval;
}

void ZBScript::LookUpCallbacks(lua_State* L) {
    ++gCallbackGeneration;
    for (int32_t id = 0; id < CALLBACK_COUNT; ++id) {
        const uint32_t bit = 1u << id;
        mDefinedCallbacks &= ~bit;
        mCallbackRefs[id] = LUA_NOREF;
        lua_pushstring(L, kCallbackNames[id]);
        lua_rawget(L, LUA_GLOBALSINDEX);
        bool defined = lua_isfunction(L, -1);
        if (!defined && (lua_istable(L, -1) || lua_isuserdata(L, -1)) && lua_getmetatable(L, -1) != 0) {
            lua_getfield(L, -1, "__call");
            defined = !lua_isnil(L, -1);
            lua_pop(L, 2);
        }
        if (!defined) {
            lua_pop(L, 1);
            continue;
        }
        mCallbackRefs[id] = luaL_ref(L, LUA_REGISTRYINDEX);
        mDefinedCallbacks |= bit;
    }
}

void ZBScript::Clear() {
    if (mState == nullptr)
        return;
    std::shared_ptr<State> state = std::move(mState);
    state->owner = nullptr;
    // The references go with the state, closed here or when code still running on it returns.
    mCallbackRefs.fill(LUA_NOREF);
    mDefinedCallbacks = 0;
    mRunningCallbacks = 0;
    state.reset();
    if (!mSource.empty())
        mDirty = true;
}

void ZBScript::Compile(bool run) {
    Clear();
    Load(run);
}

// --- Calling

bool ZBScript::HasCallback(int32_t id) const {
    if (id < 0 || id >= CALLBACK_COUNT)
        return false;
    const uint32_t bit = 1u << id;
    return mState != nullptr && mErrorStatus < 0 && (mDefinedCallbacks & bit) != 0 &&
           (mRunningCallbacks & bit) == 0;
}

std::uint64_t ZBScript::GetCallbackGeneration() {
    return gCallbackGeneration;
}

bool ZBScript::BeginCall(int32_t id) const {
    if (id < 0 || id >= CALLBACK_COUNT)
        throw std::out_of_range("ZBScript: callback id out of range");
    return HasCallback(id);
}

template <class Push>
bool ZBScript::Invoke(int32_t id, Push&& push) {
    if (!BeginCall(id))
        return false;
    if (gInterruptedScripts.size() >= kNestingLimit) {
        ReportError(this, LUA_ERRRUN, kNestingError, -1);
        return false;
    }
    std::shared_ptr<State> state = mState;
    const uint32_t bit = 1u << id;
    const int ref = mCallbackRefs[id];
    mRunningCallbacks |= bit;
    bool result = false;
    int status = 0;
    std::string error;
    {
        ZBScriptScope scope(this);
        try {
            int callStatus = 0;
            status = ZBLua::Protect(
                state->L,
                [&](lua_State* L) {
                    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
                    const int count = push(L);
                    // From here on this object may go away with the code it runs: only locals.
                    callStatus = ZBLua::PCall(L, count, 1);
                    if (callStatus == 0)
                        result = lua_type(L, -1) == LUA_TBOOLEAN && lua_toboolean(L, -1) != 0;
                    else
                        error = ZBLua::ToText(L, -1);
                    lua_pop(L, 1);
                },
                &error);
            if (status == 0)
                status = callStatus;
        } catch (const std::exception& e) {
            status = LUA_ERRRUN;
            error = e.what();
        }
        if (status != 0 && state->owner == this)
            ReportError(this, status, error, -1);
    }
    if (state->owner == this)
        mRunningCallbacks &= ~bit;
    return status == 0 && result;
}

namespace {

// Pushes one value through a pusher; whatever it pushes, exactly one slot results.
void PushOne(lua_State* L, const ZBScript::ValuePusher& pusher) {
    const int top = lua_gettop(L);
    if (pusher)
        pusher(L);
    lua_settop(L, top + 1);
}

template <size_t N>
void PushFlags(lua_State* L, const ZBConnectionBits<N>& bits) {
    lua_createtable(L, static_cast<int>(N), 0);
    for (size_t i = 0; i < N; ++i) {
        lua_pushboolean(L, bits.Get(i) ? 1 : 0);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

} // namespace

bool ZBScript::Call(int32_t id) {
    return Invoke(id, [](lua_State*) { return 0; });
}

bool ZBScript::CallWithString(int32_t id, const std::string& text) {
    return Invoke(id, [&](lua_State* L) {
        lua_pushlstring(L, text.data(), text.size());
        return 1;
    });
}

bool ZBScript::CallWithStringInt(int32_t id, const std::string& text, int32_t number) {
    return Invoke(id, [&](lua_State* L) {
        lua_pushlstring(L, text.data(), text.size());
        lua_pushnumber(L, number);
        return 2;
    });
}

bool ZBScript::CallWithStringObject(int32_t id, const std::string& text, const ValuePusher& value) {
    return Invoke(id, [&](lua_State* L) {
        lua_pushlstring(L, text.data(), text.size());
        PushOne(L, value);
        return 2;
    });
}

bool ZBScript::CallWithTable(int32_t id, const ValuePusher& table) {
    return Invoke(id, [&](lua_State* L) {
        PushOne(L, table);
        return 1;
    });
}

bool ZBScript::CallReceive(int32_t id, const ValuePusher& message, const ZBConnectionBits<10>& arrival) {
    return Invoke(id, [&](lua_State* L) {
        PushOne(L, message);
        PushFlags(L, arrival);
        return 2;
    });
}

bool ZBScript::CallReceiveGamePad(int32_t id, int32_t input, float value,
                                  const ZBConnectionBits<4>& arrival) {
    return Invoke(id, [&](lua_State* L) {
        lua_pushnumber(L, input);
        lua_pushnumber(L, value);
        PushFlags(L, arrival);
        return 3;
    });
}

// --- Time limit

void ZBScript::TimeoutHook(lua_State* L, lua_Debug*) {
    // Code whose script is gone has no time left.
    if (gCurrentScript != nullptr) {
        const double limit = static_cast<double>(TimeLimitMs) * 1000.0;
        if (v::GetMicros() - gRunStart <= limit) {
            if (lua_gethookcount(L) != kHookInterval && lua_gethookmask(L) == LUA_MASKCOUNT)
                lua_sethook(L, &TimeoutHook, LUA_MASKCOUNT, kHookInterval);
            return;
        }
    }
    // Stop at every further line too, so the error is raised again should code go on.
    lua_sethook(L, &TimeoutHook, LUA_MASKLINE, 0);
    luaL_error(L, "Too many cycles!");
}

ZBScriptScope::ZBScriptScope(ZBScript* script) {
    if (gInterruptedScripts.empty())
        gRunStart = v::GetMicros();
    gInterruptedScripts.push_back(gCurrentScript);
    gCurrentScript = script;
}

ZBScriptScope::~ZBScriptScope() {
    if (gInterruptedScripts.empty()) {
        gCurrentScript = nullptr;
        return;
    }
    gCurrentScript = gInterruptedScripts.back();
    gInterruptedScripts.pop_back();
}

// --- Reports

void ZBScript::ReportError(ZBScript* script, int32_t status, const std::string& message, int32_t line) {
    if (script == nullptr)
        return;
    script->mErrorStatus = status;
    script->mErrorText = v::ReplaceInvalidUTF8(message);
    const char* kind = "ERROR";
    switch (status) {
    case LUA_ERRRUN:
        kind = "RUNTIME ERROR";
        script->mDirty = true;
        break;
    case LUA_ERRSYNTAX:
        kind = "SYNTAX ERROR";
        break;
    case LUA_ERRMEM:
        kind = "MEMORY ERROR";
        break;
    case LUA_ERRFILE:
        kind = "FILE ERROR";
        break;
    default:
        break;
    }
    Poco::Logger& logger = Logger();
    poco_debug(logger, Poco::format("ZBScript[%?d]: %s(%?d): %s", Identity(script), std::string(kind), status,
                                    script->mErrorText));
    const std::string cleaned = CleanErrorText(script->mErrorText);
    script->mErrorLine = line >= 0 ? line : ErrorLine(cleaned);
    script->mErrorText = Poco::format("%s: %s", std::string(kind), cleaned);
    if (ZBScriptLogSink* sink = EnvironmentOf(script->mOwner).GetScriptLog())
        sink->AddMessage(script->mOwner, script->mErrorText);
}

void ZBScript::Warning(lua_State* L, const std::string& message) {
    switch (InvalidAccessAction) {
    case InvalidAccess::ERROR:
        if (L != nullptr)
            ZBLua::Error(L, message);
        return;
    case InvalidAccess::IGNORE:
        return;
    default:
        break;
    }
    ZBScript* script = gCurrentScript;
    if (script == nullptr)
        return;
    const int line = L != nullptr ? CallingLine(L) : -1;
    script->mErrorLine = line > 0 ? line - 1 : -1;
    script->mErrorText = Poco::format("WARNING: %?d: %s", line, message);
    script->OnPrint(script->mErrorText);
}

void ZBScript::OnPrint(const std::string& text) {
    Poco::Logger& logger = Logger();
    poco_debug(logger, Poco::format("ZBScript[%?d]: %s", Identity(this), text));
    if (ZBScriptLogSink* sink = EnvironmentOf(mOwner).GetScriptLog())
        sink->AddMessage(mOwner, text);
}

int ZBScript::Require(lua_State* L, const std::string& name) {
    Poco::Logger& logger = Logger();
    poco_debug(logger, Poco::format("ZBScript[%?d]::Require(%s)", Identity(this), name));
    const int calling = CallingLine(L);
    const int32_t line = calling > 0 ? calling - 1 : -1;
    std::optional<std::string> source;
    if (mOwner != nullptr)
        source = mOwner->GetEnvironment().ResolveRequire(name, mOwner->GetID());
    if (!source) {
        ReportError(this, LUA_ERRRUN, Poco::format("shared script '%s' not found", name), line);
        lua_pushboolean(L, 0);
        return 1;
    }
    // The shared script's code may drop this script's state or the script itself.
    const std::shared_ptr<State> state = mState;
    const int top = lua_gettop(L);
    int status = ZBLua::Load(L, *source);
    if (status == 0)
        status = ZBLua::PCall(L, 0, LUA_MULTRET);
    if (status != 0) {
        const std::string error = ZBLua::ToText(L, -1);
        lua_settop(L, top);
        if (state != nullptr && state->owner == this)
            ReportError(this, status, error, line);
        lua_pushboolean(L, 0);
        return 1;
    }
    if (lua_gettop(L) > top) {
        lua_settop(L, top + 1);
        return 1;
    }
    lua_pushboolean(L, 1);
    return 1;
}

void ZBScript::PushControl(lua_State* L, ZBControl* control) {
    ZBLua::PushReference(L, control);
}
