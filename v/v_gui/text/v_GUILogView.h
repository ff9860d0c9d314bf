#pragma once

// The append-only message log: a read-only text area to which its owner appends one line at a
// time. Every log of the program is one of these. Only the newest lines are kept, the oldest
// dropped from the top one by one; each line may start with its local time; after every append
// the area shows the end of the text. The area records no undo history and stores plain text: a
// highlighter that the owner attaches colours a copy of each line at draw time.
//
// Bounds: every line of the area counts against the limit. A text that holds line breaks becomes
// several lines, each counted, so nothing can grow a log past its limit.
//
// Text from outside the program (a peer's strings, device names) goes through ForeignText before
// it is formatted into a line: a peer must not be able to break a line, forge lines that look like
// other traffic or hide the rest of a line behind drawing escapes.
//
// No operation reports failure or throws. Main thread only; LineAdded is queued on the
// application's event queue, so its handlers never run inside AddLine.

#include "v_events/v_Event.h"
#include "v_gui/text/v_GUITextArea.h"

#include <Poco/Timestamp.h>

#include <cstddef>
#include <string>

namespace v {

class GUILogView : public GUITextArea {
public:
    using Ptr = RefPtr<GUILogView>;

    /// Not editable, no undo history, 100 lines, no time stamps.
    GUILogView();
    ~GUILogView() override;

    /// Fired at the end of every AddLine, through the application's event queue.
    Event<VoidEventArg> LineAdded;

    /// Appends the text as one line, or as one line per line break it holds; each starts with the
    /// local time of `time` ("14:05:09.007 | ") while time stamps are on. Invalid UTF-8 shows as
    /// U+FFFD. Any selection of the user is dropped and the cursor goes to the end.
    void AddLine(const std::string& text, const Poco::Timestamp& time);
    /// Removes every line.
    void Clear();
    /// Drops the oldest lines beyond the new limit at once.
    void SetMaxLines(std::size_t count);
    std::size_t GetMaxLines() const { return mMaxLines; }
    /// The lines counted as present.
    std::size_t GetLineCount() const { return mLineCount; }
    /// Drops the first line of the area with its line break; the count stays.
    void RemoveFirstLine();

    void SetShowTimestamps(bool on) { mShowTimestamps = on; }
    bool GetShowTimestamps() const { return mShowTimestamps; }
    /// When the last line was added (milliseconds of v::GetMillis; 0 before the first).
    double GetLastLineTime() const { return mLastLineTime; }

    /// Text from outside the program made safe for a log line: invalid UTF-8 repaired, then CR,
    /// LF and TAB turned into blanks, and ESC (drawing escapes), 0x1A (the highlighters'
    /// placeholder), the other C0 controls and DEL into U+FFFD.
    static std::string ForeignText(const std::string& text);
    /// A number as the traffic logs write it: the shortest text that reads back as the same
    /// value, plain from 1e-6 (1e-15 for doubles) up to below 1e6 (1e15) and in exponent form
    /// outside ("1e+6"); zero is "0" whatever its sign, then "inf", "-inf" and "nan".
    static std::string FloatText(float value);
    static std::string DoubleText(double value);

private:
    void AppendOne(const std::string& text, const std::string& prefix);

    std::size_t mMaxLines = 100;
    std::size_t mLineCount = 0;
    double mLastLineTime = 0.0;
    bool mShowTimestamps = false;
};

} // namespace v
