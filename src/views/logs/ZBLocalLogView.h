#pragma once

// The LOCAL page of the log view: one line per local message that the router of the active document
// executed and that wrote a value or property of another control, coloured by
// ZBSyntaxHighlightingLocalLog, for example
//   CONTROL(fader1) VALUE(x) → CONTROL(label1) PROPERTY(text) FLOAT(0.5)
// The router forms the lines (ZBRouter::SendLocal); the page only shows them. The router finds the
// page of the application's open log view through its environment (ZBLocalLogSource). Main thread
// only.

#include "routing/ZBLocalLogSink.h"
#include "v_gui/text/v_SyntaxHighlighters.h"
#include "views/logs/ZBAppLogView.h"

#include <string>

/// The local log's colours: CONTROL green, the conversions pink, the source and target kinds light
/// blue, brackets, arrows and MARKER dimmed.
class ZBSyntaxHighlightingLocalLog : public v::RuleHighlighting {
public:
    ZBSyntaxHighlightingLocalLog();
};

class ZBLocalLogView : public ZBAppLogView, public ZBLocalLogSink {
public:
    using Ptr = v::RefPtr<ZBLocalLogView>;

    /// Inactive, with its highlighter.
    ZBLocalLogView();
    ~ZBLocalLogView() override;

    /// While active, appends the text with the current time; otherwise nothing.
    void AddLine(const std::string& text) override;
    bool IsActive() const override { return ZBAppLogView::IsActive(); }
};
