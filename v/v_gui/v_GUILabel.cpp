/*
 * Draws one line of text and measures it only while drawing, since the measurements come from the
 * graphics object. Setters just store values and raise two flags: one asks for new metrics, the
 * other for a new automatic width. The next draw settles the metrics first, then the width, and
 * only then reads the frame to place, clip and paint the text. The hyperlink adds a click that
 * opens its link before it notifies its listeners, and a cursor that is pushed and popped with the
 * hover.
 */
#include "v_gui/v_GUILabel.h"

#include "v_base/v_Factory.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIDefaults.h"
#include "v_gui/v_GUIScale.h"
#include "v_gui/v_GUIStyle.h"
#include "v_system/v_Platform.h"

#include <algorithm>

namespace v {

namespace {

constexpr int kHandCursor = 6;

} // namespace

GUILabel::GUILabel() : GUILabel(std::string(), GUIDefaultFontSize, GUIAlign{1, 2}) {}

GUILabel::GUILabel(const std::string& text) : GUILabel(text, GUIDefaultFontSize, GUIAlign{1, 2}) {}

GUILabel::GUILabel(const std::string& text, int32_t fontSize, const GUIAlign& textAlignment)
    : mFontSize(fontSize), mFont(GUIDefaultFont), mText(text), mTextAlignment(textAlignment) {
    mPadding = GUIInsets{0.0f, 0.0f, 2.0f, 2.0f};
    GUIStyle& style = GUIStyle::Get();
    SetBackgroundColor(style.GetColor("label.background"));
    SetForegroundColor(style.GetColor("label.text"));
}

void GUILabel::SetText(const std::string& text) {
    mText = text;
    mMetricsDirty = true;
    mWidthPending = true;
}

void GUILabel::SetFontSize(int32_t size) {
    mFontSize = size;
    mMetricsDirty = true;
    mWidthPending = true;
}

void GUILabel::SetFont(int32_t font) {
    mFont = font;
    mMetricsDirty = true;
    mWidthPending = true;
}

void GUILabel::SetAutoWidth(bool on) {
    mAutoWidth = on;
    if (on)
        mWidthPending = true;
}

void GUILabel::DrawContent(Graphics2D& g) {
    // Returning before the flags are looked at leaves them raised, so an auto-width label whose
    // text becomes empty keeps its old width until it has text again.
    if (mText.empty() || mFontSize == 0)
        return;
    if (mMetricsDirty) {
        mMetricsDirty = false;
        mLineHeight = g.GetLineHeight(mFontSize, mFont);
        mTextWidth = g.GetTextWidth(mFontSize, mText, mFont);
    }
    // Needs the text width measured just above, and must come before the frame is read below so
    // that this same draw uses the new width.
    if (mAutoWidth && mWidthPending) {
        mWidthPending = false;
        SetWidth(mPadding.left + mTextWidth + mPadding.right);
    }
    const Rectangle<float>& frame = GetFrame();
    const Rectangle<float> rect(frame.x + mPadding.left, frame.y + mPadding.top,
                                frame.w - mPadding.left - mPadding.right,
                                frame.h - mPadding.top - mPadding.bottom);
    if (rect.w <= 0.0f || rect.h <= 0.0f)
        return;
    const bool upright = mOrientation == 0 || mOrientation == 2;
    // Orientations 1 and 3 run the text along the height, so the two sides swap. Text 120 long and
    // 20 high fits a 30 x 150 rectangle when turned (120 <= 150, 20 <= 30) but overflows it
    // upright (120 > 30).
    const bool overflows = upright ? (mTextWidth > rect.w || mLineHeight > rect.h)
                                   : (mTextWidth > rect.h || mLineHeight > rect.w);
    const bool clipped = mClip && overflows;
    // The flag is kept in a local because the pop at the end must match this push exactly.
    if (clipped) {
        g.PushClipRect(Rectangle<int>(static_cast<int>(rect.x), static_cast<int>(rect.y),
                                      static_cast<int>(rect.w), static_cast<int>(rect.h)));
    }
    ColorRGBA colour = GetForegroundColor();
    if (!IsEnabled())
        colour.a *= 0.5f;
    if (mShadow) {
        // The factor handed to the shadow follows the view's scale only downwards: 0.5 stays 0.5,
        // while 2 is capped at 1.
        const float s = std::min(GetScale(), 1.0f);
        g.DrawTextWithShadow(rect, mFontSize, colour, mTextAlignment.horizontal, mTextAlignment.vertical,
                             mText, mFont, mOrientation, glm::vec2(s, s), &mShadowColor);
    } else {
        g.DrawText(rect, mFontSize, colour, mTextAlignment.horizontal, mTextAlignment.vertical, mText, mFont,
                   mOrientation);
    }
    if (clipped)
        g.PopClipRect();
}

void GUILabel::SetScale(float scale) {
    if (IsUsableScale(scale) && scale != GetScale()) {
        // The ratio is relative to the current scale, so the base call that stores the new one has
        // to come last. Going from 1 to 2 and then to 3 multiplies by 2 and then by 1.5: a font
        // size of 12 becomes 24, then 36.
        const float ratio = scale / GetScale();
        mFontSize = ScaleFontSize(mFontSize, ratio);
        mPadding = ScaleInsets(mPadding, ratio);
        mMetricsDirty = true;
        mWidthPending = true;
    }
    GUIView::SetScale(scale);
}

GUIHyperlink::GUIHyperlink() : GUIHyperlink(std::string(), GUIDefaultFontSize, GUIAlign{1, 2}) {}

// The initial text doubles as the link. The two are separate afterwards: changing the text leaves
// the link as it was.
GUIHyperlink::GUIHyperlink(const std::string& text, int32_t fontSize, const GUIAlign& textAlignment)
    : GUILabel(text, fontSize, textAlignment), mLink(text) {
    SetFlag(GUIViewFlag::TAKES_POINTERS, true);
    SetFlag(GUIViewFlag::HOVER_TRACKING, true);
    SetFlag(GUIViewFlag::HOVER_COLOR, false);
    SetAutoWidth(true);
}

void GUIHyperlink::OnPointerUp(uint32_t, int32_t, float x, float y) {
    // From GUI space to the space of the frame; the edges count as inside.
    const glm::vec2 p = ConvertFromGUI({x, y});
    const Rectangle<float>& f = GetFrame();
    if (p.x < f.x || p.x > f.x + f.w || p.y < f.y || p.y > f.y + f.h)
        return;
    // The view may be released by a handler of Clicked.
    const Ptr self(this, true);
    if (!mLink.empty()) {
        // A copy: the opener may replace the GUI's own.
        const GUI* gui = GetShowingGUI();
        const GUI::LinkOpener opener = gui != nullptr ? gui->GetLinkOpener() : GUI::LinkOpener();
        if (opener)
            opener(mLink);
        else
            OpenURL(mLink);
    }
    VoidEventArg arg;
    Clicked.Notify(this, arg);
}

void GUIHyperlink::OnHoverBegin() {
    // Pushes must be balanced by the pop when the hover ends, or the hand would stay on the
    // display's cursor stack.
    if (Display* display = Display::GetCurrent())
        display->PushCursor(kHandCursor);
}

void GUIHyperlink::OnHoverEnd() {
    if (Display* display = Display::GetCurrent())
        display->PopCursor();
}

class labelViewFactory final : public RegisteredFactory<GUIView, GUILabel> {
public:
    labelViewFactory() : RegisteredFactory("label") {}
};
static labelViewFactory sLabelFactory;

class hyperlinkViewFactory final : public RegisteredFactory<GUIView, GUIHyperlink> {
public:
    hyperlinkViewFactory() : RegisteredFactory("hyperlink") {}
};
static hyperlinkViewFactory sHyperlinkFactory;

} // namespace v
