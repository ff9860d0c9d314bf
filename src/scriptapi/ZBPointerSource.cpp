/*
 * Turns pointer records into the Lua table that scripts read, renumbering their states and moving
 * positions from the parent's coordinates into the control's own.
 */
#include "scriptapi/ZBPointerSource.h"

#include "lua/ZBLua.h"
#include "model/ZBControl.h"
#include "model/ZBControlEnvironment.h"

namespace {

// Expects the table on top of the stack; once the value is pushed, the table sits at -2.
void SetNumberField(lua_State* L, const char* name, lua_Number value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, name);
}

} // namespace

// The first two numbers swap places: 0 becomes 1 and 1 becomes 0.
int32_t ZBPointerStateForScript(int32_t state) {
    switch (state) {
    case 0:
        return 1; // ACTIVE
    case 1:
        return 0; // BEGIN
    case 2:
        return 2; // MOVE
    default:
        return 3; // END
    }
}

void ZBPointersToLua(lua_State* L, const ZBControl& control, const ZBPointerSource::PointerList& pointers) {
    const v::Rectangle<float> frame = control.GetFrame();
    lua_createtable(L, static_cast<int>(pointers.size()), 0);
    int index = 0;
    for (auto it = pointers.rbegin(); it != pointers.rend(); ++it) {
        lua_createtable(L, 0, 6);
        SetNumberField(L, "ID", it->id);
        // With the frame at x 100, a pointer at 130 reads as 30.
        SetNumberField(L, "x", it->x - frame.x);
        SetNumberField(L, "y", it->y - frame.y);
        SetNumberField(L, "state", ZBPointerStateForScript(it->state));
        SetNumberField(L, "created", it->created);
        SetNumberField(L, "modified", it->modified);
        lua_rawseti(L, -2, ++index);
    }
}
