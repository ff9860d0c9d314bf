#pragma once

#include "ZBControl.h"

#include <cstdint>
#include <map>
#include <vector>

/// The script's numbering of a pointer's state (PointerState): a pointer that began BEGIN 0, a
/// held one ACTIVE 1, a moved one MOVE 2, an ended one END 3.
int32_t ZBPointerStateForScript(int32_t state);

/// The process-wide pointer behaviour of the control surface. It keeps, per control, the pointer
/// records of the current frame, which the control surface hands in and scripts read through
/// `pointers`. Main thread only.
class ZBControlPointerHandler {
public:
    /// One pointer on a control.
    struct PointerRecord {
        int32_t id = 0;
        // In the space of the control's frame (its parent's coordinates).
        float x = 0.0f;
        float y = 0.0f;
        // 0 active (held), 1 began, 2 moved, any other value ended.
        int32_t state = 0;
        // Milliseconds of the application clock.
        double created = 0.0;
        double modified = 0.0;
    };
    using PointerList = std::vector<PointerRecord>;

    static ZBControlPointerHandler& GetInstance();

    /// The records on the control, in the handler's order; none for a control it does not know.
    PointerList GetPointers(const ZBControl& control) const;
    /// Replaces the records of a control (an empty list forgets it). The control is kept alive
    /// while it has records.
    void SetPointers(ZBControl* control, PointerList pointers);
    /// Forgets every record.
    void ClearPointers();

private:
    ZBControlPointerHandler() = default;

    struct Entry {
        ZBControl::Ptr control;
        PointerList pointers;
    };
    std::map<const ZBControl*, Entry> mPointers;
};
