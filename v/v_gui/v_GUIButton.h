#pragma once

// The push button: a view with one centred text label, an off and an on look, and one event.
// In push mode the button shows its on look while a pointer holds it down over it; in toggle
// mode the pointer never changes the look and the owner switches it with SetOn when it handles
// Pressed. Pressed fires true when a pointer goes down on the button and false when a pointer is
// released over it (edges included); a release elsewhere and a cancelled pointer raise nothing.
// The GUI root sends a pointer's moves and up to the view that took its down. Main thread only;
// nothing here can fail.

#include "v_base/v_Color.h"
#include "v_events/v_Event.h"
#include "v_gui/v_GUIView.h"

#include <cstdint>

namespace v {

class GUILabel;

class GUIButton : public GUIView {
public:
    using Ptr = RefPtr<GUIButton>;

    /// Off, push mode, colours from the style table, an empty label filling the button.
    GUIButton();
    ~GUIButton() override;

    /// True at a pointer's down, false at its release over the button; the button is the sender.
    Event<bool> Pressed;

    void OnPointerDown(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerMove(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerUp(uint32_t id, int32_t button, float x, float y) override;
    void OnPointerCancel(uint32_t id, int32_t button, float x, float y) override;

    /// Switches the look; nothing at all when the state is already that. While on, the hover
    /// colour is turned off so the on background shows under the pointer.
    void SetOn(bool on);
    bool IsOn() const { return mOn; }
    /// Applies the colours of the current state: the background, and the foreground of every
    /// direct child (the on text colour, or the button's own foreground while off).
    void UpdateColors();

    /// In toggle mode the pointer handlers leave the look alone.
    void SetToggleMode(bool toggle) { mToggleMode = toggle; }
    bool GetToggleMode() const { return mToggleMode; }
    /// The colours of the two looks; call UpdateColors after changing them.
    void SetBackgroundOff(const ColorRGBA& c) { mBackgroundOff = c; }
    const ColorRGBA& GetBackgroundOff() const { return mBackgroundOff; }
    void SetBackgroundOn(const ColorRGBA& c) { mBackgroundOn = c; }
    const ColorRGBA& GetBackgroundOn() const { return mBackgroundOn; }
    void SetForegroundOn(const ColorRGBA& c) { mForegroundOn = c; }
    const ColorRGBA& GetForegroundOn() const { return mForegroundOn; }
    /// The text child named "label".
    GUILabel* GetLabel() const { return mLabel; }

private:
    /// Whether a point in GUI space lies on the button, edges included.
    bool Contains(float x, float y) const;
    void Notify(bool value);

    bool mOn = false;
    bool mToggleMode = false;
    GUIPart<GUILabel> mLabel;
    ColorRGBA mBackgroundOff;
    ColorRGBA mBackgroundOn;
    ColorRGBA mForegroundOn;
};

} // namespace v
