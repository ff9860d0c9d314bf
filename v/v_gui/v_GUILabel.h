#pragma once

// One line of text: measured lazily, optionally sized to its text, clipped when it does not fit,
// with an optional soft shadow and four orientations. The hyperlink is a label that opens its
// link when released over it, through the opener of the GUI that shows it (the platform's when
// that GUI has none or no GUI shows it), and shows the hand cursor while hovered.

#include "v_base/v_Color.h"
#include "v_events/v_Event.h"
#include "v_gui/v_GUIView.h"

#include <cstdint>
#include <string>

namespace v {

class GUILabel : public GUIView {
public:
    using Ptr = RefPtr<GUILabel>;

    /// Empty text, the default font size, aligned left and centred vertically.
    GUILabel();
    explicit GUILabel(const std::string& text);
    GUILabel(const std::string& text, int32_t fontSize, const GUIAlign& textAlignment);
    ~GUILabel() override = default;

    void DrawContent(Graphics2D& g) override;
    /// Scales the font size (truncated) and the padding with the view.
    void SetScale(float scale) override;

    /// Stores the text; an auto-width label applies its new width at its next draw.
    void SetText(const std::string& text);
    const std::string& GetText() const { return mText; }
    void SetFontSize(int32_t size);
    int32_t GetFontSize() const { return mFontSize; }
    void SetFont(int32_t font);
    int32_t GetFont() const { return mFont; }
    /// Horizontal 1 left, 2 centre, 3 right; vertical 1 top, 2 centre, 3 bottom.
    void SetTextAlignment(const GUIAlign& alignment) { mTextAlignment = alignment; }
    const GUIAlign& GetTextAlignment() const { return mTextAlignment; }
    /// Quarter turns 0 to 3.
    void SetOrientation(int32_t orientation) { mOrientation = orientation; }
    int32_t GetOrientation() const { return mOrientation; }
    void SetPadding(const GUIInsets& padding) { mPadding = padding; }
    const GUIInsets& GetPadding() const { return mPadding; }
    /// The width becomes left padding + text width + right padding at the next draw.
    void SetAutoWidth(bool on);
    bool GetAutoWidth() const { return mAutoWidth; }
    void SetClip(bool on) { mClip = on; }
    bool GetClip() const { return mClip; }
    void SetShadow(bool on) { mShadow = on; }
    bool GetShadow() const { return mShadow; }
    void SetShadowColor(const ColorRGBA& colour) { mShadowColor = colour; }
    const ColorRGBA& GetShadowColor() const { return mShadowColor; }
    /// The measurements of the last draw.
    float GetTextWidth() const { return mTextWidth; }
    float GetLineHeight() const { return mLineHeight; }

private:
    bool mMetricsDirty = true;
    float mLineHeight = 0.0f;
    float mTextWidth = 0.0f;
    int32_t mFontSize;
    int32_t mFont;
    std::string mText;
    GUIAlign mTextAlignment;
    int32_t mOrientation = 0;
    GUIInsets mPadding;
    bool mAutoWidth = false;
    bool mClip = true;
    bool mWidthPending = true;
    bool mShadow = false;
    ColorRGBA mShadowColor{0.0f, 0.0f, 0.0f, 0.11f};
};

class GUIHyperlink : public GUILabel {
public:
    using Ptr = RefPtr<GUIHyperlink>;

    GUIHyperlink();
    GUIHyperlink(const std::string& text, int32_t fontSize, const GUIAlign& textAlignment);
    ~GUIHyperlink() override = default;

    /// Fired after each click, with the hyperlink as sender.
    Event<VoidEventArg> Clicked;

    /// A URL or path opened by a click; empty: a click only fires Clicked.
    void SetLink(const std::string& link) { mLink = link; }
    const std::string& GetLink() const { return mLink; }

    void OnPointerUp(uint32_t id, int32_t button, float x, float y) override;
    void OnHoverBegin() override;
    void OnHoverEnd() override;

private:
    std::string mLink;
};

} // namespace v
