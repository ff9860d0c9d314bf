#pragma once

#include "v_base/v_Color.h"
#include "v_base/v_Rectangle.h"

#include <cstdint>
#include <string>

class ZBControl;
class ZBTypedVar;
struct lua_State;

/// Pushes a boolean, integer, float or string cell as its Lua value; nil for a cell of any other
/// type.
void ZBPushPlainCell(lua_State* L, const ZBTypedVar& cell);

// The objects the script API hands out for a control's properties, values, children and
// messages. Each holds only a pointer back to its control. The operations of the properties,
// values and children proxies work on the control's maps at the time of the call; misuse (a
// missing name, a position out of range) is reported through ZBScript::Warning of the running
// script and reads as nil. Positions count from 1. Get operations push exactly one Lua value.

class ZBPropertiesProxy {
public:
    explicit ZBPropertiesProxy(ZBControl* control) : mControl(control) {}
    ZBControl* GetControl() const { return mControl; }

    /// The property of exactly that name: BOOLEAN a boolean, INTEGER and FLOAT a number, STRING a
    /// string, COLOR a Color and RECTANGLE a Rectangle that stay bound to the stored property
    /// (reads show it, component writes change it in place, without change handling).
    void Get(lua_State* L, const std::string& name) const;
    /// The n-th property in name order.
    void GetAt(lua_State* L, int64_t n) const;
    /// Writes an existing property through ZBControl::SetProperty (whole value).
    void SetBool(lua_State* L, const std::string& name, bool value) const;
    void SetInt(lua_State* L, const std::string& name, int32_t value) const;
    void SetFloat(lua_State* L, const std::string& name, float value) const;
    void SetString(lua_State* L, const std::string& name, const std::string& value) const;
    void SetColor(lua_State* L, const std::string& name, const v::ColorRGBA& value) const;
    void SetRectangle(lua_State* L, const std::string& name, const v::Rectangle<float>& value) const;
    /// A new array table of the names in order.
    void PushKeys(lua_State* L) const;
    int64_t GetCount() const;

private:
    ZBControl* mControl;
};

class ZBValuesProxy {
public:
    explicit ZBValuesProxy(ZBControl* control) : mControl(control) {}
    ZBControl* GetControl() const { return mControl; }

    /// The CURRENT slot: BOOLEAN a boolean, INTEGER and FLOAT a number, STRING a string, any other
    /// type nil (without a report).
    void Get(lua_State* L, const std::string& key) const;
    /// The n-th value in value order ("touch" last).
    void GetAt(lua_State* L, int64_t n) const;
    /// Sets the CURRENT slot from the Lua value at the index, source none: a boolean as bool, a
    /// whole number as int, another number as float, a string as string; other values change
    /// nothing and report nothing.
    void Set(lua_State* L, const std::string& key, int index) const;
    void SetAt(lua_State* L, int64_t n, int index) const;
    void PushKeys(lua_State* L) const;
    int64_t GetCount() const;

private:
    ZBControl* mControl;
};

class ZBChildrenProxy {
public:
    explicit ZBChildrenProxy(ZBControl* control) : mControl(control) {}
    ZBControl* GetControl() const { return mControl; }

    /// The first direct child of that name.
    void Get(lua_State* L, const std::string& name) const;
    /// The n-th child.
    void GetAt(lua_State* L, int64_t n) const;
    int64_t GetCount() const;

private:
    ZBControl* mControl;
};

class ZBMessagesProxy {
public:
    explicit ZBMessagesProxy(ZBControl* control) : mControl(control) {}
    ZBControl* GetControl() const { return mControl; }

private:
    ZBControl* mControl;
};

class ZBMIDIMessagesProxy {
public:
    explicit ZBMIDIMessagesProxy(ZBControl* control) : mControl(control) {}
    ZBControl* GetControl() const { return mControl; }

private:
    ZBControl* mControl;
};

class ZBOSCMessagesProxy {
public:
    explicit ZBOSCMessagesProxy(ZBControl* control) : mControl(control) {}
    ZBControl* GetControl() const { return mControl; }

private:
    ZBControl* mControl;
};

class ZBLocalMessagesProxy {
public:
    explicit ZBLocalMessagesProxy(ZBControl* control) : mControl(control) {}
    ZBControl* GetControl() const { return mControl; }

private:
    ZBControl* mControl;
};

class ZBGamePadMessagesProxy {
public:
    explicit ZBGamePadMessagesProxy(ZBControl* control) : mControl(control) {}
    ZBControl* GetControl() const { return mControl; }

private:
    ZBControl* mControl;
};
