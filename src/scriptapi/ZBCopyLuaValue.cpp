/*
 * Copies one Lua value between two separate states by walking it recursively. ZBCopyLuaValue
 * settles the index and, for a table, puts a bookkeeping table under the result; Copy then handles
 * plain values itself, sends userdata to CopyUserdata and calls itself for table keys and values.
 * Each path leaves one value on the target, which the table loop relies on when it finds key and
 * value at the top.
 */
#include "scriptapi/ZBCopyLuaValue.h"

#include "lua/ZBLua.h"
#include "model/ZBControl.h"
#include "scriptapi/ZBLuaMessages.h"
#include "v_base/v_Color.h"
#include "v_base/v_Rectangle.h"

#include <glm/glm.hpp>

namespace {

// Pushes a copy of an object of one of the value types; false when the slot holds none.
template <class T>
bool CopyObject(lua_State* source, int index, lua_State* target) {
    if (!ZBLua::IsObject<T>(source, index))
        return false;
    const T* object = ZBLua::ToObject<T>(source, index);
    // A matching slot without an object still pushes nil and returns true, so the caller neither
    // tries the next type nor pushes a second value.
    if (object == nullptr)
        lua_pushnil(target);
    else
        ZBLua::PushValue<T>(target, *object);
    return true;
}

void CopyUserdata(lua_State* source, int index, lua_State* target) {
    if (CopyObject<v::ColorRGBA>(source, index, target) ||
        CopyObject<v::Rectangle<float>>(source, index, target) ||
        CopyObject<glm::vec2>(source, index, target) || CopyObject<glm::vec3>(source, index, target) ||
        CopyObject<glm::vec4>(source, index, target))
        return;
    if (ZBLua::IsObject<ZBControl>(source, index)) {
        ZBLua::PushReference(target, ZBLua::ToObject<ZBControl>(source, index));
        return;
    }
    if (ZBCopyMessageObject(source, index, target))
        return;
    lua_pushnil(target);
}

// Copies the value at the absolute source index onto the target. `copies` is the absolute target
// index of the table that maps source tables (light userdata) to their copies.
void Copy(lua_State* source, int index, lua_State* target, int copies, int depth) {
    luaL_checkstack(target, 4, "value nested too deeply");
    switch (lua_type(source, index)) {
    case LUA_TBOOLEAN:
        lua_pushboolean(target, lua_toboolean(source, index));
        return;
    case LUA_TNUMBER:
        lua_pushnumber(target, lua_tonumber(source, index));
        return;
    case LUA_TSTRING: {
        size_t length = 0;
        // Only real strings get here, so lua_tolstring never converts a number key in place, which
        // would confuse lua_next.
        const char* text = lua_tolstring(source, index, &length);
        lua_pushlstring(target, text, length);
        return;
    }
    case LUA_TUSERDATA:
        CopyUserdata(source, index, target);
        return;
    case LUA_TTABLE:
        break;
    default:
        lua_pushnil(target);
        return;
    }

    if (depth >= kZBCopyLuaValueMaxDepth) {
        lua_pushnil(target);
        return;
    }
    void* identity = const_cast<void*>(lua_topointer(source, index));
    lua_pushlightuserdata(target, identity);
    lua_rawget(target, copies);
    if (!lua_isnil(target, -1))
        return;
    lua_pop(target, 1);

    lua_newtable(target);
    const int copy = lua_gettop(target);
    // The new table is recorded before it is filled, so a table that contains itself finds this
    // entry instead of recursing again.
    lua_pushlightuserdata(target, identity);
    lua_pushvalue(target, copy);
    lua_rawset(target, copies);

    lua_pushnil(source);
    while (lua_next(source, index) != 0) {
        const int value = lua_gettop(source);
        Copy(source, value - 1, target, copies, depth + 1);
        Copy(source, value, target, copies, depth + 1);
        // A key that copies to nil (a function, say) has no place in the new table.
        if (lua_isnil(target, -2))
            lua_pop(target, 2);
        else
            lua_rawset(target, copy);
        // Only the value is popped; lua_next needs the key to go on.
        lua_pop(source, 1);
    }
}

} // namespace

void ZBCopyLuaValue(lua_State* source, int index, lua_State* target) {
    // A relative index would shift as the walk pushes onto the source: with 5 slots in use, -1
    // becomes 5. Pseudo-indices stay as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(source) + index + 1;
    if (lua_type(source, index) != LUA_TTABLE) {
        luaL_checkstack(target, 2, "value nested too deeply");
        Copy(source, index, target, 0, 0);
        return;
    }
    luaL_checkstack(target, 4, "value nested too deeply");
    lua_newtable(target);
    const int copies = lua_gettop(target);
    Copy(source, index, target, copies, 0);
    lua_remove(target, copies);
}
