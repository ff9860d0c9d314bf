#pragma once

struct lua_State;

/// Registers the control model's part of the script API: its enumerations, the Control type and
/// the Properties, Values and Children types, and the message types.
void BindZB(lua_State* L);
