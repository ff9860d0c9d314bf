/*
 * Implements a one-line text input on top of a shared editing core, reached through Edit(), which
 * holds the line, cursor, anchor and undo actions. Keys pass through a table to the same public
 * commands that callers use, and the deletions funnel into DeleteBackward. Commands change the
 * core and raise dirty flags; Measure and DrawContent later lower them in the order metrics, text,
 * offsets, cursor. Edits change the text first and place the cursor second, because the cursor is
 * clamped to the current length. Focus changes and Enter go through Commit, which compares the
 * text with the last committed copy.
 */
#include "v_gui/text/v_GUITextField.h"

#include "v_gui/text/v_GUITextWords.h"

#include "v_base/v_Factory.h"
#include "v_base/v_Text.h"
#include "v_display/v_Redraw.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIDefaults.h"
#include "v_gui/v_GUIScale.h"
#include "v_gui/v_GUIStyle.h"
#include "v_settings/v_Log.h"

#include <algorithm>
#include <cmath>

namespace v {

namespace {

Poco::Logger& FieldLogger() {
    static Poco::Logger& logger = GetLogger("v.GUITextField");
    return logger;
}

// Columns are code points, so the field keeps only valid UTF-8.
std::string ValidUTF8(const std::string& text) {
    if (IsValidUTF8(text))
        return text;
    poco_debug(FieldLogger(), "v::GUITextField: Replacing invalid UTF-8 in a text.");
    return ReplaceInvalidUTF8(text);
}

// A field holds one line: a pasted or typed line break becomes a blank.
std::string OneLine(std::string text) {
    // Replaces byte for byte, so the length stays the same and CR LF gives two blanks: "a\r\nb"
    // becomes four columns. In valid UTF-8 these two byte values never occur inside a multi-byte
    // character, so no character is split.
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// One command per modifier column of a key: plain, Shift, Ctrl, Ctrl+Shift, Super, Super+Shift.
using Command = void (*)(GUITextField&);
// OnKey computes the index into commands as 0, 2 or 4 for the modifier, plus 1 for Shift. It calls
// the entry without a null check, so a new row must fill all six.
struct KeyRow {
    int key;
    Command commands[6];
};

// clang-format off
const KeyRow kKeyRows[] = {
    {Key::BACKSPACE, {[](GUITextField& f) { f.DeleteBackward(); },
                     [](GUITextField& f) { f.DeleteBackward(); },
                     [](GUITextField& f) { f.DeleteWordBackward(); },
                     [](GUITextField& f) { f.DeleteWordBackward(); },
                     [](GUITextField& f) { f.DeleteBackward(); },
                     [](GUITextField& f) { f.DeleteBackward(); }}},
    {Key::DELETE, {[](GUITextField& f) { f.DeleteForward(); },
                  [](GUITextField& f) { f.DeleteForward(); },
                  [](GUITextField& f) { f.DeleteWordForward(); },
                  [](GUITextField& f) { f.DeleteWordForward(); },
                  [](GUITextField& f) { f.DeleteForward(); },
                  [](GUITextField& f) { f.DeleteForward(); }}},
    {Key::RIGHT, {[](GUITextField& f) { f.MoveRight(); },
                 [](GUITextField& f) { f.MoveRightAndModifySelection(); },
                 [](GUITextField& f) { f.MoveWordRight(); },
                 [](GUITextField& f) { f.MoveWordRightAndModifySelection(); },
                 [](GUITextField& f) { f.MoveToEndOfLine(false); },
                 [](GUITextField& f) { f.MoveToEndOfLineAndModifySelection(false); }}},
    {Key::LEFT, {[](GUITextField& f) { f.MoveLeft(); },
                [](GUITextField& f) { f.MoveLeftAndModifySelection(); },
                [](GUITextField& f) { f.MoveWordLeft(); },
                [](GUITextField& f) { f.MoveWordLeftAndModifySelection(); },
                [](GUITextField& f) { f.MoveToBeginningOfLine(false); },
                [](GUITextField& f) { f.MoveToBeginningOfLineAndModifySelection(false); }}},
    {Key::DOWN, {[](GUITextField& f) { f.MoveDown(); },
                [](GUITextField& f) { f.MoveDownAndModifySelection(); },
                [](GUITextField& f) { f.MoveDown(); },
                [](GUITextField& f) { f.MoveDownAndModifySelection(); },
                [](GUITextField& f) { f.MoveToEndOfDocument(); },
                [](GUITextField& f) { f.MoveToEndOfDocumentAndModifySelection(); }}},
    {Key::UP, {[](GUITextField& f) { f.MoveUp(); },
              [](GUITextField& f) { f.MoveUpAndModifySelection(); },
              [](GUITextField& f) { f.MoveUp(); },
              [](GUITextField& f) { f.MoveUpAndModifySelection(); },
              [](GUITextField& f) { f.MoveToBeginningOfDocument(); },
              [](GUITextField& f) { f.MoveToBeginningOfDocumentAndModifySelection(); }}},
    {Key::HOME, {[](GUITextField& f) { f.MoveToBeginningOfLine(false); },
                [](GUITextField& f) { f.MoveToBeginningOfLineAndModifySelection(false); },
                [](GUITextField& f) { f.MoveToBeginningOfLine(false); },
                [](GUITextField& f) { f.MoveToBeginningOfLineAndModifySelection(false); },
                [](GUITextField& f) { f.MoveToBeginningOfLine(false); },
                [](GUITextField& f) { f.MoveToBeginningOfLineAndModifySelection(false); }}},
    {Key::END, {[](GUITextField& f) { f.MoveToEndOfLine(false); },
               [](GUITextField& f) { f.MoveToEndOfLineAndModifySelection(false); },
               [](GUITextField& f) { f.MoveToEndOfLine(false); },
               [](GUITextField& f) { f.MoveToEndOfLineAndModifySelection(false); },
               [](GUITextField& f) { f.MoveToEndOfLine(false); },
               [](GUITextField& f) { f.MoveToEndOfLineAndModifySelection(false); }}},
};
// clang-format on

} // namespace

GUITextField::GUITextField() : mFont(GUIDefaultFont), mFontSize(GUIDefaultFontSize) {
    GUIStyle& style = GUIStyle::Get();
    SetBackgroundColor(style.GetColor("textField.background"));
    mOutlineColor = style.GetColor("textField.outline");
    mTextColor = style.GetColor("textField.text");
    mCursorColor = style.GetColor("textField.cursor");
    mSelectionColor = style.GetColor("textField.selection");
    // SetFlag takes one bit at a time, hence the loop.
    for (int bit : {GUIViewFlag::SHADING, GUIViewFlag::SHADING_REVERSED, GUIViewFlag::TAKES_POINTERS,
                    GUIViewFlag::HOVER_TRACKING, GUIViewFlag::FOCUSABLE, GUIViewFlag::KEYBOARD_FOCUS})
        SetFlag(bit, true);
    // The text rectangle derives from the frame and the padding, so it is computed here for
    // callers that read it before any layout.
    UpdateTextRect();
}

void GUITextField::SetTextAlignment(const GUIAlign& alignment) {
    if (alignment == mTextAlignment)
        return;
    // Stored before OnLayout, which is virtual, so that an override already sees the new
    // alignment.
    mTextAlignment = alignment;
    OnLayout();
    mTextDirty = true;
    mOffsetDirty = true;
    mCursorDirty = true;
}

void GUITextField::SetFontSize(int32_t size) {
    if (size == mFontSize)
        return;
    mFontSize = size;
    // One flag is enough: Measure raises the text, offset and cursor flags itself once it has
    // measured the new font. Until then the getters return the old widths.
    mMetricsDirty = true;
}

void GUITextField::SetFont(int32_t font) {
    if (font == mFont)
        return;
    mFont = font;
    mMetricsDirty = true;
}

float GUITextField::GetBlinkFactor() const {
    return Edit().GetBlinkFactor();
}

// --- Text

std::string GUITextField::GetText() const {
    return Text();
}

void GUITextField::SetText(const std::string& text) {
    // Done before the early returns, so setting an identical text also drops the undo steps.
    Edit().ClearHistory();
    // The shown text is valid: the same bytes need neither the check nor a copy.
    if (text == Text())
        return;
    // The second comparison catches an input that differs from the shown text only in bad bytes
    // and equals it once they are replaced.
    const std::string valid = ValidUTF8(text);
    if (valid == Text())
        return;
    // Selection, anchor and cursor go to column 0 while the old line is still in place, so none of
    // them can point past the end of a shorter new text. With the cursor at 11 in "hello world",
    // setting "hi" would otherwise leave it outside.
    Deselect();
    Edit().SetAnchor(GUITextPosition());
    SetCursorPosition(GUITextPosition(), false);
    // The last value is the cached code point count that GetLength returns; it must be set
    // together with the text, since clamping relies on it.
    Edit().GetLines().front() = {valid, false, UTF8Length(valid)};
    // With the committed copy equal to the text, the next Commit finds no difference and fires
    // nothing.
    mTextAtFocus = valid;
    mTextWidth = 0.0f;
    mContentHeight = 0.0f;
    mTextDirty = true;
    mOffsetDirty = true;
    mCursorDirty = true;
}

void GUITextField::InsertText(const std::string& text) {
    // An empty insertion would only replace the selection with nothing.
    if (text.empty())
        return;
    // Typing over a selection removes it first. DeleteBackward flushes its own actions and leaves
    // the cursor at the start of the removed range, which is why the column is read only
    // afterwards.
    if (HasSelection())
        DeleteBackward();
    // The length is counted on the cleaned text, because the cursor and the undo action must match
    // what is really stored.
    const std::string valid = OneLine(ValidUTF8(text));
    const std::size_t length = UTF8Length(valid);
    const std::size_t column = Cursor().column;
    if (Edit().IsRecording())
        Edit().Record(new GUITextUndoInsertText(this, valid, column, length));
    // The text must grow before the cursor moves. Inserting "cd" at the end of "ab" asks for
    // column 4, which SetCursorPosition would clamp to 2 if the line were still two long.
    Edit().InsertInLine(0, column, valid);
    SetCursorPosition({column + length, 0}, true);
    mTextDirty = true;
    mOffsetDirty = true;
    PushPendingActions();
}

// The central deletion: it removes the selection if there is one, else the single code point
// before the cursor. The other delete commands prepare a selection or a cursor position and end up
// here.
void GUITextField::DeleteBackward() {
    std::size_t column = Cursor().column;
    if (HasSelection()) {
        const GUITextSelection selection = GetSelection();
        // Works for a selection made in either direction. For columns 2 to 5, start is 2 and count
        // is 3, and the cursor ends at 2.
        const std::size_t start = selection.start.column;
        const std::size_t count = selection.end.column - start;
        // Recorded before the erase, while GetSelectedText can still read the doomed text.
        if (Edit().IsRecording())
            Edit().Record(new GUITextUndoDeleteBackward(this, GetSelectedText(), start, count));
        Edit().EraseInLine(0, start, count);
        // The selection and its anchor are reset by hand, since SetCursorPosition touches neither
        // and does nothing at all if the cursor already stands at start.
        Edit().SetSelectionEmpty(true);
        Edit().SetAnchor({start, 0});
        column = start;
    } else {
        // Nothing lies before the cursor, and column - 1 would wrap around because columns are
        // unsigned. Actions still pending are flushed all the same.
        if (column == 0) {
            PushPendingActions();
            return;
        }
        if (Edit().IsRecording())
            Edit().Record(
                new GUITextUndoDeleteBackward(this, Edit().LineSlice(0, column - 1, column), column - 1, 0));
        Edit().EraseInLine(0, column - 1, 1);
        column -= 1;
    }
    mTextDirty = true;
    mOffsetDirty = true;
    // Placed after the erase, so the clamp uses the shortened length.
    SetCursorPosition({column, 0}, true);
    PushPendingActions();
}

// Without a selection it steps right and deletes backward: in "abc" with the cursor at 1, it moves
// to 2, erases "b" and returns to 1.
void GUITextField::DeleteForward() {
    if (!HasSelection()) {
        // At the end MoveRight could not advance, and DeleteBackward would then remove the
        // character before the cursor instead.
        if (Cursor().column >= GetLength())
            return;
        MoveRight();
    }
    DeleteBackward();
}

void GUITextField::DeleteToBeginningOfLine(bool /*paragraph*/) {
    if (HasSelection()) {
        DeleteBackward();
        return;
    }
    // At column 0 the selection made below would be empty, and DeleteForward would then erase the
    // character after the cursor.
    if (Cursor().column == 0)
        return;
    MoveToBeginningOfLineAndModifySelection(false);
    // With the selection in place this passes straight on to DeleteBackward, so the whole range
    // goes in one erase with one undo action.
    DeleteForward();
}

void GUITextField::DeleteToEndOfLine(bool /*paragraph*/) {
    if (HasSelection()) {
        DeleteBackward();
        return;
    }
    // At the end the selection would be empty, and DeleteBackward would erase the last character.
    if (Cursor().column >= GetLength())
        return;
    MoveToEndOfLineAndModifySelection(false);
    DeleteBackward();
}

void GUITextField::DeleteWordBackward() {
    if (HasSelection()) {
        DeleteBackward();
        return;
    }
    // Same guard as in DeleteToBeginningOfLine: without a word to select, DeleteForward would
    // remove the character after the cursor.
    if (Cursor().column == 0)
        return;
    MoveWordLeftAndModifySelection();
    DeleteForward();
}

void GUITextField::DeleteWordForward() {
    if (HasSelection()) {
        DeleteBackward();
        return;
    }
    // Same guard as in DeleteToEndOfLine, here against DeleteBackward removing the character
    // before the cursor.
    if (Cursor().column >= GetLength())
        return;
    MoveWordRightAndModifySelection();
    DeleteBackward();
}

void GUITextField::PushPendingActions() {
    // The edited mark follows the undo actions, not the text: an edit made while the core is not
    // recording adds no action here and does not set it.
    if (Edit().FlushPendingActions())
        mEdited = true;
}

// --- Cursor and selection

void GUITextField::MoveRight() {
    // When the core reports that it collapsed a selection, that was the whole move and the cursor
    // takes no further step.
    if (Edit().CollapseSelection(true))
        return;
    SetCursorPosition(Edit().NextPosition(Cursor()), true);
}

void GUITextField::MoveLeft() {
    if (Edit().CollapseSelection(false))
        return;
    SetCursorPosition(Edit().PreviousPosition(Cursor()), true);
}

void GUITextField::MoveUp() {
    MoveToBeginningOfLine(false);
}

void GUITextField::MoveDown() {
    MoveToEndOfLine(false);
}

void GUITextField::MoveToEndOfLine(bool /*paragraph*/) {
    // Deselecting is a separate step because SetCursorPosition returns early when the cursor is
    // already at the target, which would leave the selection standing.
    Deselect();
    SetCursorPosition({GetLength(), 0}, true);
}

void GUITextField::MoveToBeginningOfLine(bool /*paragraph*/) {
    Deselect();
    SetCursorPosition({0, 0}, true);
}

void GUITextField::MoveToEndOfDocument() {
    MoveToEndOfLine(false);
}

void GUITextField::MoveToBeginningOfDocument() {
    MoveToBeginningOfLine(false);
}

void GUITextField::MoveWordRight() {
    // The search starts from the cursor and yields a column, or npos when no word follows.
    const std::size_t end = textwords::EndOfNextWord(Text(), Cursor().column);
    if (end == std::string::npos) {
        MoveToEndOfLine(false);
        return;
    }
    Deselect();
    SetCursorPosition({end, 0}, true);
}

void GUITextField::MoveWordLeft() {
    const std::size_t start = textwords::StartOfPreviousWord(Text(), Cursor().column);
    if (start == std::string::npos) {
        MoveToBeginningOfLine(false);
        return;
    }
    Deselect();
    SetCursorPosition({start, 0}, true);
}

void GUITextField::SetCursorOffset(std::size_t offset, bool scroll) {
    SetCursorPosition({offset, Cursor().line}, scroll);
}

// Every cursor move that may scroll passes through here. A request for the column where the cursor
// already stands changes nothing and also drops the scroll request. Passing scroll as false does
// not cancel a scroll that an earlier call asked for and no draw has served yet.
void GUITextField::SetCursorPosition(const GUITextPosition& position, bool scroll) {
    // One line; a column past the end means the end.
    const GUITextPosition clamped{std::min(position.column, GetLength()), 0};
    if (clamped == Cursor())
        return;
    Edit().PlaceCursor(clamped);
    mCursorDirty = true;
    if (scroll)
        mScrollToCursor = true;
}

void GUITextField::SelectAll() {
    if (IsComposing())
        return;
    Edit().SetAnchor({0, 0});
    // Places the cursor directly, without a scroll request, so selecting a long text does not make
    // the view jump to its end.
    Edit().PlaceCursor({GetLength(), 0});
    // An empty text has nothing to select, so the selection is marked empty although anchor and
    // cursor were set.
    Edit().SetSelectionEmpty(GetLength() == 0);
    mCursorDirty = true;
}

void GUITextField::SetSelectionRange(std::size_t offset, std::size_t length) {
    const std::size_t total = GetLength();
    SetCursorPosition({std::min(offset, total), 0}, false);
    const std::size_t column = Cursor().column;
    // The cursor is at the start of the range and the anchor at its end. Comparing with total -
    // column avoids an overflow in column + length for huge lengths. With 10 code points, offset 7
    // and length 5, 5 exceeds 3, so the anchor becomes 10.
    Edit().SetAnchor({length > total - column ? total : column + length, 0});
    Edit().SettleSelection();
}

void GUITextField::SetSelection(const GUITextSelection& selection) {
    if (selection.direction < 0 || selection.direction > 2)
        return;
    const std::size_t a = std::min(selection.start.column, GetLength());
    const std::size_t b = std::min(selection.end.column, GetLength());
    // The ends may arrive in either order. Direction 2 puts the cursor at the right end, 0 and 1
    // at the left: ends 6 and 2 with direction 2 give anchor 2 and cursor 6.
    const std::size_t start = std::min(a, b);
    const std::size_t end = std::max(a, b);
    Edit().SetAnchor({selection.direction == 2 ? start : end, 0});
    SetCursorPosition({selection.direction == 2 ? end : start, 0}, false);
    Edit().SetSelectionEmpty(start == end);
}

// --- Input

void GUITextField::OnPointers(const std::vector<Pointer>& pointers) {
    if (IsComposing())
        return;
    Edit().NoteInput();
    // Keeps the field alive through the call, as members are still used after the base class has
    // dispatched the pointers.
    const Ptr self(this, true);
    GUIView::OnPointers(pointers);
    if (pointers.empty() || pointers.front().phase != Pointer::UP)
        return;
    // Multiple clicks act on release of the first pointer, after the base handling, so their
    // selection is the one that remains.
    if (pointers.front().clickCount == 3) {
        MoveToBeginningOfLine(false);
        MoveToEndOfLineAndModifySelection(false);
    } else if (pointers.front().clickCount == 2) {
        Select();
    }
}

std::size_t GUITextField::ColumnAt(float x, float y) {
    GUI* gui = GetGUI();
    Graphics2D* g = gui != nullptr ? gui->GetGraphics() : nullptr;
    if (g == nullptr || Text().empty())
        return 0;
    // A pointer may arrive before the next draw, so pending font or text changes are measured now.
    Measure(*g);
    const glm::vec2 p = ConvertFromGUI({x, y});
    // Repeats the horizontal placement of DrawContent. Overflowing text uses the offset of the
    // last draw, which is what the user sees; fitting text is computed afresh. A text 40 wide in a
    // rectangle 100 wide shifts by 30 when centred and by 60 at the end.
    float shift = 0.0f;
    if (mTextWidth > mTextRect.w)
        shift = mTextOffset.x;
    else if (mTextAlignment.horizontal == GUIAlign::CENTER)
        shift = (mTextRect.w - mTextWidth) / 2.0f;
    else if (mTextAlignment.horizontal == GUIAlign::END)
        shift = mTextRect.w - mTextWidth;
    const std::int64_t index =
        g->GetCharacterIndexAtPosition(mFontSize, p.x - mTextRect.x - shift, Text(), mFont);
    // A negative index becomes 0 before the cast to unsigned, which would otherwise turn it into a
    // huge column and clamp to the end.
    return std::min(static_cast<std::size_t>(std::max<std::int64_t>(index, 0)), GetLength());
}

void GUITextField::OnPointerDown(uint32_t /*id*/, int32_t /*button*/, float x, float y) {
    Edit().PointerDown({ColumnAt(x, y), 0});
}

void GUITextField::OnPointerMove(uint32_t /*id*/, int32_t /*button*/, float x, float y) {
    Edit().PointerMove({ColumnAt(x, y), 0});
}

bool GUITextField::OnKey(const Display::KeyEventData& key) {
    if (!TakesKeyPress(key))
        return true;
    // A handler of TextChanged may release the field.
    const Ptr self(this, true);
    if (key.key == Key::ENTER || key.key == Key::KEYPAD_ENTER) {
        Commit();
        return true;
    }
    // Super wins if Ctrl is held as well. Ctrl+Shift gives 2 + 1 = 3. A key without a row runs no
    // command, and the result is still true.
    int column = 0;
    if ((key.modifiers & KeyModifier::CMD) != 0)
        column = 4;
    else if ((key.modifiers & KeyModifier::CTRL) != 0)
        column = 2;
    if ((key.modifiers & KeyModifier::SHIFT) != 0)
        column += 1;
    for (const KeyRow& row : kKeyRows) {
        if (row.key == key.key) {
            row.commands[column](*this);
            break;
        }
    }
    return true;
}

void GUITextField::Commit() {
    if (Text() == mTextAtFocus)
        return;
    // Updated before the event fires, so a handler that causes another Commit, for instance by
    // taking the focus away, does not get the same change twice.
    mTextAtFocus = Text();
    VoidEventArg arg;
    TextChanged.Notify(this, arg);
}

void GUITextField::OnFocus() {
    const Ptr self(this, true);
    mFocused = true;
    mTextAtFocus = Text();
    if (mSelectAllOnFocus)
        SelectAll();
    // Scrolling applies only to a focused field, so the offsets change with the focus even when
    // the text does not.
    mOffsetDirty = true;
    // Where the system would place an input-method window.
    const GUI* gui = GetGUI();
    if (Display* display = gui != nullptr ? gui->GetDisplay() : nullptr) {
        const glm::vec2 origin = ConvertToGUI({GetFrame().x, GetFrame().y});
        display->SetTextInputRect({static_cast<int>(origin.x), static_cast<int>(origin.y),
                                   static_cast<int>(GetFrame().w), static_cast<int>(GetFrame().h)});
    }
    VoidEventArg arg;
    EditingBegan.Notify(this, arg);
}

void GUITextField::OnUnfocus() {
    const Ptr self(this, true);
    mFocused = false;
    mOffsetDirty = true;
    // Cursor and selection are reset before the events, so handlers see the field already at rest.
    // Commit then runs before EditingEnded, which keeps the promised event order.
    SetCursorPosition({0, 0}, false);
    Edit().SetAnchor(Cursor());
    Edit().SetSelectionEmpty(true);
    Commit();
    VoidEventArg arg;
    EditingEnded.Notify(this, arg);
}

// --- Layout and drawing

void GUITextField::UpdateTextRect() {
    const Rectangle<float>& f = GetFrame();
    const Rectangle<float> rect(f.x + mPadding.left, f.y + mPadding.top, f.w - mPadding.left - mPadding.right,
                                f.h - mPadding.top - mPadding.bottom);
    // The offsets are refreshed even for an unchanged rectangle, because callers also come here
    // after changes to alignment or scale.
    if (!(rect == mTextRect)) {
        mTextRect = rect;
        mCursorDirty = true;
    }
    mOffsetDirty = true;
}

void GUITextField::OnLayout() {
    UpdateTextRect();
}

void GUITextField::SetScale(float scale) {
    if (IsUsableScale(scale) && scale != GetScale()) {
        // Font size and padding are stored already scaled, so they are multiplied by the change,
        // not by the new scale: going from 2 to 3 uses 1.5. This must happen before
        // GUIView::SetScale, while GetScale still returns the old value.
        const float ratio = scale / GetScale();
        mFontSize = ScaleFontSize(mFontSize, ratio);
        mPadding = ScaleInsets(mPadding, ratio);
        mMetricsDirty = true;
        mTextDirty = true;
        mOffsetDirty = true;
        mCursorDirty = true;
    }
    GUIView::SetScale(scale);
    UpdateTextRect();
}

float GUITextField::WidthBefore(Graphics2D& g, std::size_t column) const {
    if (column == 0)
        return 0.0f;
    return g.GetTextWidth(mFontSize, Edit().LineSlice(0, 0, column), mFont);
}

void GUITextField::Measure(Graphics2D& g) {
    // Fonts come first, because new metrics raise the text flag that the next block serves in the
    // same call. The offset and cursor flags stay raised for DrawContent; ColumnAt can call this
    // between draws, so code that changes the text must raise the offset flag too.
    if (mMetricsDirty) {
        mMetricsDirty = false;
        mMetrics.Measure(g, mFontSize, mFont);
        mTextDirty = true;
        mOffsetDirty = true;
        mCursorDirty = true;
    }
    if (mTextDirty) {
        mTextDirty = false;
        mContentHeight = mMetrics.lineHeight;
        mTextWidth = g.GetTextWidth(mFontSize, Text(), mFont);
    }
}

void GUITextField::DrawContent(Graphics2D& g) {
    // 1-2. Font and text.
    Measure(g);
    const auto placeText = [&] {
        mOffsetDirty = false;
        mTextOffset = {0.0f, 0.0f};
        if (mFocused && mTextWidth > mTextRect.w) {
            // The difference is negative, so fraction 0 shows the start of the text and 1 its end.
            // A rectangle 100 wide with text 300 wide at 0.5 gives -100.
            mTextOffset.x = std::round((mTextRect.w - mTextWidth) * mScrollFraction);
        } else if (mTextAlignment.horizontal == GUIAlign::CENTER) {
            // Keeps the fraction in step with the alignment, so a text that grows too long starts
            // scrolling from the matching place.
            mScrollFraction = 0.5f;
            mTextOffset.x = (mTextRect.w - mTextWidth) / 2.0f;
        } else if (mTextAlignment.horizontal == GUIAlign::END) {
            mScrollFraction = 1.0f;
            mTextOffset.x = mTextRect.w - mTextWidth;
        }
        if (mTextAlignment.vertical == GUIAlign::CENTER)
            mTextOffset.y = (mTextRect.h - mContentHeight) / 2.0f;
        else if (mTextAlignment.vertical == GUIAlign::END)
            mTextOffset.y = mTextRect.h - mContentHeight;
    };
    // 3. Offsets.
    if (mOffsetDirty)
        placeText();
    // 4. Cursor, scrolled into the text rectangle when asked; the new offsets apply at once.
    if (mCursorDirty || mScrollToCursor) {
        mCursorDirty = false;
        mCursorX = WidthBefore(g, Cursor().column);
        if (mScrollToCursor && mTextWidth > mTextRect.w) {
            // Each case solves the offset formula for the fraction that puts the cursor on the
            // nearer edge. With widths 100 and 300 the range is -200. At offset -100, a cursor at
            // 50 gives 0.25 and offset -50, the left edge; a cursor at 250 gives 0.75 and offset
            // -150, the right edge.
            const float range = mTextRect.w - mTextWidth;
            if (mCursorX + mTextOffset.x < 0.0f) {
                mScrollFraction = -mCursorX / range;
                placeText();
            } else if (mCursorX + mTextOffset.x > mTextRect.w) {
                mScrollFraction = (mTextRect.w - mCursorX) / range;
                placeText();
            }
        }
        // The request is used up even if the text fits, so it cannot cause a jump in a later draw.
        mScrollToCursor = false;
    }
    const Rectangle<float>& frame = GetFrame();
    const bool editing = mFocused && IsEditable();
    // 5. Outline.
    if (editing) {
        if (GetFlag(GUIViewFlag::ROUNDED))
            g.DrawRoundedRect(frame, 1.0f, 3.0f, mOutlineColor);
        else
            g.DrawRect(frame, 1.0f, mOutlineColor);
    }
    // 6. Clip while the text overflows.
    const bool clip = mTextWidth > mTextRect.w || mContentHeight > mTextRect.h;
    // The same flag decides the pop below, so pushes and pops stay paired.
    if (clip) {
        const glm::vec2 origin = ConvertToGUI({mTextRect.x, mTextRect.y});
        g.PushClipRectAbsolute({static_cast<int>(origin.x), static_cast<int>(origin.y),
                                static_cast<int>(mTextRect.w), static_cast<int>(mTextRect.h)});
    }
    const float textX = mTextRect.x + mTextOffset.x;
    const float textY = mTextRect.y + mTextOffset.y;
    // 7. Selection.
    if (HasSelection()) {
        // Painted before the text, so the glyphs lie on top of the highlight.
        const GUITextSelection selection = GetSelection();
        const float x0 = WidthBefore(g, selection.start.column);
        const float x1 = WidthBefore(g, selection.end.column);
        g.FillRect({textX + x0, textY, x1 - x0, mMetrics.lineHeight}, mSelectionColor);
    }
    // 8. Placeholder.
    if (!mFocused && Text().empty() && !mPlaceholder.empty()) {
        ColorRGBA faded = mTextColor;
        faded.a /= 3.0f;
        // Aligned by DrawText within the rectangle, because the offsets were computed for the
        // empty text and not for the placeholder.
        g.DrawText(mTextRect, mFontSize, faded, mTextAlignment.horizontal, mTextAlignment.vertical,
                   mPlaceholder, mFont);
    }
    // 9. Text.
    if (!Text().empty()) {
        ColorRGBA colour = mTextColor;
        if (!IsEnabled())
            colour.a *= 0.5f;
        // The ascent moves y from the top of the line to the baseline. The last argument adds the
        // scrolled distance to the frame width, so it covers the text from its start to the
        // frame's right edge.
        g.DrawTextAt({textX, textY + mMetrics.ascent}, mFontSize, colour, Text(), mFont, 0,
                     std::fabs(mTextOffset.x) + frame.w);
    }
    if (clip)
        g.PopClipRect();
    // 10. Cursor.
    const float cursorX = textX + mCursorX;
    // Drawn after the clip is popped and tested against the frame, since scrolling can put the
    // cursor exactly on the right edge of the text rectangle, where the clip would cut it off.
    if (editing && cursorX >= frame.x && cursorX <= frame.x + frame.w) {
        const float blink = GetBlinkFactor();
        // The caret's look follows the clock: steady for a while after input, then pulsing.
        const double steadyLeft = Edit().GetSteadyMillisLeft();
        // While the caret is steady the next redraw can wait until that time is over: 400 ms left
        // means one request for 400 ms. After that the animation step sets the pace.
        RequestRedrawWithin(std::max(steadyLeft, RedrawSchedule::kAnimationStepMillis));
        const ColorRGBA colour(mCursorColor.r * blink, mCursorColor.g * blink, mCursorColor.b * blink,
                               mCursorColor.a * blink);
        g.FillRect({cursorX, textY, std::max(GetScale(), 1.0f), mMetrics.lineHeight}, colour);
    }
}

class textFieldViewFactory final : public RegisteredFactory<GUIView, GUITextField> {
public:
    textFieldViewFactory() : RegisteredFactory("textField") {}
};
// Nothing refers to this object by name; its construction during static initialisation is what
// passes "textField" to the factory base.
static textFieldViewFactory sTextFieldFactory;

} // namespace v
