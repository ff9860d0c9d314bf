#pragma once

// The single-line text input: one UTF-8 string with a cursor, a selection and its own undo
// history, edited by keys, typed and pasted text and the pointer, scrolled sideways when the text
// is longer than the field. Focus brackets each stretch of editing: EditingBegan at focus, then
// TextChanged at every commit (Enter, and focus loss) whose text differs from the last committed
// one, then EditingEnded. Events fire at once, on the main thread, with the field as sender.
//
// Measuring waits for the next draw: a change only raises dirty flags, and DrawContent measures
// the font, the text, the offsets and the cursor. Column counts are kept current at every change,
// so the commands work on a field that was never drawn. Nothing fails visibly: commands at the
// ends of the text do nothing and out-of-range columns are clamped into the text. Text that is
// not valid UTF-8 is stored with its bad bytes replaced, so every column names a code point, and
// inserted line breaks (CR, LF) become blanks: a field holds one line.
// The text, the cursor, the selection and the undo history are the editing core the field shares
// with the text area (GUITextEditView), holding one line. Main thread only.

#include "v_base/v_Color.h"
#include "v_base/v_GUISizing.h"
#include "v_base/v_Rectangle.h"
#include "v_events/v_Event.h"
#include "v_gui/text/v_GUITextEditView.h"

#include <glm/vec2.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace v {

class GUITextField : public GUITextEditView {
public:
    using Ptr = RefPtr<GUITextField>;

    /// Frame {0, 0, 100, 10}, the style's text-field colours, the toolkit's default font and
    /// size, text aligned to the start and centred vertically; takes pointers, focus on click,
    /// is a Tab stop and tracks hover.
    GUITextField();
    ~GUITextField() override = default;

    /// The text was committed and differs from the last committed text (Enter, or focus loss).
    Event<VoidEventArg> TextChanged;
    /// The field gained the focus.
    Event<VoidEventArg> EditingBegan;
    /// The field lost the focus (after any TextChanged).
    Event<VoidEventArg> EditingEnded;

    /// Focus selects the whole text.
    void SetSelectAllOnFocus(bool on) { mSelectAllOnFocus = on; }
    bool GetSelectAllOnFocus() const { return mSelectAllOnFocus; }
    /// Shown, faded, while the field is unfocused and empty.
    void SetPlaceholder(const std::string& text) { mPlaceholder = text; }
    const std::string& GetPlaceholder() const { return mPlaceholder; }

    /// Horizontal and vertical: 1 start, 2 centre, 3 end.
    void SetTextAlignment(const GUIAlign& alignment);
    const GUIAlign& GetTextAlignment() const { return mTextAlignment; }
    void SetFontSize(int32_t size);
    int32_t GetFontSize() const { return mFontSize; }
    /// The space between the frame and the text; scaled with the view.
    const GUIInsets& GetPadding() const { return mPadding; }
    void SetFont(int32_t font);
    int32_t GetFont() const { return mFont; }

    // --- Reading the state

    bool IsFocused() const { return mFocused; }
    /// Set whenever an edit is recorded for undo; the field never clears it.
    bool IsEdited() const { return mEdited; }
    /// The code points of the text.
    std::size_t GetLength() const { return Edit().GetLines().front().length; }
    /// The text as it was at focus, at the last commit or at SetText.
    const std::string& GetTextAtFocus() const { return mTextAtFocus; }
    /// The frame inset by the padding, in the frame's space.
    const Rectangle<float>& GetTextRect() const { return mTextRect; }
    /// Shift of the text inside the text rectangle, as of the last draw.
    const glm::vec2& GetTextOffset() const { return mTextOffset; }
    /// The x of the cursor inside the text, as of the last draw.
    float GetCursorX() const { return mCursorX; }
    float GetTextWidth() const { return mTextWidth; }
    float GetLineHeight() const { return mMetrics.lineHeight; }
    float GetScrollFraction() const { return mScrollFraction; }
    /// The cursor's blink factor at this moment: 1 for 0.6 s after the last input, then pulsing
    /// between 0.33 and 0.99.
    float GetBlinkFactor() const;

    // --- Text commands

    std::string GetText() const override;
    /// Clears the undo history; a different text also collapses the selection and puts the
    /// cursor at the start. Counts as a commit; fires nothing.
    void SetText(const std::string& text) override;
    void InsertText(const std::string& text) override;
    void DeleteBackward() override;
    void DeleteForward() override;
    /// The line commands work on the whole text, which is one line; paragraph is ignored.
    void DeleteToBeginningOfLine(bool paragraph) override;
    void DeleteToEndOfLine(bool paragraph) override;
    void DeleteWordBackward() override;
    void DeleteWordForward() override;
    void MoveRight() override;
    void MoveLeft() override;
    /// Up goes to the start of the text, Down to its end, as the document moves do.
    void MoveUp() override;
    void MoveDown() override;
    void MoveToEndOfLine(bool paragraph) override;
    void MoveToBeginningOfLine(bool paragraph) override;
    void MoveToEndOfDocument() override;
    void MoveToBeginningOfDocument() override;
    /// To the end of the next word (ASCII letters, digits and underscores), else the end.
    void MoveWordRight() override;
    /// To the start of the previous word, else the start.
    void MoveWordLeft() override;
    void SetCursorOffset(std::size_t offset, bool scroll) override;
    void SetCursorPosition(const GUITextPosition& position, bool scroll) override;
    void SelectAll() override;
    void SetSelectionRange(std::size_t offset, std::size_t length) override;
    void SetSelection(const GUITextSelection& selection) override;

    // --- View slots

    void OnPointers(const std::vector<Pointer>& pointers) override;
    void OnPointerDown(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerMove(uint32_t id, int32_t button, float x, float y) override;
    void OnLayout() override;
    bool OnKey(const Display::KeyEventData& key) override;
    void OnFocus() override;
    void OnUnfocus() override;
    void DrawContent(Graphics2D& g) override;
    /// Scales the font size (truncated) and the padding with the view.
    void SetScale(float scale) override;

protected:
    /// For subclasses that track edits between their own checkpoints.
    void SetEdited(bool edited) { mEdited = edited; }
    /// Takes the current text as committed, so that no TextChanged follows for it.
    void MarkCommitted() { mTextAtFocus = Text(); }

private:
    const std::string& Text() const { return Edit().GetLines().front().text; }
    /// Pushes the actions of the command in progress as one undo step.
    void PushPendingActions();
    /// Fires TextChanged when the text differs from the last committed text, and commits it.
    void Commit();
    void UpdateTextRect();
    /// The column under a point in GUI space.
    std::size_t ColumnAt(float x, float y);
    float WidthBefore(Graphics2D& g, std::size_t column) const;
    void Measure(Graphics2D& g);

    bool mSelectAllOnFocus = true;
    std::string mPlaceholder;
    bool mFocused = false;
    bool mEdited = false;
    Rectangle<float> mTextRect;
    GUIAlign mTextAlignment{1, 2};
    GUIInsets mPadding{2.0f, 2.0f, 4.0f, 4.0f};
    float mTextWidth = 0.0f;
    float mContentHeight = 0.0f;
    glm::vec2 mTextOffset{0.0f, 0.0f};
    std::string mTextAtFocus;
    float mScrollFraction = 0.0f;
    int32_t mFont;
    int32_t mFontSize;
    GUITextFontMetrics mMetrics;
    float mCursorX = 0.0f;
    bool mMetricsDirty = true;
    bool mTextDirty = true;
    bool mOffsetDirty = true;
    bool mCursorDirty = true;
    bool mScrollToCursor = false;
    ColorRGBA mOutlineColor;
    ColorRGBA mTextColor;
    ColorRGBA mCursorColor;
    ColorRGBA mSelectionColor;
};

} // namespace v
