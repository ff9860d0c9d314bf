#pragma once

// The multi-line text area. The text is kept as visual lines: a line cut by word wrap carries a
// soft break and continues its paragraph on the next line; a hard line ends its paragraph. Columns
// and offsets count code points, and an offset counts one more for every hard line end before it.
// Nothing is measured when the text changes: setters raise dirty flags and each draw runs the
// font metrics, the relayout (wrapped or not), the scroll bars and the cursor passes in that
// order. This cut shows the text read-only: lines, cursor and selection as a model, the wrapped
// relayout, the two scroll bars with their corner and the drawing of the visible lines. The Tab
// key reaches the area instead of moving the focus. Main thread only; positions out of range are
// clamped, never refused.

#include "v/v_Color.h"
#include "v/v_Event.h"
#include "v/v_GUISizing.h"
#include "v/v_Rectangle.h"
#include "v_gui/text/v_GUITextResponder.h"

#include <glm/vec2.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace v {

class GUIScrollbar;

class GUITextArea : public GUITextResponder {
public:
    using Ptr = RefPtr<GUITextArea>;

    /// One visual line.
    struct Line {
        std::string text;
        /// Cut by word wrap: the next line continues the same paragraph.
        bool softBreak = false;
        /// Code points of text.
        std::size_t length = 0;
    };

    /// When each bar is shown: 0 when the text overflows, 1 always, any other value never.
    struct ScrollbarPolicy {
        int vertical = 0;
        int horizontal = 0;
    };

    /// One empty line, word wrap on, both bars hidden, the toolkit's default font and size.
    GUITextArea();
    ~GUITextArea() override;

    // --- Responder

    /// Every line's text, each followed by "\n" unless it has a soft break.
    std::string GetText() const override;
    /// Replaces the whole text: tabs expanded, split at "\n", a final empty piece dropped. Leaves
    /// the cursor at the start without a selection and fires nothing.
    void SetText(const std::string& text) override;
    GUITextPosition GetCursorPosition() const override;
    std::size_t GetCursorOffset() const override;
    void SetCursorOffset(std::size_t offset, bool scroll) override;
    void SetCursorPosition(const GUITextPosition& position, bool scroll) override;
    void Deselect() override;
    bool HasSelection() const override { return !mSelectionEmpty; }
    GUITextSelection GetSelection() const override;
    void SetSelectionRange(std::size_t offset, std::size_t length) override;
    void SetSelection(const GUITextSelection& selection) override;
    std::string GetSelectedText() const override;
    bool WantsTab() const override { return true; }

    // --- View

    /// The text rectangle: the frame inside the padding, less the visible bars.
    void OnLayout() override;
    /// Runs the pending passes, then draws the visible lines.
    void DrawContent(Graphics2D& g) override;
    void SetScale(float scale) override;
    void OnFocus() override { mFocused = true; }
    void OnUnfocus() override { mFocused = false; }

    // --- Conversions

    GUITextPosition GetPosFromOffset(std::size_t offset) const;
    std::size_t GetOffsetFromPos(const GUITextPosition& position) const;

    // --- Settings

    void SetFont(int32_t font);
    int32_t GetFont() const { return mFont; }
    /// Unscaled size; stored multiplied by the view scale.
    void SetFontSize(int32_t size);
    int32_t GetFontSize() const { return mFontSize; }
    void SetTextPadding(const GUIInsets& padding);
    const GUIInsets& GetTextPadding() const { return mPadding; }
    void SetWordWrap(bool on);
    bool GetWordWrap() const { return mWordWrap; }
    void SetTextColor(const ColorRGBA& colour) { mTextColor = colour; }
    const ColorRGBA& GetTextColor() const { return mTextColor; }

    // --- Layout passes, run by each draw in this order while their flag is set

    void UpdateFontMetrics(Graphics2D& g);
    void RelayoutWrapped(Graphics2D& g);
    void RelayoutUnwrapped(Graphics2D& g);
    void UpdateScrollbars();
    void UpdateCursor(Graphics2D& g);
    /// All pending passes, as at the start of a draw.
    void RunPendingPasses(Graphics2D& g);

    const std::vector<Line>& GetLines() const { return mLines; }
    const Rectangle<float>& GetTextRect() const { return mTextRect; }
    const glm::vec2& GetContentSize() const { return mContentSize; }
    const glm::vec2& GetScrollOffset() const { return mScrollOffset; }
    float GetLinePitch() const { return mLinePitch; }
    float GetLineHeight() const { return mLineHeight; }
    bool IsFocused() const { return mFocused; }
    bool IsEdited() const { return mEdited; }
    GUIScrollbar* GetVerticalScrollbar() const { return mScrollbarV; }
    GUIScrollbar* GetHorizontalScrollbar() const { return mScrollbarH; }
    GUIView* GetScrollCorner() const { return mScrollCorner; }

    /// Spaces per tab when text is set.
    void SetTabWidth(int width) { mTabWidth = width; }
    int GetTabWidth() const { return mTabWidth; }
    /// Read at the next scrollbar pass.
    void SetScrollbarPolicy(const ScrollbarPolicy& policy) { mScrollbarPolicy = policy; }
    const ScrollbarPolicy& GetScrollbarPolicy() const { return mScrollbarPolicy; }

private:
    bool OnScrollbarChanged(void* sender, VoidEventArg& arg);
    /// The column clamped to its line's length, the line to the last line.
    GUITextPosition Clamped(const GUITextPosition& position) const;
    /// Code points [from, to) of a line.
    std::string LineSlice(std::size_t line, std::size_t from, std::size_t to) const;
    void RestoreCursor(std::size_t cursorOffset, std::size_t anchorOffset);
    void SetContentSize(const glm::vec2& size);

    int mTabWidth = 4;
    ScrollbarPolicy mScrollbarPolicy;
    std::vector<Line> mLines;
    bool mFocused = false;
    bool mEdited = false;
    Rectangle<float> mTextRect;
    GUIInsets mPadding{4.0f, 4.0f, 4.0f, 4.0f};
    glm::vec2 mContentSize{0.0f, 0.0f};
    glm::vec2 mScrollOffset{0.0f, 0.0f};
    GUIPart<GUIScrollbar> mScrollbarH;
    GUIPart<GUIScrollbar> mScrollbarV;
    GUIPart<GUIView> mScrollCorner;
    bool mWordWrap = true;
    bool mMetricsDirty = true;
    bool mLayoutDirty = true;
    bool mScrollbarsDirty = true;
    bool mCursorDirty = true;
    bool mScrollToCursor = false;
    bool mResetPreferredX = false;
    int32_t mFont;
    int32_t mFontSize;
    float mLineHeight = 0.0f;
    float mLinePitch = 0.0f;
    float mDescent = 0.0f;
    float mAscent = 0.0f;
    float mSpaceWidth = 0.0f;
    bool mFixedWidth = false;
    GUITextPosition mCursor;
    float mCursorX = 0.0f;
    float mCursorY = 0.0f;
    float mPreferredX = 0.0f;
    GUITextPosition mAnchor;
    bool mSelectionEmpty = true;
    int mVisibleLineCount = 0;
    ColorRGBA mOutlineColor;
    ColorRGBA mTextColor;
    ColorRGBA mCursorColor;
    float mCursorWidth = 1.0f;
    ColorRGBA mSelectionColor;
};

} // namespace v
