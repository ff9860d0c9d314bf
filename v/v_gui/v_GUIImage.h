#pragma once

// Draws one texture into the view's frame, tinted with the foreground colour, stretched, filled,
// fitted or at its natural size, optionally mirrored. The texture is held by a weak link: when it
// is destroyed elsewhere the view draws nothing until it is given another. The view never
// releases or destroys the texture. Main thread only; nothing is reported.

#include "v/v_Link.h"
#include "v/v_Texture.h"
#include "v_gui/v_GUIView.h"

#include <cstdint>

namespace v {

class GUIImage : public GUIView {
public:
    using Ptr = RefPtr<GUIImage>;

    GUIImage() = default;
    ~GUIImage() override;

    /// Bit 0 mirrors horizontally, bit 1 vertically; both draw the image turned half a turn.
    uint32_t mMirror = 0;
    /// A scaling mode of Graphics2D::DrawImage (FILL, FIT, NATURAL); any other value stretches.
    int mImageMode = 0;
    /// Where a filled or fitted image sits: 2 centre, 3 end, any other value start.
    GUIAlign mImageAlignment{GUIAlign::CENTER, GUIAlign::CENTER};

    void DrawContent(Graphics2D& g) override;
    /// Links the texture (null: none); the same texture again changes nothing.
    virtual void SetTexture(Texture* texture);
    Texture* GetTexture() const { return mTexture.Get(); }

private:
    v::Link<Texture> mTexture;
};

} // namespace v
