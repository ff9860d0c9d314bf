#pragma once

// A titled group box for settings pages: a header row with a title label, and below it a grey,
// rounded content panel that stacks the rows its owner adds. Only plain views, layouts and a
// label; no drawing or input of its own. Main thread only.

#include "v_gui/v_GUIView.h"

namespace v {

class GUILabel;

class GUISection : public GUIView {
public:
    using Ptr = RefPtr<GUISection>;

    /// Header with the title "Section", then an empty content panel.
    GUISection();
    ~GUISection() override;

    /// The header row; views added after the title sit to its right, centred, 5 apart.
    GUIView* GetHeader() const { return mHeader; }
    /// The title label; owners set its text.
    GUILabel* GetTitle() const { return mTitle; }
    /// The panel the owner adds its rows to.
    GUIView* GetContent() const { return mContent; }

private:
    GUIPart<GUIView> mHeader;
    GUIPart<GUILabel> mTitle;
    GUIPart<GUIView> mContent;
};

} // namespace v
