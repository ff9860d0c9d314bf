#pragma once

// The frame of an about box: a 644 x 387 modal view with a dark header band split into a left
// and a right column, and a content area below. Owners find the parts by name ("root",
// "header", "headerContent", "headerContentLeft", "headerContentRight", "content") and fill
// them; the title is a label of theirs. A press on the box that no child takes, a press outside
// it and Escape close it; nothing is reported. Main thread only; nothing fails.

#include "v_gui/v_GUIView.h"

namespace v {

class GUIDialogAbout : public GUIView {
public:
    using Ptr = RefPtr<GUIDialogAbout>;

    GUIDialogAbout();
    ~GUIDialogAbout() override = default;

    /// Any pointer reaching the box itself closes it while it is the current modal view. Pointers
    /// that arrive after it closed (the release of the closing press) close nothing more.
    void OnPointers(const std::vector<Pointer>& pointers) override;
    /// The shadow around the frame.
    void DrawContent(Graphics2D& g) override;

    /// Shows the box as the current display's modal view; outside presses and Escape close it.
    virtual void Show();
    /// Closes the current display's current modal view, whichever view that is.
    virtual void Close();
};

} // namespace v
