#pragma once

// A square box at the left edge of the view with an optional caption to its right. A pointer
// released over the box toggles its checked state, shown by a check-mark icon child, and fires
// Changed; a release outside does nothing, so a pointer dragged away does not click it. Setting
// the state from code fires nothing. Main thread only; nothing here can fail.

#include "v_events/v_Event.h"
#include "v_gui/v_GUIView.h"

#include <cstdint>
#include <string>

namespace v {

class GUIStandardIcon;

class GUICheckbox : public GUIView {
public:
    using Ptr = RefPtr<GUICheckbox>;

    /// Unchecked.
    GUICheckbox();
    explicit GUICheckbox(bool checked);
    ~GUICheckbox() override;

    /// Fired with the box as sender after every click on it, toggled or not; read the state with
    /// IsChecked.
    Event<VoidEventArg> Changed;

    void OnPointerUp(uint32_t id, int32_t button, float x, float y) override;
    /// Fits the check mark to the box's height.
    void OnLayout() override;
    void Draw(Graphics2D& g) override;
    /// Scales the caption's font size (truncated) with the view.
    void SetScale(float scale) override;

    /// Stores the state and shows or hides the check mark; fires nothing.
    void SetChecked(bool checked);
    bool IsChecked() const { return mChecked; }
    /// With a fixed state a click fires Changed but leaves the state alone.
    void SetFixedState(bool fixed) { mFixedState = fixed; }
    bool GetFixedState() const { return mFixedState; }
    void SetText(const std::string& text) { mText = text; }
    const std::string& GetText() const { return mText; }
    void SetFontSize(int32_t size) { mFontSize = size; }
    int32_t GetFontSize() const { return mFontSize; }
    void SetFont(int32_t font) { mFont = font; }
    int32_t GetFont() const { return mFont; }
    /// The check mark, a child named "icon".
    GUIStandardIcon* GetIcon() const { return mIcon; }

private:
    void PlaceIcon();

    bool mChecked;
    bool mFixedState = false;
    std::string mText;
    int32_t mFontSize;
    int32_t mFont;
    GUIPart<GUIStandardIcon> mIcon;
};

} // namespace v
