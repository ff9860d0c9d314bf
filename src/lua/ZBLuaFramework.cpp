/*
 * Hands colours, rectangles, a clock and named constants to Lua scripts. BindV is the entry point:
 * it registers the clock function, then the two value types built from small captureless lambdas,
 * then the enumerations. Colour arithmetic runs from a metamethod through the overloads of
 * BindOperator to Apply, which calls one plain float function per channel. The entries of the
 * Colors table are different from colours a script constructs: they point into the constant array
 * kColors, through a holder marked read-only. That array is the one piece of data kept here, and
 * it is never changed.
 */
#include "lua/ZBLuaFramework.h"

#include "lua/ZBLua.h"
#include "v_base/v_Align.h"
#include "v_base/v_Color.h"
#include "v_base/v_Rectangle.h"
#include "v_base/v_Time.h"
#include "v_gamepad/v_GamePadInput.h"
#include "v_midi/v_MIDIMessage.h"

#include <cstdio>
#include <string>

namespace {

using Color = v::ColorRGBA;
using Rect = v::Rectangle<float>;

// The buffer holds the widest case: the largest float has 39 digits before the point, so with
// sign, point and six decimals it takes 47 characters, and four of them with the punctuation take
// 193 of the 256. For example 1, 0.5, 0, 1 becomes "(1.000000,0.500000,0.000000,1.000000)" in the
// C locale.
std::string FourFloats(float a, float b, float c, float d) {
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), "(%f,%f,%f,%f)", static_cast<double>(a), static_cast<double>(b),
                  static_cast<double>(c), static_cast<double>(d));
    return buffer;
}

// Alpha is treated like the other channels and nothing is clamped here: adding opaque red
// (1,0,0,1) to opaque green (0,1,0,1) passes (1,1,0,2) to the constructor.
Color Apply(const Color& a, const Color& b, float (*op)(float, float)) {
    return Color(op(a.r, b.r), op(a.g, b.g), op(a.b, b.b), op(a.a, b.a));
}

float Add(float a, float b) {
    return a + b;
}
float Subtract(float a, float b) {
    return a - b;
}
float Multiply(float a, float b) {
    return a * b;
}
// Plain float division: with IEEE floats a zero divisor gives an infinity, or NaN for 0/0, and
// raises no Lua error.
float Divide(float a, float b) {
    return a / b;
}

// Binds one arithmetic metamethod for colour and colour, colour and number, number and colour.
template <float (*Op)(float, float)>
void BindOperator(ZBLua::Usertype<Color>& type, const char* name) {
    // A number is widened to all four channels, so multiplying a colour by 0.5 halves its alpha as
    // well. The number-first overload keeps the operand order, which matters for subtraction and
    // division: 1 - (0.25,0.25,0.25,1) gives (0.75,0.75,0.75,0). Op is a template argument, so the
    // lambdas need no capture to reach it.
    type.Meta(
        name, [](const Color& a, const Color& b) { return Apply(a, b, Op); },
        [](const Color& a, float n) { return Apply(a, Color(n, n, n, n), Op); },
        [](float n, const Color& a) { return Apply(Color(n, n, n, n), a, Op); });
}

// A named colour shared by every script: readable, never written.
struct ConstantColor {
    // Has to stay true while Get casts const away from the shared colours.
    static constexpr bool kReadOnly = true;
    const Color* colour;
    // The cast only satisfies the return type. The colours behind the pointer are const objects,
    // so writing through it would be undefined behaviour.
    Color* Get() const { return const_cast<Color*>(colour); }
};

struct NamedColor {
    const char* name;
    Color colour;
};

// The Colors table keeps pointers to these entries, so the array needs static storage and must
// outlive the Lua states that use it. The names become the field names scripts read, so renaming
// one breaks scripts, and of two equal names the later entry would win.
const NamedColor kColors[] = {
    {"clear", Color(0.0f, 0.0f, 0.0f, 0.0f)},       {"white", Color(1.0f, 1.0f, 1.0f, 1.0f)},
    {"black", Color(0.0f, 0.0f, 0.0f, 1.0f)},       {"red", Color(1.0f, 0.0f, 0.0f, 1.0f)},
    {"green", Color(0.0f, 1.0f, 0.0f, 1.0f)},       {"blue", Color(0.0f, 0.0f, 1.0f, 1.0f)},
    {"orange", Color(1.0f, 0.5f, 0.0f, 1.0f)},      {"yellow", Color(1.0f, 1.0f, 0.0f, 1.0f)},
    {"cyan", Color(0.0f, 1.0f, 1.0f, 1.0f)},        {"purple", Color(0.5f, 0.0f, 0.5f, 1.0f)},
    {"violet", Color(0.5f, 0.0f, 1.0f, 1.0f)},      {"gray", Color(0.5f, 0.5f, 0.5f, 1.0f)},
    {"darkGray", Color(0.25f, 0.25f, 0.25f, 1.0f)}, {"lightGray", Color(0.75f, 0.75f, 0.75f, 1.0f)},
};

void BindColor(lua_State* L) {
    ZBLua::Usertype<Color> type(L, "Color");
    // The argument count decides what happens to alpha. A single number fills all four channels,
    // so Color(0.5) is half transparent; Color(0.5, 1) is an opaque grey; three numbers get an
    // alpha of 1. With no arguments the colour is fully transparent black.
    type.Constructors([]() { return Color(0.0f, 0.0f, 0.0f, 0.0f); },
                      [](float n) { return Color(n, n, n, n); }, [](const Color& c) { return Color(c); },
                      [](float grey, float alpha) { return Color(grey, grey, grey, alpha); },
                      [](float r, float g, float b) { return Color(r, g, b, 1.0f); },
                      [](float r, float g, float b, float a) { return Color(r, g, b, a); });
    // The setters store the number as given, so a channel may be set outside the range 0 to 1.
    type.Property(
        "r", [](const Color& c) { return c.r; }, [](Color& c, float value) { c.r = value; });
    type.Property(
        "g", [](const Color& c) { return c.g; }, [](Color& c, float value) { c.g = value; });
    type.Property(
        "b", [](const Color& c) { return c.b; }, [](Color& c, float value) { c.b = value; });
    type.Property(
        "a", [](const Color& c) { return c.a; }, [](Color& c, float value) { c.a = value; });
    BindOperator<&Add>(type, "__add");
    BindOperator<&Subtract>(type, "__sub");
    BindOperator<&Multiply>(type, "__mul");
    BindOperator<&Divide>(type, "__div");
    // Lua consults __eq only when both operands are of the same basic type, so comparing a colour
    // with a number is false without reaching this function.
    type.Meta("__eq", [](const Color& a, const Color& b) { return a == b; });
    type.Meta("__tostring", [](const Color& c) { return FourFloats(c.r, c.g, c.b, c.a); });
    type.Method("toHexString", [](const Color& c) { return Color::ToHexString(c); });
    type.Static("fromHexString", [](const std::string& text) { return Color::FromHexString(text); });

    // The size is a hint that reserves one hash slot per name up front, so filling the table needs
    // no rehash.
    lua_createtable(L, 0, static_cast<int>(std::size(kColors)));
    // The loop variable must stay a reference: the holder stores the address of its colour, and a
    // copy would be gone after the iteration.
    for (const NamedColor& named : kColors) {
        ZBLua::PushHeld<Color>(L, ConstantColor{&named.colour});
        // The pushed colour is on top and the table just below it, at -2. The call pops the
        // colour, so the table is on top again for the next round.
        lua_setfield(L, -2, named.name);
    }
    // Storing the table as a global pops it, which leaves the stack as it was before the table was
    // created.
    lua_setfield(L, LUA_GLOBALSINDEX, "Colors");
}

void BindRectangle(lua_State* L) {
    ZBLua::Usertype<Rect> type(L, "Rectangle");
    // With two numbers they are the width and height, and the position is the origin:
    // Rectangle(100, 50) equals Rectangle(0, 0, 100, 50).
    type.Constructors([]() { return Rect(); }, [](const Rect& r) { return Rect(r); },
                      [](float w, float h) { return Rect(0.0f, 0.0f, w, h); },
                      [](float x, float y, float w, float h) { return Rect(x, y, w, h); });
    type.Property(
        "x", [](const Rect& r) { return r.x; }, [](Rect& r, float value) { r.x = value; });
    type.Property(
        "y", [](const Rect& r) { return r.y; }, [](Rect& r, float value) { r.y = value; });
    type.Property(
        "w", [](const Rect& r) { return r.w; }, [](Rect& r, float value) { r.w = value; });
    type.Property(
        "h", [](const Rect& r) { return r.h; }, [](Rect& r, float value) { r.h = value; });
    // All four edges count as inside: a rectangle at 10,20 of size 30 by 40 contains the point
    // 40,60, because 10+30 is 40 and 20+40 is 60. Two rectangles that share an edge therefore both
    // contain the points on it. With a width of -5 no x passes both tests.
    type.Method("contains", [](const Rect& r, float x, float y) {
        return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
    });
    type.Meta("__eq", [](const Rect& a, const Rect& b) { return a == b; });
    type.Meta("__tostring", [](const Rect& r) { return FourFloats(r.x, r.y, r.w, r.h); });
}

} // namespace

void BindV(lua_State* L) {
    // The clock is read when the script calls the function, not when it is registered.
    ZBLua::SetGlobalFunction(L, "getMillis", []() { return v::GetMillis(); });
    BindColor(L);
    BindRectangle(L);

    // In these lists the strings are what scripts write, while the values come from the C++
    // enumerators, so scripts follow a renumbering in C++ but not a renaming here.
    ZBLua::SetEnumeration(L, "Orientation",
                          {{"NORTH", v::Orientation::NORTH},
                           {"EAST", v::Orientation::EAST},
                           {"SOUTH", v::Orientation::SOUTH},
                           {"WEST", v::Orientation::WEST}});
    ZBLua::SetEnumeration(
        L, "AlignH", {{"LEFT", v::AlignH::LEFT}, {"CENTER", v::AlignH::CENTER}, {"RIGHT", v::AlignH::RIGHT}});
    ZBLua::SetEnumeration(
        L, "AlignV", {{"TOP", v::AlignV::TOP}, {"MIDDLE", v::AlignV::MIDDLE}, {"BOTTOM", v::AlignV::BOTTOM}});
    using M = v::MIDIMessage;
    // UNKNOWN is the one entry given as a literal, 0; the others take their values from the
    // message class.
    ZBLua::SetEnumeration(L, "MIDIMessageType",
                          {{"UNKNOWN", 0},
                           {"NOTE_OFF", M::NOTE_OFF},
                           {"NOTE_ON", M::NOTE_ON},
                           {"POLYPRESSURE", M::POLYPRESSURE},
                           {"CONTROLCHANGE", M::CONTROLCHANGE},
                           {"PROGRAMCHANGE", M::PROGRAMCHANGE},
                           {"CHANNELPRESSURE", M::CHANNELPRESSURE},
                           {"PITCHBEND", M::PITCHBEND},
                           {"SYSTEMEXCLUSIVE", M::SYSTEMEXCLUSIVE},
                           {"QUARTERFRAME", M::QUARTERFRAME},
                           {"SONGPOSITION", M::SONGPOSITION},
                           {"SONGSELECT", M::SONGSELECT},
                           {"CLOCK", M::CLOCK},
                           {"START", M::START},
                           {"CONTINUE", M::CONTINUE},
                           {"STOP", M::STOP},
                           {"ACTIVESENSING", M::ACTIVESENSING},
                           {"SYSTEMRESET", M::SYSTEMRESET}});
    using G = v::GamePadInput;
    ZBLua::SetEnumeration(L, "GamepadInput",
                          {{"STICK_LEFT_X", G::STICK_LEFT_X},
                           {"STICK_LEFT_Y", G::STICK_LEFT_Y},
                           {"STICK_RIGHT_X", G::STICK_RIGHT_X},
                           {"STICK_RIGHT_Y", G::STICK_RIGHT_Y},
                           {"TRIGGER_LEFT", G::TRIGGER_LEFT},
                           {"TRIGGER_RIGHT", G::TRIGGER_RIGHT},
                           {"BUTTON_UP", G::BUTTON_UP},
                           {"BUTTON_DOWN", G::BUTTON_DOWN},
                           {"BUTTON_LEFT", G::BUTTON_LEFT},
                           {"BUTTON_RIGHT", G::BUTTON_RIGHT},
                           {"BUTTON_A", G::BUTTON_A},
                           {"BUTTON_B", G::BUTTON_B},
                           {"BUTTON_X", G::BUTTON_X},
                           {"BUTTON_Y", G::BUTTON_Y},
                           {"BUTTON_STICK_LEFT", G::BUTTON_STICK_LEFT},
                           {"BUTTON_STICK_RIGHT", G::BUTTON_STICK_RIGHT},
                           {"BUMPER_LEFT", G::BUMPER_LEFT},
                           {"BUMPER_RIGHT", G::BUMPER_RIGHT},
                           {"BUTTON_START", G::BUTTON_START},
                           {"BUTTON_SELECT", G::BUTTON_SELECT},
                           {"BUTTON_HOME", G::BUTTON_HOME}});
}
