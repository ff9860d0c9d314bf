/*
 * Carries out what scripts do to one control's properties, values and children, addressed by name
 * or by 1-based position. A failed lookup gives a script warning; a read then yields nil and a
 * write changes nothing. Plain cells are pushed as ordinary Lua values, while colour and rectangle
 * properties become objects that stay bound to the control. Positions follow the iteration order
 * of the control's own containers, so they can shift when entries come or go.
 */
#include "model/ZBControlProxies.h"

#include "lua/ZBLua.h"
#include "model/ZBControl.h"
#include "model/ZBScript.h"

#include <cmath>
#include <iterator>
#include <string>
#include <utility>

namespace {

// A COLOR or RECTANGLE property as a script object: every access reads the stored property
// afresh, and a component written through the object is stored back at once. Once the control or
// the property is gone, the object keeps the value it showed last.
template <class T, ValueType::Type Kind>
struct BoundProperty {
    v::Link<ZBControl> control;
    std::string name;
    // The last value read or written, which Get falls back on when Find returns null.
    T value;

    // Looks everything up again on each call instead of keeping a cell pointer, because the
    // control or the property may have gone in between. A property that now has another type
    // counts as gone.
    ZBTypedVar* Find() const {
        ZBControl* owner = control.Get();
        if (owner == nullptr)
            return nullptr;
        auto it = owner->GetProperties().find(name);
        if (it == owner->GetProperties().end() || it->second.GetType() != Kind)
            return nullptr;
        return &it->second;
    }
    // Overwrites value with the stored one before returning its address. A component must
    // therefore be changed after Get and followed by Commit; another Get in between would discard
    // the change.
    T* Get() {
        if (const ZBTypedVar* cell = Find()) {
            if constexpr (Kind == ValueType::COLOR)
                cell->GetColor(value);
            else
                cell->GetRectangle(value);
        }
        return &value;
    }
    // Writes all components at once. When the property is gone, the change stays in value only.
    void Commit() {
        if (ZBTypedVar* cell = Find())
            cell->Set(value, -1);
    }
};

using BoundColor = BoundProperty<v::ColorRGBA, ValueType::COLOR>;
using BoundRectangle = BoundProperty<v::Rectangle<float>, ValueType::RECTANGLE>;

void PushProperty(lua_State* L, ZBControl& control, const std::string& name, const ZBTypedVar& cell) {
    switch (cell.GetType()) {
    case ValueType::COLOR: {
        v::ColorRGBA colour;
        cell.GetColor(colour);
        // The colour read here seeds the object, so it has something to show even if the control
        // disappears before the first access.
        ZBLua::PushHeld<v::ColorRGBA>(L, BoundColor{v::Link<ZBControl>(&control), name, colour});
        return;
    }
    case ValueType::RECTANGLE: {
        v::Rectangle<float> rectangle;
        cell.GetRectangle(rectangle);
        ZBLua::PushHeld<v::Rectangle<float>>(L,
                                             BoundRectangle{v::Link<ZBControl>(&control), name, rectangle});
        return;
    }
    default:
        ZBPushPlainCell(L, cell);
        return;
    }
}

// Builds a Lua array counted from 1 in map order, so for properties and values the n-th key names
// the entry GetAt(n) finds while the map is unchanged. An empty map gives an empty table.
void PushKeys(lua_State* L, const auto& map) {
    lua_createtable(L, static_cast<int>(map.size()), 0);
    int i = 0;
    for (const auto& entry : map) {
        lua_pushlstring(L, entry.first.data(), entry.first.size());
        // The table lies just below the key, hence -2; the call pops the key and leaves the table
        // on top.
        lua_rawseti(L, -2, ++i);
    }
}

// Reports a bad name or position and leaves nil as the result.
void Missing(lua_State* L, const std::string& message) {
    ZBScript::Warning(L, message);
    lua_pushnil(L);
}

std::string Named(const char* text, const std::string& name) {
    return std::string(text) + "'" + name + "'";
}

std::string Numbered(const char* text, int64_t n) {
    return std::string(text) + "'" + std::to_string(n) + "'";
}

// The n-th entry of a map (1-based), or end.
template <class Map>
auto Nth(Map& map, int64_t n) {
    // Checked before stepping, since moving an iterator past the end is undefined. n = 1 gives the
    // first entry; 0, negatives and anything above the size give end.
    if (n < 1 || n > static_cast<int64_t>(map.size()))
        return map.end();
    return std::next(map.begin(), static_cast<std::ptrdiff_t>(n - 1));
}

} // namespace

void ZBPushPlainCell(lua_State* L, const ZBTypedVar& cell) {
    switch (cell.GetType()) {
    case ValueType::BOOLEAN:
        lua_pushboolean(L, cell.ToBool() ? 1 : 0);
        return;
    case ValueType::INTEGER:
        lua_pushnumber(L, cell.ToInt());
        return;
    case ValueType::FLOAT:
        lua_pushnumber(L, cell.ToFloat());
        return;
    case ValueType::STRING: {
        const std::string text = cell.ToString();
        lua_pushlstring(L, text.data(), text.size());
        return;
    }
    // Colours and rectangles end here too, as nil. PushProperty handles them before calling this
    // function, but the values proxy does not.
    default:
        lua_pushnil(L);
        return;
    }
}

// --- Properties

void ZBPropertiesProxy::Get(lua_State* L, const std::string& name) const {
    // The const view is used for both find and end, so the two iterators come from the same
    // overload and can be compared.
    auto it = std::as_const(*mControl).GetProperties().find(name);
    if (it == std::as_const(*mControl).GetProperties().end())
        return Missing(L, Named("No such property or function: ", name));
    PushProperty(L, *mControl, it->first, it->second);
}

void ZBPropertiesProxy::GetAt(lua_State* L, int64_t n) const {
    auto it = Nth(std::as_const(*mControl).GetProperties(), n);
    if (it == std::as_const(*mControl).GetProperties().end())
        return Missing(L, Numbered("No such property or function at index: ", n));
    PushProperty(L, *mControl, it->first, it->second);
}

namespace {

template <class T>
void SetProperty(lua_State* L, ZBControl& control, const std::string& name, const T& value) {
    // Checked first so that a script cannot create a property by assigning to an unknown name.
    if (!control.HasProperty(name)) {
        ZBScript::Warning(L, Named("No such property or function: ", name));
        return;
    }
    // The change handling may run other scripts; the control stays alive until it is through.
    ZBControl::Ptr keep(&control, true);
    control.SetProperty<T>(name, value, -1);
}

} // namespace

void ZBPropertiesProxy::SetBool(lua_State* L, const std::string& name, bool value) const {
    SetProperty(L, *mControl, name, value);
}

void ZBPropertiesProxy::SetInt(lua_State* L, const std::string& name, int32_t value) const {
    SetProperty(L, *mControl, name, value);
}

void ZBPropertiesProxy::SetFloat(lua_State* L, const std::string& name, float value) const {
    SetProperty(L, *mControl, name, value);
}

void ZBPropertiesProxy::SetString(lua_State* L, const std::string& name, const std::string& value) const {
    SetProperty(L, *mControl, name, value);
}

void ZBPropertiesProxy::SetColor(lua_State* L, const std::string& name, const v::ColorRGBA& value) const {
    // A copy: the value may be a script object bound to this very property.
    SetProperty(L, *mControl, name, v::ColorRGBA(value));
}

// Copies for the same reason as SetColor: the reference may point at the value member of a
// BoundRectangle, which a Get during the change handling would overwrite.
void ZBPropertiesProxy::SetRectangle(lua_State* L, const std::string& name,
                                     const v::Rectangle<float>& value) const {
    SetProperty(L, *mControl, name, v::Rectangle<float>(value));
}

// The leading :: is needed because the member's name hides the free function.
void ZBPropertiesProxy::PushKeys(lua_State* L) const {
    ::PushKeys(L, std::as_const(*mControl).GetProperties());
}

int64_t ZBPropertiesProxy::GetCount() const {
    return static_cast<int64_t>(std::as_const(*mControl).GetProperties().size());
}

// --- Values

void ZBValuesProxy::Get(lua_State* L, const std::string& key) const {
    auto it = std::as_const(*mControl).GetValueMap().find(key);
    if (it == std::as_const(*mControl).GetValueMap().end())
        return Missing(L, Named("No such value: ", key));
    ZBPushPlainCell(L, it->second.GetCurrent());
}

void ZBValuesProxy::GetAt(lua_State* L, int64_t n) const {
    auto it = Nth(std::as_const(*mControl).GetValueMap(), n);
    if (it == std::as_const(*mControl).GetValueMap().end())
        return Missing(L, Numbered("No value at index: ", n));
    ZBPushPlainCell(L, it->second.GetCurrent());
}

// Dispatches on the actual Lua type, so the string "5" stays a string. Nil, tables and other types
// are ignored without a warning.
void ZBValuesProxy::Set(lua_State* L, const std::string& key, int index) const {
    if (!mControl->HasValue(key)) {
        ZBScript::Warning(L, Named("No such value: ", key));
        return;
    }
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        mControl->SetValue<bool>(key, lua_toboolean(L, index) != 0, ZBValueSource::NONE);
        return;
    case LUA_TNUMBER: {
        const lua_Number n = lua_tonumber(L, index);
        // Whole numbers that fit int32_t are set as integers, all others as floats: 3.0 becomes
        // the integer 3, while 0.5 and 3000000000 go as floats. The range test also guards the
        // cast, which is undefined outside it; NaN fails the first comparison and infinity the
        // range.
        if (n == std::floor(n) && n >= -2147483648.0 && n <= 2147483647.0)
            mControl->SetValue<int32_t>(key, static_cast<int32_t>(n), ZBValueSource::NONE);
        else
            mControl->SetValue<float>(key, static_cast<float>(n), ZBValueSource::NONE);
        return;
    }
    case LUA_TSTRING: {
        size_t length = 0;
        // The length is taken along so that text with embedded zero bytes arrives whole.
        const char* text = lua_tolstring(L, index, &length);
        mControl->SetValue<std::string>(key, std::string(text, length), ZBValueSource::NONE);
        return;
    }
    default:
        return;
    }
}

void ZBValuesProxy::SetAt(lua_State* L, int64_t n, int index) const {
    auto it = Nth(std::as_const(*mControl).GetValueMap(), n);
    if (it == std::as_const(*mControl).GetValueMap().end()) {
        ZBScript::Warning(L, Numbered("No value at index: ", n));
        return;
    }
    // A copy, so the key does not depend on the map entry while Set works on the control. Going
    // through Set applies the same type rules as access by name.
    const std::string key = it->first;
    Set(L, key, index);
}

void ZBValuesProxy::PushKeys(lua_State* L) const {
    ::PushKeys(L, std::as_const(*mControl).GetValueMap());
}

int64_t ZBValuesProxy::GetCount() const {
    return static_cast<int64_t>(std::as_const(*mControl).GetValueMap().size());
}

// --- Children

void ZBChildrenProxy::Get(lua_State* L, const std::string& name) const {
    ZBControl::Ptr child = mControl->FindByName(name, false);
    if (child.isNull())
        return Missing(L, Named("No such child: ", name));
    ZBLua::PushReference(L, child.get());
}

// Indexes the child list directly, so n = 1 is children[0]. The lower bound is tested before the
// cast to size_t, where a negative index would turn into a huge one.
void ZBChildrenProxy::GetAt(lua_State* L, int64_t n) const {
    const ZBControl::ChildList& children = mControl->GetChildren();
    if (n < 1 || n > static_cast<int64_t>(children.size()))
        return Missing(L, Numbered("No child at index: ", n));
    ZBLua::PushReference(L, children[static_cast<size_t>(n - 1)].get());
}

// Also the highest position GetAt accepts.
int64_t ZBChildrenProxy::GetCount() const {
    return static_cast<int64_t>(mControl->GetChildren().size());
}
