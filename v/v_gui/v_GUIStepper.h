#pragma once

// The numeric input: a text field between a down and an up button, over int, float or double.
// A click on a button makes one step and fires ValueChanged (also when a bound stops the step);
// holding a button repeats the step, the first after 600 ms and then every 120 ms, counted on the
// monotonic framework clock and ticked once per drawn frame. Typed text is read with ',' as the
// thousands separator; text that does not parse to a finite number, or that still carries the
// prefix or suffix, leaves the value alone and shows it again. A float or double step that is not
// a positive finite number makes no step; int steps stop at the type's limits; NaN never becomes
// the value. Min, max, step, decimals, prefix and suffix take effect at the next SetValue.
// Setters fire nothing. Main thread only; nothing is reported.

#include "v_events/v_Event.h"
#include "v_gui/v_GUIView.h"

#include <string>

namespace v {

class GUIButton;
class GUIStandardIcon;
class GUITextField;

template <typename T>
class GUIStepper : public GUIView {
public:
    using Ptr = RefPtr<GUIStepper>;

    /// Value 0 in [0, 1], step 1, no decimals, prefix or suffix.
    GUIStepper();
    ~GUIStepper() override;

    /// Fired with the stepper as sender after every button step and every typed change.
    Event<VoidEventArg> ValueChanged;

    /// The range and the step; stored as given, read by the next SetValue and step.
    void SetMin(T min) { mMin = min; }
    T GetMin() const { return mMin; }
    void SetMax(T max) { mMax = max; }
    T GetMax() const { return mMax; }
    void SetStep(T step) { mStep = step; }
    T GetStep() const { return mStep; }
    /// 0: the shortest text of the value. Otherwise, for float and double, that many digits after
    /// the point; for int, a width the number is padded to with leading spaces (at most 32).
    void SetDecimals(int decimals) { mDecimals = decimals; }
    int GetDecimals() const { return mDecimals; }
    /// Written around the number while the field is not being edited.
    void SetPrefix(const std::string& prefix) { mPrefix = prefix; }
    const std::string& GetPrefix() const { return mPrefix; }
    void SetSuffix(const std::string& suffix) { mSuffix = suffix; }
    const std::string& GetSuffix() const { return mSuffix; }

    /// Rounded corners go to the parts and the stepper, shading to the parts only.
    void SetFlag(int bit, bool on) override;
    /// The auto-repeat tick; draws nothing.
    void DrawContent(Graphics2D& g) override;

    /// Clamps into [min, max] (max wins when min > max, NaN gives min), stores the value and
    /// shows prefix, number and suffix. Fires nothing.
    void SetValue(T value);
    T GetValue() const { return mValue; }
    /// One step up or down through SetValue; fire nothing.
    void Increment();
    void Decrement();

    /// The number alone, and with prefix and suffix.
    std::string GetNumberText() const;
    std::string GetDecoratedText() const;

    GUITextField* GetTextField() const { return mTextField; }
    GUIButton* GetUpButton() const { return mUpButton; }
    GUIButton* GetDownButton() const { return mDownButton; }
    bool IsPressed() const { return mPressed; }
    bool IsRepeating() const { return mRepeating; }

private:
    GUIButton* MakeButton(const char* name, int icon);
    T Clamp(T value) const;
    T StepFrom(bool up) const;
    bool OnButton(void* sender, bool& pressed);
    bool OnBeginEditing(void* sender, VoidEventArg& arg);
    bool OnTyped(void* sender, VoidEventArg& arg);
    bool OnEndEditing(void* sender, VoidEventArg& arg);
    void FireChanged();

    T mMin = 0;
    T mMax = 1;
    T mStep = 1;
    int mDecimals = 0;
    std::string mPrefix;
    std::string mSuffix;
    double mPressTime;
    bool mPressed = false;
    bool mRepeating = false;
    T mValue = 0;
    GUIPart<GUITextField> mTextField;
    GUIPart<GUIButton> mUpButton;
    GUIPart<GUIButton> mDownButton;
    /// The buttons' and the field's events.
    Subscriptions mSubscriptions;
};

extern template class GUIStepper<int>;
extern template class GUIStepper<float>;
extern template class GUIStepper<double>;

} // namespace v
