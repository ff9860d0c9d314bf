#pragma once

// Read-only, multi-line text inside a padded rectangle: cut into lines at line feeds, optionally
// word-wrapped to the rectangle, aligned per line and as a block, drawn in one of four
// orientations, optionally with a drop shadow, and clipped to the rectangle when it overflows.
//
// The text is kept as line records so that a rewrap after a size, font or orientation change
// starts from them: soft lines are joined back into their paragraphs and broken again. Font
// metrics and line breaks are computed lazily at the next draw; setters that receive an
// unchanged value leave both dirty flags alone, except SetText, which always rebuilds.
//
// One instance may serve many texts in turn (the control surface reconfigures one view before
// each draw): the line records, the paragraph buffer and the word list keep their storage, so a
// view drawing texts of similar size allocates nothing once warm.
//
// Main thread only. Nothing is reported: invalid UTF-8 and unknown fonts measure as zero and
// draw as the drawing context does; the view keeps its lines.

#include "v_base/v_Color.h"
#include "v_base/v_Rectangle.h"
#include "v_gui/v_GUIView.h"

#include <glm/vec2.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace v {

class GUITextView : public GUIView {
public:
    using Ptr = RefPtr<GUITextView>;

    /// One line of the text; soft when wrapping made it and its paragraph goes on in the next.
    struct Line {
        std::string text;
        bool soft = false;
    };

    /// Frame {0, 0, 100, 10}, padding 4 on every side, the GUI's default font and size, colours
    /// from "textArea.background" and "textArea.text", wrap and clip on, one empty line.
    GUITextView();
    ~GUITextView() override;

    /// Recomputes the text rectangle from the frame and the padding.
    void OnLayout() override;
    void DrawContent(Graphics2D& g) override;
    /// Scales the font size (truncated) and the padding by the ratio of the scales.
    void SetScale(float scale) override;

    // --- Text

    /// Expands tabs to multiples of 4 columns and cuts the text at line feeds; a line feed at the
    /// very end starts no further line. Always rebuilds, even for the same text.
    void SetText(const std::string& text);
    /// The lines, each hard line followed by a line feed: ends with one for any text.
    std::string GetText() const;
    std::size_t GetLineCount() const { return mLines.size(); }
    /// The line at index; an index out of range answers an empty hard line.
    const Line& GetLine(std::size_t index) const;

    // --- Settings that change the layout (no-ops when equal)

    void SetFont(int32_t font);
    int32_t GetFont() const { return mFont; }
    /// Stores floor(size x view scale).
    void SetFontSize(int32_t size);
    int32_t GetFontSize() const { return mFontSize; }
    void SetLineSpacing(float spacing);
    float GetLineSpacing() const { return mLineSpacing; }
    /// Stored as given (not scaled); recomputes the text rectangle at once.
    void SetPadding(const GUIInsets& padding);
    const GUIInsets& GetPadding() const { return mPadding; }
    void SetTextWrap(bool wrap);
    bool GetTextWrap() const { return mWrap; }
    /// Quarter turns 0 to 3: 0 upright, 1 clockwise, 2 upside down, 3 anticlockwise.
    void SetOrientation(int32_t orientation);
    int32_t GetOrientation() const { return mOrientation; }
    /// Replaced again by the next layout of the view.
    void SetTextRect(const Rectangle<float>& rect);
    const Rectangle<float>& GetTextRect() const { return mTextRect; }
    /// The measured extent of the laid-out text: along and across the lines.
    void SetContentSize(const glm::vec2& size);
    const glm::vec2& GetContentSize() const { return mContentSize; }

    // --- Settings read at each draw

    /// Horizontal per line (2 centre, 3 end, else start), vertical for the block (2 middle,
    /// 3 end, else start).
    void SetTextAlignment(const GUIAlign& alignment) { mAlignment = alignment; }
    const GUIAlign& GetTextAlignment() const { return mAlignment; }
    void SetTextColor(const ColorRGBA& colour) { mTextColor = colour; }
    const ColorRGBA& GetTextColor() const { return mTextColor; }
    void SetClip(bool clip) { mClip = clip; }
    bool GetClip() const { return mClip; }
    void SetShadow(bool shadow) { mShadow = shadow; }
    bool GetShadow() const { return mShadow; }
    void SetShadowOffset(const glm::vec2& offset) { mShadowOffset = offset; }
    const glm::vec2& GetShadowOffset() const { return mShadowOffset; }
    void SetShadowColor(const ColorRGBA& colour) { mShadowColor = colour; }
    const ColorRGBA& GetShadowColor() const { return mShadowColor; }

    // --- Measuring and breaking

    /// Measures the font metrics now, whatever the dirty flag says; answers the ascent.
    float UpdateFontMetrics(Graphics2D& g);
    /// Joins soft lines back into their paragraphs without breaking them; the content size
    /// becomes the widest paragraph by the number of lines x the line advance.
    void LayoutLines(Graphics2D& g);
    /// Breaks every paragraph into lines narrower than width, at spaces and, for words wider
    /// than a line, between glyphs; the content size becomes width by the lines' height.
    void WrapLines(Graphics2D& g, float width);

    bool IsMetricsDirty() const { return mMetricsDirty; }
    bool IsLayoutDirty() const { return mLayoutDirty; }
    float GetLineHeight() const { return mLineHeight; }
    float GetLineAdvance() const { return mLineAdvance; }
    float GetAscent() const { return mAscent; }
    float GetDescent() const { return mDescent; }

private:
    /// Line records that keep their strings' storage when emptied and refilled.
    class LineList {
    public:
        std::size_t size() const { return mCount; }
        bool empty() const { return mCount == 0; }
        const Line& operator[](std::size_t index) const { return mStore[index]; }
        void clear() { mCount = 0; }
        void Append(std::string_view text, bool soft);
        void swap(LineList& other) noexcept;

    private:
        std::vector<Line> mStore;
        std::size_t mCount = 0;
    };

    /// Breaks the paragraph buffer into lines appended to mNextLines; width is the wrap width.
    void WrapParagraph(Graphics2D& g, float width);
    /// The width of text as Graphics2D::GetTextWidth measures it. Text of printable ASCII only
    /// is summed from the advances kept in mAdvances, glyph by glyph in the same order, which
    /// gives the very same float; anything else is measured through a reused buffer.
    float MeasureText(Graphics2D& g, std::string_view text);
    void SetLayoutDirty() { mLayoutDirty = true; }
    void SetMetricsAndLayoutDirty() { mMetricsDirty = mLayoutDirty = true; }

    LineList mLines;
    /// The next list of lines while wrapping or re-measuring, swapped with mLines afterwards.
    LineList mNextLines;
    /// The tokens of the paragraph being wrapped: views into mParagraph.
    std::vector<std::string_view> mWords;
    std::string mParagraph;
    std::string mCurrentLine;
    std::string mMeasured;
    /// The advances of the characters 32 to 126 at the font metrics last measured, filled as
    /// they are met (negative: not yet measured); emptied when the metrics are measured again
    /// and when the drawing scale or the fallback fonts differ from those they were taken at.
    std::array<float, 95> mAdvances{};
    float mAdvancesScale = 0.0f;
    std::size_t mAdvancesFallbacks = 0;
    std::string mExpanded;
    Rectangle<float> mTextRect{0.0f, 0.0f, 0.0f, 0.0f};
    GUIInsets mPadding{4.0f, 4.0f, 4.0f, 4.0f};
    glm::vec2 mContentSize{0.0f, 0.0f};
    GUIAlign mAlignment{1, 1};
    int32_t mOrientation = 0;
    ColorRGBA mTextColor;
    bool mWrap = true;
    bool mClip = true;
    bool mShadow = false;
    glm::vec2 mShadowOffset{1.0f, 1.0f};
    ColorRGBA mShadowColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool mMetricsDirty = true;
    bool mLayoutDirty = true;
    int32_t mFont;
    int32_t mFontSize;
    float mLineHeight = 0.0f;
    float mLineAdvance = 0.0f;
    float mDescent = 0.0f;
    float mAscent = 0.0f;
    float mLineSpacing = 0.0f;
};

} // namespace v
