#pragma once

// What an undo step of the editor changes, answered by the step itself. The editor link chooses
// by it what it sends after a step, and the document tree which rows it mirrors, so the two read
// one answer and cannot sort a step apart. Main thread only.

#include "v_base/v_UndoableAction.h"

/// Base of every undoable action of the editor, on one control (ZBUARoot) or on the document
/// (ZBUADocumentRoot).
class ZBUAStep : public v::UndoableAction {
public:
    /// What a step changes.
    enum class StepKind {
        /// Which controls or pages a container holds, or their order: an insert, a delete, a page
        /// added, deleted or moved.
        STRUCTURE,
        /// A control's current value: its CURRENT slot, or its DEFAULT slot while the value ties
        /// the two together.
        VALUE,
        /// Anything else on one control: its frame, a property, another slot or a flag of a value,
        /// a message.
        CONTROL,
        /// The document's shared scripts: the list, a name or a source.
        INCLUDE,
        /// The document's colour, routing matrix or size.
        DOCUMENT,
        /// Not a step of the editor (a plain group, an action of another part): no step answers it.
        OTHER,
    };

    /// Asked after the step ran (done, undone or redone), as the history's listeners ask it.
    virtual StepKind GetKind() const = 0;

    /// The kind of any action of a history: OTHER for a null one or one that is not a step of the
    /// editor.
    static StepKind KindOf(const v::UndoableAction* action) {
        const auto* step = dynamic_cast<const ZBUAStep*>(action);
        return step != nullptr ? step->GetKind() : StepKind::OTHER;
    }
};
