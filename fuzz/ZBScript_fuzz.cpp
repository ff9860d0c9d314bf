// Scripts come with documents from others: any text loads and runs in the sandbox, and every
// callback can be called, without crashing or hanging the runtime. Errors are stored, never
// raised.
#include "FuzzSupport.h"
#include "model/ZBControl.h"
#include "model/ZBScript.h"
#include "scriptapi/ZBScriptAPI_testutil.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A BOX inside a GROUP, made for each input: a script may change its control and its parent, and
// the next input must not find them changed. The scripts run with the application's script API, as
// in the program's documents.
struct Host {
    Host() {
        static const zbtest::ScriptAPIEnvironment environment;
        root->SetEnvironment(&environment);
        root->AddChild(box);
    }
    ZBControl::Ptr root{
        new ZBControl(ZBControlType::GROUP, v::Rectangle<float>(0, 0, 200, 200), v::ColorRGBA(0.5f, 1.0f))};
    ZBControl::Ptr box{
        new ZBControl(ZBControlType::BOX, v::Rectangle<float>(0, 0, 20, 20), v::ColorRGBA(1.0f, 1.0f))};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZBScript::TimeLimitMs = 5;
    ZBScript::MemoryLimit = size_t(8) * 1024 * 1024;

    Host host;
    ZBScript script(host.box.get(), true);
    script.SetSource(std::string(reinterpret_cast<const char*>(data), size));
    script.Compile(true);
    FuzzCheck(script.GetErrorStatus() < 0 || !script.GetErrorText().empty());

    ZBConnectionBits<10> arrival;
    arrival.Set(0, true);
    auto bytes = [](lua_State* L) {
        lua_newtable(L);
        lua_pushnumber(L, 144);
        lua_rawseti(L, -2, 1);
    };
    script.Call(ZBScript::INIT);
    script.Call(ZBScript::UPDATE);
    script.Call(ZBScript::EXIT);
    script.CallWithStringInt(ZBScript::ON_VALUE_CHANGED, "x", 1);
    script.CallWithTable(ZBScript::ON_POINTER, bytes);
    script.CallReceive(ZBScript::ON_RECEIVE_MIDI, bytes, arrival);
    script.CallReceive(ZBScript::ON_RECEIVE_OSC, bytes, arrival);
    script.CallWithString(ZBScript::ON_RECEIVE_NOTIFY, "k");
    script.CallWithStringObject(ZBScript::ON_RECEIVE_NOTIFY, "k", bytes);
    script.CallReceiveGamePad(ZBScript::ON_RECEIVE_GAMEPAD, 10, 1.0f, ZBConnectionBits<4>());
    FuzzCheck(ZBScript::GetCurrent() == nullptr);
    // A syntax check of the same text must not run it.
    script.Compile(false);
    FuzzCheck(!script.HasCallback(ZBScript::INIT));
    return 0;
}
