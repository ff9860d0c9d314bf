#pragma once

// The editing state the text field and the text area share, and the steps on it that both take:
// the text as visual lines, the cursor, the anchor of the selection, the input-method composition,
// the time of the last input, and the undo history with the actions of the command in progress.
// Each view owns one and keeps what is its own: layout, drawing, the key bindings and the rules of
// its commands (a field holds one line; an area wraps, indents and completes).
//
// A line cut by word wrap carries a soft break and continues its paragraph on the next line; a
// hard line ends its paragraph. Columns and offsets count code points, and an offset counts one
// more for every hard line end before it. Positions read from the core are clamped into the text
// where the answer needs it; nothing here fails. Steps that also move the view's cursor or edit its
// text (a click, a drag, typed or composed text, undo and redo) go through the owning responder's
// commands, so a view that overrides a command changes these paths too. Main thread only.

#include "v_base/v_Scope.h"
#include "v_base/v_UndoStack.h"
#include "v_gui/text/v_GUITextResponder.h"

#include <cstddef>
#include <string>
#include <vector>

namespace v {

class GUITextEditCore {
public:
    /// One visual line.
    struct Line {
        std::string text;
        /// Cut by word wrap: the next line continues the same paragraph.
        bool softBreak = false;
        /// Code points of text.
        std::size_t length = 0;
        /// The text's width at the font and size of the last wrap, or below 0 when not known;
        /// every change of the text forgets it. The wrap reuses it for a line that is a whole
        /// paragraph, so a draw after an edit measures only the lines the edit touched.
        float width = -1.0f;
    };

    /// One empty line, the cursor and the anchor at its start, no selection, an empty history.
    /// The owner outlives the core (it holds it).
    explicit GUITextEditCore(GUITextResponder& owner);
    GUITextEditCore(const GUITextEditCore&) = delete;
    GUITextEditCore& operator=(const GUITextEditCore&) = delete;

    // --- Text

    std::vector<Line>& GetLines() { return mLines; }
    const std::vector<Line>& GetLines() const { return mLines; }
    /// Code points [from, to) of a line; empty for a line out of range.
    std::string LineSlice(std::size_t line, std::size_t from, std::size_t to) const;
    void EraseInLine(std::size_t line, std::size_t column, std::size_t count);
    void InsertInLine(std::size_t line, std::size_t column, const std::string& text);

    // --- Positions

    /// The column clamped to its line's length, the line to the last line.
    GUITextPosition Clamped(const GUITextPosition& position) const;
    std::size_t GetOffsetFromPos(const GUITextPosition& position) const;
    /// An offset past the end names the end of the last line (with a debug record).
    GUITextPosition GetPosFromOffset(std::size_t offset) const;
    /// One code point on, across a line's end; the same place at the end of the text.
    GUITextPosition NextPosition(const GUITextPosition& position) const;
    /// One code point back, across a line's start; the same place at the start of the text.
    GUITextPosition PreviousPosition(const GUITextPosition& position) const;

    // --- Cursor and selection

    /// Where the cursor stands; its column may lie past its line until the view clamps it.
    const GUITextPosition& GetCursor() const { return mCursor; }
    /// Stores the cursor as given (a clamp, say): the selection is left as it is.
    void SetCursor(const GUITextPosition& position) { mCursor = position; }
    /// Puts the cursor at a place; a cursor put back on its anchor has unmade the selection, so
    /// that a later move does not bring it back. The view marks the cursor for its next draw.
    void PlaceCursor(const GUITextPosition& position);
    const GUITextPosition& GetAnchor() const { return mAnchor; }
    void SetAnchor(const GUITextPosition& position) { mAnchor = position; }
    bool IsSelectionEmpty() const { return mSelectionEmpty; }
    void SetSelectionEmpty(bool empty) { mSelectionEmpty = empty; }
    /// Whether the cursor and the anchor are one place in the text: the end of a wrapped piece and
    /// the start of the next are two positions but one offset, and a selection between them is none.
    bool CursorIsAtAnchor() const;
    /// The selection is empty exactly when its ends meet.
    void SettleSelection() { mSelectionEmpty = CursorIsAtAnchor(); }
    /// A selection whose ends meet is none, also when they stand on either side of a wrap point.
    bool HasSelection() const { return !mSelectionEmpty && !EndsMeet(GetSelection()); }
    /// Whether nothing lies between the ends of a selection: they are one position, or the start
    /// ends a wrapped piece and the end starts the next one.
    bool EndsMeet(const GUITextSelection& selection) const;
    /// Both ends clamped into their lines.
    GUITextSelection GetSelection() const;
    /// Empty without a selection; a hard line end inside it is "\n".
    std::string GetSelectedText() const;
    /// The word, or the run of blanks and punctuation, at a place, as a selection with the cursor
    /// at its end.
    GUITextSelection WordAt(const GUITextPosition& position) const;
    /// Runs a selection-extending move: the anchor stays (taken from the cursor without a
    /// selection), the move runs as if nothing were selected, so it neither collapses nor jumps,
    /// and the selection is empty when the ends meet.
    template <class Move>
    void Extend(Move move) {
        if (!HasSelection())
            mAnchor = mCursor;
        const GUITextPosition anchor = mAnchor;
        mSelectionEmpty = true;
        move();
        mAnchor = anchor;
        SettleSelection();
    }
    /// With a selection, the cursor goes to its end (or start) and the selection is gone: true.
    /// Without one nothing happens: false.
    bool CollapseSelection(bool toEnd);
    /// A press of the pointer at a place: with Shift held the selection runs from the end farther
    /// from the click (or from the cursor) to the click, else the cursor goes there alone.
    void PointerDown(const GUITextPosition& position);
    /// A drag to a place: the selection runs from the anchor of the press.
    void PointerMove(const GUITextPosition& position);

    // --- Typed and composed text

    const std::string& GetComposition() const { return mComposition; }
    bool IsComposing() const { return !mComposition.empty(); }
    /// Committed text: it replaces a composition in progress, which never entered the history, or
    /// the selection. Nothing unless the owner is editable.
    void TypeText(const std::string& text);
    /// Shows an input-method composition inserted and selected in place of the selection, without
    /// recording it; an empty composition removes the one shown. Nothing unless the owner is
    /// editable.
    void Compose(const std::string& composition);

    // --- Undo

    UndoStack& GetUndoStack() { return mUndoStack; }
    const UndoStack& GetUndoStack() const { return mUndoStack; }
    bool IsReplaying() const { return mReplaying; }
    /// While the scope lives, commands record nothing: they replay a step or show a composition.
    [[nodiscard]] ScopedValue<bool> Replaying() { return ScopedValue<bool>(mReplaying, true); }
    /// Whether commands record undo actions now (callers may skip making one otherwise).
    bool IsRecording() const { return !mReplaying && mUndoStack.IsEnabled(); }
    /// Keeps the action for the step in progress while recording; otherwise releases it.
    void Record(UndoableAction* action);
    /// Pushes the recorded actions as one step; false when none were recorded.
    bool FlushPendingActions();
    /// Drops the history and the actions recorded so far.
    void ClearHistory();
    /// Undo and redo of a step, with recording off; nothing while composing or not editable.
    void Undo();
    void Redo();

    // --- The caret's blink

    /// Called at every input: the caret shows steadily for a while after it.
    void NoteInput();
    /// The caret's factor at this moment: 1 for 0.6 s after the last input, then pulsing between
    /// 0.33 and 0.99.
    float GetBlinkFactor() const;
    /// A pulse of the current line: 1 for 0.6 s after the last input, then between 0.8 and 1 with
    /// a period of about 2 s.
    float GetLinePulseFactor() const;
    /// Milliseconds until the caret starts to pulse (below 0 once it does).
    double GetSteadyMillisLeft() const;

    /// The pointer's I-beam shape while it hovers a text view: pushed on, popped off.
    static void ShowIBeam(bool on);

private:
    /// Whether either Shift key is held on the owner's display.
    bool IsShiftDown() const;

    GUITextResponder& mOwner;
    std::vector<Line> mLines;
    GUITextPosition mCursor;
    GUITextPosition mAnchor;
    bool mSelectionEmpty = true;
    std::string mComposition;
    double mLastInput;
    UndoStack mUndoStack;
    bool mReplaying = false;
    std::vector<UndoableAction::Ptr> mPendingActions;
};

} // namespace v
