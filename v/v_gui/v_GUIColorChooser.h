#pragma once

// A colour swatch that opens a colour dialog as a popup below itself when pressed. The dialog
// edits an RGBA colour four ways that stay in step: a hue and lightness field picked with the
// pointer (the cursor is hidden while picking), four component sliders, four decimal fields
// (0 to 255) and a hexadecimal field. The swatch follows the dialog's edits live and fires
// ColorChanged for each, then EditingEnded when the dialog closes. Unparsable or negative decimal
// entries are undone; hex text that does not read as a colour is applied as transparent black
// (opaque black with the alpha row hidden). Setters fire nothing. Main thread only.

#include "v_base/v_Color.h"
#include "v_events/v_Event.h"
#include "v_gui/v_GUIView.h"

#include <array>

namespace v {

class GUISlider;
class GUITextField;

class GUIColorChooserDialog : public GUIView {
public:
    using Ptr = RefPtr<GUIColorChooserDialog>;

    /// White, with the alpha and hex rows shown.
    GUIColorChooserDialog();
    ~GUIColorChooserDialog() override;

    /// After every user edit.
    Event<VoidEventArg> ColorChanged;
    /// The dialog was removed from its parent.
    Event<VoidEventArg> Closed;

    void OnPointerDown(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerMove(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerUp(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerCancel(uint32_t id, int32_t button, float x, float y) override;
    /// Fires Closed; a pick in progress ends and shows the cursor again.
    void OnRemoved() override;
    void DrawContent(Graphics2D& g) override;

    /// Stores the colour and refreshes the controls; fires nothing.
    void SetColor(const ColorRGBA& colour);
    const ColorRGBA& GetColor() const { return mColor; }
    /// Shows or hides the alpha row, which also selects 8 or 6 hex digits.
    void SetEditAlpha(bool show);
    void SetEditHex(bool show);
    /// Writes the colour into the sliders and the fields.
    void UpdateControls();
    /// Sets the colour from a point of the colour field (dialog coordinates), refreshes and fires
    /// ColorChanged.
    void PickColor(float x, float y);

    bool IsDragging() const { return mDragging; }
    GUIView* GetColorField() const { return mField; }
    /// Red, green, blue, alpha.
    GUISlider* GetSlider(std::size_t component) const { return mSliders.at(component); }
    GUITextField* GetValueField(std::size_t component) const { return mValueFields.at(component); }
    GUITextField* GetHexField() const { return mHexField; }

private:
    bool OnSliderChanged(void* sender, VoidEventArg& arg);
    bool OnTextChanged(void* sender, VoidEventArg& arg);
    void FireChanged();
    /// The pointer relative to the dialog.
    glm::vec2 ToDialog(float x, float y) const;
    void EndDrag();
    float& Component(std::size_t index);

    ColorRGBA mColor{1.0f, 1.0f, 1.0f, 1.0f};
    GUIPart<GUIView> mField;
    std::array<GUIPart<GUISlider>, 4> mSliders;
    std::array<GUIPart<GUITextField>, 4> mValueFields;
    GUIPart<GUITextField> mHexField;
    bool mShowAlpha = true;
    bool mShowHex = true;
    bool mDragging = false;
    glm::vec2 mPick{0.0f, 0.0f};
    /// The display whose cursor stack holds the hidden cursor of a pick.
    Display* mCursorDisplay = nullptr;
    /// The sliders' and the fields' events.
    Subscriptions mSubscriptions;
};

class GUIColorChooser : public GUIView {
public:
    using Ptr = RefPtr<GUIColorChooser>;

    /// Opaque red.
    GUIColorChooser();
    ~GUIColorChooser() override;

    /// The dialog changed the colour.
    Event<VoidEventArg> ColorChanged;
    /// The dialog closed.
    Event<VoidEventArg> EditingEnded;

    void OnPointerDown(uint32_t id, int32_t button, float x, float y) override;
    void DrawContent(Graphics2D& g) override;

    /// The swatch and the dialog take the colour; fires nothing.
    void SetColor(const ColorRGBA& colour);
    /// The colour is the background colour.
    const ColorRGBA& GetColor() const { return GetBackgroundColor(); }
    GUIColorChooserDialog* GetDialog() const { return const_cast<GUIColorChooserDialog*>(mDialog.get()); }

private:
    bool OnDialogChanged(void* sender, VoidEventArg& arg);
    bool OnDialogClosed(void* sender, VoidEventArg& arg);
    /// Takes the dialog's colour when it differs; answers whether it did.
    bool FollowDialog();

    RefPtr<GUIColorChooserDialog> mDialog;
    Subscriptions mDialogSubscriptions;
};

} // namespace v
