#pragma once

// The base of the text field and the text area: it owns their editing core (the text, the cursor,
// the selection, the composition and the undo history) and answers, once for both, the
// responder's commands whose rules they share: the selection and its text, the selection-extending
// moves, word selection, undo and redo, typed and composed text, and the I-beam while hovering.
// Each view adds its own text commands, moves, layout and drawing. Main thread only.

#include "v_gui/text/v_GUITextEditCore.h"
#include "v_gui/text/v_GUITextResponder.h"

#include <cstdint>
#include <string>

namespace v {

class Graphics2D;

/// The measures of a text view's font at its size, read again when the font or the size changes.
struct GUITextFontMetrics {
    float lineHeight = 0.0f;
    /// The line height and the font's line gap, rounded up: the distance of two baselines.
    float linePitch = 0.0f;
    /// How far glyphs reach below the baseline, as a distance.
    float descent = 0.0f;
    float ascent = 0.0f;
    float spaceWidth = 0.0f;
    bool fixedWidth = false;

    void Measure(Graphics2D& g, int32_t size, int32_t font);
};

class GUITextEditView : public GUITextResponder {
public:
    using Ptr = RefPtr<GUITextEditView>;

    GUITextEditView() = default;
    ~GUITextEditView() override = default;

    const UndoStack& GetUndoStack() const { return mEdit.GetUndoStack(); }

    // --- Responder: selection, undo and the shared moves

    std::string GetComposition() const override { return mEdit.GetComposition(); }
    bool HasSelection() const override { return mEdit.HasSelection(); }
    GUITextSelection GetSelection() const override { return mEdit.GetSelection(); }
    std::string GetSelectedText() const override { return mEdit.GetSelectedText(); }
    /// The cursor with its column clamped into its line.
    GUITextPosition GetCursorPosition() const override;
    std::size_t GetCursorOffset() const override;
    /// Nothing while composing.
    void Deselect() override;
    /// Selects the word, or the run of blanks and punctuation, at the cursor.
    void Select() override;
    /// Nothing while composing or not editable.
    void Undo() override;
    void Redo() override;
    /// Each runs the plain move with the anchor kept (taken from the cursor without a selection);
    /// the selection is empty when its ends meet.
    void MoveRightAndModifySelection() override;
    void MoveLeftAndModifySelection() override;
    void MoveUpAndModifySelection() override;
    void MoveDownAndModifySelection() override;
    void MoveToEndOfLineAndModifySelection(bool paragraph) override;
    void MoveToBeginningOfLineAndModifySelection(bool paragraph) override;
    void MoveToEndOfDocumentAndModifySelection() override;
    void MoveToBeginningOfDocumentAndModifySelection() override;
    void MoveWordRightAndModifySelection() override;
    void MoveWordLeftAndModifySelection() override;

    // --- View slots

    void OnHoverBegin() override;
    void OnHoverEnd() override;
    void OnTextInput(const std::string& text) override;
    /// Shows an input-method composition inserted and selected, without recording it; an empty
    /// composition removes it (the committed text then arrives as typed text).
    void OnTextEdit(const Display::TextEditEventData& edit, int32_t cursor, int32_t length) override;

protected:
    GUITextEditCore& Edit() { return mEdit; }
    const GUITextEditCore& Edit() const { return mEdit; }
    const GUITextPosition& Cursor() const { return mEdit.GetCursor(); }
    bool IsComposing() const { return mEdit.IsComposing(); }
    /// The start of every key: while the view is editable and not composing, the key counts as
    /// input for the caret's blink, and a key going down answers true.
    bool TakesKeyPress(const Display::KeyEventData& key);
    /// Runs a plain move as a selection-extending one.
    template <class Move>
    void Extend(Move move) {
        BeforeExtend();
        mEdit.Extend(move);
    }
    /// Called before every selection-extending move, before the anchor is taken.
    virtual void BeforeExtend() {}
    /// Closes what the view shows over its text for the selection in place (a completion menu)
    /// when the selection goes.
    virtual void HidePopups() {}

private:
    GUITextEditCore mEdit{*this};
};

} // namespace v
