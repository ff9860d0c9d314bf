#pragma once

// The GAMEPAD page of the log view: controllers connected and disconnected and their input, as
// the connection set writes them, coloured by the framework's gamepad-log highlighter, for example
//   INPUT      | ENDPOINT((1) Pad) TYPE(STICK_LEFT_X) VALUE(0.5)
// The connection set's follow-up lines ("         → | CONNECTIONS(2 4)") go straight into the log
// view, so they are shown also while the page is paused. Main thread only.

#include "views/logs/ZBAppLogView.h"

#include <string>

class ZBGamePadLogView : public ZBAppLogView {
public:
    using Ptr = v::RefPtr<ZBGamePadLogView>;

    /// Inactive, with the gamepad log's highlighter.
    ZBGamePadLogView();
    ~ZBGamePadLogView() override;

    /// While active, appends the text with the current time; otherwise nothing.
    void AddLine(const std::string& text) { Append(text); }
};
