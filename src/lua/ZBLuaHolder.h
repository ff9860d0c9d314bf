#pragma once

/// How objects of a type pushed to Lua by pointer or reference are held (see ZBLua::PushReference):
/// plainly by default, so the object must outlive its use. A type whose objects may die while
/// scripts keep them names a holder made from the pointer (see ZBLua::PushHeld); the header that
/// declares the type specialises this right after the type, so that every user of the type sees
/// the same choice.
template <class T>
struct ZBLuaHolder {
    using Type = void;
};
