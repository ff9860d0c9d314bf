/*
 * Checks the conversion between JSON text and Lua tables, mostly through expressions that a
 * ScriptRunner evaluates in a new state each time, comparing the result as text. One test is a
 * list of expressions and expected results for ordinary values, nulls, unreadable text and tables
 * with mixed keys. The other feeds in deep, oversized, cyclic and heavily shared data. Where a
 * limit has to be met exactly, it calls PushTable and FromTable directly on a Lua state of its
 * own.
 */
#include "scriptapi/ZBScriptJSON.h"

#include "lua/ZBLua.h"
#include "scriptapi/ZBScriptRun_testutil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both sides are text, because Eval passes the result through tostring: nil arrives as "nil",
// while an empty expected text means an empty string. A script error arrives as "error: ..." and
// so shows up in the failed comparison.
struct Case {
    const char* expression;
    const char* expected;
};

TEST(ZBScriptJSON, ConversionsBothWays) {
    zbtest::ScriptRunner runner;
    // A table is written as an array only when its keys are exactly 1 to n. With {1, 2, x = 3}
    // only x survives, and {[1] = 1, [3] = 3} gives {}. An empty table is written as {}, which is
    // why '[[]]' comes back as [{}]. Object keys come out sorted, so the expected texts don't
    // depend on Lua's table order.
    const Case cases[] = {
        // JSON to Lua and back.
        {R"(json.fromTable(json.toTable('{"a":[1,null,"x"],"b":{"c":true}}')))",
         R"({"a":[1,null,"x"],"b":{"c":true}})"},
        {R"(json.toTable('{"a":[1,null,"x"]}').a[2] == json.null)", "true"},
        {R"(json.toTable('{"b":{"c":true}}').b.c)", "true"},
        {R"(json.toTable('[1.5,-2,"s",false]')[1] + json.toTable('[1.5]')[1])", "3"},
        {R"(json.fromTable(json.toTable('{"a":null,"b":[null]}')))", R"({"a":null,"b":[null]})"},
        {R"(json.toTable('[[]]')[1] ~= nil and #json.toTable('[[]]')[1])", "0"},
        {R"(json.fromTable(json.toTable('[[]]')))", "[{}]"},
        {R"(#json.toTable('[]'))", "0"},
        // Nulls.
        {R"(tostring(json.toTable('[null]')[1]))", "null"},
        {R"(json.toTable('[null]')[1] == json.toTable('[null]')[1])", "true"},
        {"JSON_null.new() == json.null", "false"},
        {"tostring(JSON_null.new())", "null"},
        {"json.fromTable({JSON_null.new()})", "[null]"},
        // Texts that give no table, and arguments that are not text.
        {"json.toTable('5')", "nil"},
        {"json.toTable('\"text\"')", "nil"},
        {"json.toTable('{')", "nil"},
        {"json.toTable('')", "nil"},
        {"json.toTable('[1,]')", "nil"},
        {"json.toTable('{\"a\":1} x')", "nil"},
        {"json.toTable(5)", "nil"},
        {"json.toTable({})", "nil"},
        {"json.toTable()", "nil"},
        // Lua to JSON.
        {"json.fromTable({})", "{}"},
        {"json.fromTable({1, 2, 3})", "[1,2,3]"},
        {"json.fromTable({b = 1, a = 'x'})", R"({"a":"x","b":1})"},
        {"json.fromTable({1, 2, x = 3})", R"({"x":3})"},
        {"json.fromTable({[1] = 1, [3] = 3})", "{}"},
        {"json.fromTable({1, json.null, 3})", "[1,null,3]"},
        {"json.fromTable({f = print, c = coroutine and 1 or 1})", R"({"c":1,"f":null})"},
        {"json.fromTable({{}, {a = {true}}})", R"([{},{"a":[true]}])"},
        {"json.fromTable({0.5, 1/0, 0/0})", "[0.5,null,null]"},
        {"json.fromTable({s = 'q\"\\n\\195\\169'})", "{\"s\":\"q\\\"\\n\xC3\xA9\"}"},
        {"json.fromTable('text')", ""},
        {"json.fromTable()", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runner.Eval(c.expression), c.expected) << c.expression;
}

TEST(ZBScriptJSON, HostileInputIsRefusedWithoutCrashing) {
    zbtest::ScriptRunner runner;
    // Nesting beyond the parser's depth gives nil.
    EXPECT_EQ(runner.Eval("json.toTable(string.rep('[', 100000) .. string.rep(']', 100000))"), "nil");
    // The same through objects, 5000 levels around the value 1, so the depth limit is not checked
    // for arrays alone.
    EXPECT_EQ(runner.Eval("json.toTable(string.rep('{\"a\":', 5000) .. '1' .. string.rep('}', 5000))"),
              "nil");
    // A text beyond the size limit is not read, even when it is JSON.
    EXPECT_EQ(runner.Eval("type(json.toTable('[]' .. string.rep(' ', 1000)))"), "table");
    {
        // The state is given the budget's address, so the budget is declared first and outlives
        // lua_close.
        ZBLua::Budget budget;
        lua_State* L = ZBLua::NewState(&budget);
        ASSERT_NE(L, nullptr);
        const std::string padding(ZBScriptJSON::kMaxTextSize, ' ');
        // Both flags start at the value that fails the test, so a call that stops early inside
        // Protect cannot pass unnoticed.
        bool within = false;
        bool beyond = true;
        ZBLua::Protect(L, [&](lua_State* S) {
            // Two brackets and kMaxTextSize - 2 spaces make a text of exactly the limit; the
            // second text below is two characters over it.
            ZBScriptJSON::PushTable(S, "[]" + padding.substr(2));
            within = lua_istable(S, -1);
            ZBScriptJSON::PushTable(S, "[]" + padding);
            beyond = !lua_isnil(S, -1);
            lua_pop(S, 2);
        });
        lua_close(L);
        EXPECT_TRUE(within);
        EXPECT_FALSE(beyond);
    }
    {
        // As many values as json.fromTable writes read as a table, one more as nil (the array is a
        // value as well as each of its items).
        ZBLua::Budget budget;
        lua_State* L = ZBLua::NewState(&budget);
        ASSERT_NE(L, nullptr);
        std::string items;
        // Builds kMaxValues - 1 items. With a limit of 4 that is "0,0,0,": without its last comma
        // it makes [0,0,0], 4 values with the array, and with one more 0 it makes [0,0,0,0], 5
        // values.
        for (size_t i = 0; i + 1 < ZBScriptJSON::kMaxValues; ++i)
            items += "0,";
        bool within = false;
        bool written = false;
        bool beyond = true;
        ZBLua::Protect(L, [&](lua_State* S) {
            ZBScriptJSON::PushTable(S, "[" + items.substr(0, items.size() - 1) + "]");
            within = lua_istable(S, -1);
            // Writes back the table just read, so a table at the limit is known to pass in both
            // directions.
            written = within && !ZBScriptJSON::FromTable(S, -1).empty();
            ZBScriptJSON::PushTable(S, "[" + items + "0]");
            beyond = !lua_isnil(S, -1);
            lua_pop(S, 2);
        });
        lua_close(L);
        EXPECT_TRUE(within);
        EXPECT_TRUE(written);
        EXPECT_FALSE(beyond);
    }
    // Within the depth it reads.
    EXPECT_EQ(runner.Eval("json.fromTable(json.toTable(string.rep('[', 100) .. string.rep(']', 100)))"),
              std::string(99, '[') + "{}" + std::string(99, ']'));

    struct Refusal {
        const char* source;
        const char* error;
    };
    const Refusal refusals[] = {
        {"local t = {} t[1] = t json.fromTable(t)", "a table contains itself"},
        {"local t = {} t.a = {b = t} json.fromTable(t)", "a table contains itself"},
        {"local t = {} for i = 1, 200 do t = {t} end json.fromTable(t)", "tables nested too deeply"},
        // Shared sub-tables: 2^60 values to write.
        {"local t = {1} for i = 1, 60 do t = {t, t} end json.fromTable(t)", "too many values"},
        // A long text in many places: gigabytes to write.
        {"local s = string.rep('a', 1000000) local t = {} for i = 1, 100 do t[i] = s end json.fromTable(t)",
         "text too large"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.source);
        // A warning and nil; the script runs on.
        runner.TakeLog();
        std::string source = r.source;
        // Inserts an assignment before the json.fromTable call, so "json.fromTable(t)" runs as
        // "written = json.fromTable(t)". A new source therefore has to contain the call as a
        // statement of its own, and as its last one.
        source.replace(source.rfind("json.fromTable"), 0, "written = ");
        ASSERT_EQ(runner.Run(source + " result = tostring(written) .. ' ran'"), "");
        EXPECT_EQ(runner.Result(), "nil ran");
        const std::vector<std::string> log = runner.TakeLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find(std::string("Warning: json.fromTable: ") + r.error), std::string::npos)
            << log[0];
    }
    // A table shared without a cycle is written in every place.
    EXPECT_EQ(runner.Eval("(function() local s = {1} return json.fromTable({s, s}) end)()"), "[[1],[1]]");
    // The null cannot be changed.
    EXPECT_NE(runner.Run("json.null.x = 1").find("cannot set"), std::string::npos);
}

} // namespace
