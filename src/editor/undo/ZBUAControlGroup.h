#pragma once

#include "document/ZBSelection.h"
#include "editor/undo/ZBUAControlProperty.h"
#include "model/ZBControl.h"
#include "v_base/v_UndoableAction.h"

#include <cstddef>
#include <cstdint>
#include <string>

/// The undo step of one editing command: its actions in order, and the editing context of the
/// moment it was built (the current container, that container's shown page and the selection),
/// which the editor's undo and redo restore before the history steps. Commands whose redo removes
/// or replaces the selected controls set the no-restore-on-redo flag. Main thread only.
class ZBUAControlGroup : public v::UndoableActionGroup {
public:
    using Ptr = v::RefPtr<ZBUAControlGroup>;

    ZBUAControlGroup(const ZBControl::Ptr& container, int32_t page, const ZBControl::ControlList& selection,
                     bool noRestoreOnRedo);

    const ZBControl::Ptr& GetContainer() const { return mContainer; }
    int32_t GetPage() const { return mPage; }
    const ZBControl::ControlList& GetSelection() const { return mSelection; }
    bool IsNoRestoreOnRedo() const { return mNoRestoreOnRedo; }

    // --- Builders: each appends one action per control in list order and applies nothing.

    /// Deletes from the parent, each taking its index now.
    static void AddControlDeletes(v::UndoableActionGroup& group, const ZBControl::ControlList& controls,
                                  const ZBControl::Ptr& parent);
    /// New frames; the frame list runs parallel to the control list.
    static void AddControlFrames(v::UndoableActionGroup& group, const ZBControl::ControlList& controls,
                                 const std::vector<v::Rectangle<float>>& frames);
    /// Inserts into the parent, all at the one index: in redo order each later control lands in
    /// front of those inserted before it.
    static void AddControlInserts(v::UndoableActionGroup& group, const ZBControl::ControlList& controls,
                                  const ZBControl::Ptr& parent, size_t index);
    /// Moves by one offset.
    static void AddControlPositionOffsets(v::UndoableActionGroup& group,
                                          const ZBControl::ControlList& controls,
                                          const ZBControl::Point& offset);
    /// Sets the bool property of the name to the value; each undo value is the control's bool
    /// property read now (false when it has none).
    static void AddBoolProperties(v::UndoableActionGroup& group, const ZBControl::ControlList& controls,
                                  const std::string& name, bool value);
    /// Sets the property of the name to the value, also on a control that already holds it; each
    /// undo value is the control's value read now with the zero default (ZBSelection::ReadProperty).
    template <typename T>
    static void AddPropertyChange(v::UndoableActionGroup& group, const ZBControl::ControlList& controls,
                                  const std::string& name, const T& value) {
        for (const auto& control : controls)
            group.Add(v::UndoableAction::Ptr(new ZBUAControlProperty<T>(
                control, name, ZBSelection::ReadProperty<T>(*control, name), value)));
    }

private:
    ZBControl::Ptr mContainer;
    int32_t mPage;
    ZBControl::ControlList mSelection;
    bool mNoRestoreOnRedo;
};
