/*
 * Splits text into lines, wraps them to the view and draws them in one of four orientations. Each
 * line carries a soft flag: a soft line continues in the next one, a hard line ends its paragraph,
 * so earlier wrapping can be undone by joining. Setters only mark metrics or layout as dirty,
 * because measuring needs a Graphics2D; DrawContent then refreshes the metrics, rebuilds the lines
 * and paints. Until that draw, the line breaks and the content size are those of the previous
 * layout. A rebuild reads mLines, writes mNextLines and swaps the two.
 */
#include "v_gui/v_GUITextView.h"

#include "v_base/v_Text.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUIDefaults.h"
#include "v_gui/v_GUIScale.h"
#include "v_gui/v_GUIStyle.h"

#include <utf8.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace v {

namespace {

constexpr int kTabWidth = 4;

/// A float truncated towards zero and kept inside the int range; NaN gives 0.
/// The bytes of the first count code points of text. Where the UTF-8 breaks off, the rest of the
/// text counts as one piece, so a non-empty text always gives at least one byte for a count of
/// one or more.
std::size_t CodePointPrefix(std::string_view text, int64_t count) {
    auto it = text.begin();
    const auto end = text.end();
    for (int64_t k = 0; k < count && it != end; ++k) {
        // validate_next moves the iterator past a valid code point and leaves it in place on an
        // error. For "aé", a count of 1 gives 1 byte and a count of 2 gives 3.
        if (utf8::internal::validate_next(it, end) != utf8::internal::UTF8_OK)
            return text.size();
    }
    return static_cast<std::size_t>(it - text.begin());
}

} // namespace

// --- Line list

void GUITextView::LineList::Append(std::string_view text, bool soft) {
    // mStore may hold more lines than mCount says; the spare ones are overwritten, which reuses
    // the memory of their strings.
    if (mCount == mStore.size())
        mStore.emplace_back();
    Line& line = mStore[mCount++];
    line.text.assign(text.data(), text.size());
    line.soft = soft;
}

void GUITextView::LineList::swap(LineList& other) noexcept {
    mStore.swap(other.mStore);
    std::swap(mCount, other.mCount);
}

// --- Construction

GUITextView::GUITextView() : mFont(GUIDefaultFont), mFontSize(GUIDefaultFontSize) {
    GUIStyle& style = GUIStyle::Get();
    SetBackgroundColor(style.GetColor("textArea.background"));
    mTextColor = style.GetColor("textArea.text");
    // A negative advance means not measured yet; MeasureText fills entries on first use.
    mAdvances.fill(-1.0f);
    OnLayout();
    mLines.Append({}, false);
}

GUITextView::~GUITextView() = default;

// --- Text

void GUITextView::SetText(const std::string& text) {
    mLines.clear();
    // Most texts have no tab and are split as they are.
    std::string_view rest(text);
    if (text.find('\t') != std::string::npos) {
        mExpanded = ExpandTabs(text, kTabWidth, 0);
        rest = mExpanded;
    }
    for (;;) {
        const std::size_t feed = rest.find('\n');
        if (feed == std::string_view::npos)
            break;
        mLines.Append(rest.substr(0, feed), false);
        rest.remove_prefix(feed + 1);
    }
    // A final line feed ends its line and opens no further one: "a\n" gives one line, "a\n\n"
    // gives "a" and an empty line. Empty text still gives one empty line.
    if (!rest.empty() || mLines.empty())
        mLines.Append(rest, false);
    SetLayoutDirty();
}

std::string GUITextView::GetText() const {
    std::string text;
    for (std::size_t k = 0; k < mLines.size(); ++k) {
        text += mLines[k].text;
        // Soft lines are joined without a separator, since wrapping keeps the spaces in the lines.
        // Each hard line gets a line feed, so text set as "a" comes back as "a\n", which SetText
        // splits into the same single line.
        if (!mLines[k].soft)
            text.push_back('\n');
    }
    return text;
}

const GUITextView::Line& GUITextView::GetLine(std::size_t index) const {
    static const Line kNone;
    return index < mLines.size() ? mLines[index] : kNone;
}

// --- Settings

void GUITextView::SetFont(int32_t font) {
    if (font == mFont)
        return;
    mFont = font;
    SetMetricsAndLayoutDirty();
}

void GUITextView::SetFontSize(int32_t size) {
    // The size passed in is unscaled while mFontSize is scaled: 13 at a scale of 1.5 gives 19.5,
    // stored as 19.
    const int32_t scaled = TruncToInt(std::floor(static_cast<float>(size) * GetScale()));
    if (scaled == mFontSize)
        return;
    mFontSize = scaled;
    SetMetricsAndLayoutDirty();
}

void GUITextView::SetLineSpacing(float spacing) {
    if (spacing == mLineSpacing)
        return;
    mLineSpacing = spacing;
    SetMetricsAndLayoutDirty();
}

void GUITextView::SetPadding(const GUIInsets& padding) {
    if (padding == mPadding)
        return;
    mPadding = padding;
    OnLayout();
    SetLayoutDirty();
}

void GUITextView::SetTextWrap(bool wrap) {
    if (wrap == mWrap)
        return;
    mWrap = wrap;
    SetLayoutDirty();
}

void GUITextView::SetOrientation(int32_t orientation) {
    if (orientation == mOrientation)
        return;
    mOrientation = orientation;
    SetLayoutDirty();
}

void GUITextView::SetTextRect(const Rectangle<float>& rect) {
    if (rect == mTextRect)
        return;
    // This rectangle lasts until the next OnLayout, which derives it again from the frame and the
    // padding.
    mTextRect = rect;
    SetLayoutDirty();
}

void GUITextView::SetContentSize(const glm::vec2& size) {
    if (size == mContentSize)
        return;
    // Layout is not marked dirty here, because this size is the result that LayoutLines and
    // WrapLines report while laying out.
    mContentSize = size;
}

// --- Layout and scale

void GUITextView::OnLayout() {
    const Rectangle<float>& frame = GetFrame();
    const Rectangle<float> rect{frame.x + mPadding.left, frame.y + mPadding.top,
                                frame.w - mPadding.left - mPadding.right,
                                frame.h - mPadding.top - mPadding.bottom};
    if (rect == mTextRect)
        return;
    mTextRect = rect;
    SetLayoutDirty();
}

void GUITextView::SetScale(float scale) {
    if (IsUsableScale(scale) && scale != GetScale()) {
        // Font size and padding already include the old scale, so they change by the ratio only.
        // The base class must get the new scale last, or GetScale would no longer return the old
        // one here.
        const float r = scale / GetScale();
        mFontSize = ScaleFontSize(mFontSize, r);
        mPadding = ScaleInsets(mPadding, r);
        SetMetricsAndLayoutDirty();
    }
    GUIView::SetScale(scale);
}

// --- Measuring and breaking

float GUITextView::UpdateFontMetrics(Graphics2D& g) {
    mMetricsDirty = false;
    mAdvances.fill(-1.0f);
    mLineHeight = g.GetLineHeight(mFontSize, mFont);
    // Rounded up to a whole step: a gap of 1.2, no spacing and a height of 14.5 give 16.
    mLineAdvance = std::ceil(g.GetLineGap(mFontSize, mFont) + mLineSpacing + mLineHeight);
    // The sign is turned so that DrawContent can add mDescent to a baseline to reach the bottom of
    // the line.
    mDescent = -g.GetDescender(mFontSize, mFont);
    mAscent = g.GetAscender(mFontSize, mFont);
    // Widths and line advance have changed, so the lines must be rebuilt; DrawContent tests the
    // layout flag after this call for that reason.
    SetLayoutDirty();
    return mAscent;
}

float GUITextView::MeasureText(Graphics2D& g, std::string_view text) {
    // Cached advances hold for one scale and one set of fallback fonts, told apart by its size.
    // Changes of font or font size empty the cache through UpdateFontMetrics.
    if (g.GetScale() != mAdvancesScale || Graphics2D::GetFallbackFonts().size() != mAdvancesFallbacks) {
        mAdvancesScale = g.GetScale();
        mAdvancesFallbacks = Graphics2D::GetFallbackFonts().size();
        mAdvances.fill(-1.0f);
    }
    // GetTextWidth adds each glyph's advance to a sum starting at 0, and measures a single
    // character as 0 + its advance.
    float width = 0.0f;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // One byte outside printable ASCII drops the partial sum and has the whole text measured
        // at once, as single bytes of a UTF-8 sequence have no width of their own.
        if (byte < 32 || byte > 126) {
            mMeasured.assign(text.data(), text.size());
            return g.GetTextWidth(mFontSize, mMeasured, mFont);
        }
        float& advance = mAdvances[byte - 32];
        if (advance < 0.0f) {
            mMeasured.assign(1, c);
            advance = g.GetTextWidth(mFontSize, mMeasured, mFont);
        }
        width += advance;
    }
    return width;
}

void GUITextView::LayoutLines(Graphics2D& g) {
    mNextLines.clear();
    mParagraph.clear();
    float widest = 0.0f;
    for (std::size_t k = 0; k < mLines.size(); ++k) {
        const Line& line = mLines[k];
        // Joins the pieces left by earlier wrapping, so turning wrapping off restores whole
        // paragraphs.
        mParagraph += line.text;
        // A soft last line cannot come from SetText or wrapping; its paragraph ends with it.
        if (line.soft && k + 1 < mLines.size())
            continue;
        widest = std::max(widest, MeasureText(g, mParagraph));
        mNextLines.Append(mParagraph, false);
        mParagraph.clear();
    }
    mLines.swap(mNextLines);
    SetContentSize({widest, static_cast<float>(mLines.size()) * mLineAdvance});
}

void GUITextView::WrapLines(Graphics2D& g, float width) {
    mNextLines.clear();
    mParagraph.clear();
    for (std::size_t k = 0; k < mLines.size(); ++k) {
        const Line& line = mLines[k];
        mParagraph += line.text;
        if (line.soft && k + 1 < mLines.size())
            continue;
        // Breaks are found afresh from the joined paragraph, so a wider view can take back words
        // that a narrower one had pushed down.
        WrapParagraph(g, width);
        mParagraph.clear();
    }
    mLines.swap(mNextLines);
    if (mLines.empty())
        mLines.Append({}, false);
    SetContentSize({width, static_cast<float>(mLines.size()) * mLineAdvance});
}

void GUITextView::WrapParagraph(Graphics2D& g, float width) {
    // Tokens: every run of bytes other than the space, and every single space.
    mWords.clear();
    // The words are views into mParagraph, which must not change until they have been placed. "ab
    // c" gives four tokens: "ab", two single spaces and "c".
    const std::string_view paragraph(mParagraph);
    std::size_t start = 0;
    while (start < paragraph.size()) {
        std::size_t end = start + 1;
        if (paragraph[start] != ' ') {
            while (end < paragraph.size() && paragraph[end] != ' ')
                ++end;
        }
        mWords.push_back(paragraph.substr(start, end - start));
        start = end;
    }

    mCurrentLine.clear();
    float used = 0.0f;
    const auto endLine = [&](bool soft) {
        mNextLines.Append(mCurrentLine, soft);
        mCurrentLine.clear();
        used = 0.0f;
    };
    for (std::string_view word : mWords) {
        while (!word.empty()) {
            const float w = MeasureText(g, word);
            if (w >= width) {
                // Too wide for any line: as many whole glyphs as fit the rest of this one, at
                // least one when the line is empty; the rest goes on in the next line.
                int64_t fitting = 0;
                float fitted = 0.0f;
                bool truncated = false;
                mMeasured.assign(word.data(), word.size());
                g.FitText(mFontSize, mMeasured, width - used, fitting, fitted, truncated, 0, mFont);
                // When nothing fits behind existing text, the line ends and the same word is tried
                // again on an empty one. Otherwise at least one code point is taken, so the loop
                // always advances.
                if (fitting > 0 || used <= 0.0f) {
                    const std::size_t bytes = CodePointPrefix(word, std::max<int64_t>(fitting, 1));
                    mCurrentLine.append(word.data(), bytes);
                    word.remove_prefix(bytes);
                }
                endLine(true);
                continue;
            }
            // An empty line takes the word even when the width is no number, so wrapping ends.
            if (used + w < width || (used == 0.0f && mCurrentLine.empty())) {
                used += w;
                mCurrentLine.append(word.data(), word.size());
                break;
            }
            endLine(true);
        }
    }
    // Runs even without any token, so an empty paragraph keeps its one empty line.
    endLine(false);
}

// --- Drawing

void GUITextView::DrawContent(Graphics2D& g) {
    // Metrics come first: they mark the layout dirty, and the layout uses the line advance.
    if (mMetricsDirty)
        UpdateFontMetrics(g);
    const float W = mTextRect.w;
    const float H = mTextRect.h;
    const bool horizontal = mOrientation == 0 || mOrientation == 2;
    if (mLayoutDirty) {
        mLayoutDirty = false;
        if (mWrap)
            WrapLines(g, horizontal ? W : H);
        else
            LayoutLines(g);
    }

    // The content size is measured along and across the text, not in x and y of the view. A
    // rectangle of 200 by 50 with orientation 1 gives 50 along and 200 across.
    const float along = horizontal ? W : H;
    const float across = horizontal ? H : W;
    const bool clipped = mClip && (mContentSize.x > along || mContentSize.y > across);
    if (clipped) {
        g.PushClipRect(Rectangle<int>(TruncToInt(mTextRect.x), TruncToInt(mTextRect.y),
                                      TruncToInt(mTextRect.w), TruncToInt(mTextRect.h)));
    }
    g.PushTranslation();
    g.Translate({mTextRect.x, mTextRect.y});

    const float A = mAscent;
    const float D = mDescent;
    const float L = mLineAdvance;
    float baseline = A;
    float step = L;
    float b = 1.0f;
    // The origin moves to the corner where the first line starts. Orientation 1 runs down with
    // lines going left, 2 runs leftwards with lines going up, and 3 runs up with lines going
    // right. Where lines advance towards negative coordinates, baseline, step and the sign b are
    // negative.
    switch (mOrientation) {
    case 1:
        g.Translate({W, 0.0f});
        baseline = -A;
        step = -L;
        b = -1.0f;
        break;
    case 2:
        g.Translate({W, H});
        baseline = -A;
        step = -L;
        b = -1.0f;
        break;
    case 3:
        g.Translate({0.0f, H});
        break;
    default:
        break;
    }
    // With 100 across and content of 40, centring shifts by 30 and far alignment by 60. Content
    // larger than the view gives a negative shift, so centred text overflows on both sides.
    if (mAlignment.vertical == 2)
        baseline += (across - mContentSize.y) * b * 0.5f;
    else if (mAlignment.vertical == 3)
        baseline += (across - mContentSize.y) * b;

    ColorRGBA colour = mTextColor;
    if (!IsEnabled())
        colour.a *= 0.5f;
    const int align = mAlignment.horizontal;
    // The baseline advances in the loop header, so lines skipped by continue still take up their
    // space.
    for (std::size_t k = 0; k < mLines.size(); ++k, baseline += step) {
        const std::string& text = mLines[k].text;
        if (text.empty())
            continue;
        // Lines wholly outside the rectangle are skipped. In orientation 0 a line covers s - A to
        // s + D: with A 12, D 4 and H 100, a baseline of 110 starts at 98 and is drawn, one of 113
        // starts at 101 and is not. Orientations 1 and 2 mirror this on the negative side.
        if (mClip) {
            const float s = baseline;
            bool outside = false;
            switch (mOrientation) {
            case 0:
                outside = s + D < 0.0f || s - A > H;
                break;
            case 1:
                outside = s - D > 0.0f || s + A < -W;
                break;
            case 2:
                outside = s - D > 0.0f || s + A < -H;
                break;
            case 3:
                outside = s + D < 0.0f || s - A > W;
                break;
            default:
                break;
            }
            if (outside)
                continue;
        }
        float offset = 0.0f;
        if (align == 2 || align == 3) {
            const float w = MeasureText(g, text);
            offset = (along - w) * b * (align == 2 ? 0.5f : 1.0f);
        }
        // For vertical text the baseline is an x position and the alignment offset runs along y,
        // negated because orientation 3 runs upwards and b has already flipped it for orientation
        // 1.
        const glm::vec2 pen = horizontal ? glm::vec2(offset, baseline) : glm::vec2(baseline, -offset);
        if (mShadow) {
            g.DrawTextAtWithShadow(pen, mFontSize, colour, text, mFont, mOrientation, mShadowOffset,
                                   &mShadowColor, 0.0f);
        } else {
            g.DrawTextAt(pen, mFontSize, colour, text, mFont, mOrientation, 0.0f);
        }
    }

    // Undone in reverse order of the pushes; the clip is popped only if one was pushed.
    g.PopTranslation();
    if (clipped)
        g.PopClipRect();
}

} // namespace v
