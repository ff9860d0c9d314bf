#pragma once

struct lua_State;
class ZBControl;
class ZBMIDIMessageDesc;
class ZBOSCMessageDesc;
class ZBLocalMessageDesc;
class ZBGamePadMessageDesc;

/// Registers the message list types (Messages, MIDIMessages, OSCMessages, LocalMessages,
/// GamePadMessages) and the message types (MIDIMessage, OSCMessage, LocalMessage, GamePadMessage)
/// of the script API.
void BindMessages(lua_State* L);

/// Pushes the `Messages` object of a control (held weakly).
void ZBPushMessagesProxy(lua_State* L, ZBControl& control);

/// Pushes a message object for a description reached through a control's list: the script holds
/// the description and, weakly, the control, which becomes the description's owner whenever the
/// object is used (no owner once the control is gone). Nil for null.
void ZBPushMessage(lua_State* L, ZBMIDIMessageDesc* description, ZBControl* owner);
void ZBPushMessage(lua_State* L, ZBOSCMessageDesc* description, ZBControl* owner);
void ZBPushMessage(lua_State* L, ZBLocalMessageDesc* description, ZBControl* owner);
void ZBPushMessage(lua_State* L, ZBGamePadMessageDesc* description);

/// When the slot of the source state holds a message object, pushes a reference to the same
/// description (with the same owner) onto the target state and answers true.
bool ZBCopyMessageObject(lua_State* source, int index, lua_State* target);
