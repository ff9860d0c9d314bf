#pragma once

#include "model/ZBControl.h"
#include "v_base/v_UndoableAction.h"

/// Base of every undoable action on one control. It holds the control, so a control taken out of
/// the tree lives on while a step can bring it back; a listener of the history recognises a
/// control-level step by this class and reads its target. Main thread only.
class ZBUARoot : public v::UndoableAction {
public:
    /// A null control raises Poco::NullPointerException when an action reaches it.
    explicit ZBUARoot(const ZBControl::Ptr& target) : mTarget(target) {}

    const ZBControl::Ptr& GetTarget() const { return mTarget; }

protected:
    ZBControl::Ptr mTarget;
};
