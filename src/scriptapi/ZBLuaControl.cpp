/*
 * Makes controls, their property, value and child proxies, and the named constants available to
 * Lua scripts. BindZB registers everything on one state; after that the registered handlers turn
 * script arguments into model types, call the ZBControl or one of its proxies, and leave the
 * result on the Lua stack, with Results{1} reporting one value. Script numbers are checked against
 * the target range before they are cast, and keys are sorted into positions and names by ReadKey.
 * A read on a control and a read on its properties object meet in ReadProperty.
 */
#include "scriptapi/ZBLuaControl.h"

#include "lua/ZBLua.h"
#include "model/ZBControl.h"
#include "model/ZBControlShape.h"
#include "model/ZBScript.h"
#include "scriptapi/ZBCopyLuaValue.h"
#include "scriptapi/ZBLuaMessages.h"
#include "scriptapi/ZBPointerSource.h"
#include "v_base/v_Role.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

using Color = v::ColorRGBA;
using Rect = v::Rectangle<float>;

// A new array table of the pointers on the control: ended, held, new, each oldest first, as the
// source of its environment answers them.
void PushPointers(lua_State* L, const ZBControl& control) {
    // The pointer source is optional at two levels: the environment may not have the role, and the
    // role may answer no source. Both cases pass on an empty list, so the script's read of
    // pointers does not fail.
    const auto* owner = v::FindRole<const ZBPointerSourceOwner>(&control.GetEnvironment());
    const ZBPointerSource* source = owner != nullptr ? owner->GetPointerSource() : nullptr;
    ZBPointersToLua(L, control,
                    source != nullptr ? source->GetPointers(control) : ZBPointerSource::PointerList());
}

// notify(key, value): the receiver gets a copy of the caller's value (nil: the key alone).
void Notify(lua_State* caller, ZBControl& control, const std::string& key, int valueIndex) {
    // A missing value and an explicit nil are treated alike: the null third argument tells the
    // control that there is nothing to copy.
    if (lua_isnoneornil(caller, valueIndex)) {
        control.Notify(caller, key, nullptr);
        return;
    }
    // The index is made absolute here because the copy runs later, inside control.Notify, when the
    // top of the caller's stack may have moved. With 3 slots in use, -1 becomes 3.
    if (valueIndex < 0 && valueIndex > LUA_REGISTRYINDEX)
        valueIndex = lua_gettop(caller) + valueIndex + 1;
    // The copy walks the caller's value on the caller's stack: room for it is made here, where a
    // failure is an error of the caller.
    luaL_checkstack(caller, kZBCopyLuaValueStack, "value nested too deeply");
    // The function keeps only the caller's state and a slot number, not the value itself. It may
    // therefore run only while this call is still active, as the slot belongs to the call's stack
    // frame.
    control.Notify(caller, key,
                   [caller, valueIndex](lua_State* target) { ZBCopyLuaValue(caller, valueIndex, target); });
}

// One template serves children, properties and values: P is the proxy type and Accessor the
// ZBControl method that returns it, both fixed at compile time.
template <class P, P& (ZBControl::*Accessor)()>
ZBLua::Results PushProxy(lua_State* L, ZBControl& control) {
    ZBPushControlProxy<P, Accessor>(L, control);
    return ZBLua::Results{1};
}

// An index key: a whole number is a position, a string a name; anything else fits no form.
struct Key {
    // Tells which of the other two fields counts: n when true, name when false. Readers must test
    // it first, since the unused field just keeps its default.
    bool position = false;
    int64_t n = 0;
    std::string name;
};

Key ReadKey(lua_State* L, int index) {
    Key key;
    if (ZBLua::IsWholeNumber(L, index)) {
        const lua_Number value = lua_tonumber(L, index);
        key.position = true;
        // Casting a double outside the int64 range is undefined, so large numbers are pinned
        // first: 1e19 becomes INT64_MAX and -1e19 becomes INT64_MIN. The limit of 9.0e18 lies a
        // little below the true one, about 9.22e18. Whether a position exists is left to the
        // proxies.
        key.n = value > 9.0e18 ? INT64_MAX : value < -9.0e18 ? INT64_MIN : static_cast<int64_t>(value);
    } else if (lua_type(L, index) == LUA_TSTRING) {
        key.name = ZBLua::ToText(L, index);
    } else {
        ZBLua::Error(L, ZBLua::kNoMatchingFunction);
    }
    return key;
}

// Shared by the index handlers of Control and Properties, so both accept a position or a name. The
// proxy pushes the result itself, and it has to push exactly one value to match Results{1}.
ZBLua::Results ReadProperty(lua_State* L, ZBControl& control, ZBLua::Value key) {
    const Key k = ReadKey(L, key.index);
    if (k.position)
        control.GetPropertiesProxy().GetAt(L, k.n);
    else
        control.GetPropertiesProxy().Get(L, k.name);
    return ZBLua::Results{1};
}

// A value given to the property finders, as the cell it is compared with: boolean, whole
// number (integer), other number (float), string, Color, Rectangle; false for anything else.
bool ToCell(lua_State* L, int index, ZBTypedVar& cell) {
    // The cell type follows the Lua type of the argument and nothing is converted, so the text "5"
    // gives a string cell and the number 5 an integer cell.
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        cell = ZBTypedVar(lua_toboolean(L, index) != 0);
        return true;
    case LUA_TNUMBER: {
        const lua_Number n = lua_tonumber(L, index);
        // Lua numbers are doubles here, so the value decides the cell type: 5 gives an integer,
        // 0.5 a float, and 3000000000 a float as well because it does not fit int32. NaN fails the
        // first comparison and infinity the range test, so both end up as floats.
        if (n == std::floor(n) && n >= -2147483648.0 && n <= 2147483647.0)
            cell = ZBTypedVar(static_cast<int32_t>(n));
        else
            cell = ZBTypedVar(static_cast<float>(n));
        return true;
    }
    case LUA_TSTRING:
        cell = ZBTypedVar(ZBLua::ToText(L, index));
        return true;
    default:
        break;
    }
    // Objects are tried one type after the other; a slot that holds neither a Color nor a
    // Rectangle falls through to the false at the end.
    if (const Color* colour = ZBLua::ToObject<Color>(L, index)) {
        cell = ZBTypedVar(*colour);
        return true;
    }
    if (const Rect* rectangle = ZBLua::ToObject<Rect>(L, index)) {
        cell = ZBTypedVar(*rectangle);
        return true;
    }
    return false;
}

// Turns a value that ToCell refuses, such as nil or a table, into a script error, so that the
// finders are not run with an empty cell.
ZBTypedVar CheckCell(lua_State* L, int index) {
    ZBTypedVar cell;
    if (!ToCell(L, index, cell))
        ZBLua::Error(L, ZBLua::kNoMatchingFunction);
    return cell;
}

// A control type code from a script number: a fraction counts as 0; a number no code can equal
// matches nothing.
uint32_t ToTypeCode(lua_Number n) {
    // Infinity and NaN are sorted out together with fractions, so 2.5 and an infinite number both
    // give 0.
    if (!std::isfinite(n) || n != std::floor(n))
        return 0;
    // UINT32_MAX stands for a code that no control has: -1 and 5000000000 both end here. Without
    // this test the cast below would be undefined for them.
    if (n < 0.0 || n > 4294967295.0)
        return UINT32_MAX;
    return static_cast<uint32_t>(n);
}

// A slot or attribute number: -1 for anything that is not a whole number in int range.
int32_t ToCode(lua_Number n) {
    // All tests come before the cast, which is undefined for a double outside int32. A script that
    // passes -1 itself gets the same result as one that passes 1.5, so callers cannot tell the two
    // apart.
    if (!std::isfinite(n) || n != std::floor(n) || n < -2147483648.0 || n > 2147483647.0)
        return -1;
    return static_cast<int32_t>(n);
}

ZBLua::Results PushControl(lua_State* L, const ZBControl::Ptr& control) {
    ZBLua::PushReference(L, control.get());
    return ZBLua::Results{1};
}

// Returns a table even when nothing was found, so scripts can loop over the result without a nil
// test. Three controls fill the entries 1 to 3 in list order.
ZBLua::Results PushControls(lua_State* L, const ZBControl::ControlList& controls) {
    lua_createtable(L, static_cast<int>(controls.size()), 0);
    int i = 0;
    for (const ZBControl::Ptr& control : controls) {
        ZBLua::PushReference(L, control.get());
        // lua_rawseti takes the reference off the stack again, which keeps the table on top for
        // the next round and for the return.
        lua_rawseti(L, -2, ++i);
    }
    return ZBLua::Results{1};
}

ZBLua::Results GetValueField(lua_State* L, ZBControl& control, const std::string& key, lua_Number field) {
    const int32_t slot = ToCode(field);
    auto it = control.GetValueMap().find(key);
    // An unknown field and an unknown key both read as nil without a warning, whereas
    // SetValueField warns about an unknown key.
    if (slot < ValueField::CURRENT || slot > ValueField::DEFAULT || it == control.GetValueMap().end()) {
        lua_pushnil(L);
        return ZBLua::Results{1};
    }
    ZBPushPlainCell(L, it->second.GetCell(slot));
    return ZBLua::Results{1};
}

void SetValueField(lua_State* L, ZBControl& control, const std::string& key, lua_Number field,
                   ZBLua::Value value) {
    const int32_t slot = ToCode(field);
    // The current value goes through the values proxy, the same way as an assignment on the Values
    // object. Only the default is written to the ZBControlValue directly.
    if (slot == ValueField::CURRENT) {
        control.GetValuesProxy().Set(L, key, value.index);
        return;
    }
    // Fields other than CURRENT and DEFAULT, LAST among them, are ignored. This happens before the
    // lookup, so such a call gives no warning even when the key does not exist.
    if (slot != ValueField::DEFAULT)
        return;
    auto it = control.GetValueMap().find(key);
    if (it == control.GetValueMap().end()) {
        ZBScript::Warning(L, "No such value: '" + key + "'");
        return;
    }
    ZBControlValue& target = it->second;
    // The Lua type picks the overload of Set. Nil, tables and objects match no case and leave the
    // default as it was.
    switch (lua_type(L, value.index)) {
    case LUA_TBOOLEAN:
        target.Set(lua_toboolean(L, value.index) != 0, ValueField::DEFAULT);
        break;
    case LUA_TNUMBER: {
        const lua_Number n = lua_tonumber(L, value.index);
        // Same split as in ToCell: 64 is stored through the int32 overload, while 0.5 or a whole
        // number beyond int32 goes through the float one.
        if (n == std::floor(n) && n >= -2147483648.0 && n <= 2147483647.0)
            target.Set(static_cast<int32_t>(n), ValueField::DEFAULT);
        else
            target.Set(static_cast<float>(n), ValueField::DEFAULT);
        break;
    }
    case LUA_TSTRING:
        target.Set(ZBLua::ToText(L, value.index), ValueField::DEFAULT);
        break;
    default:
        break;
    }
}

ZBLua::Results GetValueProperty(lua_State* L, ZBControl& control, const std::string& key,
                                lua_Number property) {
    // The code needs no range test here, as a number that names no property falls to the default
    // case and reads as nil. A missing key reads as nil too.
    const int32_t code = ToCode(property);
    auto it = control.GetValueMap().find(key);
    if (it == control.GetValueMap().end()) {
        lua_pushnil(L);
        return ZBLua::Results{1};
    }
    const ZBControlValue& value = it->second;
    switch (code) {
    case ValueProperty::TYPE:
        lua_pushnumber(L, value.GetType());
        break;
    case ValueProperty::LOCKED:
        lua_pushboolean(L, value.IsLocked() ? 1 : 0);
        break;
    case ValueProperty::LOCKED_DEFAULT_CURRENT:
        lua_pushboolean(L, value.IsLockedDefaultCurrent() ? 1 : 0);
        break;
    case ValueProperty::DEFAULT_PULL:
        lua_pushnumber(L, value.GetDefaultPull());
        break;
    default:
        lua_pushnil(L);
        break;
    }
    return ZBLua::Results{1};
}

void SetValueProperty(lua_State* L, ZBControl& control, const std::string& key, lua_Number property,
                      ZBLua::Value value) {
    const int32_t code = ToCode(property);
    // Only codes from LOCKED to DEFAULT_PULL can be written; others are dropped without a warning.
    // The default case of the switch below takes whatever remains in this range as DEFAULT_PULL,
    // so a property added between them needs its own case there.
    if (code < ValueProperty::LOCKED || code > ValueProperty::DEFAULT_PULL)
        return;
    auto it = control.GetValueMap().find(key);
    if (it == control.GetValueMap().end()) {
        ZBScript::Warning(L, "No such value: '" + key + "'");
        return;
    }
    ZBControlValue& target = it->second;
    switch (code) {
    case ValueProperty::LOCKED:
        // Lua truth applies, so only false and nil unlock the value; the number 0 and an empty
        // string lock it.
        target.SetLocked(lua_toboolean(L, value.index) != 0);
        break;
    case ValueProperty::LOCKED_DEFAULT_CURRENT:
        target.SetLockedDefaultCurrent(lua_toboolean(L, value.index) != 0);
        break;
    default: {
        // A number (or numeric text) cut to a whole number; anything else counts as 0.
        const lua_Number n = lua_isnumber(L, value.index) ? lua_tonumber(L, value.index) : 0.0;
        // The number is brought into 0 to 100 before the cast, which also keeps the cast defined:
        // -3 gives 0, 42.9 gives 42, 150 gives 100, and the text "50" gives 50. NaN has its own
        // test because it would pass both comparisons and reach the cast.
        const lua_Number clamped = std::isnan(n) ? 0.0 : n < 0.0 ? 0.0 : n > 100.0 ? 100.0 : std::trunc(n);
        target.SetDefaultPull(static_cast<int32_t>(clamped));
        break;
    }
    }
}

void BindEnumerations(lua_State* L) {
    using T = ZBControlType;
    // The numbers come from the model's constants, so a changed code reaches scripts without an
    // edit here. A new type, however, has no name in scripts until it is added to this list.
    ZBLua::SetEnumeration(L, "ControlType",
                          {{"BOX", T::BOX},
                           {"BUTTON", T::BUTTON},
                           {"LABEL", T::LABEL},
                           {"TEXT", T::TEXT},
                           {"FADER", T::FADER},
                           {"XY", T::XY},
                           {"RADIAL", T::RADIAL},
                           {"ENCODER", T::ENCODER},
                           {"RADAR", T::RADAR},
                           {"RADIO", T::RADIO},
                           {"GROUP", T::GROUP},
                           {"PAGER", T::PAGER},
                           {"GRID", T::GRID}});
    using S = ZBControlShape;
    ZBLua::SetEnumeration(L, "Shape",
                          {{"RECTANGLE", S::RECTANGLE},
                           {"CIRCLE", S::CIRCLE},
                           {"TRIANGLE", S::TRIANGLE},
                           {"DIAMOND", S::DIAMOND},
                           {"PENTAGON", S::PENTAGON},
                           {"HEXAGON", S::HEXAGON}});
    using O = ZBOutlineStyle;
    ZBLua::SetEnumeration(L, "OutlineStyle",
                          {{"FULL", O::FULL}, {"CORNERS", O::CORNERS}, {"EDGES", O::EDGES}});
    // From here some tables hold literal numbers instead of model constants. The compiler does not
    // tie them to the code that interprets them, so both sides have to be changed together.
    ZBLua::SetEnumeration(L, "ButtonType", {{"MOMENTARY", 0}, {"TOGGLE_RELEASE", 1}, {"TOGGLE_PRESS", 2}});
    ZBLua::SetEnumeration(L, "RadioType", {{"SELECT", 0}, {"METER", 1}});
    ZBLua::SetEnumeration(L, "Response", {{"ABSOLUTE", 0}, {"RELATIVE", 1}});
    ZBLua::SetEnumeration(L, "PointerState", {{"BEGIN", 0}, {"ACTIVE", 1}, {"MOVE", 2}, {"END", 3}});
    ZBLua::SetEnumeration(L, "PointerPriority", {{"OLDEST", 0}, {"NEWEST", 1}});
    ZBLua::SetEnumeration(L, "ValueType",
                          {{"BOOLEAN", ValueType::BOOLEAN},
                           {"INTEGER", ValueType::INTEGER},
                           {"FLOAT", ValueType::FLOAT},
                           {"STRING", ValueType::STRING}});
    ZBLua::SetEnumeration(
        L, "ValueField",
        {{"CURRENT", ValueField::CURRENT}, {"LAST", ValueField::LAST}, {"DEFAULT", ValueField::DEFAULT}});
    ZBLua::SetEnumeration(L, "ValueProperty",
                          {{"TYPE", ValueProperty::TYPE},
                           {"LOCKED", ValueProperty::LOCKED},
                           {"LOCKED_DEFAULT_CURRENT", ValueProperty::LOCKED_DEFAULT_CURRENT},
                           {"DEFAULT_PULL", ValueProperty::DEFAULT_PULL}});
    ZBLua::SetEnumeration(L, "CursorDisplay", {{"ALWAYS", 0}, {"ACTIVE", 1}, {"INACTIVE", 2}});
    ZBLua::SetEnumeration(L, "Font", {{"DEFAULT", 0}, {"MONOSPACED", 1}});
}

// Registers the three proxy types that PushProxy hands out. They differ in what they accept:
// Properties is written by name, Values by name or position, and Children has neither an
// assignment handler nor a keys property.
void BindProxies(lua_State* L) {
    ZBLua::Usertype<ZBPropertiesProxy>(L, "Properties")
        .Property("keys",
                  [](lua_State* S, ZBPropertiesProxy& p) {
                      p.PushKeys(S);
                      return ZBLua::Results{1};
                  })
        .Meta("__len", [](ZBPropertiesProxy& p) { return p.GetCount(); })
        .Meta("__tostring", [](ZBPropertiesProxy&) { return std::string("Properties"); })
        .Index([](lua_State* S, ZBPropertiesProxy& p, ZBLua::Value key) {
            // Goes back from the proxy to its control so that the lookup is the one used for
            // indexing the control directly.
            return ReadProperty(S, *p.GetControl(), key);
        })
        .NewIndex([](lua_State* S, ZBPropertiesProxy& p, const std::string& name,
                     bool value) { p.SetBool(S, name, value); },
                  [](lua_State* S, ZBPropertiesProxy& p, const std::string& name, int32_t value) {
                      // Each NewIndex overload stands for one value type and calls the setter of
                      // that type, so supporting another property type takes another overload here
                      // and in BindControl.
                      p.SetInt(S, name, value);
                  },
                  [](lua_State* S, ZBPropertiesProxy& p, const std::string& name, float value) {
                      p.SetFloat(S, name, value);
                  },
                  [](lua_State* S, ZBPropertiesProxy& p, const std::string& name, const std::string& value) {
                      p.SetString(S, name, value);
                  },
                  [](lua_State* S, ZBPropertiesProxy& p, const std::string& name, const Color& value) {
                      p.SetColor(S, name, value);
                  },
                  [](lua_State* S, ZBPropertiesProxy& p, const std::string& name, const Rect& value) {
                      p.SetRectangle(S, name, value);
                  });

    ZBLua::Usertype<ZBValuesProxy>(L, "Values")
        .Property("keys",
                  [](lua_State* S, ZBValuesProxy& p) {
                      p.PushKeys(S);
                      return ZBLua::Results{1};
                  })
        .Meta("__len", [](ZBValuesProxy& p) { return p.GetCount(); })
        .Meta("__tostring", [](ZBValuesProxy&) { return std::string("Values"); })
        .Index([](lua_State* S, ZBValuesProxy& p, ZBLua::Value key) {
            // The key is taken as a raw stack value because one handler serves both forms:
            // values[1] goes to GetAt and values.x to Get.
            const Key k = ReadKey(S, key.index);
            if (k.position)
                p.GetAt(S, k.n);
            else
                p.Get(S, k.name);
            return ZBLua::Results{1};
        })
        .NewIndex([](lua_State* S, ZBValuesProxy& p, ZBLua::Value key, ZBLua::Value value) {
            // The value is passed on as a stack index, not as a converted C++ value, so the proxy
            // itself looks at its Lua type. Properties instead uses one overload for each type.
            const Key k = ReadKey(S, key.index);
            if (k.position)
                p.SetAt(S, k.n, value.index);
            else
                p.Set(S, k.name, value.index);
        });

    ZBLua::Usertype<ZBChildrenProxy>(L, "Children")
        .Meta("__len", [](ZBChildrenProxy& p) { return p.GetCount(); })
        .Meta("__tostring", [](ZBChildrenProxy&) { return std::string("Children"); })
        .Index([](lua_State* S, ZBChildrenProxy& p, ZBLua::Value key) {
            // A child can be reached by position or by name. Positions are passed on unchanged, so
            // GetAt receives the number exactly as the script counts.
            const Key k = ReadKey(S, key.index);
            if (k.position)
                p.GetAt(S, k.n);
            else
                p.Get(S, k.name);
            return ZBLua::Results{1};
        });
}

// Registers Control, the type scripts work with most directly. Finders come in pairs: the form
// without the last argument passes false for recursive, and the longer form lets the script
// choose.
void BindControl(lua_State* L) {
    using C = ZBControl;
    using R = ZBLua::Results;
    ZBLua::Usertype<C> type(L, "Control");
    type.Property("ID", [](C& c) { return c.GetID(); })
        .Property("type", [](C& c) { return static_cast<uint32_t>(c.GetType()); })
        .Property("parent", [](C& c) { return c.GetParent(); })
        .Property("children",
                  [](lua_State* S, C& c) { return PushProxy<ZBChildrenProxy, &C::GetChildrenProxy>(S, c); })
        .Property(
            "properties",
            [](lua_State* S, C& c) { return PushProxy<ZBPropertiesProxy, &C::GetPropertiesProxy>(S, c); })
        .Property("values",
                  [](lua_State* S, C& c) { return PushProxy<ZBValuesProxy, &C::GetValuesProxy>(S, c); })
        .Property("messages",
                  [](lua_State* S, C& c) {
                      ZBPushMessagesProxy(S, c);
                      return R{1};
                  })
        .Property("pointers",
                  [](lua_State* S, C& c) {
                      PushPointers(S, c);
                      return R{1};
                  })
        .Method(
            "notify", [](lua_State* S, C& c) { c.Notify(S, std::string(), nullptr); },
            [](lua_State* S, C& c, const std::string& key) { c.Notify(S, key, nullptr); },
            [](lua_State* S, C& c, const std::string& key, ZBLua::Value value) {
                // Goes through the helper and not straight to the control, because the value has
                // to be copied into the receiver's state. An explicit nil ends up like the form
                // with the key alone.
                Notify(S, c, key, value.index);
            })
        .Method("getValueField", &GetValueField)
        .Method("setValueField", &SetValueField)
        .Method("getValueProperty", &GetValueProperty)
        .Method("setValueProperty", &SetValueProperty)
        .Method(
            "findByProperty",
            [](lua_State* S, C& c, const std::string& name, ZBLua::Value value) {
                // CheckCell runs while the arguments are being built, so an unsuitable value
                // raises before the search begins.
                return PushControl(S, c.FindByProperty(name, CheckCell(S, value.index), false));
            },
            [](lua_State* S, C& c, const std::string& name, ZBLua::Value value, bool recursive) {
                return PushControl(S, c.FindByProperty(name, CheckCell(S, value.index), recursive));
            })
        .Method(
            "findAllByProperty",
            [](lua_State* S, C& c, const std::string& name, ZBLua::Value value) {
                return PushControls(S, c.FindAllByProperty(name, CheckCell(S, value.index), false));
            },
            [](lua_State* S, C& c, const std::string& name, ZBLua::Value value, bool recursive) {
                return PushControls(S, c.FindAllByProperty(name, CheckCell(S, value.index), recursive));
            })
        .Method(
            "findByID",
            [](lua_State* S, C& c, const std::string& id) { return PushControl(S, c.FindByID(id, false)); },
            [](lua_State* S, C& c, const std::string& id, bool recursive) {
                return PushControl(S, c.FindByID(id, recursive));
            })
        .Method(
            "findByType",
            [](lua_State* S, C& c, lua_Number t) {
                // The type is taken as a plain Lua number so that ToTypeCode decides what
                // negative, fractional or huge numbers mean.
                return PushControl(S, c.FindByType(ToTypeCode(t), false));
            },
            [](lua_State* S, C& c, lua_Number t, bool recursive) {
                return PushControl(S, c.FindByType(ToTypeCode(t), recursive));
            })
        .Method(
            "findAllByType",
            [](lua_State* S, C& c, lua_Number t) {
                return PushControls(S, c.FindAllByType(ToTypeCode(t), false));
            },
            [](lua_State* S, C& c, lua_Number t, bool recursive) {
                return PushControls(S, c.FindAllByType(ToTypeCode(t), recursive));
            })
        .Method(
            "findByName",
            [](lua_State* S, C& c, const std::string& name) {
                return PushControl(S, c.FindByName(name, false));
            },
            [](lua_State* S, C& c, const std::string& name, bool recursive) {
                return PushControl(S, c.FindByName(name, recursive));
            })
        .Method(
            "findAllByName",
            [](lua_State* S, C& c, const std::string& name) {
                return PushControls(S, c.FindAllByName(name, false));
            },
            [](lua_State* S, C& c, const std::string& name, bool recursive) {
                return PushControls(S, c.FindAllByName(name, recursive));
            })
        .Property("index", [](C& c) { return c.GetIndex() + 1; })
        .Meta("__tostring", [](C&) { return std::string("Control"); })
        // Two objects of one control are equal.
        .Meta("__eq", [](C& a, C& b) { return &a == &b; })
        .Index([](lua_State* S, C& c, ZBLua::Value key) { return ReadProperty(S, c, key); })
        .NewIndex([](lua_State* S, C& c, const std::string& name,
                     bool value) { c.GetPropertiesProxy().SetBool(S, name, value); },
                  [](lua_State* S, C& c, const std::string& name, int32_t value) {
                      // Assigning on the control uses the same proxy setters as assigning on its
                      // properties object, so both spellings have the same effect.
                      c.GetPropertiesProxy().SetInt(S, name, value);
                  },
                  [](lua_State* S, C& c, const std::string& name, float value) {
                      c.GetPropertiesProxy().SetFloat(S, name, value);
                  },
                  [](lua_State* S, C& c, const std::string& name, const std::string& value) {
                      c.GetPropertiesProxy().SetString(S, name, value);
                  },
                  [](lua_State* S, C& c, const std::string& name, const Color& value) {
                      c.GetPropertiesProxy().SetColor(S, name, value);
                  },
                  [](lua_State* S, C& c, const std::string& name, const Rect& value) {
                      c.GetPropertiesProxy().SetRectangle(S, name, value);
                  });
}

} // namespace

// Runs all four binders on the same state. The handlers of Control push proxy objects, so the
// types registered by BindProxies must be present on a state before a script there reads children,
// properties or values.
void BindZB(lua_State* L) {
    BindEnumerations(L);
    BindMessages(L);
    BindProxies(L);
    BindControl(L);
}
