#pragma once

// The script API layer has no process-wide slot: scripts read the program's version and the active
// document through the model's and the document layer's environment, the pointers through that
// environment too (ZBPointerSourceOwner), and they get the script API only where their environment
// answers it (ZBControlEnvironment::GetScriptAPI).

#include <cstdint>
#include <vector>

class ZBControl;
class ZBControlEnvironment;
struct lua_State;

/// One pointer on a control.
struct ZBPointerRecord {
    int32_t id = 0;
    /// In the space of the control's frame (its parent's coordinates).
    float x = 0.0f;
    float y = 0.0f;
    /// 0 active (held), 1 began, 2 moved, any other value ended.
    int32_t state = 0;
    /// Milliseconds of the application clock.
    double created = 0.0;
    double modified = 0.0;
};

/// The script's numbering of a pointer's state (PointerState): a pointer that began BEGIN 0, a
/// held one ACTIVE 1, a moved one MOVE 2, an ended one END 3.
int32_t ZBPointerStateForScript(int32_t state);

/// Where a control's `pointers` come from: the pointer handler of the play view that shows the
/// control's document. A script finds it through its control's environment (ZBPointerSourceOwner);
/// without one, no control has pointers. Main thread only.
class ZBPointerSource {
public:
    using PointerList = std::vector<ZBPointerRecord>;

    virtual ~ZBPointerSource() = default;

    /// The records on the control, in the source's order.
    virtual PointerList GetPointers(const ZBControl& control) const = 0;
};

/// How a script reaches the pointers it reads: the environment its control's root carries
/// implements this interface as well when its owner plays documents in a view (the application's
/// environment answers the pointer handler of its window's play view). Two owners answer each
/// their own source. Main thread only.
class ZBPointerSourceOwner {
public:
    virtual ~ZBPointerSourceOwner() = default;

    /// The source the owner's scripts read now (kept by the owner); null while it has none.
    virtual const ZBPointerSource* GetPointerSource() const = 0;
};

/// Pushes a new array table of the records in the shape of a control's `pointers`: the list is
/// taken in reverse (a source's lists are newest first, so ended, held and new pointers come out
/// oldest first), each entry {ID, x, y, state, created, modified} with x and y relative to the
/// top-left corner of the control's frame and state in the script's numbering.
void ZBPointersToLua(lua_State* L, const ZBControl& control, const ZBPointerSource::PointerList& pointers);
