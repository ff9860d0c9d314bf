#pragma once

#include "editor/undo/ZBUAStep.h"
#include "model/ZBControl.h"

/// Base of every undoable action on one control. It holds the control, so a control taken out of
/// the tree lives on while a step can bring it back. A step on one control answers CONTROL unless
/// it says otherwise. Main thread only.
class ZBUARoot : public ZBUAStep {
public:
    /// What a STRUCTURE step moves: the control it puts into or takes out of the container and
    /// whether the control is among the container's children after Redo; a step that only
    /// reorders the container's children names no control. Any other step names neither.
    struct Placement {
        ZBControl::Ptr control;
        ZBControl::Ptr container;
        bool inAfterRedo = false;
    };

    /// A null control raises Poco::NullPointerException when an action reaches it.
    explicit ZBUARoot(const ZBControl::Ptr& target) : mTarget(target) {}

    const ZBControl::Ptr& GetTarget() const { return mTarget; }

    StepKind GetKind() const override { return StepKind::CONTROL; }
    virtual Placement GetPlacement() const { return {}; }

protected:
    ZBControl::Ptr mTarget;
};
