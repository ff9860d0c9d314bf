#pragma once

// Draws one texture into the view's frame, tinted with the foreground colour, stretched, filled,
// fitted or at its natural size, optionally mirrored. The texture is held by a weak link: when it
// is destroyed elsewhere the view draws nothing until it is given another. The view never
// releases or destroys the texture. Main thread only; nothing is reported.

#include "v_events/v_Link.h"
#include "v_gui/v_GUIView.h"
#include "v_render/v_Texture.h"

#include <cstdint>

namespace v {

class GUIImage : public GUIView {
public:
    using Ptr = RefPtr<GUIImage>;

    GUIImage() = default;
    ~GUIImage() override;

    /// Bit 0 mirrors horizontally, bit 1 vertically; both draw the image turned half a turn.
    void SetMirror(uint32_t mirror) { mMirror = mirror; }
    uint32_t GetMirror() const { return mMirror; }
    /// A scaling mode of Graphics2D::DrawImage (FILL, FIT, NATURAL); any other value stretches.
    void SetImageMode(int mode) { mImageMode = mode; }
    int GetImageMode() const { return mImageMode; }
    /// Where a filled or fitted image sits: 2 centre, 3 end, any other value start.
    void SetImageAlignment(const GUIAlign& alignment) { mImageAlignment = alignment; }
    const GUIAlign& GetImageAlignment() const { return mImageAlignment; }

    void DrawContent(Graphics2D& g) override;
    /// Links the texture (null: none); the same texture again changes nothing.
    virtual void SetTexture(Texture* texture);
    Texture* GetTexture() const { return mTexture.Get(); }

private:
    uint32_t mMirror = 0;
    int mImageMode = 0;
    GUIAlign mImageAlignment{GUIAlign::CENTER, GUIAlign::CENTER};
    v::Link<Texture> mTexture;
};

} // namespace v
