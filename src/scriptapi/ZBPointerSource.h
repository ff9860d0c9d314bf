#pragma once

// The script API layer's process-wide slots; a test sets those it needs and restores them:
//   ZBPointerSource::Install   the pointers scripts read (the pointer handler of the
//                              application's play view)
// Scripts read the program's version and the active document through the model's and the
// document layer's environment.

#include <cstdint>
#include <vector>

class ZBControl;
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

/// Where a control's `pointers` come from: the pointer handler of the play view that the
/// application installs when it builds its window. Without one, no control has pointers. Main
/// thread only.
class ZBPointerSource {
public:
    using PointerList = std::vector<ZBPointerRecord>;

    virtual ~ZBPointerSource() = default;

    /// The records on the control, in the source's order.
    virtual PointerList GetPointers(const ZBControl& control) const = 0;

    /// The installed source, or null.
    static const ZBPointerSource* Get();
    /// Installs a source (kept by the caller); null removes it.
    static void Install(const ZBPointerSource* source);
};

/// Pushes a new array table of the records in the shape of a control's `pointers`: the list is
/// taken in reverse (a source's lists are newest first, so ended, held and new pointers come out
/// oldest first), each entry {ID, x, y, state, created, modified} with x and y relative to the
/// top-left corner of the control's frame and state in the script's numbering.
void ZBPointersToLua(lua_State* L, const ZBControl& control, const ZBPointerSource::PointerList& pointers);
