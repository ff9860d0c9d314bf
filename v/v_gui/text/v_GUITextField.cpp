#include "v_gui/text/v_GUITextField.h"

#include "v_gui/text/v_GUITextWords.h"

#include "v/v_Factory.h"
#include "v/v_Log.h"
#include "v/v_Redraw.h"
#include "v/v_Scope.h"
#include "v/v_Text.h"
#include "v/v_Time.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIDefaults.h"
#include "v_gui/v_GUIScale.h"
#include "v_gui/v_GUIStyle.h"

#include <algorithm>
#include <cmath>

namespace v {

namespace {

constexpr int kIBeamCursor = 3;

// Key codes and modifier bits of the display's key events.
constexpr int kKeyEnter = 257;
constexpr int kKeyBackspace = 259;
constexpr int kKeyDelete = 261;
constexpr int kKeyRight = 262;
constexpr int kKeyLeft = 263;
constexpr int kKeyDown = 264;
constexpr int kKeyUp = 265;
constexpr int kKeyHome = 268;
constexpr int kKeyEnd = 269;
constexpr int kKeyPadEnter = 335;
constexpr int kKeyLeftShift = 340;
constexpr int kKeyRightShift = 344;
constexpr int kShift = 1;
constexpr int kCtrl = 2;
constexpr int kSuper = 8;

// The cursor shows steadily this long after an input, then pulses.
constexpr double kSteadyMicros = 600000.0;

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
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

int ToInt(std::size_t column) {
    return static_cast<int>(std::min<std::size_t>(column, static_cast<std::size_t>(INT32_MAX)));
}

// One command per modifier column of a key: plain, Shift, Ctrl, Ctrl+Shift, Super, Super+Shift.
using Command = void (*)(GUITextField&);
struct KeyRow {
    int key;
    Command commands[6];
};

// clang-format off
const KeyRow kKeyRows[] = {
    {kKeyBackspace, {[](GUITextField& f) { f.DeleteBackward(); },
                     [](GUITextField& f) { f.DeleteBackward(); },
                     [](GUITextField& f) { f.DeleteWordBackward(); },
                     [](GUITextField& f) { f.DeleteWordBackward(); },
                     [](GUITextField& f) { f.DeleteBackward(); },
                     [](GUITextField& f) { f.DeleteBackward(); }}},
    {kKeyDelete, {[](GUITextField& f) { f.DeleteForward(); },
                  [](GUITextField& f) { f.DeleteForward(); },
                  [](GUITextField& f) { f.DeleteWordForward(); },
                  [](GUITextField& f) { f.DeleteWordForward(); },
                  [](GUITextField& f) { f.DeleteForward(); },
                  [](GUITextField& f) { f.DeleteForward(); }}},
    {kKeyRight, {[](GUITextField& f) { f.MoveRight(); },
                 [](GUITextField& f) { f.MoveRightAndModifySelection(); },
                 [](GUITextField& f) { f.MoveWordRight(); },
                 [](GUITextField& f) { f.MoveWordRightAndModifySelection(); },
                 [](GUITextField& f) { f.MoveToEndOfLine(false); },
                 [](GUITextField& f) { f.MoveToEndOfLineAndModifySelection(false); }}},
    {kKeyLeft, {[](GUITextField& f) { f.MoveLeft(); },
                [](GUITextField& f) { f.MoveLeftAndModifySelection(); },
                [](GUITextField& f) { f.MoveWordLeft(); },
                [](GUITextField& f) { f.MoveWordLeftAndModifySelection(); },
                [](GUITextField& f) { f.MoveToBeginningOfLine(false); },
                [](GUITextField& f) { f.MoveToBeginningOfLineAndModifySelection(false); }}},
    {kKeyDown, {[](GUITextField& f) { f.MoveDown(); },
                [](GUITextField& f) { f.MoveDownAndModifySelection(); },
                [](GUITextField& f) { f.MoveDown(); },
                [](GUITextField& f) { f.MoveDownAndModifySelection(); },
                [](GUITextField& f) { f.MoveToEndOfDocument(); },
                [](GUITextField& f) { f.MoveToEndOfDocumentAndModifySelection(); }}},
    {kKeyUp, {[](GUITextField& f) { f.MoveUp(); },
              [](GUITextField& f) { f.MoveUpAndModifySelection(); },
              [](GUITextField& f) { f.MoveUp(); },
              [](GUITextField& f) { f.MoveUpAndModifySelection(); },
              [](GUITextField& f) { f.MoveToBeginningOfDocument(); },
              [](GUITextField& f) { f.MoveToBeginningOfDocumentAndModifySelection(); }}},
    {kKeyHome, {[](GUITextField& f) { f.MoveToBeginningOfLine(false); },
                [](GUITextField& f) { f.MoveToBeginningOfLineAndModifySelection(false); },
                [](GUITextField& f) { f.MoveToBeginningOfLine(false); },
                [](GUITextField& f) { f.MoveToBeginningOfLineAndModifySelection(false); },
                [](GUITextField& f) { f.MoveToBeginningOfLine(false); },
                [](GUITextField& f) { f.MoveToBeginningOfLineAndModifySelection(false); }}},
    {kKeyEnd, {[](GUITextField& f) { f.MoveToEndOfLine(false); },
               [](GUITextField& f) { f.MoveToEndOfLineAndModifySelection(false); },
               [](GUITextField& f) { f.MoveToEndOfLine(false); },
               [](GUITextField& f) { f.MoveToEndOfLineAndModifySelection(false); },
               [](GUITextField& f) { f.MoveToEndOfLine(false); },
               [](GUITextField& f) { f.MoveToEndOfLineAndModifySelection(false); }}},
};
// clang-format on

} // namespace

GUITextField::GUITextField() : mFont(GUIDefaultFont), mFontSize(GUIDefaultFontSize), mLastInput(GetMicros()) {
    GUIStyle& style = GUIStyle::Get();
    SetBackgroundColor(style.GetColor("textField.background"));
    mOutlineColor = style.GetColor("textField.outline");
    mTextColor = style.GetColor("textField.text");
    mCursorColor = style.GetColor("textField.cursor");
    mSelectionColor = style.GetColor("textField.selection");
    for (int bit : {GUIViewFlag::SHADING, GUIViewFlag::SHADING_REVERSED, GUIViewFlag::TAKES_POINTERS,
                    GUIViewFlag::HOVER_TRACKING, GUIViewFlag::FOCUSABLE, GUIViewFlag::KEYBOARD_FOCUS})
        SetFlag(bit, true);
    UpdateTextRect();
}

void GUITextField::SetTextAlignment(const GUIAlign& alignment) {
    if (alignment == mTextAlignment)
        return;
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
    mMetricsDirty = true;
}

void GUITextField::SetFont(int32_t font) {
    if (font == mFont)
        return;
    mFont = font;
    mMetricsDirty = true;
}

float GUITextField::GetBlinkFactor() const {
    const double t = GetMicros() - mLastInput;
    if (t < kSteadyMicros)
        return 1.0f;
    return static_cast<float>(std::fabs(std::cos((t - kSteadyMicros) * 0.0000045)) * 0.66 + 0.33);
}

// --- Text

std::string GUITextField::GetText() const {
    return mText;
}

std::string GUITextField::GetComposition() const {
    return mComposition;
}

void GUITextField::SetText(const std::string& text) {
    mUndoStack.Clear();
    mPendingActions.clear();
    const std::string valid = ValidUTF8(text);
    if (valid == mText)
        return;
    Deselect();
    mAnchor = GUITextPosition();
    SetCursorPosition(GUITextPosition(), false);
    mText = valid;
    mTextAtFocus = valid;
    mTextWidth = 0.0f;
    mContentHeight = 0.0f;
    mLength = UTF8Length(mText);
    mTextDirty = true;
    mOffsetDirty = true;
    mCursorDirty = true;
}

void GUITextField::InsertText(const std::string& text) {
    // An empty insertion would only replace the selection with nothing.
    if (text.empty())
        return;
    if (HasSelection())
        DeleteBackward();
    const std::string valid = OneLine(ValidUTF8(text));
    const std::size_t length = UTF8Length(valid);
    const std::size_t column = mCursor.column;
    if (!mReplaying)
        mPendingActions.emplace_back(new GUITextUndoInsertText(this, valid, column, length));
    UTF8Insert(mText, valid, ToInt(column));
    mLength += length;
    SetCursorPosition({column + length, 0}, true);
    mTextDirty = true;
    mOffsetDirty = true;
    PushPendingActions();
}

void GUITextField::DeleteBackward() {
    std::size_t column = mCursor.column;
    if (HasSelection()) {
        const GUITextSelection selection = GetSelection();
        const std::size_t start = selection.start.column;
        const std::size_t count = selection.end.column - start;
        if (!mReplaying)
            mPendingActions.emplace_back(
                new GUITextUndoDeleteBackward(this, GetSelectedText(), start, count));
        UTF8Erase(mText, ToInt(start), ToInt(count));
        mLength -= count;
        mSelectionEmpty = true;
        mAnchor = {start, 0};
        column = start;
    } else {
        if (column == 0) {
            PushPendingActions();
            return;
        }
        if (!mReplaying) {
            mPendingActions.emplace_back(new GUITextUndoDeleteBackward(
                this, UTF8Substring(mText, ToInt(column - 1), 1), column - 1, 0));
        }
        UTF8Erase(mText, ToInt(column - 1), 1);
        mLength -= 1;
        column -= 1;
    }
    mTextDirty = true;
    mOffsetDirty = true;
    SetCursorPosition({column, 0}, true);
    PushPendingActions();
}

void GUITextField::DeleteForward() {
    if (!HasSelection()) {
        if (mCursor.column >= mLength)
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
    if (mCursor.column == 0)
        return;
    MoveToBeginningOfLineAndModifySelection(false);
    DeleteForward();
}

void GUITextField::DeleteToEndOfLine(bool /*paragraph*/) {
    if (HasSelection()) {
        DeleteBackward();
        return;
    }
    if (mCursor.column >= mLength)
        return;
    MoveToEndOfLineAndModifySelection(false);
    DeleteBackward();
}

void GUITextField::DeleteWordBackward() {
    if (HasSelection()) {
        DeleteBackward();
        return;
    }
    if (mCursor.column == 0)
        return;
    MoveWordLeftAndModifySelection();
    DeleteForward();
}

void GUITextField::DeleteWordForward() {
    if (HasSelection()) {
        DeleteBackward();
        return;
    }
    if (mCursor.column >= mLength)
        return;
    MoveWordRightAndModifySelection();
    DeleteBackward();
}

void GUITextField::PushPendingActions() {
    if (mPendingActions.empty())
        return;
    UndoableActionGroup::Ptr group(new UndoableActionGroup());
    for (const UndoableAction::Ptr& action : mPendingActions)
        group->Add(action);
    mPendingActions.clear();
    mUndoStack.Push(group);
    mEdited = true;
}

// --- Cursor and selection

void GUITextField::MoveRight() {
    if (HasSelection()) {
        const std::size_t end = GetSelection().end.column;
        Deselect();
        SetCursorPosition({end, 0}, true);
        return;
    }
    if (mCursor.column < mLength)
        SetCursorPosition({mCursor.column + 1, 0}, true);
}

void GUITextField::MoveLeft() {
    if (HasSelection()) {
        const std::size_t start = GetSelection().start.column;
        Deselect();
        SetCursorPosition({start, 0}, true);
        return;
    }
    if (mCursor.column > 0)
        SetCursorPosition({mCursor.column - 1, 0}, true);
}

void GUITextField::MoveUp() {
    MoveToBeginningOfLine(false);
}

void GUITextField::MoveDown() {
    MoveToEndOfLine(false);
}

void GUITextField::MoveToEndOfLine(bool /*paragraph*/) {
    Deselect();
    SetCursorPosition({mLength, 0}, true);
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
    const std::size_t end = textwords::EndOfNextWord(mText, mCursor.column);
    if (end == std::string::npos) {
        MoveToEndOfLine(false);
        return;
    }
    Deselect();
    SetCursorPosition({end, 0}, true);
}

void GUITextField::MoveWordLeft() {
    const std::size_t start = textwords::StartOfPreviousWord(mText, mCursor.column);
    if (start == std::string::npos) {
        MoveToBeginningOfLine(false);
        return;
    }
    Deselect();
    SetCursorPosition({start, 0}, true);
}

void GUITextField::ExtendSelectionTo(std::size_t column) {
    if (!HasSelection())
        mAnchor = mCursor;
    SetCursorPosition({column, 0}, true);
    mSelectionEmpty = mCursor.column == mAnchor.column;
}

void GUITextField::MoveRightAndModifySelection() {
    if (mCursor.column >= mLength)
        return;
    ExtendSelectionTo(mCursor.column + 1);
}

void GUITextField::MoveLeftAndModifySelection() {
    if (mCursor.column == 0)
        return;
    ExtendSelectionTo(mCursor.column - 1);
}

void GUITextField::MoveUpAndModifySelection() {
    MoveToBeginningOfLineAndModifySelection(false);
}

void GUITextField::MoveDownAndModifySelection() {
    MoveToEndOfLineAndModifySelection(false);
}

void GUITextField::MoveToEndOfLineAndModifySelection(bool /*paragraph*/) {
    ExtendSelectionTo(mLength);
}

void GUITextField::MoveToBeginningOfLineAndModifySelection(bool /*paragraph*/) {
    ExtendSelectionTo(0);
}

void GUITextField::MoveToEndOfDocumentAndModifySelection() {
    MoveToEndOfLineAndModifySelection(false);
}

void GUITextField::MoveToBeginningOfDocumentAndModifySelection() {
    MoveToBeginningOfLineAndModifySelection(false);
}

void GUITextField::MoveWordRightAndModifySelection() {
    if (!HasSelection())
        mAnchor = mCursor;
    const GUITextPosition anchor = mAnchor;
    MoveWordRight();
    mAnchor = anchor;
    mSelectionEmpty = mCursor.column == mAnchor.column;
}

void GUITextField::MoveWordLeftAndModifySelection() {
    if (!HasSelection())
        mAnchor = mCursor;
    const GUITextPosition anchor = mAnchor;
    MoveWordLeft();
    mAnchor = anchor;
    mSelectionEmpty = mCursor.column == mAnchor.column;
}

GUITextPosition GUITextField::GetCursorPosition() const {
    return mCursor;
}

std::size_t GUITextField::GetCursorOffset() const {
    return mCursor.column;
}

void GUITextField::SetCursorOffset(std::size_t offset, bool scroll) {
    SetCursorPosition({offset, mCursor.line}, scroll);
}

void GUITextField::SetCursorPosition(const GUITextPosition& position, bool scroll) {
    // One line; a column past the end means the end.
    const GUITextPosition clamped{std::min(position.column, mLength), 0};
    if (clamped == mCursor)
        return;
    mCursor = clamped;
    mCursorDirty = true;
    if (scroll)
        mScrollToCursor = true;
    // A cursor put back on its anchor has unmade the selection; a later move must not bring it back.
    if (!HasSelection())
        mSelectionEmpty = true;
}

void GUITextField::Select() {
    if (IsComposing())
        return;
    const textwords::Span span = textwords::SpanAt(mText, mCursor.column);
    SetSelection({{span.start, 0}, {span.end, 0}, 2});
}

void GUITextField::Deselect() {
    if (!IsComposing())
        mSelectionEmpty = true;
}

void GUITextField::SelectAll() {
    if (IsComposing())
        return;
    mAnchor = {0, 0};
    mCursor = {mLength, 0};
    mSelectionEmpty = mLength == 0;
    mCursorDirty = true;
}

bool GUITextField::HasSelection() const {
    return !mSelectionEmpty && !GetSelection().IsEmpty();
}

GUITextSelection GUITextField::GetSelection() const {
    GUITextSelection selection;
    const std::size_t cursor = std::min(mCursor.column, mLength);
    if (mSelectionEmpty) {
        selection.start = {cursor, 0};
        selection.end = {cursor, 0};
        return selection;
    }
    const std::size_t anchor = std::min(mAnchor.column, mLength);
    selection.start = {std::min(cursor, anchor), 0};
    selection.end = {std::max(cursor, anchor), 0};
    selection.direction = cursor < anchor ? 1 : 2;
    return selection;
}

void GUITextField::SetSelectionRange(std::size_t offset, std::size_t length) {
    SetCursorPosition({std::min(offset, mLength), 0}, false);
    const std::size_t end = length > mLength - mCursor.column ? mLength : mCursor.column + length;
    mAnchor = {end, 0};
    mSelectionEmpty = mAnchor.column == mCursor.column;
}

void GUITextField::SetSelection(const GUITextSelection& selection) {
    if (selection.direction < 0 || selection.direction > 2)
        return;
    const std::size_t a = std::min(selection.start.column, mLength);
    const std::size_t b = std::min(selection.end.column, mLength);
    const std::size_t start = std::min(a, b);
    const std::size_t end = std::max(a, b);
    if (selection.direction == 2) {
        mAnchor = {start, 0};
        SetCursorPosition({end, 0}, false);
    } else {
        mAnchor = {end, 0};
        SetCursorPosition({start, 0}, false);
    }
    mSelectionEmpty = start == end;
}

std::string GUITextField::GetSelectedText() const {
    if (mSelectionEmpty)
        return std::string();
    const GUITextSelection selection = GetSelection();
    return UTF8Substring(mText, ToInt(selection.start.column),
                         ToInt(selection.end.column - selection.start.column));
}

void GUITextField::Undo() {
    if (IsComposing() || !IsEditable())
        return;
    const ScopedValue<bool> replaying(mReplaying, true);
    mUndoStack.Undo();
}

void GUITextField::Redo() {
    if (IsComposing() || !IsEditable())
        return;
    const ScopedValue<bool> replaying(mReplaying, true);
    mUndoStack.Redo();
}

// --- Input

void GUITextField::OnPointers(const std::vector<Pointer>& pointers) {
    if (IsComposing())
        return;
    mLastInput = GetMicros();
    const Ptr self(this, true);
    GUIView::OnPointers(pointers);
    if (pointers.empty() || pointers.front().phase != Pointer::UP)
        return;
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
    if (g == nullptr || mText.empty())
        return 0;
    Measure(*g);
    const glm::vec2 p = ConvertFromGUI({x, y});
    float shift = 0.0f;
    if (mTextWidth > mTextRect.w)
        shift = mTextOffset.x;
    else if (mTextAlignment.horizontal == GUIAlign::CENTER)
        shift = (mTextRect.w - mTextWidth) / 2.0f;
    else if (mTextAlignment.horizontal == GUIAlign::END)
        shift = mTextRect.w - mTextWidth;
    const std::int64_t index =
        g->GetCharacterIndexAtPosition(mFontSize, p.x - mTextRect.x - shift, mText, mFont);
    return std::min(static_cast<std::size_t>(std::max<std::int64_t>(index, 0)), mLength);
}

void GUITextField::OnPointerDown(uint32_t /*id*/, int32_t /*button*/, float x, float y) {
    const std::size_t column = ColumnAt(x, y);
    const GUI* gui = GetGUI();
    const Display* display = gui != nullptr ? gui->GetDisplay() : Display::GetCurrent();
    const bool shift = display != nullptr &&
                       (display->IsKeyDown(kKeyLeftShift) != 0 || display->IsKeyDown(kKeyRightShift) != 0);
    if (shift) {
        if (!HasSelection()) {
            mAnchor = mCursor;
        } else {
            // The end farther from the click stays.
            const GUITextSelection selection = GetSelection();
            const std::size_t start = selection.start.column;
            const std::size_t end = selection.end.column;
            const bool nearStart = column < start || (column <= end && column - start < end - column);
            mAnchor = {nearStart ? end : start, 0};
        }
        SetCursorOffset(column, true);
    } else {
        Deselect();
        SetCursorPosition({column, 0}, true);
        mAnchor = mCursor;
    }
    mSelectionEmpty = mCursor.column == mAnchor.column;
}

void GUITextField::OnPointerMove(uint32_t /*id*/, int32_t /*button*/, float x, float y) {
    SetCursorPosition({ColumnAt(x, y), 0}, true);
    mSelectionEmpty = mCursor.column == mAnchor.column;
}

void GUITextField::OnHoverBegin() {
    if (Display* display = Display::GetCurrent())
        display->PushCursor(kIBeamCursor);
}

void GUITextField::OnHoverEnd() {
    if (Display* display = Display::GetCurrent())
        display->PopCursor();
}

bool GUITextField::OnKey(const Display::KeyEventData& key) {
    if (!IsEditable() || IsComposing())
        return true;
    mLastInput = GetMicros();
    if (key.action != Display::kKeyDown)
        return true;
    // A handler of TextChanged may release the field.
    const Ptr self(this, true);
    if (key.key == kKeyEnter || key.key == kKeyPadEnter) {
        Commit();
        return true;
    }
    int column = 0;
    if ((key.modifiers & kSuper) != 0)
        column = 4;
    else if ((key.modifiers & kCtrl) != 0)
        column = 2;
    if ((key.modifiers & kShift) != 0)
        column += 1;
    for (const KeyRow& row : kKeyRows) {
        if (row.key == key.key) {
            row.commands[column](*this);
            break;
        }
    }
    return true;
}

void GUITextField::OnTextInput(const std::string& text) {
    if (!IsEditable())
        return;
    // Committed text replaces the composition, which never entered the undo history.
    if (IsComposing() && HasSelection()) {
        const ScopedValue<bool> replaying(mReplaying, true);
        DeleteBackward();
    }
    InsertText(text);
}

void GUITextField::OnTextEdit(const Display::TextEditEventData& edit, int32_t /*cursor*/,
                              int32_t /*length*/) {
    if (!IsEditable())
        return;
    if (!IsComposing() && HasSelection())
        DeleteBackward();
    mComposition = edit.text;
    // The composition stands in the text, selected, but never in the undo history.
    const ScopedValue<bool> replaying(mReplaying, true);
    const std::size_t start = GetSelection().start.column;
    if (mComposition.empty() && HasSelection())
        DeleteBackward();
    InsertText(mComposition);
    mLength = UTF8Length(mText);
    const std::size_t length = UTF8Length(OneLine(ValidUTF8(mComposition)));
    if (length == 0)
        return;
    mAnchor = {start, 0};
    SetCursorPosition({start + length, 0}, true);
    mSelectionEmpty = false;
}

void GUITextField::Commit() {
    if (mText == mTextAtFocus)
        return;
    mTextAtFocus = mText;
    VoidEventArg arg;
    TextChanged.Notify(this, arg);
}

void GUITextField::OnFocus() {
    const Ptr self(this, true);
    mFocused = true;
    mTextAtFocus = mText;
    if (mSelectAllOnFocus)
        SelectAll();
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
    SetCursorPosition({0, 0}, false);
    mAnchor = mCursor;
    mSelectionEmpty = true;
    Commit();
    VoidEventArg arg;
    EditingEnded.Notify(this, arg);
}

// --- Layout and drawing

void GUITextField::UpdateTextRect() {
    const Rectangle<float>& f = GetFrame();
    const Rectangle<float> rect(f.x + mPadding.left, f.y + mPadding.top, f.w - mPadding.left - mPadding.right,
                                f.h - mPadding.top - mPadding.bottom);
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
    return g.GetTextWidth(mFontSize, UTF8Substring(mText, 0, ToInt(column)), mFont);
}

void GUITextField::Measure(Graphics2D& g) {
    if (mMetricsDirty) {
        mMetricsDirty = false;
        mLineHeight = g.GetLineHeight(mFontSize, mFont);
        mLinePitch = std::ceil(g.GetLineGap(mFontSize, mFont) + mLineHeight);
        mDescent = -g.GetDescender(mFontSize, mFont);
        mAscent = g.GetAscender(mFontSize, mFont);
        mSpaceWidth = g.GetTextWidth(mFontSize, " ", mFont);
        mFixedWidth = g.IsFixedWidthFont(mFont);
        mTextDirty = true;
        mOffsetDirty = true;
        mCursorDirty = true;
    }
    if (mTextDirty) {
        mTextDirty = false;
        mContentHeight = mLineHeight;
        mTextWidth = g.GetTextWidth(mFontSize, mText, mFont);
        mLength = UTF8Length(mText);
    }
}

void GUITextField::DrawContent(Graphics2D& g) {
    // 1-2. Font and text.
    Measure(g);
    const auto placeText = [&] {
        mOffsetDirty = false;
        mTextOffset = {0.0f, 0.0f};
        if (mFocused && mTextWidth > mTextRect.w) {
            mTextOffset.x = std::round((mTextRect.w - mTextWidth) * mScrollFraction);
        } else if (mTextAlignment.horizontal == GUIAlign::CENTER) {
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
        mCursorX = WidthBefore(g, mCursor.column);
        if (mScrollToCursor && mTextWidth > mTextRect.w) {
            const float range = mTextRect.w - mTextWidth;
            if (mCursorX + mTextOffset.x < 0.0f) {
                mScrollFraction = -mCursorX / range;
                placeText();
            } else if (mCursorX + mTextOffset.x > mTextRect.w) {
                mScrollFraction = (mTextRect.w - mCursorX) / range;
                placeText();
            }
        }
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
    if (clip) {
        const glm::vec2 origin = ConvertToGUI({mTextRect.x, mTextRect.y});
        g.PushClipRectAbsolute({static_cast<int>(origin.x), static_cast<int>(origin.y),
                                static_cast<int>(mTextRect.w), static_cast<int>(mTextRect.h)});
    }
    const float textX = mTextRect.x + mTextOffset.x;
    const float textY = mTextRect.y + mTextOffset.y;
    // 7. Selection.
    if (HasSelection()) {
        const GUITextSelection selection = GetSelection();
        const float x0 = WidthBefore(g, selection.start.column);
        const float x1 = WidthBefore(g, selection.end.column);
        g.FillRect({textX + x0, textY, x1 - x0, mLineHeight}, mSelectionColor);
    }
    // 8. Placeholder.
    if (!mFocused && mText.empty() && !mPlaceholder.empty()) {
        ColorRGBA faded = mTextColor;
        faded.a /= 3.0f;
        g.DrawText(mTextRect, mFontSize, faded, mTextAlignment.horizontal, mTextAlignment.vertical,
                   mPlaceholder, mFont);
    }
    // 9. Text.
    if (!mText.empty()) {
        ColorRGBA colour = mTextColor;
        if (!IsEnabled())
            colour.a *= 0.5f;
        g.DrawTextAt({textX, textY + mAscent}, mFontSize, colour, mText, mFont, 0,
                     std::fabs(mTextOffset.x) + frame.w);
    }
    if (clip)
        g.PopClipRect();
    // 10. Cursor.
    const float cursorX = textX + mCursorX;
    if (editing && cursorX >= frame.x && cursorX <= frame.x + frame.w) {
        const float blink = GetBlinkFactor();
        // The caret's look follows the clock: steady for a while after input, then pulsing.
        const double steadyLeft = (kSteadyMicros - (GetMicros() - mLastInput)) / 1000.0;
        RequestRedrawWithin(std::max(steadyLeft, RedrawSchedule::kAnimationStepMillis));
        const ColorRGBA colour(mCursorColor.r * blink, mCursorColor.g * blink, mCursorColor.b * blink,
                               mCursorColor.a * blink);
        g.FillRect({cursorX, textY, std::max(GetScale(), 1.0f), mLineHeight}, colour);
    }
}

class textFieldViewFactory final : public RegisteredFactory<GUIView, GUITextField> {
public:
    textFieldViewFactory() : RegisteredFactory("textField") {}
};
static textFieldViewFactory sTextFieldFactory;

} // namespace v
