/*
 * Splits each added text into lines and appends them to the text area, dropping a line from the
 * top whenever the limit is passed. The line count is kept by hand beside the text: AppendOne,
 * Clear and SetMaxLines change it, while RemoveFirstLine edits only the text and leaves the count
 * to its caller.
 */
#include "v_gui/text/v_GUILogView.h"

#include "v_app/v_ApplicationEventQueue.h"
#include "v_base/v_Text.h"
#include "v_base/v_Time.h"
#include "v_midi/v_MIDI.h"

#include <Poco/DateTime.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/LocalDateTime.h>
#include <Poco/NumberFormatter.h>

namespace v {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

} // namespace

GUILogView::GUILogView() : LineAdded(GetApplicationEventQueue()) {
    SetName("logView");
    SetEditable(false);
    SetUndoEnabled(false);
}

GUILogView::~GUILogView() = default;

std::string GUILogView::ForeignText(const std::string& text) {
    const std::string repaired = ReplaceInvalidUTF8(text);
    std::string clean;
    clean.reserve(repaired.size());
    // Bytes from 0x80 up pass unchanged, so the multi-byte characters of the repaired text stay
    // whole.
    for (const char c : repaired) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\r' || byte == '\n' || byte == '\t')
            clean += ' ';
        else if (byte < 0x20 || byte == 0x7F)
            clean += kReplacement;
        else
            clean += c;
    }
    return clean;
}

std::string GUILogView::FloatText(float value) {
    return value == 0.0f ? "0" : Poco::NumberFormatter::format(value);
}

std::string GUILogView::DoubleText(double value) {
    return value == 0.0 ? "0" : Poco::NumberFormatter::format(value);
}

void GUILogView::RemoveFirstLine() {
    // The first paragraph (its wrapped pieces too) and the break that ends it go as one edit.
    const std::vector<Line>& lines = GetLines();
    std::size_t last = 0;
    while (last + 1 < lines.size() && lines[last].softBreak)
        ++last;
    const GUITextPosition end =
        last + 1 < lines.size() ? GUITextPosition{0, last + 1} : GUITextPosition{lines[last].length, last};
    SetSelection({{0, 0}, end, 1});
    // A sole empty line selects nothing, and then nothing is deleted.
    if (HasSelection())
        DeleteBackward();
}

void GUILogView::AppendOne(const std::string& text, const std::string& prefix) {
    // At a limit of 100 with 100 lines present, the count rises to 101, goes back to 100 and the
    // first line is dropped before the new one goes in.
    ++mLineCount;
    if (mLineCount > mMaxLines) {
        mLineCount = mMaxLines;
        RemoveFirstLine();
    }
    MoveToEndOfDocument();
    // The break and the line go in as one edit.
    InsertText((mLineCount > 1 ? "\n" : "") + prefix + text);
}

void GUILogView::AddLine(const std::string& text, const Poco::Timestamp& time) {
    Deselect();
    std::string prefix;
    if (mShowTimestamps)
        prefix = Poco::DateTimeFormatter::format(Poco::LocalDateTime(Poco::DateTime(time)), "%H:%M:%S.%i | ");
    std::string repaired = ReplaceInvalidUTF8(text);
    // Converted before the split, which looks only for LF, so that "a\r\nb" becomes two lines.
    if (repaired.find('\r') != std::string::npos)
        repaired = ConvertLineEndingsToLF(repaired);
    std::size_t start = 0;
    // Runs at least once, so an empty text adds an empty line, and a break at the end of the text
    // adds one after it.
    for (;;) {
        const std::size_t end = repaired.find('\n', start);
        AppendOne(repaired.substr(start, end == std::string::npos ? std::string::npos : end - start), prefix);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    mLastLineTime = GetMillis();
    LineAdded.Notify(this);
}

void GUILogView::Clear() {
    // With the count at 0, the next line goes in without a break before it.
    mLineCount = 0;
    SetText(std::string());
}

void GUILogView::SetMaxLines(std::size_t count) {
    if (count == mMaxLines)
        return;
    mMaxLines = count;
    // RemoveFirstLine leaves the count alone, so it is lowered here. Raising the limit removes
    // nothing.
    while (mLineCount > mMaxLines) {
        RemoveFirstLine();
        --mLineCount;
    }
}

} // namespace v
