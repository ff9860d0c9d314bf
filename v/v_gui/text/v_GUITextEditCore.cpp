/*
 * Holds the shared state of a text view (visual lines, cursor, anchor, selection flag) and turns
 * pointer, typing and composition events into steps on it. Places are compared and carried across
 * edits as flat offsets, because a wrap point has two positions but one offset. Steps that move
 * the view's cursor or edit its text call the owner, whose commands use this state in turn.
 * Recorded actions wait in a pending list until a flush makes them one undo step, and a scoped
 * replaying flag keeps undo, redo and compositions out of that list.
 */
#include "v_gui/text/v_GUITextEditCore.h"

#include "v_base/v_Text.h"
#include "v_base/v_Time.h"
#include "v_display/v_Display.h"
#include "v_gui/text/v_GUITextWords.h"
#include "v_gui/v_GUI.h"
#include "v_settings/v_Log.h"

#include <algorithm>
#include <cmath>

namespace v {

namespace {

constexpr int kIBeamCursor = 3;

// The caret shows steadily this long after an input, then pulses.
constexpr double kSteadyMicros = 600000.0;

Poco::Logger& TextLogger() {
    return Poco::Logger::get("v");
}

// A pulse after the steady time: |cos| of the time since, at the given rate, scaled into
// [floor, floor + range].
float Pulse(double sinceInput, double rate, double range, double floor) {
    // At the end of the steady time the cosine is 1, so the pulse starts at floor + range: 0.99
    // for the caret and 1 for the line, with no visible jump from the steady 1.
    if (sinceInput < kSteadyMicros)
        return 1.0f;
    return static_cast<float>(std::fabs(std::cos((sinceInput - kSteadyMicros) * rate)) * range + floor);
}

} // namespace

GUITextEditCore::GUITextEditCore(GUITextResponder& owner)
    : mOwner(owner), mLines(1), mLastInput(GetMicros()) {}

// --- Text

std::string GUITextEditCore::LineSlice(std::size_t line, std::size_t from, std::size_t to) const {
    // The second test also protects the unsigned subtraction of byte positions below.
    if (line >= mLines.size() || to <= from)
        return std::string();
    const std::string& text = mLines[line].text;
    const std::size_t begin = textwords::ByteOfColumn(text, from);
    return text.substr(begin, textwords::ByteOfColumn(text, to) - begin);
}

// The line must exist, and column + count should stay within it: the min only keeps the unsigned
// length from wrapping below zero, while length has to go on matching the text.
void GUITextEditCore::EraseInLine(std::size_t line, std::size_t column, std::size_t count) {
    Line& l = mLines[line];
    const std::size_t from = textwords::ByteOfColumn(l.text, column);
    const std::size_t to = textwords::ByteOfColumn(l.text, column + count);
    l.text.erase(from, to - from);
    l.length -= std::min(l.length, count);
    l.width = -1.0f;
}

// Nothing is split here: a newline in the text would stay inside this line, so callers break the
// text into lines first.
void GUITextEditCore::InsertInLine(std::size_t line, std::size_t column, const std::string& text) {
    Line& l = mLines[line];
    l.text.insert(textwords::ByteOfColumn(l.text, column), text);
    l.length += UTF8Length(text);
    l.width = -1.0f;
}

// --- Positions

GUITextPosition GUITextEditCore::Clamped(const GUITextPosition& position) const {
    GUITextPosition p = position;
    if (mLines.empty())
        return {0, 0};
    // The line is clamped first because the column's limit is read from that line.
    p.line = std::min(p.line, mLines.size() - 1);
    p.column = std::min(p.column, mLines[p.line].length);
    return p;
}

std::size_t GUITextEditCore::GetOffsetFromPos(const GUITextPosition& position) const {
    std::size_t sum = 0;
    for (std::size_t i = 0; i < mLines.size(); ++i) {
        const Line& line = mLines[i];
        const std::size_t span = line.length + (line.softBreak ? 0 : 1);
        if (i == position.line)
            return sum + std::min(position.column, span);
        sum += span;
    }
    return sum;
}

GUITextPosition GUITextEditCore::GetPosFromOffset(std::size_t offset) const {
    if (mLines.empty())
        return {0, 0};
    for (std::size_t i = 0; i < mLines.size(); ++i) {
        const Line& line = mLines[i];
        if (offset <= line.length)
            return {offset, i};
        offset -= line.length + (line.softBreak ? 0 : 1);
    }
    poco_debug_f2(TextLogger(),
                  "GUITextArea::GetPosFromOffset: offset beyond end of document (y: %z, lines: %z)",
                  mLines.size(), mLines.size());
    return {mLines.back().length, mLines.size() - 1};
}

GUITextPosition GUITextEditCore::NextPosition(const GUITextPosition& position) const {
    if (position.line >= mLines.size())
        return position;
    if (position.column < mLines[position.line].length)
        return {position.column + 1, position.line};
    // Crossing a wrap changes the position but not the offset.
    if (position.line + 1 < mLines.size())
        return {0, position.line + 1};
    return position;
}

GUITextPosition GUITextEditCore::PreviousPosition(const GUITextPosition& position) const {
    if (position.column > 0)
        return {position.column - 1, position.line};
    // A line one past the last is accepted too and steps back to the end of the text.
    if (position.line > 0 && position.line <= mLines.size())
        return {mLines[position.line - 1].length, position.line - 1};
    return position;
}

// --- Cursor and selection

void GUITextEditCore::PlaceCursor(const GUITextPosition& position) {
    // Stored before the test, since HasSelection compares the new cursor with the anchor.
    mCursor = position;
    if (!HasSelection())
        mSelectionEmpty = true;
}

// Both places are clamped first: a column one past a hard line's length would otherwise have the
// same offset as the start of the next line.
bool GUITextEditCore::CursorIsAtAnchor() const {
    return GetOffsetFromPos(Clamped(mCursor)) == GetOffsetFromPos(Clamped(mAnchor));
}

GUITextSelection GUITextEditCore::GetSelection() const {
    GUITextSelection s;
    // The order is taken from the raw positions; the columns are clamped only at the end.
    // Direction is 0 without a selection, 1 with the cursor at the start and 2 with the cursor at
    // the end.
    const bool cursorFirst =
        mCursor.line < mAnchor.line || (mCursor.line == mAnchor.line && mCursor.column < mAnchor.column);
    if (mSelectionEmpty) {
        s.start = mCursor;
        s.end = mCursor;
        s.direction = 0;
    } else if (cursorFirst) {
        s.start = mCursor;
        s.end = mAnchor;
        s.direction = 1;
    } else {
        s.start = mAnchor;
        s.end = mCursor;
        s.direction = 2;
    }
    for (GUITextPosition* p : {&s.start, &s.end})
        if (p->line < mLines.size())
            p->column = std::min(p->column, mLines[p->line].length);
    return s;
}

bool GUITextEditCore::EndsMeet(const GUITextSelection& selection) const {
    // The end of a wrapped piece and the start of the next are one place in the text (an emptied
    // piece between them holds nothing either).
    for (GUITextPosition p = selection.start;; p = {0, p.line + 1}) {
        if (p == selection.end)
            return true;
        if (p.line + 1 >= mLines.size() || !mLines[p.line].softBreak || p.column < mLines[p.line].length)
            return false;
    }
}

std::string GUITextEditCore::GetSelectedText() const {
    if (mSelectionEmpty)
        return std::string();
    const GUITextSelection s = GetSelection();
    if (s.start.line == s.end.line)
        return LineSlice(s.start.line, s.start.column, s.end.column);
    if (s.start.line >= mLines.size())
        return std::string();
    // Wrapped lines are joined with nothing between them, so the result does not depend on the
    // wrap width.
    std::string text = LineSlice(s.start.line, s.start.column, mLines[s.start.line].length);
    if (!mLines[s.start.line].softBreak)
        text += '\n';
    for (std::size_t i = s.start.line + 1; i < s.end.line && i < mLines.size(); ++i) {
        text += mLines[i].text;
        if (!mLines[i].softBreak)
            text += '\n';
    }
    text += LineSlice(s.end.line, 0, s.end.column);
    return text;
}

GUITextSelection GUITextEditCore::WordAt(const GUITextPosition& position) const {
    const GUITextPosition at = Clamped(position);
    const textwords::Span span = textwords::SpanAt(mLines[at.line].text, at.column);
    return {{span.start, at.line}, {span.end, at.line}, 2};
}

bool GUITextEditCore::CollapseSelection(bool toEnd) {
    if (!HasSelection())
        return false;
    // Copied before Deselect: once the flag says empty, GetSelection returns the cursor for both
    // ends.
    const GUITextSelection s = GetSelection();
    mOwner.Deselect();
    mOwner.SetCursorPosition(toEnd ? s.end : s.start, true);
    return true;
}

bool GUITextEditCore::IsShiftDown() const {
    // A view outside any GUI falls back to the current display; with no display, Shift counts as
    // not held.
    const GUI* gui = mOwner.GetGUI();
    const Display* display = gui != nullptr ? gui->GetDisplay() : Display::GetCurrent();
    return display != nullptr &&
           (display->IsKeyDown(Key::LEFT_SHIFT) != 0 || display->IsKeyDown(Key::RIGHT_SHIFT) != 0);
}

void GUITextEditCore::PointerDown(const GUITextPosition& position) {
    if (IsShiftDown()) {
        if (!HasSelection()) {
            mAnchor = Clamped(mCursor);
        } else {
            // The end farther from the click stays; a click in the middle moves the nearer end, and
            // the far end when both are as near.
            const GUITextSelection s = GetSelection();
            // Distances are measured in offsets, so they hold across lines. With a selection from
            // 4 to 10, a click at 6 keeps 10 as the anchor and selects 6 to 10; a click at 7 is a
            // tie, keeps 4 and selects 4 to 7.
            const std::size_t at = GetOffsetFromPos(position);
            const std::size_t start = GetOffsetFromPos(s.start);
            const std::size_t end = GetOffsetFromPos(s.end);
            if (at <= start)
                mAnchor = s.end;
            else if (at >= end)
                mAnchor = s.start;
            else
                mAnchor = at - start >= end - at ? s.start : s.end;
        }
        mOwner.SetCursorPosition(position, true);
    } else {
        mOwner.Deselect();
        mOwner.SetCursorPosition(position, true);
        // Read back from the core, so that a following drag starts where the owner's command
        // really left the cursor.
        mAnchor = mCursor;
    }
    SettleSelection();
}

void GUITextEditCore::PointerMove(const GUITextPosition& position) {
    // The anchor is not touched, so dragging back past the press simply swaps the ends.
    mOwner.SetCursorPosition(position, true);
    SettleSelection();
}

// --- Typed and composed text

void GUITextEditCore::TypeText(const std::string& text) {
    if (!mOwner.IsEditable())
        return;
    // Committed text replaces the composition, which never entered the undo history.
    if (IsComposing() && mOwner.HasSelection()) {
        // The scope ends before the insert below, so removing the composition goes unrecorded
        // while the committed text can be recorded.
        const ScopedValue<bool> replaying = Replaying();
        mOwner.DeleteBackward();
    }
    mOwner.InsertText(text);
}

void GUITextEditCore::Compose(const std::string& composition) {
    if (!mOwner.IsEditable())
        return;
    // Runs before the composition is stored and before recording is off, so deleting the user's
    // own selection can still be undone.
    if (!IsComposing() && mOwner.HasSelection())
        mOwner.DeleteBackward();
    mComposition = composition;
    // The composition stands in the text, selected, but never in the undo history.
    const ScopedValue<bool> replaying = Replaying();
    // Kept as an offset because the edits below may change the lines. Replacing a composition "ka"
    // at offset 5 with "kan" gives start 5 and end 8, and the positions are then rebuilt from
    // those.
    const std::size_t start = GetOffsetFromPos(mOwner.GetSelection().start);
    if (mComposition.empty() && mOwner.HasSelection())
        mOwner.DeleteBackward();
    mOwner.InsertText(mComposition);
    const std::size_t end = std::max(start, mOwner.GetCursorOffset());
    mOwner.SetSelection({GetPosFromOffset(start), GetPosFromOffset(end), 2});
}

// --- Undo

void GUITextEditCore::Record(UndoableAction* action) {
    // Holding the action before the test means one that is not recorded is released on return, so
    // callers need not delete it.
    const UndoableAction::Ptr held(action);
    if (IsRecording())
        mPendingActions.push_back(held);
}

// Actions stay pending until this runs, so a command that does not flush has its actions merged
// into the next step.
bool GUITextEditCore::FlushPendingActions() {
    if (mPendingActions.empty())
        return false;
    UndoableActionGroup::Ptr group(new UndoableActionGroup());
    for (const UndoableAction::Ptr& action : mPendingActions)
        group->Add(action);
    mPendingActions.clear();
    mUndoStack.Push(group);
    return true;
}

void GUITextEditCore::ClearHistory() {
    mUndoStack.Clear();
    // Pending actions belong to the old text too; left here, the next flush would push them into
    // the cleared history.
    mPendingActions.clear();
}

// A composition stands in the text without being recorded, so the recorded steps would not fit the
// text while it is shown.
void GUITextEditCore::Undo() {
    if (IsComposing() || !mOwner.IsEditable())
        return;
    const ScopedValue<bool> replaying = Replaying();
    mUndoStack.Undo();
}

void GUITextEditCore::Redo() {
    if (IsComposing() || !mOwner.IsEditable())
        return;
    const ScopedValue<bool> replaying = Replaying();
    mUndoStack.Redo();
}

// --- The caret's blink

void GUITextEditCore::NoteInput() {
    mLastInput = GetMicros();
}

float GUITextEditCore::GetBlinkFactor() const {
    // The absolute cosine repeats every pi / rate, here about 0.7 s, and the caret is dimmest
    // about 0.35 s after the pulse starts.
    return Pulse(GetMicros() - mLastInput, 0.0000045, 0.66, 0.33);
}

float GUITextEditCore::GetLinePulseFactor() const {
    return Pulse(GetMicros() - mLastInput, 0.0000015, 0.2, 0.8);
}

double GUITextEditCore::GetSteadyMillisLeft() const {
    // 200 ms after an input this gives (600000 - 200000) / 1000 = 400.
    return (kSteadyMicros - (GetMicros() - mLastInput)) / 1000.0;
}

// Cursor shapes are stacked, so each call with true needs one matching call with false.
void GUITextEditCore::ShowIBeam(bool on) {
    Display* display = Display::GetCurrent();
    if (display == nullptr)
        return;
    if (on)
        display->PushCursor(kIBeamCursor);
    else
        display->PopCursor();
}

} // namespace v
