/*
 * Wraps the Lua C API to run scripts under a memory budget and to give them C++ objects and
 * enumerations. A state from NewState takes its memory through Allocate, which keeps count in the
 * budget; Load compiles source text, and PCall runs it with a traceback handler. Object userdata
 * begin with a Header, whose flag and callbacks steer NewIndexThunk and Collect. The index thunks
 * find methods, getters and setters in tables held by their first upvalue.
 */
#include "lua/ZBLua.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Registry key of the cached traceback handler.
const char kTracebackKey = 0;

void* Allocate(void* data, void* block, size_t oldSize, size_t newSize) {
    auto* budget = static_cast<ZBLua::Budget*>(data);
    if (newSize == 0) {
        std::free(block);
        budget->used -= oldSize;
        return nullptr;
    }
    // A limit of 0 means none. With a limit of 1000 and 900 used, growing a block from 100 to 250
    // would give 1050 and is refused, which Lua reports as a memory error.
    if (newSize > oldSize && budget->limit != 0 && budget->used + newSize - oldSize > budget->limit)
        return nullptr;
    void* result = std::realloc(block, newSize);
    if (result == nullptr) {
        // Lua counts on shrinking never failing.
        if (newSize <= oldSize)
            return block;
        return nullptr;
    }
    budget->used = budget->used + newSize - oldSize;
    // Only growth is summed, so a script that allocates and frees in turn still reaches the
    // interval. The sum restarts before the callback runs.
    if (budget->watch != nullptr && newSize > oldSize) {
        budget->grown += newSize - oldSize;
        if (budget->grown >= budget->watchInterval) {
            budget->grown = 0;
            budget->watch(budget);
        }
    }
    return result;
}

// Runs for an error outside any protected call. Throwing leaves Lua through C++; if this returned,
// Lua would end the process.
int Panic(lua_State* L) {
    throw ZBLua::PanicError(ZBLua::ToText(L, -1));
}

// Appends one traceback line for the stack level.
void PushTraceLine(lua_State* L, lua_Debug& ar) {
    lua_getinfo(L, "Snl", &ar);
    lua_pushfstring(L, "\n\t%s:", ar.short_src);
    if (ar.currentline > 0)
        lua_pushfstring(L, "%d:", ar.currentline);
    if (ar.namewhat != nullptr && *ar.namewhat != '\0')
        lua_pushfstring(L, " in function '%s'", ar.name);
    else if (*ar.what == 'm')
        lua_pushliteral(L, " in main chunk");
    else if (*ar.what == 'C' || *ar.what == 't')
        lua_pushliteral(L, " ?");
    else
        lua_pushfstring(L, " in function <%s:%d>", ar.short_src, ar.linedefined);
}

// The number of levels on the stack, found in logarithmic steps.
int CountLevels(lua_State* L) {
    lua_Debug ar;
    int low = 1;
    int high = 1;
    while (lua_getstack(L, high, &ar)) {
        low = high;
        high *= 2;
    }
    // The first missing level lies between low and high. If 5 is the last level, doubling stops at
    // 8 with low at 4; halving tries 6, then 5, and ends at 6, so the result is 5.
    while (low < high) {
        const int middle = (low + high) / 2;
        if (lua_getstack(L, middle, &ar))
            low = middle + 1;
        else
            high = middle;
    }
    return high - 1;
}

} // namespace

// The budget must not be null and must outlive the state, since closing the state still frees
// blocks through it.
lua_State* ZBLua::NewState(Budget* budget) {
    lua_State* L = lua_newstate(&Allocate, budget);
    if (L != nullptr)
        lua_atpanic(L, &Panic);
    return L;
}

std::string ZBLua::ChunkName(const std::string& source) {
    constexpr size_t kLimit = 508;
    // A name is a C string: it ends at the first zero byte of the source.
    const std::string name(source.c_str());
    if (name.size() <= kLimit)
        return name;
    return name.substr(0, kLimit) + "...";
}

int ZBLua::Load(lua_State* L, const std::string& source) {
    // Lua takes a chunk for precompiled by this first byte, so testing it keeps bytecode out. The
    // message is left on the stack, as luaL_loadbuffer leaves its own.
    if (!source.empty() && source[0] == LUA_SIGNATURE[0]) {
        lua_pushstring(L, kBinaryChunk);
        return LUA_ERRSYNTAX;
    }
    const std::string name = ChunkName(source);
    return luaL_loadbuffer(L, source.data(), source.size(), name.c_str());
}

int ZBLua::Traceback(lua_State* L) {
    constexpr int kFirstLevels = 12;
    constexpr int kLastLevels = 10;
    if (lua_type(L, 1) == LUA_TSTRING)
        lua_pushvalue(L, 1);
    else
        lua_pushstring(L, kUnknownError);
    lua_pushliteral(L, "\nstack traceback:");
    lua_concat(L, 2);
    const int base = lua_gettop(L);
    const int levels = CountLevels(L);
    lua_Debug ar;
    for (int level = 1; level <= levels; ++level) {
        // With 30 levels, 1 to 12 are written, then the dots; level becomes 20 and the loop's
        // increment goes on at 21, giving the last 10.
        if (levels > kFirstLevels + kLastLevels && level == kFirstLevels + 1) {
            lua_pushliteral(L, "\n\t...");
            lua_concat(L, 2);
            level = levels - kLastLevels;
            continue;
        }
        if (!lua_getstack(L, level, &ar))
            break;
        PushTraceLine(L, ar);
        // A message handler may only count on a few free stack slots: join as we go.
        lua_concat(L, lua_gettop(L) - base + 1);
    }
    lua_concat(L, lua_gettop(L) - base + 1);
    return 1;
}

// Expects the function and its arguments on top of the stack, as lua_pcall does. They are replaced
// by the results, or by one error value when the call fails.
int ZBLua::PCall(lua_State* L, int nargs, int nresults) {
    const int function = lua_gettop(L) - nargs;
    lua_pushlightuserdata(L, const_cast<char*>(&kTracebackKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        lua_pushcfunction(L, &Traceback);
        lua_pushlightuserdata(L, const_cast<char*>(&kTracebackKey));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    // The handler goes below the function, so its index stays valid during the call. With two
    // arguments ending at slot 3, it lands at 1 and the function moves to 2.
    lua_insert(L, function);
    const int status = lua_pcall(L, nargs, nresults, function);
    lua_remove(L, function);
    return status;
}

namespace {

// The stack level of the innermost Lua function, 0 when none runs.
int LuaLevel(lua_State* L, lua_Debug& ar) {
    for (int level = 1; lua_getstack(L, level, &ar) != 0; ++level) {
        if (lua_getinfo(L, "Sl", &ar) != 0 && *ar.what != 'C')
            return level;
    }
    return 0;
}

} // namespace

int ZBLua::CallingLine(lua_State* L) {
    lua_Debug ar;
    if (LuaLevel(L, ar) == 0)
        return -1;
    return ar.currentline;
}

void ZBLua::Error(lua_State* L, const std::string& message) {
    lua_Debug ar;
    // Both branches push one value, because the lua_concat below joins exactly two.
    if (LuaLevel(L, ar) != 0 && ar.currentline > 0)
        lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
    else
        lua_pushliteral(L, "");
    lua_pushlstring(L, message.data(), message.size());
    lua_concat(L, 2);
    lua_error(L);
    std::abort(); // lua_error never returns
}

void ZBLua::Raise(lua_State* L, const std::string& message) {
    lua_pushlstring(L, message.data(), message.size());
    lua_error(L);
    std::abort(); // lua_error never returns
}

void ZBLua::ArgumentError(lua_State* L, int index, const char* expected) {
    Error(L, std::string("stack index ") + std::to_string(index) + ", expected " + expected + ", received " +
                 TypeName(L, index));
}

const char* ZBLua::TypeName(lua_State* L, int index) {
    const int type = lua_type(L, index);
    return type == LUA_TNONE ? "no value" : lua_typename(L, type);
}

std::string ZBLua::ToText(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return std::string(text, length);
    }
    case LUA_TNUMBER: {
        // Formatted here: converting the slot in place could raise a memory error.
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), LUA_NUMBER_FMT, lua_tonumber(L, index));
        return buffer;
    }
    default:
        return std::string();
    }
}

bool ZBLua::IsWholeNumber(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TNUMBER)
        return false;
    const lua_Number n = lua_tonumber(L, index);
    // Infinity equals its own floor, so it needs the finite test; 3.0 passes, while 3.5 differs
    // from its floor 3.
    return std::isfinite(n) && n == std::floor(n);
}

ZBLua::Header* ZBLua::ToHeader(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(Header))
        return nullptr;
    return static_cast<Header*>(lua_touserdata(L, index));
}

// Leaves the type's metatable on the stack. It is kept in the registry under the type's address
// and created at the first request, holding only __gc.
void ZBLua::PushMetatable(lua_State* L, const void* type) {
    lua_pushlightuserdata(L, const_cast<void*>(type));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, &Collect);
    lua_setfield(L, -2, "__gc");
    lua_pushlightuserdata(L, const_cast<void*>(type));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int ZBLua::Collect(lua_State* L) {
    Header* header = ToHeader(L, 1);
    if (header != nullptr && header->destroy != nullptr) {
        void (*destroy)(Header*) = header->destroy;
        // Cleared before the call, so that a second run for the same object finds nothing to
        // destroy. The destroy function must leave the Header itself in place, as it is written to
        // afterwards.
        header->destroy = nullptr;
        destroy(header);
        header->resolve = nullptr;
        header->commit = nullptr;
        header->object = nullptr;
    }
    return 0;
}

// Slots: 1 object, 2 key, 3 the table searched, 4 what it holds. Methods win over getters, and
// getters over the .index fallback; without any of them the result is nil.
int ZBLua::IndexThunk(lua_State* L) {
    lua_settop(L, 2);
    lua_getfield(L, lua_upvalueindex(1), ".methods");
    lua_pushvalue(L, 2);
    lua_rawget(L, 3);
    if (!lua_isnil(L, 4))
        return 1;
    lua_settop(L, 2);
    lua_getfield(L, lua_upvalueindex(1), ".getters");
    lua_pushvalue(L, 2);
    lua_rawget(L, 3);
    if (!lua_isnil(L, 4)) {
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        return 1;
    }
    lua_settop(L, 2);
    lua_getfield(L, lua_upvalueindex(1), ".index");
    if (!lua_isnil(L, 3)) {
        lua_insert(L, 1);
        lua_call(L, 2, 1);
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

int ZBLua::NewIndexThunk(lua_State* L) {
    lua_settop(L, 3);
    lua_getfield(L, lua_upvalueindex(1), ".setters");
    lua_pushvalue(L, 2);
    lua_rawget(L, 4);
    if (!lua_isnil(L, 5)) {
        const Header* header = ToHeader(L, 1);
        if (header != nullptr && header->readOnly)
            Error(L, kReadOnly);
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua_call(L, 2, 0);
        // The header again: the setter may have run a collection, never of the object itself.
        Header* written = ToHeader(L, 1);
        // Reached only when the setter succeeds: an error inside it leaves this function before
        // the commit.
        if (written != nullptr && written->commit != nullptr)
            written->commit(written);
        return 0;
    }
    // A name with a getter or method but no setter is refused here, before the .newindex fallback
    // could accept it.
    for (const char* table : {".getters", ".methods"}) {
        lua_settop(L, 3);
        lua_getfield(L, lua_upvalueindex(1), table);
        lua_pushvalue(L, 2);
        lua_rawget(L, 4);
        if (!lua_isnil(L, 5))
            Error(L, kReadOnly);
    }
    lua_settop(L, 3);
    lua_getfield(L, lua_upvalueindex(1), ".newindex");
    if (!lua_isnil(L, 4)) {
        lua_insert(L, 1);
        lua_call(L, 3, 0);
        return 0;
    }
    Error(L, kNoNewIndex);
}

int ZBLua::CallSkippingFirst(lua_State* L) {
    // Called as Type(...): the type table itself comes first and is replaced by the function.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_replace(L, 1);
    // For Type(a, b) the slots are now function, a, b, so a top of 3 means two arguments.
    // Afterwards only the results are left, and the top is their number.
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int ZBLua::EnumerationNewIndex(lua_State* L) {
    Error(L, kEnumerationReadOnly);
}

void ZBLua::SetEnumeration(lua_State* L, const char* name,
                           std::initializer_list<std::pair<const char*, lua_Number>> members) {
    // Each table made at its final size: a table filled key by key grows in steps, and states are
    // made often (every script load).
    lua_newtable(L);                                         // what scripts see: always empty
    lua_createtable(L, 0, 2);                                // its metatable
    lua_createtable(L, 0, static_cast<int>(members.size())); // the members
    for (const auto& member : members) {
        lua_pushnumber(L, member.second);
        lua_setfield(L, -2, member.first);
    }
    // Members are reached through __index alone. As the visible table stays empty, assigning even
    // to an existing member name runs __newindex and raises the error.
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &EnumerationNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}
