/*
 * Packs images into one registered texture resource: mPacker decides the place and the resource
 * receives the pixels. The packer's rectangles are two pixels larger than the images in both
 * directions, and the getters take that gap off again. mId ties the atlas to the registry from
 * constructor to destructor.
 */
#include "v_graphics2d/v_TextureAtlas.h"

#include "v_render/v_Resource.h"
#include "v_render/v_Texture.h"
#include "v_render/v_TextureResource.h"

#include <Poco/Format.h>

namespace v {

TextureAtlas::TextureAtlas(Size size, TextureFormat::Type format)
    : mWidth(size.width), mHeight(size.height), mInvWidth(1.0f / static_cast<float>(size.width)),
      mInvHeight(1.0f / static_cast<float>(size.height)), mPacker(size.width, size.height) {
    mId = Poco::format("%016LX", static_cast<Poco::UInt64>(reinterpret_cast<std::uintptr_t>(this)));
    Resources& resources = Resources::GetInstance();
    // Registered first, so that the id is known when GetTexture2D asks for it.
    resources.AddTextureResource(mId, 0, format, mWidth, mHeight, size.channels, 0, true, 0);
    mTexture.reset(resources.GetTexture2D(mId));
}

TextureAtlas::~TextureAtlas() {
    mTexture.reset();
    Resources::GetInstance().RemoveResource(mId);
}

TextureResource* TextureAtlas::GetResource() const {
    return mTexture != nullptr ? mTexture->GetResource() : nullptr;
}

std::int32_t TextureAtlas::Add(ImageSize size, const void* pixels) {
    if (size.w < 0 || size.h < 0 || size.w > mWidth || size.h > mHeight) {
        return -1;
    }
    // Gap and packer margin together cost four pixels, so an atlas 64 wide takes images up to 60
    // wide.
    const std::int32_t index = mPacker.Insert(size.w + 2, size.h + 2);
    if (index < 0 || pixels == nullptr) {
        return index;
    }
    const RectPacker::Region& r = mPacker.GetRect(index);
    if (TextureResource* resource = GetResource()) {
        resource->UpdateRegion(r.x + 1, r.y + 1, size.w, size.h, pixels);
    }
    return index;
}

void TextureAtlas::Clear() {
    // Earlier indices lose their meaning here, as the next successful Add starts again at 0.
    mPacker.Reset();
}

RectPacker::Region TextureAtlas::GetRect(std::int32_t index) const {
    const RectPacker::Region& r = mPacker.GetRect(index);
    return {r.x + 1, r.y + 1, r.w - 2, r.h - 2};
}

TextureAtlas::TexCoords TextureAtlas::GetTexCoords(std::int32_t index) const {
    const RectPacker::Region& r = mPacker.GetRect(index);
    // For a first image 10 wide in an atlas 64 wide, r.x is 1 and r.w is 12, so u runs from 2/64
    // to 12/64.
    return {static_cast<float>(r.x + 1) * mInvWidth, static_cast<float>(r.y + 1) * mInvHeight,
            static_cast<float>(r.x + r.w - 1) * mInvWidth, static_cast<float>(r.y + r.h - 1) * mInvHeight};
}

} // namespace v
