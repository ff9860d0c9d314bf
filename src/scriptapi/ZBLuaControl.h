#pragma once

#include "lua/ZBLua.h"
#include "model/ZBControl.h"
#include "v_events/v_Link.h"

/// Registers the control model's part of the script API: its enumerations, the Control type and
/// the Properties, Values and Children types, and the message types.
void BindZB(lua_State* L);

/// One of a control's proxies (properties, values, children, message lists) as a script object,
/// reached through the control, which the script holds weakly.
template <class P, P& (ZBControl::*Accessor)()>
struct ZBControlProxyHolder {
    v::Link<ZBControl> control;
    P* Get() const {
        ZBControl* c = control.Get();
        return c != nullptr ? &(c->*Accessor)() : nullptr;
    }
};

/// Pushes the proxy the accessor answers, held through the control.
template <class P, P& (ZBControl::*Accessor)()>
void ZBPushControlProxy(lua_State* L, ZBControl& control) {
    ZBLua::PushHeld<P>(L, ZBControlProxyHolder<P, Accessor>{v::Link<ZBControl>(&control)});
}
