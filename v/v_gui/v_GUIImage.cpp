/*
 * Draws the linked texture into the view's frame, reading the link anew at each draw so that a
 * texture destroyed elsewhere is simply skipped.
 */
#include "v_gui/v_GUIImage.h"

#include "v_base/v_Factory.h"
#include "v_graphics2d/v_Graphics2D.h"

namespace v {

GUIImage::~GUIImage() {
    mTexture.Reset();
}

void GUIImage::SetTexture(Texture* texture) {
    if (mTexture.Get() == texture)
        return;
    mTexture.Set(texture);
}

void GUIImage::DrawContent(Graphics2D& g) {
    // Only two-dimensional textures can be drawn as an image.
    auto* texture = dynamic_cast<Texture2D*>(mTexture.Get());
    // Null covers both an empty link and a texture of another kind, as the cast yields null for
    // each.
    if (texture == nullptr)
        return;
    ColorRGBA tint = GetForegroundColor();
    // Disabled images draw at half their opacity: an alpha of 0.8 becomes 0.4.
    if (!IsEnabled())
        tint.a *= 0.5f;
    g.DrawImage(GetFrame(), tint, texture, (mMirror & 1u) != 0, (mMirror & 2u) != 0, mImageMode, {0.0f, 0.0f},
                {1.0f, 1.0f}, mImageAlignment.horizontal, mImageAlignment.vertical);
}

class imageViewFactory final : public RegisteredFactory<GUIView, GUIImage> {
public:
    imageViewFactory() : RegisteredFactory("image") {}
};
static imageViewFactory sImageFactory;

} // namespace v
