#include "model/ZBScript.h"

#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "document/ZBScriptInclude.h"
#include "document/ZBTestEnvironment_testutil.h"
#include "lua/ZBLua.h"
#include "model/ZBControl.h"
#include "scriptapi/ZBScriptAPI_testutil.h"
#include "views/logs/ZBScriptLogView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const v::Rectangle<float> kFrame(0, 0, 100, 50);
const v::ColorRGBA kColor(0.5f, 1.0f);

// A root GROUP "root" with one BOX "box" in an environment with the script API whose script log is
// an active page, and the process-wide script settings restored afterwards.
class ZBScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        mRoot = ZBControl::Ptr(new ZBControl(ZBControlType::GROUP, kFrame, kColor));
        mRoot->SetName("root");
        mBox = ZBControl::Ptr(new ZBControl(ZBControlType::BOX, kFrame, kColor));
        mBox->SetName("box");
        mRoot->AddChild(mBox);
        mLog.SetActive(true);
        mEnvironment.scriptLog = &mLog;
        mRoot->SetEnvironment(&mEnvironment);
    }
    void TearDown() override {
        ZBScript::TimeLimitMs = 4000;
        ZBScript::InvalidAccessAction = ZBScript::InvalidAccess::WARN;
        ZBScript::MemoryLimit = size_t(64) * 1024 * 1024;
        EXPECT_EQ(ZBScript::GetCurrent(), nullptr);
    }

    // The box's script runtime, compiled and run with the source.
    std::unique_ptr<ZBScript> Load(const std::string& source, bool requireAllowed = true) {
        auto script = std::make_unique<ZBScript>(mBox.get(), requireAllowed);
        script->SetSource(source);
        script->Compile(true);
        return script;
    }

    // Adds a global function to a loaded script's state.
    template <class F>
    static void Define(ZBScript& script, const char* name, F f) {
        ASSERT_NE(script.GetLuaState(), nullptr);
        ASSERT_EQ(
            ZBLua::Protect(script.GetLuaState(), [&](lua_State* L) { ZBLua::SetGlobalFunction(L, name, f); }),
            0);
    }

    std::vector<std::string> Lines() const { return mLog.GetLines(); }

    ZBScriptLogView mLog{nullptr};
    zbtest::ScriptAPIEnvironment mEnvironment;
    ZBControl::Ptr mRoot;
    ZBControl::Ptr mBox;
};

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool StartsWith(const std::string& text, const std::string& head) {
    return text.compare(0, head.size(), head) == 0;
}

TEST_F(ZBScriptTest, EmptySourceCreatesNoState) {
    ZBScript script(mBox.get(), true);
    script.Compile(true);
    EXPECT_FALSE(script.IsLoaded());
    EXPECT_TRUE(script.GetErrorText().empty());
    for (int32_t id = 0; id < ZBScript::CALLBACK_COUNT; ++id) {
        EXPECT_FALSE(script.HasCallback(id));
        EXPECT_FALSE(script.Call(id));
    }
    EXPECT_THROW(script.Call(9), std::out_of_range);
    EXPECT_FALSE(script.HasCallback(-1));
}

// Each expression must be true inside the sandbox.
TEST_F(ZBScriptTest, SandboxGlobals) {
    const char* const expressions[] = {
        // Removed by the second prelude.
        "assert == nil",
        "collectgarbage == nil",
        "dofile == nil",
        "getfenv == nil",
        "getmetatable == nil",
        "load == nil",
        "loadfile == nil",
        "loadstring == nil",
        "module == nil",
        "pcall == nil",
        "rawequal == nil",
        "rawget == nil",
        "rawset == nil",
        "setfenv == nil",
        "setmetatable == nil",
        "xpcall == nil",
        "gcinfo == nil",
        "newproxy == nil",
        "_G == nil",
        // Libraries not opened, os reduced.
        "io == nil",
        "debug == nil",
        "package == nil",
        "os.execute == nil",
        "os.exit == nil",
        "os.getenv == nil",
        "os.remove == nil",
        "os.rename == nil",
        "os.setlocale == nil",
        "os.tmpname == nil",
        "type(os.clock) == 'function'",
        "type(os.date) == 'function'",
        "type(os.difftime) == 'function'",
        "type(os.time) == 'function'",
        // What remains of the base library; base is the globals table.
        "type(base) == 'table'",
        "base.pcall == nil",
        "base.print == print",
        "type(error) == 'function'",
        "type(next) == 'function'",
        "type(ipairs) == 'function'",
        "type(pairs) == 'function'",
        "type(select) == 'function'",
        "type(tonumber) == 'function'",
        "type(tostring) == 'function'",
        "type(type) == 'function'",
        "type(unpack) == 'function'",
        "_VERSION == 'Lua 5.1'",
        "type(coroutine.wrap) == 'function'",
        // Added libraries and functions.
        "bit32.band(6, 3) == 2",
        "bit32.lshift(1, 4) == 16",
        "bit32 == base.bit32",
        "utf8.char(233) == '\\195\\169'",
        "utf8.len('\\195\\169x') == 2",
        "table.pack(1, nil).n == 2",
        "table.pack().n == 0",
        "select(2, table.unpack({1, 2})) == 2",
        "string.format('%d', 3) == '3'",
        "math.floor(1.5) == 1",
        // The runtime's own globals.
        "tostring(self) == 'Control'",
        "tostring(root) == 'Control'",
        "type(onPrint) == 'function'",
        "type(require) == 'function'",
        "type(Control) == 'table'",
        // Guards keep the library results.
        "string.rep('ab', 3) == 'ababab'",
        "string.rep('', 1e9) == ''",
        "string.rep('x', 0) == ''",
        "('abc'):find('b', 1, true) == 2",
        "string.gsub('a-b', '%-', '+') == 'a+b'",
        "(function() local t = {1, 3} table.insert(t, 2, 2) return t[2] == 2 and #t == 3 end)()",
    };
    for (const char* expression : expressions) {
        auto script = Load(std::string("function init() return ") + expression + " end");
        EXPECT_TRUE(script->Call(ZBScript::INIT)) << expression << " " << script->GetErrorText();
    }
    // The document's own script has no require.
    auto document = Load("function init() return require == nil end", false);
    EXPECT_TRUE(document->Call(ZBScript::INIT));
}

// A new script page takes its control-path flag from the settings of the environment it is handed.
TEST_F(ZBScriptTest, AScriptPageStartsWithTheControlPathSetting) {
    for (const bool on : {false, true}) {
        ZBTestEnvironment settings;
        settings.Config().SetBool("log.control.path", on);
        ZBScriptLogView page(&settings);
        page.SetActive(true);
        page.AddMessage(mBox.get(), "t");
        EXPECT_EQ(page.GetLines().front(), on ? "CONTROL(/box) t" : "CONTROL(box) t");
    }
}

TEST_F(ZBScriptTest, PrintGoesToTheScriptLog) {
    auto script = Load("print('a', nil, 1)\nprint()\nonPrint('direct')");
    EXPECT_TRUE(script->GetErrorText().empty()) << script->GetErrorText();
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"CONTROL(box) a nil 1 ", "CONTROL(box) ", "CONTROL(box) direct"}));

    // A control without parent is ROOT; with the control path on, names are joined by "/".
    mLog.Clear();
    ZBScript rootScript(mRoot.get(), true);
    rootScript.SetSource("print('r')");
    rootScript.Compile(true);
    mLog.SetControlPath(true);
    Load("print('p')");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"CONTROL(ROOT) r ", "CONTROL(/box) p "}));

    // Nothing is written while the log is inactive or the environment answers none.
    mLog.Clear();
    mLog.SetActive(false);
    Load("print('x')");
    mEnvironment.scriptLog = nullptr;
    mLog.SetActive(true);
    Load("print('y')");
    EXPECT_TRUE(Lines().empty());
}

// print is Lua code of the sandbox, compiled once and loaded into every state: an error inside it
// names print's own line, as the same text compiled in the state does.
TEST_F(ZBScriptTest, ErrorsInsidePrintNameItsLine) {
    auto script = Load("tostring = nil\nprint(1)");
    EXPECT_EQ(script->GetErrorText(), "RUNTIME ERROR: 8: attempt to call global 'tostring' (a nil value)");
    EXPECT_EQ(script->GetErrorLine(), 7);
}

TEST_F(ZBScriptTest, CallbacksAndResults) {
    // Only the boolean true counts as true.
    const struct {
        const char* result;
        bool expected;
    } results[] = {
        {"true", true}, {"false", false}, {"1", false},  {"'true'", false},
        {"nil", false}, {"", false},      {"{}", false}, {"true, false", true},
    };
    for (const auto& r : results) {
        auto script = Load(std::string("function update() return ") + r.result + " end");
        EXPECT_EQ(script->Call(ZBScript::UPDATE), r.expected) << r.result;
        EXPECT_EQ(script->GetErrorStatus(), -1);
    }

    // Each call form hands its arguments over.
    auto script = Load(R"(
function init() return select('#') == 0 end
function update() end
function exit() return true end
function onValueChanged(key, source) return key == 'x' and source == 2 end
function onPointer(list) return list[1].ID == 7 end
function onReceiveMIDI(message, arrival)
  return message[1] == 144 and #arrival == 10 and arrival[1] == true and arrival[2] == false and arrival[10] == true
end
function onReceiveOSC(message, arrival) return message[1] == '/a' and #arrival == 10 end
function onReceiveNotify(key, value) return key == 'k' and (value == nil or value.a == 1) end
function onReceiveGamepad(input, value, arrival) return input == 10 and value == 0.5 and #arrival == 4 and arrival[4] end
)");
    ASSERT_EQ(script->GetErrorStatus(), -1) << script->GetErrorText();
    for (int32_t id = 0; id < ZBScript::CALLBACK_COUNT; ++id)
        EXPECT_TRUE(script->HasCallback(id)) << ZBScript::GetCallbackName(id);
    ZBConnectionBits<10> arrival;
    arrival.Set(0, true);
    arrival.Set(9, true);
    ZBConnectionBits<4> pads;
    pads.Set(3, true);
    auto table = [](const char* key, double value) {
        return [=](lua_State* L) {
            lua_newtable(L);
            lua_pushnumber(L, value);
            lua_setfield(L, -2, key);
        };
    };
    EXPECT_TRUE(script->Call(ZBScript::INIT));
    EXPECT_TRUE(script->Call(ZBScript::EXIT));
    EXPECT_TRUE(script->CallWithStringInt(ZBScript::ON_VALUE_CHANGED, "x", 2));
    EXPECT_FALSE(script->CallWithStringInt(ZBScript::ON_VALUE_CHANGED, "y", 2));
    EXPECT_TRUE(script->CallWithTable(ZBScript::ON_POINTER, [&](lua_State* L) {
        lua_newtable(L);
        table("ID", 7)(L);
        lua_rawseti(L, -2, 1);
    }));
    EXPECT_TRUE(script->CallReceive(
        ZBScript::ON_RECEIVE_MIDI,
        [](lua_State* L) {
            lua_newtable(L);
            lua_pushnumber(L, 144);
            lua_rawseti(L, -2, 1);
        },
        arrival));
    EXPECT_TRUE(script->CallReceive(
        ZBScript::ON_RECEIVE_OSC,
        [](lua_State* L) {
            lua_newtable(L);
            lua_pushstring(L, "/a");
            lua_rawseti(L, -2, 1);
        },
        arrival));
    EXPECT_TRUE(script->CallWithString(ZBScript::ON_RECEIVE_NOTIFY, "k"));
    EXPECT_TRUE(script->CallWithStringObject(ZBScript::ON_RECEIVE_NOTIFY, "k", table("a", 1)));
    EXPECT_FALSE(script->CallWithStringObject(ZBScript::ON_RECEIVE_NOTIFY, "k", table("a", 2)));
    // A pusher that pushes nothing or too much still hands over exactly one value.
    EXPECT_TRUE(script->CallWithStringObject(ZBScript::ON_RECEIVE_NOTIFY, "k", [](lua_State*) {}));
    EXPECT_TRUE(script->CallWithStringObject(ZBScript::ON_RECEIVE_NOTIFY, "k", [](lua_State* L) {
        lua_pushnil(L);
        lua_pushnumber(L, 5);
    }));
    EXPECT_TRUE(script->CallReceiveGamePad(ZBScript::ON_RECEIVE_GAMEPAD, 10, 0.5f, pads));
    EXPECT_EQ(script->GetErrorStatus(), -1) << script->GetErrorText();
}

TEST_F(ZBScriptTest, CallbacksAreLookedUpOnceAndNeverReentered) {
    auto script = Load(R"(
calls = 0
function init() function update() end return true end
function onValueChanged(key) calls = calls + 1; again(); return calls end
)");
    EXPECT_FALSE(script->HasCallback(ZBScript::UPDATE));
    EXPECT_TRUE(script->Call(ZBScript::INIT));
    // Defined later by the script: not seen until the next load.
    EXPECT_FALSE(script->HasCallback(ZBScript::UPDATE));
    EXPECT_FALSE(script->Call(ZBScript::UPDATE));

    bool nested = true;
    bool otherWhileRunning = false;
    ZBScript* self = script.get();
    Define(*script, "again", [&]() {
        nested = self->CallWithStringInt(ZBScript::ON_VALUE_CHANGED, "x", 0);
        otherWhileRunning = self->HasCallback(ZBScript::INIT);
        EXPECT_EQ(ZBScript::GetCurrent(), self);
    });
    EXPECT_FALSE(script->CallWithStringInt(ZBScript::ON_VALUE_CHANGED, "x", 0)); // returns a number
    EXPECT_FALSE(nested);
    EXPECT_TRUE(otherWhileRunning);
    EXPECT_EQ(script->GetErrorStatus(), -1) << script->GetErrorText();
    EXPECT_TRUE(script->HasCallback(ZBScript::ON_VALUE_CHANGED));
}

TEST_F(ZBScriptTest, ErrorsAreStoredAndReported) {
    ZBScript::MemoryLimit = 4 * 1024 * 1024;
    const struct {
        const char* source;
        int32_t status;
        int32_t line;
        const char* text;
    } cases[] = {
        {"x = 1\n\nlocal = 3", 3, 2, "SYNTAX ERROR: 3: '<name>' expected near '='"},
        {"x = 1\nlocal y = nil + 1", 2, 1, "RUNTIME ERROR: 2: attempt to perform arithmetic on a nil value"},
        {"error('plain', 0)", 2, -1, "RUNTIME ERROR: plain"},
        {"error({})", 2, -1, "RUNTIME ERROR: An unknown error has triggered the default error handler"},
        {"error('\\255\\254 bad', 0)", 2, -1, "RUNTIME ERROR: \xEF\xBF\xBD\xEF\xBF\xBD bad"},
        {"local function f() return f() + 1 end\nf()", 2, 0, "RUNTIME ERROR: 1: stack overflow"},
        {"local t = {}\nfor i = 1, 1e8 do t[i] = i end", 4, -1, "MEMORY ERROR: not enough memory"},
        {"local s = string.rep('x', 1e8)", 4, -1, "MEMORY ERROR: not enough memory"},
        {"local f\nf = function() coroutine.wrap(f)() end\nf()", 2, 1, "C stack overflow"},
        {"x = ('a'):rep(300000):find(('a?'):rep(300000))", 2, 0, "RUNTIME ERROR: 1: pattern too complex"},
        {"table.insert({}, -2^31, 1)", 2, 0, "(position out of bounds)"},
        {"\x1bLua", 3, -1, "SYNTAX ERROR: attempt to load a binary chunk"},
        {"function init() return true end\nerror('late')", 2, 1, "RUNTIME ERROR: 2: late"},
    };
    for (const auto& c : cases) {
        mLog.Clear();
        auto script = Load(c.source);
        EXPECT_EQ(script->GetErrorStatus(), c.status) << c.source;
        EXPECT_TRUE(StartsWith(script->GetErrorText(), c.text) || EndsWith(script->GetErrorText(), c.text))
            << c.source << " -> " << script->GetErrorText();
        EXPECT_EQ(script->GetErrorLine(), c.line) << c.source;
        // Dirty after a run-time error, and while the main chunk never ran.
        EXPECT_EQ(script->IsDirty(), c.status != 4) << c.source;
        // A failed script calls nothing until it is compiled again.
        EXPECT_FALSE(script->HasCallback(ZBScript::INIT)) << c.source;
        EXPECT_FALSE(script->Call(ZBScript::INIT)) << c.source;
        EXPECT_EQ(Lines(), std::vector<std::string>{"CONTROL(box) " + script->GetErrorText()}) << c.source;
    }
}

TEST_F(ZBScriptTest, ReportErrorCleansTheMessage) {
    const struct {
        int32_t status;
        const char* message;
        int32_t line;
        const char* text;
        int32_t errorLine;
    } cases[] = {
        {2, "[string \"x = 1...\"]:12: boom\nstack traceback:\n\t[C]: ?", -1, "RUNTIME ERROR: 12: boom", 11},
        {3, "lua: error: lua: error: [string \"a\"]:3: near 'x'", -1, "SYNTAX ERROR: 3: near 'x'", 2},
        {4, "not enough memory", -1, "MEMORY ERROR: not enough memory", -1},
        {5, "error in error handling", -1, "ERROR: error in error handling", -1},
        {6, "cannot open", -1, "FILE ERROR: cannot open", -1},
        {-1, "odd", -1, "ERROR: odd", -1},
        {2, "[string \"s\"]:4: sol: no matching function", -1, "RUNTIME ERROR: 4: no matching function", 3},
        {2, "[string \"s\"]:4: boom", 9, "RUNTIME ERROR: 4: boom", 9},
        {2, "[string \"s\"]:99999999999: big", -1, "RUNTIME ERROR: 99999999999: big", -1},
        {2, "no chunk: 5: here", -1, "RUNTIME ERROR: no chunk: 5: here", -1},
    };
    for (const auto& c : cases) {
        ZBScript script(mBox.get(), true);
        mLog.Clear();
        ZBScript::ReportError(&script, c.status, c.message, c.line);
        EXPECT_EQ(script.GetErrorStatus(), c.status) << c.message;
        EXPECT_EQ(script.GetErrorText(), c.text) << c.message;
        EXPECT_EQ(script.GetErrorLine(), c.errorLine) << c.message;
        EXPECT_EQ(script.IsDirty(), c.status == 2) << c.message;
        EXPECT_EQ(Lines(), std::vector<std::string>{std::string("CONTROL(box) ") + c.text}) << c.message;
    }
}

TEST_F(ZBScriptTest, RuntimeErrorInCallbackBlocksFurtherCalls) {
    auto script = Load("n = 0\nfunction update()\n  n = n + 1\n  if n == 2 then error('second') end\nend");
    EXPECT_FALSE(script->IsDirty());
    EXPECT_FALSE(script->Call(ZBScript::UPDATE));
    EXPECT_EQ(script->GetErrorStatus(), -1);
    EXPECT_FALSE(script->Call(ZBScript::UPDATE));
    EXPECT_EQ(script->GetErrorStatus(), 2);
    EXPECT_EQ(script->GetErrorLine(), 3);
    EXPECT_EQ(script->GetErrorText(), "RUNTIME ERROR: 4: second");
    EXPECT_TRUE(script->IsDirty());
    EXPECT_FALSE(script->HasCallback(ZBScript::UPDATE));
    // Compiling again clears the error and runs the main chunk again.
    script->Compile(true);
    EXPECT_EQ(script->GetErrorStatus(), -1);
    EXPECT_TRUE(script->GetErrorText().empty());
    EXPECT_TRUE(script->HasCallback(ZBScript::UPDATE));
    EXPECT_FALSE(script->IsDirty());
}

TEST_F(ZBScriptTest, RepeatingTheEmptyTextEndsAtOnceWellWithinTheTimeLimit) {
    // Unguarded, each call counts to a billion in C, far beyond the limit; guarded it returns at once.
    ZBScript::TimeLimitMs = 200;
    auto script =
        Load("function init() for i = 1, 10 do if string.rep('', 1e9) ~= '' then return false end end "
             "return string.rep('x', -1e9) == '' end");
    EXPECT_TRUE(script->Call(ZBScript::INIT)) << script->GetErrorText();
}

TEST_F(ZBScriptTest, TimeLimitStopsEndlessCode) {
    ZBScript::TimeLimitMs = 20;
    const char* const sources[] = {
        "function update() while true do end end",
        "function update() local n = 0 while true do n = n + 1 end end",
        // Caught in a coroutine, the loop around it still runs out of time.
        ("function update() while true do coroutine.resume(coroutine.create(function() while true do end "
         "end)) end end"),
        // Long library calls between few instructions.
        "function update() while true do local s = string.rep('x', 4e6) end end",
        "function update() local f f = function() return f() end f() end",
    };
    for (const char* source : sources) {
        auto script = Load(source);
        ASSERT_TRUE(script->HasCallback(ZBScript::UPDATE)) << source;
        EXPECT_FALSE(script->Call(ZBScript::UPDATE)) << source;
        EXPECT_EQ(script->GetErrorStatus(), 2) << source;
        EXPECT_TRUE(EndsWith(script->GetErrorText(), "Too many cycles!")) << source << script->GetErrorText();
        EXPECT_TRUE(script->IsDirty());
        EXPECT_FALSE(script->HasCallback(ZBScript::UPDATE));
    }
    // A loop that keeps calling into another script shares its time with it.
    auto other = Load("function update() return true end");
    auto caller = Load("function update() while true do other() end end");
    ZBScript* callee = other.get();
    Define(*caller, "other", [callee]() { return callee->Call(ZBScript::UPDATE); });
    EXPECT_FALSE(caller->Call(ZBScript::UPDATE));
    EXPECT_TRUE(EndsWith(caller->GetErrorText(), "Too many cycles!")) << caller->GetErrorText();
    // The main chunk is limited too.
    auto script = Load("while true do end");
    EXPECT_EQ(script->GetErrorStatus(), 2);
    EXPECT_TRUE(EndsWith(script->GetErrorText(), "Too many cycles!"));
}

TEST_F(ZBScriptTest, ScopesKeepTheCurrentScript) {
    ZBScript a(mBox.get(), true);
    ZBScript b(mRoot.get(), true);
    EXPECT_EQ(ZBScript::GetCurrent(), nullptr);
    {
        ZBScriptScope outer(&a);
        EXPECT_EQ(ZBScript::GetCurrent(), &a);
        {
            ZBScriptScope inner(&b);
            EXPECT_EQ(ZBScript::GetCurrent(), &b);
        }
        EXPECT_EQ(ZBScript::GetCurrent(), &a);
    }
    EXPECT_EQ(ZBScript::GetCurrent(), nullptr);

    // A script that dies while another runs is not made current again.
    auto doomed = std::make_unique<ZBScript>(mBox.get(), true);
    {
        ZBScriptScope outer(doomed.get());
        {
            ZBScriptScope inner(&b);
            doomed.reset();
        }
        EXPECT_EQ(ZBScript::GetCurrent(), nullptr);
    }
    EXPECT_EQ(ZBScript::GetCurrent(), nullptr);
}

TEST_F(ZBScriptTest, ChainsOfScriptCallsAreBounded) {
    // Each script's update calls the next one's; the chain is far longer than the C stack allows.
    std::vector<std::unique_ptr<ZBScript>> scripts;
    for (int i = 0; i < 400; ++i)
        scripts.push_back(Load("function update() return forward() end"));
    size_t deepest = 0;
    for (size_t i = 0; i < scripts.size(); ++i) {
        ZBScript* next = i + 1 < scripts.size() ? scripts[i + 1].get() : nullptr;
        Define(*scripts[i], "forward", [next, i, &deepest]() {
            deepest = std::max(deepest, i);
            return next == nullptr || next->Call(ZBScript::UPDATE);
        });
    }
    EXPECT_FALSE(scripts[0]->Call(ZBScript::UPDATE));
    EXPECT_GT(deepest, 100u);
    EXPECT_LT(deepest, 399u);
    // The script where the chain was cut reports it; the ones before it only see false.
    const ZBScript& cut = *scripts[deepest + 1];
    EXPECT_EQ(cut.GetErrorText(), "RUNTIME ERROR: C stack overflow");
    EXPECT_EQ(scripts[0]->GetErrorStatus(), -1);
}

TEST_F(ZBScriptTest, DirtyAndReloadRules) {
    ZBScript script(mBox.get(), true);
    EXPECT_FALSE(script.IsDirty());
    script.SetSource("function init() return true end");
    EXPECT_TRUE(script.IsDirty());
    // A syntax check leaves the script dirty and defines nothing.
    script.Compile(false);
    EXPECT_TRUE(script.IsDirty());
    EXPECT_TRUE(script.IsLoaded());
    EXPECT_FALSE(script.HasCallback(ZBScript::INIT));
    script.Compile(true);
    EXPECT_FALSE(script.IsDirty());
    EXPECT_TRUE(script.Call(ZBScript::INIT));
    // The same text again changes nothing; clearing a loaded script makes it dirty.
    script.SetSource("function init() return true end");
    EXPECT_FALSE(script.IsDirty());
    script.Clear();
    EXPECT_TRUE(script.IsDirty());
    EXPECT_FALSE(script.IsLoaded());
    EXPECT_FALSE(script.Call(ZBScript::INIT));
    // A syntax error keeps it dirty.
    script.SetSource("function init(");
    script.Compile(true);
    EXPECT_TRUE(script.IsDirty());
    EXPECT_EQ(script.GetErrorStatus(), 3);
    // Load does nothing while a state exists.
    script.SetSource("function init() return true end");
    script.Load(true);
    EXPECT_EQ(script.GetErrorStatus(), 3);
}

TEST_F(ZBScriptTest, ScriptsMayDropOrReplaceTheirOwnState) {
    // Reloaded from inside its own callback: the running state closes when the call returns.
    auto script = Load("function update() reload() return true end\nfunction init() return 'old' end");
    ZBScript* raw = script.get();
    Define(*script, "reload", [raw]() {
        raw->SetSource("function init() return true end");
        raw->Compile(true);
    });
    EXPECT_TRUE(script->Call(ZBScript::UPDATE));
    EXPECT_TRUE(script->Call(ZBScript::INIT));
    EXPECT_FALSE(script->HasCallback(ZBScript::UPDATE));

    // Destroyed from inside its own callback, with code still to run.
    auto doomed = Load("function update() destroy() for i = 1, 10 do print(i) end return true end");
    Define(*doomed, "destroy", [&doomed]() { doomed.reset(); });
    ZBScript* pointer = doomed.get();
    mLog.Clear();
    EXPECT_TRUE(pointer->Call(ZBScript::UPDATE));
    EXPECT_EQ(doomed, nullptr);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ZBScriptTest, ControlObjectsOutlivedByScripts) {
    auto script = Load("function init() return tostring(root) == 'Control' end\nfunction update() return "
                       "tostring(root) end");
    EXPECT_TRUE(script->Call(ZBScript::INIT));
    // The root goes away while the script keeps a reference to it.
    ZBControl::Ptr box = mBox;
    mRoot->RemoveChild(mBox.get());
    mRoot = nullptr;
    // The box, now a root of its own, answers to the fixture's environment, whose log it writes.
    box->SetEnvironment(&mEnvironment);
    // tostring of the gone control reads nil with a warning; the script goes on.
    mLog.Clear();
    EXPECT_FALSE(script->Call(ZBScript::UPDATE));
    EXPECT_EQ(script->GetErrorText(), std::string("WARNING: 2: ") + ZBLua::kDeadObject);
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(ZBScriptTest, Warnings) {
    const char* const source = "function update()\n  x = 1\n\n\n\n\n  warn()\n  return true\nend";
    const struct {
        int32_t action;
        bool result;
        int32_t status;
        int32_t line;
        std::vector<std::string> lines;
    } cases[] = {
        {ZBScript::InvalidAccess::WARN,
         true,
         -1,
         6,
         {"CONTROL(box) WARNING: 7: bad %s", "CONTROL(box) WARNING: 7: bad %s"}},
        {ZBScript::InvalidAccess::ERROR, false, 2, 6, {"CONTROL(box) RUNTIME ERROR: 7: bad %s"}},
        {ZBScript::InvalidAccess::IGNORE, true, -1, -1, {}},
    };
    for (const auto& c : cases) {
        ZBScript::InvalidAccessAction = c.action;
        mLog.Clear();
        auto script = Load(source);
        Define(*script, "warn", [](lua_State* L) { ZBScript::Warning(L, "bad %s"); });
        EXPECT_EQ(script->Call(ZBScript::UPDATE), c.result);
        EXPECT_EQ(script->Call(ZBScript::UPDATE), c.result && c.status < 0);
        EXPECT_EQ(script->GetErrorStatus(), c.status);
        EXPECT_EQ(script->GetErrorLine(), c.line);
        EXPECT_EQ(Lines(), c.lines);
    }
}

TEST_F(ZBScriptTest, RequireLoadsSharedScripts) {
    // The shared scripts of the active document of the environment the box's tree answers to.
    TestEnvironment environment;
    ZBDocument::Ptr document = environment.MakeDocument();
    for (const auto& [name, source] : {std::pair<const char*, const char*>{"five", "return 5"},
                                       {"count", "count = (count or 0) + 1"},
                                       {"broken", "return +"}})
        document->GetIncludes().push_back(ZBScriptInclude::Ptr(new ZBScriptInclude(name, source)));
    mRoot->SetEnvironment(&environment);

    auto script = Load(R"(
a = require('five')
b = require('count')
require('count')
function init() return a == 5 and b == true and count == 2 end
)");
    EXPECT_EQ(script->GetErrorStatus(), -1) << script->GetErrorText();
    EXPECT_TRUE(script->Call(ZBScript::INIT));

    // A missing one answers false, reports at the line of the call and blocks the callbacks.
    script = Load("x = 1\nmissing = require('nope')\nfunction init() return true end");
    EXPECT_EQ(script->GetErrorStatus(), 2);
    EXPECT_EQ(script->GetErrorLine(), 1);
    EXPECT_EQ(script->GetErrorText(), "RUNTIME ERROR: shared script 'nope' not found");
    EXPECT_FALSE(script->Call(ZBScript::INIT));

    script = Load("ok = require('broken')");
    EXPECT_EQ(script->GetErrorStatus(), 3);
    EXPECT_EQ(script->GetErrorLine(), 0);

    // Without an active document nothing is found, nor in no environment.
    environment.SetActiveDocument(nullptr);
    script = Load("x = require('five')");
    EXPECT_EQ(script->GetErrorStatus(), 2);
    environment.SetActiveDocument(document.get());
    mRoot->SetEnvironment(nullptr);
    script = Load("x = require('five')");
    EXPECT_EQ(script->GetErrorStatus(), 2);
}

} // namespace
