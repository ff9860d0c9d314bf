#pragma once

// What the MIDI, OSC and gamepad traffic logs share: a view whose only child is a log view
// coloured by the log's highlighter (owned here and taken off the log view before it goes, since
// the log view may outlive this view in someone else's hands), the active-state event and the bit
// sets of line kinds. Main thread only.

#include "v_events/v_Event.h"
#include "v_gui/text/v_GUILogView.h"
#include "v_gui/v_GUIView.h"

#include <cstdint>
#include <memory>

namespace v {

class SyntaxHighlighting;

class GUITrafficLogView : public GUIView {
public:
    /// Notified by the log's SetActive with the new state, at once.
    Event<bool> ActiveChanged;

    void SetShowTimestamps(bool on) { mLogView->SetShowTimestamps(on); }

    GUILogView* GetLogView() { return mLogView.get(); }
    const GUILogView* GetLogView() const { return mLogView.get(); }

protected:
    /// Lays the log view out to fill this view; takes the highlighter.
    GUITrafficLogView(const char* name, SyntaxHighlighting* highlighter);
    ~GUITrafficLogView() override;

    void NotifyActiveChanged(bool active);
    /// Bit `bit` of a set in a word; bits outside 0 to 31 are off and are not set.
    static bool Bit(std::uint32_t bits, int bit) { return bit >= 0 && bit < 32 && ((bits >> bit) & 1u) != 0; }
    static void SetBit(std::uint32_t& bits, int bit, bool on);

private:
    RefPtr<GUILogView> mLogView;
    std::unique_ptr<SyntaxHighlighting> mHighlighter;
};

} // namespace v
