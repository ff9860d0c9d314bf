#pragma once

// The queue of the running application object, for the layers built on the application: the
// layers below it take the queue their events are bound to from whoever makes them.

#include "v_events/v_Event.h"

namespace v {

/// The event queue of the running application object, or none when there is none (a tool, a
/// test without one): events bound to it run on the main thread.
EventQueue* GetApplicationEventQueue();

} // namespace v
