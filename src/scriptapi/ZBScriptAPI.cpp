#include "scriptapi/ZBScriptAPI.h"

#include "model/ZBScript.h"
#include "scriptapi/ZBLuaControl.h"
#include "scriptapi/ZBScriptGlobals.h"

namespace {

void RegisterApplicationAPI(lua_State* L) {
    ZBScriptGlobals::Register(L);
    BindZB(L);
}

} // namespace

void ZBInstallScriptAPI() {
    ZBScript::SetAPIBinder(&RegisterApplicationAPI);
}
