// Calling a script callback (every value change calls onValueChanged, every frame calls update)
// beside a floor: a bare lua_pcall of an empty Lua function with the same arguments, which is the
// least any call into Lua costs. Also loading a small script (sandbox set-up, preludes, main chunk).
#include "model/ZBControl.h"
#include "model/ZBScript.h"
#include "scriptapi/ZBScriptAPI_testutil.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <string>

namespace {

// Scripts run with the application's script API, as in the program's documents.
const zbtest::ScriptAPIEnvironment kScriptEnvironment;

const char* const kScript = "function update() end\nfunction onValueChanged(key, source) end\n";

ZBControl::Ptr MakeBox() {
    ZBControl::Ptr box(
        new ZBControl(ZBControlType::BOX, v::Rectangle<float>(0, 0, 40, 40), v::ColorRGBA(0.5f, 1.0f)));
    box->SetEnvironment(&kScriptEnvironment);
    return box;
}

void BM_CallUpdate(benchmark::State& state) {
    ZBControl::Ptr box = MakeBox();
    ZBScript script(box.get(), true);
    script.SetSource(kScript);
    script.Compile(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(script.Call(ZBScript::UPDATE));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CallUpdate);

void BM_CallOnValueChanged(benchmark::State& state) {
    ZBControl::Ptr box = MakeBox();
    ZBScript script(box.get(), true);
    script.SetSource(kScript);
    script.Compile(true);
    const std::string key = "x";
    for (auto _ : state)
        benchmark::DoNotOptimize(script.CallWithStringInt(ZBScript::ON_VALUE_CHANGED, key, 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CallOnValueChanged);

// Floor: the same empty function called straight through lua_pcall.
void BM_FloorBarePcall(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_dostring(L, kScript);
    lua_getglobal(L, "onValueChanged");
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    const std::string key = "x";
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushlstring(L, key.data(), key.size());
        lua_pushnumber(L, 0);
        benchmark::DoNotOptimize(lua_pcall(L, 2, 1, 0));
        lua_pop(L, 1);
    }
    lua_close(L);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloorBarePcall);

void BM_LoadScript(benchmark::State& state) {
    ZBControl::Ptr box = MakeBox();
    ZBScript script(box.get(), true);
    script.SetSource(kScript);
    for (auto _ : state) {
        script.Compile(true);
        benchmark::DoNotOptimize(script.HasCallback(ZBScript::UPDATE));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadScript);

} // namespace
