#include "v_gui/text/v_GUITextArea.h"

#include "v/v_Factory.h"
#include "v/v_Text.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUIDefaults.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIScale.h"
#include "v_gui/v_GUIScrollPanel.h"
#include "v_gui/v_GUIStyle.h"

#include <Poco/Logger.h>

#include <algorithm>
#include <cmath>

namespace v {

namespace {

constexpr float kBarSize = 13.0f;

Poco::Logger& TextLogger() {
    return Poco::Logger::get("v");
}

bool Before(const GUITextPosition& a, const GUITextPosition& b) {
    return a.line < b.line || (a.line == b.line && a.column < b.column);
}

// The paragraph split into runs of non-space characters and single spaces.
std::vector<std::string> Tokens(const std::string& paragraph) {
    std::vector<std::string> tokens;
    std::string word;
    for (const char c : paragraph) {
        if (c == ' ') {
            if (!word.empty())
                tokens.push_back(std::move(word));
            word.clear();
            tokens.emplace_back(" ");
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty())
        tokens.push_back(std::move(word));
    return tokens;
}

} // namespace

GUITextArea::GUITextArea() : mFont(GUIDefaultFont), mFontSize(GUIDefaultFontSize) {
    GUIStyle& style = GUIStyle::Get();
    mOutlineColor = style.GetColor("textArea.outline");
    mTextColor = style.GetColor("textArea.text");
    mCursorColor = style.GetColor("textArea.cursor");
    mSelectionColor = style.GetColor("textArea.selection");
    SetBackgroundColor(style.GetColor("textArea.background"));

    SetFlag(GUIViewFlag::TAKES_POINTERS, true);
    SetFlag(GUIViewFlag::TAKES_SCROLL, false);
    SetFlag(GUIViewFlag::FOCUSABLE, true);
    SetFlag(GUIViewFlag::KEYBOARD_FOCUS, true);
    SetFlag(GUIViewFlag::HOVER_TRACKING, true);
    SetFlag(GUIViewFlag::HOVER_COLOR, false);
    SetLayout(new GUILayoutStack());

    mScrollbarV = new GUIScrollbar();
    mScrollbarV->SetName("scrollV");
    mScrollbarV->SetSizing(GUISizing::DEFAULT, GUISizing::FILL, 1.0f, 1.0f);
    mScrollbarV->SetAlignment(GUIAlign::END, GUIAlign::START);
    mScrollbarV->SetWidth(kBarSize);
    mScrollbarV->SetVisible(false);
    mScrollbarV->Changed.AddHandler(
        EventHandler<GUITextArea, VoidEventArg>(this, &GUITextArea::OnScrollbarChanged));
    AddView(mScrollbarV);
    mScrollbarV->Release();

    mScrollbarH = new GUIScrollbar();
    mScrollbarH->SetName("scrollH");
    mScrollbarH->SetSizing(GUISizing::FILL, GUISizing::DEFAULT, 1.0f, 1.0f);
    mScrollbarH->SetAlignment(GUIAlign::START, GUIAlign::END);
    mScrollbarH->SetHeight(kBarSize);
    mScrollbarH->SetVisible(false);
    mScrollbarH->Changed.AddHandler(
        EventHandler<GUITextArea, VoidEventArg>(this, &GUITextArea::OnScrollbarChanged));
    AddView(mScrollbarH);
    mScrollbarH->Release();
    // The knob touches the bar's long sides and keeps one unit from its ends.
    mScrollbarV->Insets = GUIInsets{1.0f, 1.0f, 0.0f, 0.0f};
    mScrollbarH->Insets = GUIInsets{0.0f, 0.0f, 1.0f, 1.0f};

    mScrollCorner = new GUIView();
    mScrollCorner->SetBackgroundColor(mScrollbarV->GetBackgroundColor());
    mScrollCorner->SetSizing(GUISizing::DEFAULT, GUISizing::DEFAULT, 1.0f, 1.0f);
    mScrollCorner->SetAlignment(GUIAlign::END, GUIAlign::END);
    mScrollCorner->SetSize(kBarSize, kBarSize);
    mScrollCorner->SetVisible(false);
    AddView(mScrollCorner);
    mScrollCorner->Release();

    const Rectangle<float>& f = GetFrame();
    mTextRect = {f.x + mPadding.left, f.y + mPadding.top, f.w - mPadding.left - mPadding.right,
                 f.h - mPadding.top - mPadding.bottom};
    mLines.push_back(Line());
}

GUITextArea::~GUITextArea() {
    for (GUIScrollbar* bar : {mScrollbarV, mScrollbarH})
        bar->Changed.RemoveHandler(
            EventHandler<GUITextArea, VoidEventArg>(this, &GUITextArea::OnScrollbarChanged));
}

bool GUITextArea::OnScrollbarChanged(void* /*sender*/, VoidEventArg& /*arg*/) {
    mScrollbarsDirty = true;
    return false;
}

// --- Text

std::string GUITextArea::GetText() const {
    std::string text;
    for (const Line& line : mLines) {
        text += line.text;
        if (!line.softBreak)
            text += '\n';
    }
    return text;
}

void GUITextArea::SetText(const std::string& text) {
    Deselect();
    SetCursorPosition({0, 0}, false);
    mLines.clear();
    const std::string expanded = ExpandTabs(text, mTabWidth);
    // Every "\n" ends a piece, empty pieces kept; the piece after the last one is dropped when empty.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = expanded.find('\n', start);
        if (end == std::string::npos) {
            if (start < expanded.size()) {
                const std::string piece = expanded.substr(start);
                mLines.push_back(Line{piece, false, UTF8Length(piece)});
            }
            break;
        }
        const std::string piece = expanded.substr(start, end - start);
        mLines.push_back(Line{piece, false, UTF8Length(piece)});
        start = end + 1;
    }
    if (mLines.empty())
        mLines.push_back(Line());
    mAnchor = {0, 0};
    mLayoutDirty = true;
    mScrollbarsDirty = true;
    mCursorDirty = true;
    mEdited = true;
}

// --- Positions

GUITextPosition GUITextArea::Clamped(const GUITextPosition& position) const {
    GUITextPosition p = position;
    if (mLines.empty())
        return {0, 0};
    p.line = std::min(p.line, mLines.size() - 1);
    p.column = std::min(p.column, mLines[p.line].length);
    return p;
}

std::size_t GUITextArea::GetOffsetFromPos(const GUITextPosition& position) const {
    std::size_t sum = 0;
    for (std::size_t i = 0; i < mLines.size(); ++i) {
        const Line& line = mLines[i];
        const std::size_t span = line.length + (line.softBreak ? 0 : 1);
        if (i == position.line)
            return sum + std::min(position.column, span);
        sum += span;
    }
    return sum;
}

GUITextPosition GUITextArea::GetPosFromOffset(std::size_t offset) const {
    if (mLines.empty())
        return {0, 0};
    for (std::size_t i = 0; i < mLines.size(); ++i) {
        const Line& line = mLines[i];
        if (offset <= line.length)
            return {offset, i};
        offset -= line.length + (line.softBreak ? 0 : 1);
    }
    poco_debug_f2(TextLogger(),
                  "GUITextArea::GetPosFromOffset: offset beyond end of document (y: %z, lines: %z)",
                  mLines.size(), mLines.size());
    return {mLines.back().length, mLines.size() - 1};
}

GUITextPosition GUITextArea::GetCursorPosition() const {
    GUITextPosition p = mCursor;
    if (p.line < mLines.size())
        p.column = std::min(p.column, mLines[p.line].length);
    return p;
}

std::size_t GUITextArea::GetCursorOffset() const {
    return GetOffsetFromPos(GetCursorPosition());
}

void GUITextArea::SetCursorOffset(std::size_t offset, bool scroll) {
    SetCursorPosition(GetPosFromOffset(offset), scroll);
}

void GUITextArea::SetCursorPosition(const GUITextPosition& position, bool scroll) {
    if (position == mCursor && !scroll)
        return;
    mCursor = position;
    mCursorDirty = true;
    if (scroll)
        mScrollToCursor = true;
}

// --- Selection

void GUITextArea::Deselect() {
    mSelectionEmpty = true;
}

GUITextSelection GUITextArea::GetSelection() const {
    GUITextSelection s;
    if (mSelectionEmpty) {
        s.start = mCursor;
        s.end = mCursor;
        s.direction = 0;
    } else if (Before(mCursor, mAnchor)) {
        s.start = mCursor;
        s.end = mAnchor;
        s.direction = 1;
    } else {
        s.start = mAnchor;
        s.end = mCursor;
        s.direction = 2;
    }
    for (GUITextPosition* p : {&s.start, &s.end})
        if (p->line < mLines.size())
            p->column = std::min(p->column, mLines[p->line].length);
    return s;
}

void GUITextArea::SetSelectionRange(std::size_t offset, std::size_t length) {
    SetSelection({GetPosFromOffset(offset), GetPosFromOffset(offset + length), 2});
}

void GUITextArea::SetSelection(const GUITextSelection& selection) {
    GUITextPosition low = selection.start;
    GUITextPosition high = selection.end;
    if (Before(high, low))
        std::swap(low, high);
    low = Clamped(low);
    high = Clamped(high);
    if (selection.direction == 0 || selection.direction == 1) {
        SetCursorPosition(low, false);
        mAnchor = high;
    } else if (selection.direction == 2) {
        SetCursorPosition(high, false);
        mAnchor = low;
    }
    mSelectionEmpty = mCursor == mAnchor;
}

std::string GUITextArea::LineSlice(std::size_t line, std::size_t from, std::size_t to) const {
    if (line >= mLines.size() || to <= from)
        return std::string();
    return UTF8Substring(mLines[line].text, static_cast<int>(from), static_cast<int>(to - from));
}

std::string GUITextArea::GetSelectedText() const {
    if (mSelectionEmpty)
        return std::string();
    const GUITextSelection s = GetSelection();
    if (s.start.line == s.end.line)
        return LineSlice(s.start.line, s.start.column, s.end.column);
    if (s.start.line >= mLines.size())
        return std::string();
    std::string text = LineSlice(s.start.line, s.start.column, mLines[s.start.line].length);
    if (!mLines[s.start.line].softBreak)
        text += '\n';
    for (std::size_t i = s.start.line + 1; i < s.end.line && i < mLines.size(); ++i) {
        text += mLines[i].text;
        if (!mLines[i].softBreak)
            text += '\n';
    }
    text += LineSlice(s.end.line, 0, s.end.column);
    return text;
}

// --- Settings

void GUITextArea::SetFont(int32_t font) {
    if (font == mFont)
        return;
    mFont = font;
    mMetricsDirty = mLayoutDirty = mScrollbarsDirty = mCursorDirty = true;
}

void GUITextArea::SetFontSize(int32_t size) {
    const int32_t scaled = TruncToInt(std::floor(static_cast<float>(size) * GetScale()));
    if (scaled == mFontSize)
        return;
    mFontSize = scaled;
    mMetricsDirty = mLayoutDirty = mScrollbarsDirty = mCursorDirty = true;
}

void GUITextArea::SetTextPadding(const GUIInsets& padding) {
    mPadding = padding;
    OnLayout();
    mLayoutDirty = mScrollbarsDirty = mCursorDirty = true;
}

void GUITextArea::SetWordWrap(bool on) {
    if (on == mWordWrap)
        return;
    mWordWrap = on;
    mLayoutDirty = true;
}

void GUITextArea::SetScale(float scale) {
    const float old = GetScale();
    if (IsUsableScale(scale) && scale != old) {
        const float k = scale / old;
        mFontSize = ScaleFontSize(mFontSize, k);
        mPadding = ScaleInsets(mPadding, k);
        mMetricsDirty = mLayoutDirty = mScrollbarsDirty = mCursorDirty = true;
    }
    GUIView::SetScale(scale);
}

// --- Layout

void GUITextArea::OnLayout() {
    const Rectangle<float>& f = GetFrame();
    const float barW = mScrollbarV->IsVisible() ? mScrollbarV->GetFrame().w : 0.0f;
    const float barH = mScrollbarH->IsVisible() ? mScrollbarH->GetFrame().h : 0.0f;
    const Rectangle<float> rect(f.x + mPadding.left, f.y + mPadding.top,
                                f.w - mPadding.left - mPadding.right - barW,
                                f.h - mPadding.top - mPadding.bottom - barH);
    if (rect.x != mTextRect.x || rect.y != mTextRect.y || rect.w != mTextRect.w || rect.h != mTextRect.h) {
        mTextRect = rect;
        mLayoutDirty = true;
    }
    mScrollbarsDirty = true;
}

void GUITextArea::RunPendingPasses(Graphics2D& g) {
    if (mMetricsDirty)
        UpdateFontMetrics(g);
    if (mLayoutDirty) {
        if (mWordWrap)
            RelayoutWrapped(g);
        else
            RelayoutUnwrapped(g);
    }
    if (mScrollbarsDirty)
        UpdateScrollbars();
    // A changed text rectangle asks for one more wrap at the new width.
    if (mLayoutDirty) {
        if (mWordWrap)
            RelayoutWrapped(g);
        else
            RelayoutUnwrapped(g);
        if (mScrollbarsDirty)
            UpdateScrollbars();
    }
    if (mCursorDirty || mScrollToCursor || mResetPreferredX)
        UpdateCursor(g);
}

void GUITextArea::UpdateFontMetrics(Graphics2D& g) {
    mMetricsDirty = false;
    mLineHeight = g.GetLineHeight(mFontSize, mFont);
    mLinePitch = std::ceil(g.GetLineGap(mFontSize, mFont) + mLineHeight);
    mDescent = -g.GetDescender(mFontSize, mFont);
    mAscent = g.GetAscender(mFontSize, mFont);
    mSpaceWidth = g.GetTextWidth(mFontSize, " ", mFont);
    mFixedWidth = g.IsFixedWidthFont(mFont);
    mLayoutDirty = mScrollbarsDirty = mCursorDirty = true;
}

void GUITextArea::SetContentSize(const glm::vec2& size) {
    if (size == mContentSize)
        return;
    mContentSize = size;
    mScrollbarsDirty = true;
}

void GUITextArea::RestoreCursor(std::size_t cursorOffset, std::size_t anchorOffset) {
    SetCursorPosition(GetPosFromOffset(cursorOffset), false);
    mAnchor = GetPosFromOffset(anchorOffset);
}

void GUITextArea::RelayoutWrapped(Graphics2D& g) {
    mLayoutDirty = false;
    const std::size_t cursorOffset = GetOffsetFromPos(mCursor);
    const std::size_t anchorOffset = GetOffsetFromPos(mAnchor);
    const float width = mTextRect.w;

    std::vector<Line> lines;
    std::string piece;
    float used = 0.0f;
    const auto emit = [&]() {
        lines.push_back(Line{piece, true, UTF8Length(piece)});
        piece.clear();
        used = 0.0f;
    };
    std::string paragraph;
    for (const Line& line : mLines) {
        paragraph += line.text;
        if (line.softBreak)
            continue;
        for (std::string w : Tokens(paragraph)) {
            while (!w.empty()) {
                const float tw = g.GetTextWidth(mFontSize, w, mFont);
                if (tw < width) {
                    used += tw;
                    if (used < width) {
                        piece += w;
                        break;
                    }
                    emit();
                    continue;
                }
                // A token no line can hold: cut it where the room left ends.
                std::int64_t count = 0;
                float fitted = 0.0f;
                bool truncated = false;
                g.FitText(mFontSize, w, width - used, count, fitted, truncated, 0, mFont);
                if (count <= 0 && used > 0.0f) {
                    emit();
                    continue;
                }
                const int take = static_cast<int>(std::max<std::int64_t>(count, 1));
                piece += UTF8Substring(w, 0, take);
                w = UTF8Substring(w, take);
                emit();
            }
        }
        lines.push_back(Line{piece, false, UTF8Length(piece)});
        piece.clear();
        used = 0.0f;
        paragraph.clear();
    }
    if (lines.empty())
        lines.push_back(Line());
    mLines = std::move(lines);
    RestoreCursor(cursorOffset, anchorOffset);
    SetContentSize({mTextRect.w, static_cast<float>(mLines.size()) * mLinePitch});
}

void GUITextArea::RelayoutUnwrapped(Graphics2D& g) {
    mLayoutDirty = false;
    const std::size_t cursorOffset = GetOffsetFromPos(mCursor);
    const std::size_t anchorOffset = GetOffsetFromPos(mAnchor);
    std::vector<Line> lines;
    std::string paragraph;
    float widest = 0.0f;
    for (const Line& line : mLines) {
        paragraph += line.text;
        if (line.softBreak)
            continue;
        widest = std::max(widest, g.GetTextWidth(mFontSize, paragraph, mFont));
        lines.push_back(Line{paragraph, false, UTF8Length(paragraph)});
        paragraph.clear();
    }
    if (lines.empty())
        lines.push_back(Line());
    mLines = std::move(lines);
    RestoreCursor(cursorOffset, anchorOffset);
    SetContentSize({widest, static_cast<float>(mLines.size()) * mLinePitch});
}

void GUITextArea::UpdateScrollbars() {
    mScrollbarsDirty = false;
    const auto shown = [](int policy, float content, float room) {
        return policy == 0 ? content > room : policy == 1;
    };
    const bool showV = shown(mScrollbarPolicy.vertical, mContentSize.y, mTextRect.h);
    const bool showH = shown(mScrollbarPolicy.horizontal, mContentSize.x, mTextRect.w);
    mScrollbarV->SetVisible(showV);
    mScrollbarH->SetVisible(showH);
    mScrollCorner->SetVisible(showV && showH);
    if (showV && showH) {
        mScrollbarV->SetMargins(0.0f, mScrollbarH->GetFrame().h, 0.0f, 0.0f);
        mScrollbarH->SetMargins(0.0f, 0.0f, 0.0f, mScrollbarV->GetFrame().w);
        mScrollCorner->SetSize(mScrollbarV->GetFrame().w, mScrollbarH->GetFrame().h);
    } else {
        mScrollbarV->SetMargins(0.0f, 0.0f, 0.0f, 0.0f);
        mScrollbarH->SetMargins(0.0f, 0.0f, 0.0f, 0.0f);
    }

    const Rectangle<float>& f = GetFrame();
    float availableW = f.w - mPadding.left - mPadding.right;
    float availableH = f.h - mPadding.top - mPadding.bottom;
    if (mContentSize.y > mTextRect.h) {
        if (showV)
            availableW -= mScrollbarV->GetFrame().w;
        mScrollOffset.y = std::round((mTextRect.h - mContentSize.y) * mScrollbarV->GetPosition());
        mScrollbarV->SetKnobSize(mTextRect.h / mContentSize.y);
    } else {
        mScrollOffset.y = 0.0f;
        mScrollbarV->SetPosition(0.0f);
        mScrollbarV->SetKnobSize(0.0f);
    }
    if (mContentSize.x > mTextRect.w) {
        if (showH)
            availableH -= mScrollbarH->GetFrame().h;
        mScrollOffset.x = std::round((mTextRect.w - mContentSize.x) * mScrollbarH->GetPosition());
        mScrollbarH->SetKnobSize(mTextRect.w / mContentSize.x);
    } else {
        mScrollOffset.x = 0.0f;
        mScrollbarH->SetPosition(0.0f);
        mScrollbarH->SetKnobSize(0.0f);
    }
    if (availableW != mTextRect.w || availableH != mTextRect.h) {
        mTextRect.w = availableW;
        mTextRect.h = availableH;
        mLayoutDirty = true;
        mScrollbarsDirty = true;
    }
    SetFlag(GUIViewFlag::TAKES_SCROLL, mContentSize.y > mTextRect.h || mContentSize.x > mTextRect.w);
}

void GUITextArea::UpdateCursor(Graphics2D& g) {
    mCursorDirty = false;
    if (mLines.empty()) {
        poco_debug(TextLogger(), "GUITextArea::UpdateCursor: mLines is empty");
        mLines.push_back(Line());
    }
    if (mCursor.line >= mLines.size()) {
        poco_debug_f2(TextLogger(), "GUITextArea::UpdateCursor: cursor line out of range (y: %z, lines: %z)",
                      mCursor.line, mLines.size());
        mCursor.line = mLines.size() - 1;
    }
    const Line& line = mLines[mCursor.line];
    mCursorY = static_cast<float>(mCursor.line) * mLinePitch;
    mCursorX =
        g.GetTextWidth(mFontSize, LineSlice(mCursor.line, 0, std::min(mCursor.column, line.length)), mFont);
    if (mResetPreferredX) {
        mResetPreferredX = false;
        mPreferredX = mCursorX;
    }
    if (!mScrollToCursor)
        return;
    mScrollToCursor = false;
    if (mContentSize.y > mTextRect.h) {
        const float room = mTextRect.h - mContentSize.y;
        if (mCursorY + mScrollOffset.y < 0.0f) {
            mScrollbarV->SetPosition(-mCursorY / room);
            mScrollbarsDirty = true;
        } else if (mTextRect.h < mCursorY + mScrollOffset.y + mLinePitch) {
            mScrollbarV->SetPosition((mTextRect.h - (mCursorY + mLinePitch)) / room);
            mScrollbarsDirty = true;
        }
    }
    if (mContentSize.x > mTextRect.w) {
        float target = 0.0f;
        bool move = false;
        if (mScrollOffset.x + mCursorX < 0.0f) {
            target = -mCursorX;
            move = true;
        } else if (mScrollOffset.x + mCursorX > mTextRect.w) {
            target = mTextRect.w - mCursorX;
            move = true;
        }
        if (move) {
            mScrollbarH->SetPosition(target / (mTextRect.w - mContentSize.x));
            mScrollbarsDirty = true;
        }
    }
}

// --- Drawing

void GUITextArea::DrawContent(Graphics2D& g) {
    RunPendingPasses(g);
    const bool overflows = mContentSize.y > mTextRect.h || mContentSize.x > mTextRect.w;
    if (overflows) {
        g.PushClipRect(Rectangle<int>(static_cast<int>(mTextRect.x), static_cast<int>(mTextRect.y),
                                      static_cast<int>(mTextRect.w), static_cast<int>(mTextRect.h)));
    }
    mVisibleLineCount = 0;
    const bool selecting = !mSelectionEmpty;
    const GUITextSelection selection = GetSelection();
    const float top = mTextRect.y;
    const float bottom = mTextRect.y + mTextRect.h;
    for (std::size_t i = 0; i < mLines.size(); ++i) {
        const float baseline = mTextRect.y + mScrollOffset.y + mAscent + static_cast<float>(i) * mLinePitch;
        if (baseline + mDescent < top)
            continue;
        if (baseline - mAscent > bottom)
            break;
        ++mVisibleLineCount;
        const Line& line = mLines[i];
        if (line.text.empty())
            continue;
        const float x = mTextRect.x + mScrollOffset.x;
        if (selecting && selection.start.line <= i && i <= selection.end.line) {
            const std::size_t from = i == selection.start.line ? selection.start.column : 0;
            const std::size_t to = i == selection.end.line ? selection.end.column : line.length;
            const float x0 = g.GetTextWidth(mFontSize, LineSlice(i, 0, from), mFont);
            const float w = g.GetTextWidth(mFontSize, LineSlice(i, from, to), mFont);
            g.FillRect({x + x0, baseline - mAscent, w, mLinePitch}, mSelectionColor);
        }
        ColorRGBA colour = mTextColor;
        if (!IsEnabled())
            colour.a *= 0.5f;
        g.DrawTextAt({x, baseline}, mFontSize, colour, line.text, mFont, 0,
                     std::fabs(mScrollOffset.x) + GetFrame().w);
    }
    if (mFocused && IsEditable()) {
        float cx = mTextRect.x + mScrollOffset.x + mCursorX;
        if (cx + 1.0f >= mTextRect.x + mTextRect.w)
            cx -= 1.0f;
        const float cy = mTextRect.y + mScrollOffset.y + mCursorY;
        g.FillRect({cx, cy, std::max(mCursorWidth * GetScale(), 1.0f), mLineHeight}, mCursorColor);
    }
    if (overflows)
        g.PopClipRect();
}

class textAreaViewFactory final : public RegisteredFactory<GUIView, GUITextArea> {
public:
    textAreaViewFactory() : RegisteredFactory("textArea") {}
};
static textAreaViewFactory sTextAreaFactory;

} // namespace v
