/*
 * Answers the commands that the text field and the text area share, mostly by passing them to the
 * editing core. Selection-extending moves wrap the view's own plain moves, so a view supplies only
 * those. While a composition is shown it is the selection, so commands that would drop or replace
 * that selection do nothing.
 */
#include "v_gui/text/v_GUITextEditView.h"

#include "v_graphics2d/v_Graphics2D.h"

#include <algorithm>
#include <cmath>

namespace v {

void GUITextFontMetrics::Measure(Graphics2D& g, int32_t size, int32_t font) {
    lineHeight = g.GetLineHeight(size, font);
    // Uses the line height set just above: a height of 15.2 with a gap of 1.5 gives a pitch of 17.
    linePitch = std::ceil(g.GetLineGap(size, font) + lineHeight);
    descent = -g.GetDescender(size, font);
    ascent = g.GetAscender(size, font);
    spaceWidth = g.GetTextWidth(size, " ", font);
    fixedWidth = g.IsFixedWidthFont(font);
}

// Clamps a copy; the stored cursor keeps its column.
GUITextPosition GUITextEditView::GetCursorPosition() const {
    GUITextPosition p = Cursor();
    if (p.line < mEdit.GetLines().size())
        p.column = std::min(p.column, mEdit.GetLines()[p.line].length);
    return p;
}

std::size_t GUITextEditView::GetCursorOffset() const {
    return mEdit.GetOffsetFromPos(GetCursorPosition());
}

void GUITextEditView::Deselect() {
    // The next composition update replaces the selected one, so losing the selection here would
    // leave the old text behind.
    if (IsComposing())
        return;
    // Called while the selection is still in place, so an override can read it. Only the flag
    // changes afterwards; cursor and anchor stay.
    HidePopups();
    mEdit.SetSelectionEmpty(true);
}

bool GUITextEditView::TakesKeyPress(const Display::KeyEventData& key) {
    if (!IsEditable() || IsComposing())
        return false;
    // Noted before the action is tested, so a key release also restarts the caret's steady time.
    mEdit.NoteInput();
    return key.action == Display::kKeyDown;
}

void GUITextEditView::Select() {
    if (IsComposing())
        return;
    SetSelection(mEdit.WordAt(Cursor()));
}

void GUITextEditView::Undo() {
    mEdit.Undo();
}

void GUITextEditView::Redo() {
    mEdit.Redo();
}

// The plain move runs with the selection marked empty: with 2 to 5 selected and the cursor at 5,
// it goes on to 6 instead of collapsing, and the anchor stays at 2.
void GUITextEditView::MoveRightAndModifySelection() {
    Extend([this] { MoveRight(); });
}

void GUITextEditView::MoveLeftAndModifySelection() {
    Extend([this] { MoveLeft(); });
}

void GUITextEditView::MoveUpAndModifySelection() {
    Extend([this] { MoveUp(); });
}

void GUITextEditView::MoveDownAndModifySelection() {
    Extend([this] { MoveDown(); });
}

void GUITextEditView::MoveToEndOfLineAndModifySelection(bool paragraph) {
    Extend([this, paragraph] { MoveToEndOfLine(paragraph); });
}

void GUITextEditView::MoveToBeginningOfLineAndModifySelection(bool paragraph) {
    Extend([this, paragraph] { MoveToBeginningOfLine(paragraph); });
}

void GUITextEditView::MoveToEndOfDocumentAndModifySelection() {
    Extend([this] { MoveToEndOfDocument(); });
}

void GUITextEditView::MoveToBeginningOfDocumentAndModifySelection() {
    Extend([this] { MoveToBeginningOfDocument(); });
}

void GUITextEditView::MoveWordRightAndModifySelection() {
    Extend([this] { MoveWordRight(); });
}

void GUITextEditView::MoveWordLeftAndModifySelection() {
    Extend([this] { MoveWordLeft(); });
}

// Pushes a shape that OnHoverEnd must pop.
void GUITextEditView::OnHoverBegin() {
    GUITextEditCore::ShowIBeam(true);
}

void GUITextEditView::OnHoverEnd() {
    GUITextEditCore::ShowIBeam(false);
}

void GUITextEditView::OnTextInput(const std::string& text) {
    mEdit.TypeText(text);
}

// The input method's own cursor and length are ignored: the whole composition is selected, with
// the cursor at its end.
void GUITextEditView::OnTextEdit(const Display::TextEditEventData& edit, int32_t /*cursor*/,
                                 int32_t /*length*/) {
    mEdit.Compose(edit.text);
}

} // namespace v
