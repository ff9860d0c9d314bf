#pragma once

struct lua_State;

/// Registers the framework's part of the script API: getMillis, the Color type with the Colors
/// table, the Rectangle type, and the enumerations Orientation, AlignH, AlignV, MIDIMessageType and
/// GamepadInput.
void BindV(lua_State* L);
