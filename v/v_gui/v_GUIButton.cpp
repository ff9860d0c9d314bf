/*
 * Turns pointer input into an on or off look and Pressed events, which carry true for a press and
 * false for a release inside the button. Outside toggle mode the look follows the pointer. In
 * toggle mode the pointer handlers leave mOn alone and just notify, so the state changes through
 * SetOn.
 */
#include "v_gui/v_GUIButton.h"

#include "v_base/v_Factory.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIStyle.h"

namespace v {

GUIButton::GUIButton() {
    GUIStyle& style = GUIStyle::Get();
    mBackgroundOff = style.GetColor("button.background.off");
    mBackgroundOn = style.GetColor("button.background.on");
    mForegroundOn = style.GetColor("button.foreground.on");
    SetBackgroundColor(mBackgroundOff);
    SetForegroundColor(style.GetColor("button.foreground.off"));
    SetFlag(GUIViewFlag::SHADING, true);
    SetFlag(GUIViewFlag::TAKES_POINTERS, true);
    SetFlag(GUIViewFlag::HOVER_TRACKING, true);

    auto* layout = new GUILayoutStack();
    layout->SetDefaultSizing(GUISizing{GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f});
    layout->SetDefaultAlignment(GUIAlign{GUIAlign::CENTER, GUIAlign::CENTER});
    SetLayout(layout);

    // Added after the foreground colour is set, because the label copies it below.
    mLabel = &Add<GUILabel>();
    mLabel->SetFlag(GUIViewFlag::USER_17, false);
    mLabel->SetName("label");
    mLabel->SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    mLabel->SetForegroundColor(GetForegroundColor());
    mLabel->SetTextAlignment(GUIAlign{GUIAlign::CENTER, GUIAlign::CENTER});
}

GUIButton::~GUIButton() = default;

void GUIButton::SetOn(bool on) {
    if (on == mOn)
        return;
    mOn = on;
    SetFlag(GUIViewFlag::HOVER_COLOR, !on);
    UpdateColors();
}

void GUIButton::UpdateColors() {
    SetBackgroundColor(mOn ? mBackgroundOn : mBackgroundOff);
    // The view's own foreground serves as the off colour. The on colour goes to the children and
    // not to the view, so the off colour is still there to return to.
    const ColorRGBA text = mOn ? mForegroundOn : GetForegroundColor();
    for (GUIView* child : GetChildren())
        child->SetForegroundColor(text);
}

// Takes GUI coordinates and counts the edges as inside: a frame at x 10, width 50, accepts 10 to
// 60.
bool GUIButton::Contains(float x, float y) const {
    const glm::vec2 p = ConvertFromGUI({x, y});
    const Rectangle<float>& f = GetFrame();
    return f.x <= p.x && p.x <= f.x + f.w && f.y <= p.y && p.y <= f.y + f.h;
}

void GUIButton::Notify(bool value) {
    // A handler may release the button.
    const Ptr self(this, true);
    Pressed.Notify(this, value);
}

void GUIButton::OnPointerDown(uint32_t, int32_t, float, float) {
    // The look changes before the event, so a handler already sees the button on.
    if (!mToggleMode)
        SetOn(true);
    Notify(true);
}

void GUIButton::OnPointerMove(uint32_t, int32_t, float x, float y) {
    if (mToggleMode)
        return;
    SetOn(Contains(x, y));
}

void GUIButton::OnPointerUp(uint32_t, int32_t, float x, float y) {
    if (!mToggleMode)
        SetOn(false);
    // A release outside sends no event, so a handler that was told true may get no matching false.
    if (Contains(x, y))
        Notify(false);
}

void GUIButton::OnPointerCancel(uint32_t, int32_t, float, float) {
    // Restores the off look without an event.
    if (!mToggleMode)
        SetOn(false);
}

class buttonViewFactory final : public RegisteredFactory<GUIView, GUIButton> {
public:
    buttonViewFactory() : RegisteredFactory("button") {}
};
// Not referred to elsewhere here; constructing it is what passes the name "button" to the factory
// base.
static buttonViewFactory sButtonFactory;

} // namespace v
