/*
 * Holds a number and lets the user change it by clicking a button, holding it down, or typing.
 * Each way first limits the candidate with Clamp, so mValue is written only in SetValue and
 * OnTyped. OnButton records the press and its time, DrawContent turns a long press into repeated
 * steps, and the release makes the single step if no repeat began. The field shows the bare number
 * during an edit and the decorated text otherwise.
 */
#include "v_gui/v_GUIStepper.h"

#include "v_base/v_Time.h"
#include "v_display/v_Redraw.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIStandardIcon.h"
#include "v_gui/v_GUIStyle.h"

#include <Poco/NumberFormatter.h>
#include <Poco/NumberParser.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace v {

namespace {

constexpr double kRepeatDelayMicros = 600000.0;
constexpr double kRepeatIntervalMicros = 120000.0;
// Beyond this a padded width or a count of decimals is no display setting but a runaway string.
constexpr int kMaxDecimals = 32;

// Integers have no NaN, so the test drops out at compile time and Clamp can be written once for
// the three types.
template <typename T>
bool IsNaN(T value) {
    if constexpr (std::is_floating_point_v<T>)
        return std::isnan(value);
    else
        return false;
}

// A negative count acts as 0. With decimals 2 the double 1.5 becomes "1.50"; with 3 the int 7
// becomes two spaces and "7".
template <typename T>
std::string FormatNumber(T value, int decimals) {
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    if (decimals == 0)
        return Poco::NumberFormatter::format(value);
    if constexpr (std::is_integral_v<T>)
        return Poco::NumberFormatter::format(value, decimals);
    else
        return Poco::NumberFormatter::format(static_cast<double>(value), decimals);
}

// Writes out only on success. The double text "1,250.5" gives 1250.5; the int version refuses it
// because of the point.
template <typename T>
bool ParseNumber(const std::string& text, T& out) {
    if constexpr (std::is_integral_v<T>) {
        int number = 0;
        if (!Poco::NumberParser::tryParse(text, number, ','))
            return false;
        out = number;
        return true;
    } else {
        double number = 0.0;
        // "nan" and "inf" parse, but are no value a stepper can hold.
        if (!Poco::NumberParser::tryParseFloat(text, number, '.', ',') || !std::isfinite(number))
            return false;
        out = static_cast<T>(number);
        return true;
    }
}

} // namespace

template <typename T>
GUIStepper<T>::GUIStepper() : mPressTime(GetMicros()) {
    SetFlag(GUIViewFlag::TAKES_POINTERS, true);
    GUIStyle& style = GUIStyle::Get();
    SetBackgroundColor(style.GetColor("stepper.background"));
    auto* layout = new GUILayoutHorizontal();
    layout->SetDefaultSizing({GUISizing::DEFAULT, GUISizing::FILL, 1.0f, 1.0f});
    SetLayout(layout);

    // The parts are added in the order they appear from left to right: down button, field, up
    // button.
    mDownButton = MakeButton("buttonDown", GUIStandardIcon::TRIANGLE_LEFT);

    mTextField = &Add<GUITextField>();
    mTextField->SetName("value");
    mTextField->SetSizing(GUISizing::FILL, GUISizing::DEFAULT, 1.0f, 1.0f);
    mTextField->SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    mTextField->SetForegroundColor(style.GetColor("stepper.text"));
    mTextField->SetTextAlignment({GUIAlign::CENTER, GUIAlign::CENTER});
    mSubscriptions += mTextField->EditingBegan.Connect(this, &GUIStepper::OnBeginEditing);
    mSubscriptions += mTextField->TextChanged.Connect(this, &GUIStepper::OnTyped);
    mSubscriptions += mTextField->EditingEnded.Connect(this, &GUIStepper::OnEndEditing);

    mUpButton = MakeButton("buttonUp", GUIStandardIcon::TRIANGLE_RIGHT);
    // Must follow the creation of the field, because SetValue writes its text there.
    SetValue(mValue);
}

template <typename T>
GUIStepper<T>::~GUIStepper() = default;

template <typename T>
GUIButton* GUIStepper<T>::MakeButton(const char* name, int icon) {
    GUIStyle& style = GUIStyle::Get();
    GUIButton* button = &Add<GUIButton>();
    button->SetName(name);
    button->SetWidth(25.0f);
    button->SetBackgroundOff(ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    button->UpdateColors();
    button->SetBackgroundOn(style.GetColor("stepper.button.background.on"));
    button->UpdateColors();
    button->SetForegroundColor(style.GetColor("stepper.text"));
    button->UpdateColors();
    button->SetForegroundOn(style.GetColor("stepper.button.text.on"));
    button->UpdateColors();
    mSubscriptions += button->Pressed.Connect(this, &GUIStepper::OnButton);

    // The glyph takes its colour from the button, so it is made after the button's colours are
    // set.
    auto* glyph = &button->Add<GUIStandardIcon>(icon);
    glyph->SetName("icon");
    glyph->SetForegroundColor(button->GetForegroundColor());
    glyph->SetSize(4.0f, 4.0f);
    glyph->SetSizing(GUISizing::FIXED, GUISizing::FIXED, 1.0f, 1.0f);
    glyph->SetAlignment(GUIAlign::CENTER, GUIAlign::CENTER);
    return button;
}

template <typename T>
void GUIStepper<T>::SetFlag(int bit, bool on) {
    if (bit == GUIViewFlag::ROUNDED || bit == GUIViewFlag::SHADING) {
        // During construction the parts do not exist yet.
        for (GUIView* part : {static_cast<GUIView*>(mDownButton), static_cast<GUIView*>(mTextField),
                              static_cast<GUIView*>(mUpButton)}) {
            if (part != nullptr)
                part->SetFlag(bit, on);
        }
        // Shading ends here, so the stepper's own flag stays unchanged; rounding goes on to the
        // base call.
        if (bit == GUIViewFlag::SHADING)
            return;
    }
    GUIView::SetFlag(bit, on);
}

// NaN needs its own test because it compares false with both bounds. The lower bound is applied
// first: with min 5 and max 3, the value 4 becomes 5 and then 3.
template <typename T>
T GUIStepper<T>::Clamp(T value) const {
    if (IsNaN(value) || value < mMin)
        value = mMin;
    if (mMax < value)
        value = mMax;
    return value;
}

template <typename T>
void GUIStepper<T>::SetValue(T value) {
    mValue = Clamp(value);
    mTextField->SetText(GetDecoratedText());
}

template <typename T>
std::string GUIStepper<T>::GetNumberText() const {
    return FormatNumber(mValue, mDecimals);
}

template <typename T>
std::string GUIStepper<T>::GetDecoratedText() const {
    return mPrefix + GetNumberText() + mSuffix;
}

template <typename T>
T GUIStepper<T>::StepFrom(bool up) const {
    if constexpr (std::is_integral_v<T>) {
        // Wide enough for any sum of two ints; the result stops at the type's limits.
        const long long next =
            static_cast<long long>(mValue) + (up ? 1LL : -1LL) * static_cast<long long>(mStep);
        return static_cast<T>(
            std::clamp<long long>(next, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    } else {
        // Written as a negated comparison so that a NaN step is caught as well.
        if (!(mStep > 0) || !std::isfinite(mStep))
            return mValue;
        const T inv = T(1) / mStep;
        const T moved = up ? mValue + mStep : mValue - mStep;
        T snapped;
        if constexpr (std::is_same_v<T, float>)
            snapped = std::roundf(moved * inv) / inv;
        else
            snapped = std::round(moved * inv) / inv;
        // A step too small for the value's magnitude overflows inv: keep the plain sum then.
        return std::isfinite(snapped) ? snapped : moved;
    }
}

template <typename T>
void GUIStepper<T>::Increment() {
    SetValue(StepFrom(true));
}

template <typename T>
void GUIStepper<T>::Decrement() {
    SetValue(StepFrom(false));
}

// May end in the stepper's release, so the three callers hold a counted reference across the call.
template <typename T>
void GUIStepper<T>::FireChanged() {
    VoidEventArg arg;
    ValueChanged.Notify(this, arg);
}

// The step is made on release, not on press. A release after repeating only ends the repeat;
// otherwise a long hold would add one step more.
template <typename T>
bool GUIStepper<T>::OnButton(void* sender, bool& pressed) {
    mPressTime = GetMicros();
    mPressed = pressed;
    if (pressed)
        return true;
    if (mRepeating) {
        mRepeating = false;
        return true;
    }
    // A handler may release the stepper.
    const Ptr self(this, true);
    SetValue(StepFrom(sender == mUpButton));
    FireChanged();
    return true;
}

// The first frame past the delay only switches to repeating. mPressTime still holds the press
// then, so the next frame already exceeds the interval and makes the first repeated step.
template <typename T>
void GUIStepper<T>::DrawContent(Graphics2D& /*g*/) {
    if (!mPressed)
        return;
    const double now = GetMicros();
    // The repeat follows the clock: the next look is due when the delay or the interval ends.
    const double next = mPressTime + (mRepeating ? kRepeatIntervalMicros : kRepeatDelayMicros);
    // The extra millisecond puts the redraw past the deadline, since the comparisons below are
    // strict. A frame 100 ms after the press asks for 501 ms.
    RequestRedrawWithin(std::max(0.0, next - now) / 1000.0 + 1.0);
    if (!mRepeating) {
        mRepeating = now - mPressTime > kRepeatDelayMicros;
        return;
    }
    if (now - mPressTime <= kRepeatIntervalMicros)
        return;
    // Restarting from now, not from the missed deadline, means a slow frame makes one step and
    // does not catch up.
    mPressTime = now;
    bool up;
    if (mUpButton->IsOn()) {
        up = true;
    } else if (mDownButton->IsOn()) {
        up = false;
    } else {
        // The pointer left the button or was let go elsewhere, which reports no release.
        mPressed = false;
        mRepeating = false;
        return;
    }
    const Ptr self(this, true);
    SetValue(StepFrom(up));
    FireChanged();
}

// Removes the prefix and suffix, which would keep the text from parsing.
template <typename T>
bool GUIStepper<T>::OnBeginEditing(void* /*sender*/, VoidEventArg& /*arg*/) {
    mTextField->SetText(GetNumberText());
    mTextField->SelectAll();
    return true;
}

// Compares after clamping: at value 1 in [0, 1], typing 5 gives 1 again and fires nothing. It sets
// mValue directly because SetValue would put the prefix and suffix back in the middle of the edit.
template <typename T>
bool GUIStepper<T>::OnTyped(void* /*sender*/, VoidEventArg& /*arg*/) {
    T number{};
    bool changed = false;
    if (ParseNumber(mTextField->GetText(), number)) {
        number = Clamp(number);
        if (number != mValue) {
            mValue = number;
            changed = true;
        }
    }
    // Runs after a failed parse too, restoring the last good number, and before the event, so
    // handlers find field and value in agreement.
    mTextField->SetText(GetNumberText());
    if (changed) {
        const Ptr self(this, true);
        FireChanged();
    }
    return true;
}

template <typename T>
bool GUIStepper<T>::OnEndEditing(void* /*sender*/, VoidEventArg& /*arg*/) {
    mTextField->SetText(GetDecoratedText());
    return true;
}

// The member bodies are in this source file, so another number type needs a line here and an
// extern one in the header.
template class GUIStepper<int>;
template class GUIStepper<float>;
template class GUIStepper<double>;

} // namespace v
