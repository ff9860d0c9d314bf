/*
 * Converts between JSON text and Lua tables in both directions, with Poco's parser and stringifier
 * handling the text. Reading goes from text to a parsed tree, which is checked against the value
 * limit before PushVar walks it and builds tables on the Lua stack. Writing goes the other way:
 * Writer walks the Lua table into a tree of Poco values, which is then condensed to text. Both
 * directions share the limits on depth, values and text size. Input that cannot be read gives nil,
 * while a table that cannot be written is thrown as Refused, which WriteTable turns into a warning
 * and nil.
 */
#include "scriptapi/ZBScriptJSON.h"

#include "lua/ZBLua.h"
#include "model/ZBScript.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/JSON/Stringifier.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

namespace {

using Poco::Dynamic::Var;
using Poco::JSON::Array;
using Poco::JSON::Object;

// Declared ahead because containers nest: PushObject and PushArray call it for their content, and
// it calls them back.
void PushVar(lua_State* L, const Var& value);

void PushObject(lua_State* L, const Object& object) {
    // The size is only a hint for preallocation. The cap of 1048576 lies above kMaxValues, so a
    // tree that passed WithinValueLimit gets its exact size.
    lua_createtable(L, 0, static_cast<int>(std::min<size_t>(object.size(), 1u << 20)));
    for (auto it = object.begin(); it != object.end(); ++it) {
        lua_pushlstring(L, it->first.data(), it->first.size());
        PushVar(L, it->second);
        // This pops the key and the value, leaving the new table on top for the next member.
        lua_rawset(L, -3);
    }
}

void PushArray(lua_State* L, const Array& array) {
    lua_createtable(L, static_cast<int>(std::min<size_t>(array.size(), 1u << 20)), 0);
    int index = 1;
    for (auto it = array.begin(); it != array.end(); ++it, ++index) {
        PushVar(L, *it);
        lua_rawseti(L, -2, index);
    }
}

// Whether the parsed tree holds at most ZBScriptJSON::kMaxValues values (containers, members' values
// and items alike, as Writer counts them); the count stops just past the limit.
bool WithinValueLimit(const Var& value, size_t& count) {
    // A container is counted before its content: [[1,2],3] counts 5, two arrays and three numbers.
    if (++count > ZBScriptJSON::kMaxValues)
        return false;
    const auto members = [&count](const Object& object) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!WithinValueLimit(it->second, count))
                return false;
        }
        return true;
    };
    const auto items = [&count](const Array& array) {
        for (auto it = array.begin(); it != array.end(); ++it) {
            if (!WithinValueLimit(*it, count))
                return false;
        }
        return true;
    };
    // A container can sit in a Var through a shared pointer or by value, so both forms are tested.
    // A null pointer has no content and counts as one value.
    if (value.type() == typeid(Object::Ptr)) {
        const Object::Ptr object = value.extract<Object::Ptr>();
        return object.isNull() || members(*object);
    }
    if (value.type() == typeid(Array::Ptr)) {
        const Array::Ptr array = value.extract<Array::Ptr>();
        return array.isNull() || items(*array);
    }
    if (value.type() == typeid(Object))
        return members(value.extract<Object>());
    if (value.type() == typeid(Array))
        return items(value.extract<Array>());
    return true;
}

void PushVar(lua_State* L, const Var& value) {
    // Every level takes a few slots; the parser bounds the depth.
    if (lua_checkstack(L, 4) == 0)
        ZBLua::Error(L, "json.toTable: stack overflow");
    if (value.isEmpty()) {
        // Null is pushed as an object because a Lua nil would drop the member from its table or
        // leave a hole in the array.
        ZBLua::PushReference(L, &ZBScriptJSON::GetNull());
    } else if (value.type() == typeid(Object::Ptr)) {
        const Object::Ptr object = value.extract<Object::Ptr>();
        if (object.isNull())
            ZBLua::PushReference(L, &ZBScriptJSON::GetNull());
        else
            PushObject(L, *object);
    } else if (value.type() == typeid(Array::Ptr)) {
        const Array::Ptr array = value.extract<Array::Ptr>();
        if (array.isNull())
            ZBLua::PushReference(L, &ZBScriptJSON::GetNull());
        else
            PushArray(L, *array);
    } else if (value.type() == typeid(Object)) {
        PushObject(L, value.extract<Object>());
    } else if (value.type() == typeid(Array)) {
        PushArray(L, value.extract<Array>());
    } else if (value.isBoolean()) {
        // Booleans are tested before numbers, so true arrives as a Lua boolean whatever the
        // numeric test says of it.
        lua_pushboolean(L, value.convert<bool>() ? 1 : 0);
    } else if (value.isString()) {
        const std::string text = value.convert<std::string>();
        lua_pushlstring(L, text.data(), text.size());
    } else if (value.isNumeric()) {
        lua_pushnumber(L, value.convert<double>());
    } else {
        ZBLua::PushReference(L, &ZBScriptJSON::GetNull());
    }
}

// A table that has no JSON text (or one too large to write); the text says why.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Lua to JSON, with the guards against tables that cannot be written. Only plain stack
// operations run between a refusal and its catch, so the exception crosses no Lua frame.
class Writer {
public:
    explicit Writer(lua_State* L) : mL(L) {}

    // The index must be absolute, since the table walk below pushes onto the stack while still
    // using it. The depth is the number of tables around this value. A table reached twice is
    // counted twice, with all its content.
    Var Convert(int index, size_t depth) {
        if (++mCount > ZBScriptJSON::kMaxValues)
            throw Refused("json.fromTable: too many values");
        switch (lua_type(mL, index)) {
        case LUA_TTABLE:
            return ConvertTable(index, depth);
        case LUA_TSTRING:
            return Var(Text(index));
        case LUA_TNUMBER: {
            const double number = lua_tonumber(mL, index);
            // JSON has no text for NaN and the infinities.
            return std::isfinite(number) ? Var(number) : Var();
        }
        case LUA_TBOOLEAN:
            return Var(lua_toboolean(mL, index) != 0);
        default:
            // Nil, functions and userdata end as an empty Var, which is written as null.
            return Var();
        }
    }

private:
    Var ConvertTable(int index, size_t depth) {
        // The outermost table has depth 0, so 128 nested levels pass and the 129th is refused.
        if (depth >= ZBScriptJSON::kMaxDepth)
            throw Refused("json.fromTable: tables nested too deeply");
        const void* identity = lua_topointer(mL, index);
        // The set holds the tables on the path from the root to here. Leaving a table removes it
        // again, so two siblings may share one sub-table, and only a table found inside itself is
        // refused.
        if (!mOpen.insert(identity).second)
            throw Refused("json.fromTable: a table contains itself");
        if (lua_checkstack(mL, 6) == 0)
            throw Refused("json.fromTable: stack overflow");
        Var result;
        if (IsArray(index)) {
            Array::Ptr array = new Array();
            lua_pushnil(mL);
            while (lua_next(mL, index) != 0) {
                // Lua counts from 1 and the array from 0, so key 1 goes to position 0. IsArray has
                // already proved that the keys come in rising order without gaps.
                const size_t position = static_cast<size_t>(std::round(lua_tonumber(mL, -2))) - 1;
                array->set(static_cast<unsigned int>(position), Convert(lua_gettop(mL), depth + 1));
                lua_pop(mL, 1);
            }
            result = array;
        } else {
            Object::Ptr object = new Object();
            lua_pushnil(mL);
            while (lua_next(mL, index) != 0) {
                // The type is tested before Text is called, because lua_tolstring rewrites a
                // number in place and a changed key would break the next lua_next. Other keys are
                // skipped: {10, name = "a"} becomes an object with just name.
                if (lua_type(mL, -2) == LUA_TSTRING)
                    object->set(Text(-2), Convert(lua_gettop(mL), depth + 1));
                lua_pop(mL, 1);
            }
            result = object;
        }
        mOpen.erase(identity);
        return result;
    }

    // Not empty, and the traversal meets only number keys 1, 2, 3, ... (rounded) in this order.
    bool IsArray(int index) {
        // This stays 1 for an empty table, which is therefore written as an object, {}.
        double expected = 1.0;
        lua_pushnil(mL);
        while (lua_next(mL, index) != 0) {
            lua_pop(mL, 1);
            if (lua_type(mL, -1) != LUA_TNUMBER || std::round(lua_tonumber(mL, -1)) != expected) {
                // Leaving early means the key that lua_next would have consumed has to be popped
                // here.
                lua_pop(mL, 1);
                return false;
            }
            expected += 1.0;
        }
        return expected > 1.0;
    }

    // A string of the table, counted against the limit of written text.
    std::string Text(int index) {
        size_t length = 0;
        const char* text = lua_tolstring(mL, index, &length);
        // The length is added before the copy is made, so an oversized string is refused without
        // being duplicated.
        mBytes += length;
        if (mBytes > ZBScriptJSON::kMaxTextSize)
            throw Refused("json.fromTable: text too large");
        return std::string(text, length);
    }

    lua_State* mL;
    // Both totals run over the whole tree, not over one table.
    size_t mCount = 0;
    size_t mBytes = 0;
    std::unordered_set<const void*> mOpen;
};

int ToTable(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) {
        lua_pushnil(L);
        return 1;
    }
    ZBScriptJSON::PushTable(L, ZBLua::ToText(L, 1));
    return 1;
}

int WriteTable(lua_State* L) {
    const int top = lua_gettop(L);
    try {
        // An argument that is no table gives the empty string here, not nil.
        const std::string text = ZBScriptJSON::FromTable(L, 1);
        lua_pushlstring(L, text.data(), text.size());
    } catch (const Refused& e) {
        // A warning and nil: the script goes on, its callbacks stay callable.
        lua_settop(L, top);
        // With no script running the warning is dropped, but nil is still answered.
        if (ZBScript* script = ZBScript::GetCurrent())
            script->OnPrint(std::string("Warning: ") + e.what());
        lua_pushnil(L);
    }
    return 1;
}

} // namespace

ZBScriptJSON::Null& ZBScriptJSON::GetNull() {
    // One static object gives all nulls the same address, which is what __eq compares.
    static Null null;
    return null;
}

void ZBScriptJSON::PushTable(lua_State* L, const std::string& text) {
    // The length is tested before parsing, so an oversized text costs no parser work.
    if (text.size() > kMaxTextSize) {
        lua_pushnil(L);
        return;
    }
    Var root;
    try {
        Poco::JSON::Parser parser;
        // Text nested deeper than this makes the parser throw, which ends as nil below.
        parser.setDepth(kMaxDepth);
        root = parser.parse(text);
    } catch (const std::exception&) {
        lua_pushnil(L);
        return;
    }
    // What json.fromTable would refuse to write is not read either.
    size_t count = 0;
    // A bare value such as 5 is valid JSON but gives no table, so it reads as nil. The push stays
    // outside the try block because it can raise a Lua error.
    if ((root.type() == typeid(Object::Ptr) || root.type() == typeid(Array::Ptr)) &&
        WithinValueLimit(root, count))
        PushVar(L, root);
    else
        lua_pushnil(L);
}

std::string ZBScriptJSON::FromTable(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TTABLE)
        return std::string();
    // A relative index becomes absolute: with three values on the stack, -1 becomes 3.
    // Pseudo-indices, from LUA_REGISTRYINDEX down, stay as they are.
    index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
    Var value;
    {
        Writer writer(L);
        value = writer.Convert(index, 0);
    }
    std::ostringstream out;
    try {
        Poco::JSON::Stringifier::condense(value, out, Poco::JSON_WRAP_STRINGS);
    } catch (const std::exception& e) {
        // Stringifier errors take the same type as the writer's refusals, so the one catch in
        // WriteTable handles both.
        throw Refused(std::string("json.fromTable: ") + e.what());
    }
    return out.str();
}

void ZBScriptJSON::Register(lua_State* L) {
    ZBLua::Usertype<Null>(L, "JSON_null")
        .Meta("__tostring", [](Null&) { return std::string("null"); })
        .Meta("__eq", [](Null& a, Null& b) { return &a == &b; })
        .Static("new", []() { return Null{}; });

    lua_createtable(L, 0, 3);
    ZBLua::PushFunction(L, [](lua_State* S, ZBLua::Rest) { return ZBLua::Results{ToTable(S)}; });
    lua_setfield(L, -2, "toTable");
    ZBLua::PushFunction(L, [](lua_State* S, ZBLua::Rest) { return ZBLua::Results{WriteTable(S)}; });
    lua_setfield(L, -2, "fromTable");
    ZBLua::PushReference(L, &GetNull());
    lua_setfield(L, -2, "null");
    // This pops the json table, so registration leaves the stack as it was.
    lua_setfield(L, LUA_GLOBALSINDEX, "json");
}
