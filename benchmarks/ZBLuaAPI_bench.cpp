// A script writing a value of its own control, `self.values.x = v`, through the script API (a
// new Values object per write, the value setter with its script and event calls), beside a floor:
// the same Lua statement on plain Lua tables in a bare state. Each iteration runs 1000 writes that
// alternate between two values, so every write is a change.
#include "ZBControl.h"
#include "ZBScript.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

namespace {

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

} // namespace
