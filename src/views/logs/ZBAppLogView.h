#pragma once

// What the log view's three pages of the application's own (LOCAL, GAMEPAD, SCRIPT) share: a view
// whose only child is a log view filling it, coloured by the page's highlighter, and an active
// flag. An inactive page drops the lines it is given; the log view's marker and clear work on the
// log view directly and so in every state. Every line goes through v::GUILogView::ForeignText
// first: names, printed text and values are the user's or a device's, so a line break in them
// stays inside the one line and an escape byte cannot forge colours.
//
// No operation fails or throws. Main thread only.

#include "v_events/v_Event.h"
#include "v_gui/text/v_GUILogView.h"
#include "v_gui/v_GUIView.h"

#include <memory>
#include <string>
#include <vector>

namespace v {
class SyntaxHighlighting;
}

class ZBAppLogView : public v::GUIView {
public:
    /// Fired with the new state whenever the active flag changes.
    v::Event<bool> ActiveChanged;

    /// Stores a changed flag and fires ActiveChanged with it; an equal flag changes nothing.
    void SetActive(bool active);
    bool IsActive() const { return mActive; }
    /// Whether lines added from now on start with their time.
    void SetShowTimestamps(bool on) { mLogView->SetShowTimestamps(on); }

    v::GUILogView* GetLogView() const { return mLogView; }
    /// The lines of the log view as shown (with their time prefix while stamps are on).
    std::vector<std::string> GetLines() const;
    /// Empties the log view, whether or not the page is active.
    void Clear() { mLogView->Clear(); }

protected:
    /// Inactive; takes the highlighter, which stays with the log view for the page's life.
    ZBAppLogView(const char* name, std::unique_ptr<v::SyntaxHighlighting> highlighter);
    /// An active page becomes inactive first, firing ActiveChanged with false.
    ~ZBAppLogView() override;

    /// While active, appends the text as one line stamped with the current time.
    void Append(const std::string& text);

private:
    bool mActive = false;
    std::unique_ptr<v::SyntaxHighlighting> mHighlighter;
    v::GUIPart<v::GUILogView> mLogView;
};
