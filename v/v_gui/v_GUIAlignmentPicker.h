#pragma once

// Nine round boxes in a 3 x 3 grid that pick a horizontal and a vertical alignment at once, like
// a group of radio buttons: a click checks only the clicked box and fires AlignmentChanged when
// the chosen pair changed. Each box's own view alignment is both its place and the pair it stands
// for (1 start, 2 centre, 3 end). SetAlignment fires nothing and may leave no box checked. Main
// thread only; nothing can fail.

#include "v_base/v_GUISizing.h"
#include "v_events/v_Event.h"
#include "v_gui/v_GUIView.h"

#include <array>

namespace v {

class GUICheckbox;

class GUIAlignmentPicker : public GUIView {
public:
    using Ptr = RefPtr<GUIAlignmentPicker>;

    /// The top-left box checked.
    GUIAlignmentPicker();
    ~GUIAlignmentPicker() override;

    /// A click changed the chosen alignment.
    Event<VoidEventArg> AlignmentChanged;

    /// The pair of the first checked box, or {1, 1} when none is checked.
    GUIAlign GetAlignment() const;
    /// Checks the box of that pair and unchecks the others; fires nothing.
    void SetAlignment(const GUIAlign& alignment);
    GUICheckbox* GetBox(std::size_t index) const {
        return index < mBoxes.size() ? mBoxes[index].Get() : nullptr;
    }

private:
    bool OnBoxClicked(void* sender, VoidEventArg& arg);

    std::array<GUIPart<GUICheckbox>, 9> mBoxes;
    Subscriptions mSubscriptions;
};

} // namespace v
