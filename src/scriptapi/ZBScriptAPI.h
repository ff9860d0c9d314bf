#pragma once

struct lua_State;

/// The application's part of the script API: registers the globals, then the control bindings, in
/// a new script state. An environment whose scripts get the API answers this function
/// (ZBControlEnvironment::GetScriptAPI); a script in any other environment sees only the vector and
/// framework bindings.
void ZBBindScriptAPI(lua_State* L);
