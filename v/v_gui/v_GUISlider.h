#pragma once

// The horizontal value slider and the slider with a typed value beside it. A slider keeps a value
// in [0, 1], drawn as a bar filled from the left (or a square knob at the value), and sets it
// absolutely from a pointer's position over its whole width on every down, move and up, firing
// ValueChanged each time. The slider input joins a slider and a small text field; either one
// changing fires its ValueChanged. Values outside [0, 1] and NaN are clamped (NaN to 0); typed
// text that does not parse to a finite number shows the slider's value again. Setters fire
// nothing. Main thread only; nothing is reported.

#include "v_base/v_GUISizing.h"
#include "v_events/v_Event.h"
#include "v_gui/v_GUIView.h"

#include <string>
#include <vector>

namespace v {

class GUILabel;
class GUITextField;

class GUISlider : public GUIView {
public:
    using Ptr = RefPtr<GUISlider>;

    /// Value 0, bar mode, no ticks, insets of 1, the style's slider colours.
    GUISlider();
    ~GUISlider() override;

    /// Fired with the slider as sender after every pointer down, move and up that set the value.
    Event<VoidEventArg> ValueChanged;

    /// A square knob at the value instead of a filled bar.
    void SetKnobMode(bool on) { mKnobMode = on; }
    bool IsKnobMode() const { return mKnobMode; }
    /// Tick marks along the bottom edge, the tick spacing (a fraction of the width) apart.
    void SetShowTicks(bool on) { mShowTicks = on; }
    bool GetShowTicks() const { return mShowTicks; }
    void SetTickSpacing(float spacing) { mTickSpacing = spacing; }
    float GetTickSpacing() const { return mTickSpacing; }

    void OnPointers(const std::vector<Pointer>& pointers) override;
    void DrawContent(Graphics2D& g) override;
    /// Scales the insets (rounded) with the view.
    void SetScale(float scale) override;

    /// Clamps into [0, 1] (NaN gives 0) and updates the value label; fires nothing.
    void SetValue(float value);
    float GetValue() const { return mValue; }
    /// Each inset is the given one times the view's scale, rounded.
    void SetInsets(const GUIInsets& insets);
    const GUIInsets& GetInsets() const { return mInsets; }
    /// Shows or removes a centred label with the value written with two decimals.
    void SetShowValueLabel(bool show);
    /// The value label, or null.
    GUILabel* GetValueLabel() const { return mValueLabel; }

    /// The filled bar or the knob, relative to the slider's origin.
    Rectangle<float> GetValueRect() const;

private:
    void DrawTicks(Graphics2D& g, float w, float h, const ColorRGBA& foreground) const;

    bool mKnobMode = false;
    bool mShowTicks = false;
    float mTickSpacing = 0.125f;
    float mValue = 0.0f;
    GUIInsets mInsets{1.0f, 1.0f, 1.0f, 1.0f};
    GUIPart<GUILabel> mValueLabel;
};

class GUISliderInput : public GUIView {
public:
    using Ptr = RefPtr<GUISliderInput>;

    /// A slider ("slider") taking the width that a 35 wide text field ("textField") leaves; the
    /// field starts empty.
    GUISliderInput();
    ~GUISliderInput() override;

    /// Fired with the slider input as sender after every change of the slider and every changed
    /// text of the field.
    Event<VoidEventArg> ValueChanged;

    /// Sets the slider and writes its clamped value with two decimals into the field; fires
    /// nothing.
    void SetValue(float value);
    float GetValue() const;
    GUISlider* GetSlider() const { return mSlider; }
    GUITextField* GetTextField() const { return mTextField; }

private:
    bool OnPartChanged(void* sender, VoidEventArg& arg);

    GUIPart<GUISlider> mSlider;
    GUIPart<GUITextField> mTextField;
    Subscriptions mSubscriptions;
};

/// The value with exactly two digits after the point.
std::string FormatSliderValue(float value);

} // namespace v
