// onValueChanged of one control reading and writing a value of another control, per call, beside
// a bare lua_pcall of an empty function with the same arguments (the least a callback costs).
//
// A script writing a value of its own control, `self.values.x = v`, through the script API (a
// new Values object per write, the value setter with its script and event calls), beside a floor:
// the same Lua statement on plain Lua tables in a bare state. Each iteration runs 1000 writes that
// alternate between two values, so every write is a change.
#include "model/ZBControl.h"
#include "model/ZBScript.h"
#include "scriptapi/ZBScriptAPI_testutil.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <string>

namespace {

// Scripts run with the application's script API, as in the program's documents.
const zbtest::ScriptAPIEnvironment kEnvironment;

constexpr int kWrites = 1000;

const char* const kWriteLoop = "function update()\n"
                               "  for i = 1, 1000 do self.values.x = (i % 2) * 0.5 end\n"
                               "end\n";
const char* const kCachedLoop = "function update()\n"
                                "  local values = self.values\n"
                                "  for i = 1, 1000 do values.x = (i % 2) * 0.5 end\n"
                                "end\n";
const char* const kReadLoop = "function update()\n"
                              "  local sum = 0\n"
                              "  for i = 1, 1000 do sum = sum + self.values.x end\n"
                              "end\n";

void RunScript(benchmark::State& state, const char* source) {
    ZBControl::Ptr fader(
        new ZBControl(ZBControlType::FADER, v::Rectangle<float>(0, 0, 40, 200), v::ColorRGBA(0.5f, 1.0f)));
    fader->SetEnvironment(&kEnvironment);
    ZBScript& script = fader->GetScriptRuntime();
    script.SetSource(source);
    script.Compile(true);
    if (!script.HasCallback(ZBScript::UPDATE)) {
        state.SkipWithError(script.GetErrorText().c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(script.Call(ZBScript::UPDATE));
    if (script.GetErrorStatus() >= 0)
        state.SkipWithError(script.GetErrorText().c_str());
    state.SetItemsProcessed(state.iterations() * kWrites);
}

void BM_ValuesWrite(benchmark::State& state) {
    RunScript(state, kWriteLoop);
}
BENCHMARK(BM_ValuesWrite);

void BM_ValuesWriteThroughOneObject(benchmark::State& state) {
    RunScript(state, kCachedLoop);
}
BENCHMARK(BM_ValuesWriteThroughOneObject);

void BM_ValuesRead(benchmark::State& state) {
    RunScript(state, kReadLoop);
}
BENCHMARK(BM_ValuesRead);

// Floor: the same statement on plain tables in a bare Lua state.
void BM_FloorTableWrite(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_dostring(L, "self = {values = {x = 0}}\n");
    luaL_dostring(L, kWriteLoop);
    lua_getglobal(L, "update");
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        benchmark::DoNotOptimize(lua_pcall(L, 0, 0, 0));
    }
    lua_close(L);
    state.SetItemsProcessed(state.iterations() * kWrites);
}
BENCHMARK(BM_FloorTableWrite);

const char* const kOtherControl = "other = root.children.other\n"
                                  "function onValueChanged(key, source)\n"
                                  "  other.values.x = 1 - other.values.x\n"
                                  "end\n";

void BM_OnValueChangedReadsWritesOther(benchmark::State& state) {
    const v::Rectangle<float> frame(0, 0, 40, 200);
    ZBControl::Ptr root(new ZBControl(ZBControlType::GROUP, frame, v::ColorRGBA(0.5f, 1.0f)));
    ZBControl::Ptr fader(new ZBControl(ZBControlType::FADER, frame, v::ColorRGBA(0.5f, 1.0f)));
    ZBControl::Ptr other(new ZBControl(ZBControlType::FADER, frame, v::ColorRGBA(0.5f, 1.0f)));
    other->SetName("other");
    root->SetEnvironment(&kEnvironment);
    root->AddChild(fader);
    root->AddChild(other);
    ZBScript& script = fader->GetScriptRuntime();
    script.SetSource(kOtherControl);
    script.Compile(true);
    if (!script.HasCallback(ZBScript::ON_VALUE_CHANGED)) {
        state.SkipWithError(script.GetErrorText().c_str());
        return;
    }
    const std::string key = "x";
    for (auto _ : state)
        benchmark::DoNotOptimize(script.CallWithStringInt(ZBScript::ON_VALUE_CHANGED, key, 0));
    if (script.GetErrorStatus() >= 0)
        state.SkipWithError(script.GetErrorText().c_str());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OnValueChangedReadsWritesOther);

// Floor of the above: an empty onValueChanged called straight through lua_pcall.
void BM_FloorBareCallback(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_dostring(L, "function onValueChanged(key, source) end\n");
    lua_getglobal(L, "onValueChanged");
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    const std::string key = "x";
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushlstring(L, key.data(), key.size());
        lua_pushnumber(L, 0);
        benchmark::DoNotOptimize(lua_pcall(L, 2, 0, 0));
    }
    lua_close(L);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloorBareCallback);

} // namespace
