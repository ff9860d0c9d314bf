/*
 * Lets the user edit one colour through several controls and mirrors it in a swatch. In the dialog
 * mColor is the single source: each edit writes it, UpdateControls copies it back into the sliders
 * and fields, and FireChanged then reports it. The swatch keeps its own copy as its background
 * colour and takes the dialog's whenever ColorChanged or Closed arrives. A pick in the colour
 * field also hides the cursor, and EndDrag must undo that on each way out of the drag.
 */
#include "v_gui/v_GUIColorChooser.h"

#include "v_base/v_Factory.h"
#include "v_display/v_Display.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUISlider.h"

#include <Poco/NumberFormatter.h>
#include <Poco/NumberParser.h>

#include <algorithm>
#include <cmath>

namespace v {

namespace {

constexpr float kCornerRadius = 3.0f;
constexpr int kHiddenCursor = 0;
constexpr float kPi = 3.1415927f;

// Rounds to the nearest byte instead of truncating: 0.5 becomes 127.5 and reads "128".
std::string ByteText(float component) {
    return Poco::NumberFormatter::format(static_cast<int>(std::round(component * 255.0f)));
}

// Exact comparison in which NaN differs from everything.
bool SameColour(const ColorRGBA& a, const ColorRGBA& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

} // namespace

// --- GUIColorChooserDialog

GUIColorChooserDialog::GUIColorChooserDialog() {
    SetFlag(GUIViewFlag::TAKES_POINTERS, true);
    SetFlag(GUIViewFlag::TAB_SCOPE, true);
    SetFlag(GUIViewFlag::SHADING, true);
    auto* layout = new GUILayoutVertical();
    layout->SetDefaultSizing({GUISizing::FILL, GUISizing::DEFAULT, 1.0f, 1.0f});
    layout->SetPadding({5.0f, 5.0f, 5.0f, 5.0f});
    layout->SetSpacing(0.0f, 5.0f);
    SetLayout(layout);
    SetBackgroundColor(ColorRGBA(0.3f, 0.3f, 0.3f, 1.0f));

    // An empty, transparent view that only reserves space: it fills what the rows leave, and its
    // frame tells PickColor and DrawContent where the colour field lies.
    mField = &Add<GUIView>();
    mField->SetName("colorField");
    mField->SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    mField->SetSizing(GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f);

    const auto makeRow = [this](const char* name, const char* caption) {
        auto& row = Add<GUIView>();
        row.SetName(name);
        auto* rowLayout = new GUILayoutHorizontal();
        rowLayout->SetDefaultSizing({GUISizing::DEFAULT, GUISizing::FILL, 1.0f, 1.0f});
        rowLayout->SetSpacing(3.0f, 0.0f);
        row.SetLayout(rowLayout);
        row.SetHeight(20.0f);
        auto& label = row.Add<GUILabel>();
        label.SetWidth(15.0f);
        label.SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
        label.SetText(caption);
        return &row;
    };
    // Only the alpha row needs a name here, since SetEditAlpha finds it by that name; the hex row
    // gets its own below for SetEditHex.
    const char* names[4] = {"", "", "", "editAlpha"};
    const char* captions[4] = {"R", "G", "B", "A"};
    for (std::size_t i = 0; i < 4; ++i) {
        GUIView* row = makeRow(names[i], captions[i]);
        auto& slider = row->Add<GUISlider>();
        slider.SetSizing(GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f);
        if (i == 3)
            slider.SetValue(1.0f);
        mSubscriptions += slider.ValueChanged.Connect(this, &GUIColorChooserDialog::OnSliderChanged);
        mSliders[i] = &slider;
        auto& field = row->Add<GUITextField>();
        field.SetWidth(35.0f);
        field.SetSelectAllOnFocus(true);
        field.SetTextAlignment({GUIAlign::END, GUIAlign::CENTER});
        field.SetText("255");
        mSubscriptions += field.TextChanged.Connect(this, &GUIColorChooserDialog::OnTextChanged);
        mValueFields[i] = &field;
    }
    GUIView* hexRow = makeRow("editHex", "#");
    mHexField = &hexRow->Add<GUITextField>();
    mHexField->SetSizing(GUISizing::FILL, GUISizing::FILL, 1.0f, 1.0f);
    mHexField->SetHeight(20.0f);
    mHexField->SetSelectAllOnFocus(true);
    mHexField->SetTextAlignment({GUIAlign::START, GUIAlign::CENTER});
    mHexField->SetText(ColorRGBA::ToHexString(mColor));
    mSubscriptions += mHexField->TextChanged.Connect(this, &GUIColorChooserDialog::OnTextChanged);
    // An empty spacer as wide as the decimal fields, so the hex field ends in line with the
    // sliders. In a 180 wide dialog, 170 remain inside the padding, and taking off 15, 35 and two
    // gaps of 3 leaves 114 for both.
    hexRow->Add<GUIView>().SetWidth(35.0f);
}

GUIColorChooserDialog::~GUIColorChooserDialog() {
    // A dialog destroyed during a pick must still take its hidden cursor off the display's stack.
    EndDrag();
}

// Returns a reference into mColor, so callers can assign through it. The order matches the slider
// and field arrays; index 3 falls to the default case, alpha.
float& GUIColorChooserDialog::Component(std::size_t index) {
    switch (index) {
    case 0:
        return mColor.r;
    case 1:
        return mColor.g;
    case 2:
        return mColor.b;
    default:
        return mColor.a;
    }
}

void GUIColorChooserDialog::SetColor(const ColorRGBA& colour) {
    mColor = colour;
    UpdateControls();
}

void GUIColorChooserDialog::SetEditAlpha(bool show) {
    if (show == mShowAlpha)
        return;
    mShowAlpha = show;
    if (GUIView* row = FindView("editAlpha"))
        row->SetVisible(show);
}

void GUIColorChooserDialog::SetEditHex(bool show) {
    if (show == mShowHex)
        return;
    mShowHex = show;
    if (GUIView* row = FindView("editHex"))
        row->SetVisible(show);
}

// Rewrites the edited control too, which normalises what was typed: an entry of 300 is stored as
// 1.0 and comes back as "255".
void GUIColorChooserDialog::UpdateControls() {
    for (std::size_t i = 0; i < 4; ++i) {
        mSliders[i]->SetValue(Component(i));
        mValueFields[i]->SetText(ByteText(Component(i)));
    }
    mHexField->SetText(ColorRGBA::ToHexString(mColor).substr(0, mShowAlpha ? 8 : 6));
}

void GUIColorChooserDialog::FireChanged() {
    // Holds a reference while handlers run, since one of them may release the dialog.
    const Ptr self(this, true);
    VoidEventArg arg;
    ColorChanged.Notify(this, arg);
}

// Maps a point to a colour: x selects the hue, y the lightness from white at the top to black at
// the bottom. Alpha is left as it was. The left edge at half height gives hue 0, lightness 0.5 and
// chroma 1, which works out as pure red (1, 0, 0).
void GUIColorChooserDialog::PickColor(float x, float y) {
    const Rectangle<float>& f = mField->GetFrame();
    // Clamping lets a drag continue outside the field and stick to its edge; a field without width
    // or height yields 0 instead of dividing by zero.
    const float u = f.w > 0.0f ? std::clamp((x - f.x) / f.w, 0.0f, 1.0f) : 0.0f;
    const float v = f.h > 0.0f ? std::clamp((y - f.y) / f.h, 0.0f, 1.0f) : 0.0f;
    // A NaN position picks the corner.
    mPick = {std::isnan(u) ? 0.0f : u, std::isnan(v) ? 0.0f : v};
    // Hue is counted in sixths of the colour circle. At x = 1 it reaches about 5.73, not 6, so the
    // right edge stops short of returning to the red of the left edge.
    const float hue = mPick.x * 3.0f / kPi * 6.0f;
    const float lightness = 1.0f - mPick.y;
    // Chroma is 1 at half height and falls to 0 at the top and bottom, where the hue no longer
    // matters: lightness 1 gives white and lightness 0 gives black.
    const float chroma = 1.0f - std::fabs(2.0f * lightness - 1.0f);
    const float offsets[3] = {0.0f, 4.0f, 2.0f};
    for (std::size_t i = 0; i < 3; ++i) {
        const float t = hue + offsets[i];
        // Wraps t into the range 0 to 6. The offsets shift the same curve for each component: with
        // hue 2, green has t = 6, which wraps to 0 and gives c = 1, while red and blue get 0.
        const float m = t - std::floor(t / 6.0f) * 6.0f;
        const float c = std::clamp(std::fabs(m - 3.0f) - 1.0f, 0.0f, 1.0f);
        Component(i) = (c - 0.5f) * chroma + lightness;
    }
    UpdateControls();
    FireChanged();
}

// ConvertFromGUI yields the parent's space, where the dialog's own frame lives; taking off the
// frame's origin gives the space of the children's frames, such as mField's.
glm::vec2 GUIColorChooserDialog::ToDialog(float x, float y) const {
    const glm::vec2 p = ConvertFromGUI({x, y});
    return {p.x - GetFrame().x, p.y - GetFrame().y};
}

void GUIColorChooserDialog::OnPointerDown(uint32_t, int32_t, float x, float y) {
    // A second press during a pick is ignored, so one pick pushes one cursor and the single pop in
    // EndDrag matches it.
    if (mDragging)
        return;
    const glm::vec2 p = ToDialog(x, y);
    const Rectangle<float>& f = mField->GetFrame();
    if (p.x < f.x || p.x > f.x + f.w || p.y < f.y || p.y > f.y + f.h)
        return;
    PickColor(p.x, p.y);
    mDragging = true;
    GUI* gui = GetGUI();
    // The display is remembered because the pop must reach the same one that got the push, even if
    // the dialog has left its GUI or another display is current by then.
    mCursorDisplay = gui != nullptr ? gui->GetDisplay() : Display::GetCurrent();
    if (mCursorDisplay != nullptr)
        mCursorDisplay->PushCursor(kHiddenCursor);
}

void GUIColorChooserDialog::OnPointerMove(uint32_t, int32_t, float x, float y) {
    if (!mDragging)
        return;
    // No hit test here: once a pick has begun, positions outside the field count and are clamped
    // by PickColor.
    const glm::vec2 p = ToDialog(x, y);
    PickColor(p.x, p.y);
}

void GUIColorChooserDialog::OnPointerUp(uint32_t, int32_t, float x, float y) {
    if (!mDragging)
        return;
    // PickColor fires ColorChanged, whose handlers may release the dialog, and EndDrag still uses
    // its members afterwards.
    const Ptr self(this, true);
    const glm::vec2 p = ToDialog(x, y);
    PickColor(p.x, p.y);
    EndDrag();
}

void GUIColorChooserDialog::OnPointerCancel(uint32_t, int32_t, float, float) {
    EndDrag();
}

// Release, cancel, removal and destruction all end up here. The mDragging check makes repeated
// calls harmless, so the cursor is popped once per pick.
void GUIColorChooserDialog::EndDrag() {
    if (!mDragging)
        return;
    mDragging = false;
    if (mCursorDisplay != nullptr)
        mCursorDisplay->PopCursor();
    mCursorDisplay = nullptr;
}

void GUIColorChooserDialog::OnRemoved() {
    // Ends the pick before Closed fires, so handlers already find the cursor restored and
    // IsDragging false.
    EndDrag();
    const Ptr self(this, true);
    VoidEventArg arg;
    Closed.Notify(this, arg);
}

bool GUIColorChooserDialog::OnSliderChanged(void* sender, VoidEventArg& /*arg*/) {
    for (std::size_t i = 0; i < 4; ++i) {
        // All four sliders share this handler, and the sender's address tells which component
        // changed.
        if (mSliders[i] == sender) {
            Component(i) = mSliders[i]->GetValue();
            UpdateControls();
            FireChanged();
            break;
        }
    }
    return true;
}

bool GUIColorChooserDialog::OnTextChanged(void* sender, VoidEventArg& /*arg*/) {
    if (sender == mHexField) {
        mColor = ColorRGBA::FromHexString(mHexField->GetText());
        // With the alpha row hidden the field shows only six digits, so the colour is made opaque
        // whatever the text held.
        if (!mShowAlpha)
            mColor.a = 1.0f;
        UpdateControls();
        FireChanged();
        return true;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (mValueFields[i] != sender)
            continue;
        int number = -1;
        // Numbers above 255 are capped, and a comma is accepted as a thousands separator: "128"
        // stores 128 / 255, about 0.502, while "1,000" stores 1.0. Text that fails here is
        // replaced by the stored value, and no event fires.
        if (Poco::NumberParser::tryParse(mValueFields[i]->GetText(), number, ',') && number >= 0) {
            Component(i) = static_cast<float>(std::min(number, 255)) / 255.0f;
            UpdateControls();
            FireChanged();
        } else {
            mValueFields[i]->SetText(ByteText(Component(i)));
        }
        break;
    }
    return true;
}

void GUIColorChooserDialog::DrawContent(Graphics2D& g) {
    const Rectangle<float>& frame = GetFrame();
    g.DrawShadow(frame, 2.0f);
    // The shadow above uses the frame in the parent's space; the field's frame is relative to the
    // dialog, so drawing moves to the dialog's origin until the pop.
    g.PushTranslation();
    g.Translate({frame.x, frame.y});
    const Rectangle<float>& f = mField->GetFrame();
    g.DrawColorSpace(f);
    if (mDragging) {
        // The marker is placed from the stored fractions, not from the pointer, so it stays within
        // the field. Radii of 6 and 4 leave a black rim 2 units wide at scale 1 around the picked
        // colour, drawn opaque whatever its alpha.
        const glm::vec2 at{f.x + f.w * mPick.x, f.y + f.h * mPick.y};
        g.FillCircle(at, 6.0f * GetScale(), ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
        g.FillCircle(at, 4.0f * GetScale(), ColorRGBA(mColor.r, mColor.g, mColor.b, 1.0f));
    }
    g.PopTranslation();
}

// --- GUIColorChooser

GUIColorChooser::GUIColorChooser() {
    SetFlag(GUIViewFlag::TAKES_POINTERS, true);
    SetBackgroundColor(ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
    SetFlag(GUIViewFlag::SHADING, true);
    mDialog = new GUIColorChooserDialog();
    mDialog->SetColor(GetBackgroundColor());
    mDialog->UpdateControls();
    mDialog->SetSize(180.0f, 225.0f);
    // The dialog may still be shown and outlive the chooser in the GUI's popups: the subscriptions
    // end with the chooser.
    mDialogSubscriptions =
        Subscriptions(mDialog->ColorChanged.Connect(this, &GUIColorChooser::OnDialogChanged),
                      mDialog->Closed.Connect(this, &GUIColorChooser::OnDialogClosed));
}

GUIColorChooser::~GUIColorChooser() = default;

// Both copies are set together; otherwise FollowDialog would see a difference at the next close
// and report a change the user never made.
void GUIColorChooser::SetColor(const ColorRGBA& colour) {
    SetBackgroundColor(colour);
    mDialog->SetColor(colour);
}

void GUIColorChooser::OnPointerDown(uint32_t, int32_t, float, float) {
    // The GUI of the tree the swatch is in, else the one of the current display.
    GUI* gui = GetGUI();
    if (gui == nullptr && Display::GetCurrent() != nullptr)
        gui = Display::GetCurrent()->GetGUI();
    if (gui == nullptr)
        return;
    const Rectangle<float>& f = GetFrame();
    // The frame is in the parent's space, while the popup's anchor rectangle is given in GUI
    // space.
    const glm::vec2 origin = ConvertToGUI({f.x, f.y});
    gui->ShowPopup(mDialog.get(), this, {origin.x, origin.y, f.w, f.h}, 1, false);
}

// The new colour is stored before the event, so handlers read it from GetColor. When the colours
// are equal nothing fires, which keeps the call on closing from repeating an edit already
// reported.
bool GUIColorChooser::FollowDialog() {
    if (SameColour(mDialog->GetColor(), GetBackgroundColor()))
        return false;
    SetBackgroundColor(mDialog->GetColor());
    VoidEventArg arg;
    ColorChanged.Notify(this, arg);
    return true;
}

bool GUIColorChooser::OnDialogChanged(void* /*sender*/, VoidEventArg& /*arg*/) {
    const Ptr self(this, true);
    FollowDialog();
    return true;
}

bool GUIColorChooser::OnDialogClosed(void* /*sender*/, VoidEventArg& /*arg*/) {
    const Ptr self(this, true);
    // Catches a colour not yet taken over, so any last ColorChanged comes before EditingEnded.
    // Closing without an edit fires EditingEnded alone.
    FollowDialog();
    VoidEventArg arg;
    EditingEnded.Notify(this, arg);
    return true;
}

void GUIColorChooser::DrawContent(Graphics2D& g) {
    const Rectangle<float>& frame = GetFrame();
    const bool rounded = GetFlag(GUIViewFlag::ROUNDED);
    const auto fill = [&](const ColorRGBA& colour) {
        if (rounded)
            g.FillRoundedRect(frame, kCornerRadius, colour);
        else
            g.FillRect(frame, colour);
    };
    const ColorRGBA& colour = GetBackgroundColor();
    // A translucent colour is laid over black and a checkerboard so its alpha can be seen; an
    // opaque one would cover both, so they are skipped.
    if (colour.a < 1.0f) {
        fill(ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
        g.DrawCheckerBoard(frame, 5.0f * GetScale());
        fill(colour);
    }
    if (rounded && GetFlag(GUIViewFlag::OUTLINE))
        g.DrawRoundedRect({frame.x - 0.33f, frame.y - 0.33f, frame.w + 0.66f, frame.h + 0.66f}, 1.0f,
                          kCornerRadius, GetOutlineColor());
}

class colorChooserViewFactory final : public RegisteredFactory<GUIView, GUIColorChooser> {
public:
    colorChooserViewFactory() : RegisteredFactory("colorChooser") {}
};
static colorChooserViewFactory sColorChooserFactory;

} // namespace v
