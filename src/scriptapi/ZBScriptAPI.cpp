/*
 * Installs the script globals first, then the control bindings, in one Lua state.
 */
#include "scriptapi/ZBScriptAPI.h"

#include "scriptapi/ZBLuaControl.h"
#include "scriptapi/ZBScriptGlobals.h"

void ZBBindScriptAPI(lua_State* L) {
    ZBScriptGlobals::Register(L);
    BindZB(L);
}
