#pragma once

// The base of every editable text view. It adds to the view the editable flag and the text
// commands as virtual operations; the GUI root, the Tab key and the two undo actions below edit
// text only through these, so a subclass that overrides a command changes every path at once.
// The base bodies do nothing and answer empty values.

#include "v_base/v_UndoableAction.h"
#include "v_gui/v_GUIView.h"

#include <cstddef>
#include <string>

namespace v {

/// A place in a text: columns count code points from 0; a single-line field keeps line at 0.
struct GUITextPosition {
    std::size_t column = 0;
    std::size_t line = 0;

    bool operator==(const GUITextPosition&) const = default;
};

/// A selection: start never after end. direction 0: no selection (both ends are the cursor),
/// 1: the cursor is at start, 2: the cursor is at end.
struct GUITextSelection {
    GUITextPosition start;
    GUITextPosition end;
    int direction = 0;

    /// Whether the ends meet: nothing lies between them. A view whose cursor was moved onto its
    /// anchor (SetCursorPosition keeps the selection) holds such a selection, and it selects
    /// nothing: HasSelection answers false for it.
    bool IsEmpty() const { return start == end; }

    bool operator==(const GUITextSelection&) const = default;
};

class GUITextResponder : public GUIView {
public:
    using Ptr = RefPtr<GUITextResponder>;

    GUITextResponder() = default;
    ~GUITextResponder() override = default;

    /// When false, typing, composing, undo and redo do nothing and a cut only copies.
    bool IsEditable() const { return mEditable; }
    void SetEditable(bool editable) { mEditable = editable; }

    virtual std::string GetText() const { return std::string(); }
    /// The input-method composition in progress.
    virtual std::string GetComposition() const { return std::string(); }
    virtual void SetText(const std::string& /*text*/) {}
    /// Replaces the selection, or inserts at the cursor.
    virtual void InsertText(const std::string& /*text*/) {}
    virtual void InsertNewline() {}
    virtual void InsertTab() {}
    /// Deletes the selection, or the code point before the cursor.
    virtual void DeleteBackward() {}
    /// Deletes the selection, or the code point after the cursor.
    virtual void DeleteForward() {}
    virtual void DeleteToBeginningOfLine(bool /*paragraph*/) {}
    virtual void DeleteToEndOfLine(bool /*paragraph*/) {}
    virtual void DeleteWordBackward() {}
    virtual void DeleteWordForward() {}
    virtual void IncreaseIndent() {}
    virtual void DecreaseIndent() {}
    virtual void MoveRight() {}
    virtual void MoveLeft() {}
    virtual void MoveUp() {}
    virtual void MoveDown() {}
    virtual void MoveToEndOfLine(bool /*paragraph*/) {}
    virtual void MoveToBeginningOfLine(bool /*paragraph*/) {}
    virtual void MoveToEndOfDocument() {}
    virtual void MoveToBeginningOfDocument() {}
    virtual void MoveWordRight() {}
    virtual void MoveWordLeft() {}
    virtual void PageUp() {}
    virtual void PageDown() {}
    virtual void MoveRightAndModifySelection() {}
    virtual void MoveLeftAndModifySelection() {}
    virtual void MoveUpAndModifySelection() {}
    virtual void MoveDownAndModifySelection() {}
    virtual void MoveToEndOfLineAndModifySelection(bool /*paragraph*/) {}
    virtual void MoveToBeginningOfLineAndModifySelection(bool /*paragraph*/) {}
    virtual void MoveToEndOfDocumentAndModifySelection() {}
    virtual void MoveToBeginningOfDocumentAndModifySelection() {}
    virtual void MoveWordRightAndModifySelection() {}
    virtual void MoveWordLeftAndModifySelection() {}
    virtual void PageUpAndModifySelection() {}
    virtual void PageDownAndModifySelection() {}
    virtual GUITextPosition GetCursorPosition() const { return GUITextPosition(); }
    virtual std::size_t GetCursorOffset() const { return 0; }
    /// Moves the cursor only; scroll asks that it be scrolled into view at the next draw.
    virtual void SetCursorOffset(std::size_t /*offset*/, bool /*scroll*/) {}
    virtual void SetCursorPosition(const GUITextPosition& /*position*/, bool /*scroll*/) {}
    /// Selects the word at the cursor.
    virtual void Select() {}
    virtual void Deselect() {}
    virtual void SelectAll() {}
    virtual bool HasSelection() const { return false; }
    virtual GUITextSelection GetSelection() const { return GUITextSelection(); }
    virtual void SetSelectionRange(std::size_t /*offset*/, std::size_t /*length*/) {}
    virtual void SetSelection(const GUITextSelection& /*selection*/) {}
    /// Empty when there is no selection.
    virtual std::string GetSelectedText() const { return std::string(); }
    /// True when the Tab key should reach the view instead of moving the focus.
    virtual bool WantsTab() const { return false; }
    virtual void Undo() {}
    virtual void Redo() {}
    virtual void ToggleComment() {}
    virtual void CommentLines() {}
    virtual void UncommentLines() {}

private:
    bool mEditable = true;
};

/// An edit of a responder's text, replayed through its commands: the text, where it stands and
/// how many code points it covers. The responder owns the undo stack that holds the action, so
/// the pointer does not own it.
class GUITextUndoEdit : public UndoableAction {
public:
    GUITextUndoEdit(GUITextResponder* responder, const std::string& text, std::size_t offset,
                    std::size_t length)
        : mResponder(responder), mText(text), mOffset(offset), mLength(length) {}

protected:
    GUITextResponder* GetResponder() const { return mResponder; }
    const std::string& GetText() const { return mText; }
    std::size_t GetOffset() const { return mOffset; }
    std::size_t GetLength() const { return mLength; }

private:
    GUITextResponder* mResponder;
    std::string mText;
    std::size_t mOffset;
    std::size_t mLength;
};

/// Typed text of length code points at offset.
class GUITextUndoInsertText : public GUITextUndoEdit {
public:
    using GUITextUndoEdit::GUITextUndoEdit;

    /// Selects the inserted range and deletes it.
    bool Undo() override;
    /// Inserts the text again at its offset.
    bool Redo() override;
};

/// Deleted text: one code point before the cursor (length 0), or a selection of length code
/// points.
class GUITextUndoDeleteBackward : public GUITextUndoEdit {
public:
    using GUITextUndoEdit::GUITextUndoEdit;

    /// Inserts the text again, selecting it when it was a selection.
    bool Undo() override;
    /// Deletes it again.
    bool Redo() override;
};

} // namespace v
