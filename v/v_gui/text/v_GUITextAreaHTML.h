#pragma once

// A read-only text area that shows HTML as plain text with a little inline formatting: headings
// larger (size escapes of the 2D text drawing), list items as dashes, paragraph ends as line
// breaks, every other tag removed. Only "&lt;" and "&gt;" are decoded; other entities show as
// written. The conversion runs inside SetText. A regular expression that fails on the input (a
// PCRE match limit on a huge document) ends the tag handling there: the text reached so far is
// finished and shown, and nothing is reported, since the document is still readable.
// The factory name is "textAreaHTML". Main thread only.

#include "v_gui/text/v_GUITextArea.h"

#include <string>

namespace v {

class GUITextAreaHTML : public GUITextArea {
public:
    using Ptr = RefPtr<GUITextAreaHTML>;

    /// Read-only, and a click does not take the keyboard focus.
    GUITextAreaHTML();
    ~GUITextAreaHTML() override;

    /// Converts the HTML and shows the result (undo history cleared, cursor at the start).
    void SetText(const std::string& html) override;

    /// Keep the source's own line structure: no blank-line removal, no paragraph breaks and no
    /// line break after a heading. Set before SetText.
    void SetPreformatted(bool on) { mPreformatted = on; }
    bool GetPreformatted() const { return mPreformatted; }

    /// The text SetText shows for the HTML.
    static std::string Convert(const std::string& html, bool preformatted);

private:
    bool mPreformatted = false;
};

} // namespace v
