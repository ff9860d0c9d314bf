/*
 * Turns pointer positions into a value in [0, 1], draws it as a bar or knob, and pairs such a
 * slider with a text field. OnPointers passes the position to SetValue and then notifies;
 * DrawContent later takes its geometry from GetValueRect, so input and drawing meet only in mValue
 * and mInsets. In the slider input both children report to one handler, which updates the other
 * child before it notifies its own listeners. The slider holds the value there; the field only
 * holds text.
 */
#include "v_gui/v_GUISlider.h"

#include "v_base/v_Factory.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIDefaults.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIScale.h"
#include "v_gui/v_GUIStyle.h"

#include <Poco/NumberFormatter.h>
#include <Poco/NumberParser.h>

#include <algorithm>
#include <cmath>

namespace v {

namespace {

constexpr float kCornerRadius = 3.0f;
constexpr ColorRGBA kGlossTop(1.0f, 1.0f, 1.0f, 0.05f);
constexpr ColorRGBA kGlossBottom(0.0f, 0.0f, 0.0f, 0.0f);

} // namespace

std::string FormatSliderValue(float value) {
    return Poco::NumberFormatter::format(static_cast<double>(value), 2);
}

// --- GUISlider

GUISlider::GUISlider() {
    SetFlag(GUIViewFlag::TAKES_POINTERS, true);
    SetFlag(GUIViewFlag::HOVER_TRACKING, true);
    GUIStyle& style = GUIStyle::Get();
    SetForegroundColor(style.GetColor("slider.value"));
    SetBackgroundColor(style.GetColor("slider.background"));
    SetFlag(GUIViewFlag::SHADING, true);
    SetFlag(GUIViewFlag::SHADING_REVERSED, true);
    // Children fill the whole slider by default, which is how the value label gets centred over
    // it.
    auto* layout = new GUILayoutStack();
    layout->SetDefaultSizing({GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f});
    SetLayout(layout);
}

GUISlider::~GUISlider() = default;

void GUISlider::SetValue(float value) {
    // NaN fails both comparisons: it is taken as below the range.
    mValue = value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
    // The label exists only while it is switched on, so a change of value must cope with null.
    if (mValueLabel != nullptr) {
        mValueLabel->SetText(FormatSliderValue(mValue));
        mValueLabel->InvalidateLayouts();
    }
}

// mInsets holds already scaled numbers: an inset of 1 at scale 2 is stored as 2. SetScale relies
// on this when it converts them.
void GUISlider::SetInsets(const GUIInsets& insets) {
    mInsets = ScaleRoundedInsets(insets, GetScale());
}

void GUISlider::SetShowValueLabel(bool show) {
    if (show && mValueLabel == nullptr) {
        // Set up before it is linked: the slider may be scaled.
        mValueLabel = &AddBuilt<GUILabel>([this](GUILabel& label) {
            label.SetFontSize(GUIDefaultFontSize - 1);
            label.SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
            label.SetTextAlignment({GUIAlign::CENTER, GUIAlign::CENTER});
            label.SetShadow(true);
            label.SetShadowColor(ColorRGBA(0.0f, 0.0f, 0.0f, 0.5f));
            label.SetText(FormatSliderValue(mValue));
        });
    } else if (!show && mValueLabel != nullptr) {
        GUILabel* label = mValueLabel;
        // The member is cleared before the view is removed, so SetValue cannot reach a label that
        // is no longer a child.
        mValueLabel = nullptr;
        RemoveView(label);
    }
}

void GUISlider::OnPointers(const std::vector<Pointer>& pointers) {
    if (pointers.empty())
        return;
    // Only the first pointer of a batch steers the slider; further ones are ignored.
    const Pointer& p = pointers.front();
    if (p.phase != Pointer::DOWN && p.phase != Pointer::MOVE && p.phase != Pointer::UP)
        return;
    const Rectangle<float>& frame = GetFrame();
    // A slider without width has no position to map to.
    if (!(frame.w > 0.0f) || !std::isfinite(frame.w))
        return;
    const glm::vec2 local = ConvertFromGUI({p.x, p.y});
    // The converted point is in the same space as the frame, so the frame's left edge is taken
    // off. With x 20 and width 200, a pointer at 70 gives 50 / 200 = 0.25. Positions past either
    // end are clamped by SetValue.
    SetValue((local.x - frame.x) / frame.w);
    VoidEventArg arg;
    // Sent even when the value stayed the same, as for an UP where the last MOVE was.
    ValueChanged.Notify(this, arg);
}

Rectangle<float> GUISlider::GetValueRect() const {
    const float w = GetFrame().w;
    const float h = GetFrame().h;
    const GUIInsets& in = mInsets;
    if (mKnobMode) {
        // The knob is a square, and its travel is the inner width less its own side. For 100 x 20
        // with insets of 1, k is 18 and the travel 80, so a value of 0.5 puts it at x = 41.
        const float k = std::min(h - in.left - in.right, h - in.top - in.bottom);
        return {(w - in.left - in.right - k) * mValue + in.left, in.top, k, k};
    }
    // The same slider as a bar at 0.5 is 100 * 0.5 - 2 = 48 wide. Near 0 the insets exceed the
    // filled part, and the max keeps the width from going negative.
    return {in.left, in.top, std::max(0.0f, w * mValue - in.left - in.right), h - in.top - in.bottom};
}

void GUISlider::DrawContent(Graphics2D& g) {
    const Rectangle<float>& frame = GetFrame();
    g.PushTranslation();
    // GetValueRect and DrawTicks work from the slider's own origin, so the frame's position is
    // applied here and undone by the pop at the end.
    g.Translate({frame.x, frame.y});
    const Rectangle<float> rect = GetValueRect();
    ColorRGBA colour = GetForegroundColor();
    if (!IsEnabled())
        colour.a *= 0.5f;
    if (GetFlag(GUIViewFlag::ROUNDED))
        g.FillRoundedRect(rect, kCornerRadius, colour);
    else
        g.FillRect(rect, colour);
    g.FillRectGradient(rect, kGlossTop, kGlossTop, kGlossBottom, kGlossBottom);
    if (mShowTicks)
        DrawTicks(g, frame.w, frame.h, GetForegroundColor());
    g.PopTranslation();
}

void GUISlider::DrawTicks(Graphics2D& g, float w, float h, const ColorRGBA& foreground) const {
    const float s = mTickSpacing;
    // Ticks closer than a pixel would be a solid block, and a spacing of 0 or NaN would never
    // end the loop.
    if (!std::isfinite(s) || !(w > 0.0f) || !std::isfinite(w) || !(s * w >= 1.0f))
        return;
    const float left = mInsets.left / w;
    const float right = mInsets.right / w;
    // Positions are fractions of the width. For width 200, insets of 1 and spacing 0.125, left is
    // 0.005 and e runs 0.12, 0.245 and so on to 0.87, which gives seven ticks. The first is short
    // and every second one long, so the quarters stand out.
    float e = s - left;
    bool isLong = false;
    const float tickWidth = std::max(GetScale(), 1.0f);
    ColorRGBA beyond = foreground;
    beyond.a *= 0.5f;
    ColorRGBA within = GetBackgroundColor();
    within.a *= 0.5f;
    // Adding left back turns e into the value the tick stands for. Ticks over the filled part take
    // the background colour, as the foreground would not show there.
    while (1.0f - (right + left) > e) {
        const float tickHeight = h * 0.2f * (isLong ? 2.0f : 1.0f);
        g.FillRect({w * e, h - mInsets.bottom - tickHeight, tickWidth, tickHeight},
                   e + left > mValue ? beyond : within);
        e += s;
        isLong = !isLong;
    }
}

void GUISlider::SetScale(float scale) {
    // Read before the base call replaces it: the stored insets carry the old scale, so only the
    // ratio is applied. Going from 1 to 2 doubles them.
    const float current = GetScale();
    // The view ignores a scale that is not a positive finite number; so do the insets.
    if (scale != current && IsUsableScale(scale))
        mInsets = ScaleRoundedInsets(mInsets, scale / current);
    GUIView::SetScale(scale);
}

// --- GUISliderInput

GUISliderInput::GUISliderInput() {
    auto* layout = new GUILayoutHorizontal();
    layout->SetSpacing(1.0f, 0.0f);
    layout->SetDefaultSizing({GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f});
    SetLayout(layout);
    mSlider = &Add<GUISlider>();
    mSlider->SetName("slider");
    // Both parts share one handler, which tells them apart by the sender.
    mSubscriptions += mSlider->ValueChanged.Connect(this, &GUISliderInput::OnPartChanged);
    mTextField = &Add<GUITextField>();
    mTextField->SetName("textField");
    mTextField->SetSizing(GUISizing::FIXED, GUISizing::FILL, 1.0f, 1.0f);
    mTextField->SetWidth(35.0f);
    mSubscriptions += mTextField->TextChanged.Connect(this, &GUISliderInput::OnPartChanged);
}

GUISliderInput::~GUISliderInput() = default;

void GUISliderInput::SetValue(float value) {
    mSlider->SetValue(value);
    // Reads the value back from the slider, so the field shows the clamped one: 1.5 is written as
    // "1.00".
    mTextField->SetText(FormatSliderValue(mSlider->GetValue()));
}

float GUISliderInput::GetValue() const {
    return mSlider->GetValue();
}

bool GUISliderInput::OnPartChanged(void* sender, VoidEventArg& /*arg*/) {
    if (sender == mSlider) {
        mTextField->SetText(FormatSliderValue(mSlider->GetValue()));
    } else if (sender == mTextField) {
        // The point is the decimal mark and the comma the thousands separator. Text that parses is
        // left as typed, so "0.5" is not rewritten to "0.50"; an emptied field does not parse and
        // gets the slider's value back.
        double number = 0.0;
        // "nan" and "inf" parse, but are no position on the slider.
        if (Poco::NumberParser::tryParseFloat(mTextField->GetText(), number, '.', ',') &&
            std::isfinite(number))
            mSlider->SetValue(static_cast<float>(number));
        else
            mTextField->SetText(FormatSliderValue(mSlider->GetValue()));
    }
    VoidEventArg arg;
    ValueChanged.Notify(this, arg);
    return false;
}

class sliderViewFactory final : public RegisteredFactory<GUIView, GUISlider> {
public:
    sliderViewFactory() : RegisteredFactory("slider") {}
};
static sliderViewFactory sSliderFactory;

class sliderInputViewFactory final : public RegisteredFactory<GUIView, GUISliderInput> {
public:
    sliderInputViewFactory() : RegisteredFactory("sliderInput") {}
};
static sliderInputViewFactory sSliderInputFactory;

} // namespace v
