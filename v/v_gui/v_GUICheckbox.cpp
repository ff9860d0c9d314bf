/*
 * Keeps a checked flag and a check-mark child in step, and paints the box, the caption and the
 * highlights around them. A pointer released within the frame flips the flag through SetChecked
 * and then fires Changed. PlaceIcon derives the mark's frame from the view's height, once at
 * construction and again at each layout. Draw paints from back to front: box, shading, caption,
 * children, highlights, so the mark lies over the box.
 */
#include "v_gui/v_GUICheckbox.h"

#include "v_base/v_Factory.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIDefaults.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIScale.h"
#include "v_gui/v_GUIStandardIcon.h"
#include "v_gui/v_GUIStyle.h"

#include <algorithm>
#include <cmath>

namespace v {

namespace {

constexpr float kCornerRadius = 3.0f;
// The shading every view draws: a faint white at the top fading out towards the bottom.
constexpr ColorRGBA kShadingTop(1.0f, 1.0f, 1.0f, 0.05f);
constexpr ColorRGBA kShadingBottom(0.0f, 0.0f, 0.0f, 0.0f);

} // namespace

GUICheckbox::GUICheckbox() : GUICheckbox(false) {}

GUICheckbox::GUICheckbox(bool checked)
    : mChecked(checked), mFontSize(GUIDefaultFontSize), mFont(GUIDefaultFont) {
    // The caption keeps the view's "default.foreground".
    SetBackgroundColor(GUIStyle::Get().GetColor("button.background.off"));
    SetFlag(GUIViewFlag::TAKES_POINTERS, true);
    SetFlag(GUIViewFlag::HOVER_TRACKING, true);
    SetFlag(GUIViewFlag::SHADING, true);
    mIcon = &Add<GUIStandardIcon>(GUIStandardIcon::CHECK);
    mIcon->SetName("icon");
    mIcon->SetVisible(checked);
    PlaceIcon();
}

GUICheckbox::~GUICheckbox() = default;

void GUICheckbox::PlaceIcon() {
    const float h = GetFrame().h;
    // The inset is 30% of the height but at least 1: a height of 20 gives u = 6 and an 8 by 8 mark
    // at (6, 6).
    const float u = std::max(1.0f, 0.3f * h);
    mIcon->SetFrame({u, u, h - 2.0f * u, h - 2.0f * u});
}

void GUICheckbox::SetChecked(bool checked) {
    mChecked = checked;
    mIcon->SetVisible(checked);
}

void GUICheckbox::OnPointerUp(uint32_t, int32_t, float x, float y) {
    // From GUI space to the parent's space, where the frame lives; the edges count as inside.
    const glm::vec2 p = ConvertFromGUI({x, y});
    const Rectangle<float>& f = GetFrame();
    if (p.x < f.x || p.x > f.x + f.w || p.y < f.y || p.y > f.y + f.h)
        return;
    // A handler of Changed may release the box.
    const Ptr self(this, true);
    // The flip comes before the event, so a handler that calls IsChecked reads the new state.
    if (!mFixedState)
        SetChecked(!mChecked);
    VoidEventArg arg;
    Changed.Notify(this, arg);
}

void GUICheckbox::OnLayout() {
    PlaceIcon();
}

void GUICheckbox::Draw(Graphics2D& g) {
    if (!IsVisible())
        return;
    // An invalid layout is updated first, because the frame and the children are used below.
    if (GetLayout() != nullptr && !GetLayout()->IsValid())
        GetLayout()->Update(*this);
    const bool rounded = GetFlag(GUIViewFlag::ROUNDED);
    const bool enabled = IsEnabled();
    const Rectangle<float>& frame = GetFrame();
    const float h = frame.h;

    ColorRGBA boxColour = GetBackgroundColor();
    // The hover colour takes precedence; the half alpha of a disabled box applies only when it is
    // not used.
    if (GUI::GetHoveredView() == this && GetFlag(GUIViewFlag::HOVER_COLOR))
        boxColour = GetHoverColor();
    else if (!enabled)
        boxColour.a *= 0.5f;
    const Rectangle<float> box(frame.x, frame.y, h, h);
    if (rounded)
        g.FillRoundedRect(box, kCornerRadius, boxColour);
    else
        g.FillRect(box, boxColour);
    if (GetFlag(GUIViewFlag::SHADING))
        g.FillRectGradient(box, kShadingTop, kShadingTop, kShadingBottom, kShadingBottom);

    if (!mText.empty()) {
        // The caption starts one box width plus 5 scaled units in: with h = 20 and scale 1 the gap
        // is 25, which leaves 95 of a 120 wide view.
        const float gap = h + 5.0f * GetScale();
        ColorRGBA textColour = GetForegroundColor();
        if (!enabled)
            textColour.a *= 0.5f;
        g.DrawText({frame.x + gap, frame.y, frame.w - gap, h}, mFontSize, textColour, 1, 2, mText, mFont, 0);
    }

    DrawChildren(g);

    if (GetFlag(GUIViewFlag::HIGHLIGHT)) {
        if (rounded)
            g.FillRoundedRect(frame, kCornerRadius, GetHighlightColor());
        else
            g.FillRect(frame, GetHighlightColor());
    }
    if (GetFlag(GUIViewFlag::HIGHLIGHT_OUTLINE)) {
        if (rounded)
            g.DrawRoundedRect(frame, 1.0f, kCornerRadius, GetHighlightOutlineColor());
        else
            g.DrawRect(frame, 1.0f, GetHighlightOutlineColor());
    }
}

void GUICheckbox::SetScale(float scale) {
    // The ratio needs the old scale, so this must run before the base class takes the new one.
    // Going from 1 to 2 passes a ratio of 2.
    if (IsUsableScale(scale) && scale != GetScale())
        mFontSize = ScaleFontSize(mFontSize, scale / GetScale());
    GUIView::SetScale(scale);
}

class checkBoxViewFactory final : public RegisteredFactory<GUIView, GUICheckbox> {
public:
    checkBoxViewFactory() : RegisteredFactory("checkBox") {}
};
static checkBoxViewFactory sCheckBoxFactory;

} // namespace v
