#pragma once

struct lua_State;

/// Pushes onto the target state a copy of the value at the index of the source state (two
/// separate Lua states): booleans, numbers and strings by value; tables as new tables whose keys
/// and values are copied by the same rules (a table met again, a cycle included, becomes the same
/// new table; tables nested deeper than kZBCopyLuaValueMaxDepth become nil); Color, Rectangle and vector
/// objects as new objects of the same value; Control and message objects as references to the same objects;
/// anything else (nil, functions, threads, other objects) as nil. Exactly one value is pushed. Errors of the
/// target state (memory) are raised there; the source state must have room for kZBCopyLuaValueStack more
/// slots (lua_checkstack), so that reading it never raises.
void ZBCopyLuaValue(lua_State* source, int index, lua_State* target);

/// How deep tables may nest in a copied value.
constexpr int kZBCopyLuaValueMaxDepth = 100;
/// Stack slots a copy may take on the source state.
constexpr int kZBCopyLuaValueStack = 2 * kZBCopyLuaValueMaxDepth + 8;
