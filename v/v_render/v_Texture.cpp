/*
 * Implements the texture handles and the table that sizes one pixel of a CPU copy. A handle takes
 * its format at construction, but reaches its TextureResource objects through weak links, so the
 * getters here cope with a resource that has died and answer 0 or null. Array and cube handles ask
 * the default render device to drop the texture made for them when they are destroyed; a Texture2D
 * only resets its link.
 */
#include "v_render/v_Texture.h"

#include "v_render/v_RenderDevice.h"
#include "v_render/v_TextureResource.h"

#include <algorithm>
#include <iterator>

namespace v {

namespace {

// Indexed by TextureFormat::Type, so an entry must stand at its format's value: RGBA16F is 14 and
// finds 8, four components of two bytes.
constexpr std::int64_t kBytesPerPixel[] = {
    0,  // UNKNOWN
    0,  // RGB5_A1 (packed 16-bit, no front-end copy)
    0,  // RGBA4 (packed 16-bit, no front-end copy)
    1,  // A8
    1,  // R8
    2,  // RG8
    4,  // RGBX8
    4,  // RGBA8
    4,  // SRGB8_ALPHA8
    3,  // BGR8
    4,  // BGRA8
    4,  // RG16UI
    2,  // R16F
    4,  // RG16F
    8,  // RGBA16F
    4,  // R32F
    8,  // RG32F
    16, // RGBA32F
    0,  // DXT1
    0,  // DXT3
    0,  // DXT5
    2,  // DEPTH16
    3,  // DEPTH24
    4,  // DEPTH32
    4,  // DEPTH24_STENCIL8
};

// The default render device (none is made) drops the texture it made for a dying handle.
void ReleaseDeviceTexture(Texture* handle) {
    if (RenderDevice* device = RenderDevice::GetDefaultRenderDevice(false)) {
        device->ReleaseTextureHandle(handle);
    }
}

} // namespace

std::int64_t GetTextureFormatBytesPerPixel(TextureFormat::Type format) {
    const auto index = static_cast<std::int32_t>(format);
    // A value outside the table gets the same 0 as a format without a pixel size; TextureResource
    // then allocates no copy and refuses region updates.
    if (index < 0 || index >= static_cast<std::int32_t>(std::size(kBytesPerPixel))) {
        return 0;
    }
    return kBytesPerPixel[index];
}

std::uint64_t SamplerState::Hash() const {
    // Fields that operator== compares must be listed here too, or states differing only in a
    // missing one would share a hash. The order counts, since each round mixes in the result of
    // the one before.
    const std::int32_t fields[] = {minFilter, magFilter, wrapS, wrapT, compareFunc};
    std::uint64_t seed = 0;
    for (std::int32_t field : fields) {
        const std::uint64_t h = static_cast<std::uint64_t>(static_cast<std::int64_t>(field)) * 2654435761ULL;
        // Unsigned arithmetic wraps by definition, so overflow is harmless. The added constant
        // makes a field of 0 change the seed too. With minFilter LINEAR (1) the first round gives
        // 2654435761 + 2654435769 = 5308871530.
        seed ^= h + 2654435769ULL + (seed << 6) + (seed >> 2);
    }
    return seed;
}

// ---------------------------------------------------------------------------------------------------------

Texture::Texture(TextureKind::Type kind, TextureFormat::Type format, std::uint32_t flags)
    : mFormat(format), mKind(kind), mFlags(flags) {}

Texture::~Texture() = default;

Texture2D::Texture2D(TextureResource* resource) : Texture(TextureKind::TEXTURE_2D, resource->GetFormat(), 0) {
    mResource.Set(resource);
}

Texture2D::~Texture2D() {
    mResource.Reset();
}

std::int32_t Texture2D::GetWidth() const {
    const TextureResource* resource = mResource.Get();
    return resource != nullptr ? resource->GetWidth() : 0;
}

std::int32_t Texture2D::GetHeight() const {
    const TextureResource* resource = mResource.Get();
    return resource != nullptr ? resource->GetHeight() : 0;
}

std::int32_t Texture2D::GetChannels() const {
    const TextureResource* resource = mResource.Get();
    return resource != nullptr ? resource->GetChannels() : 0;
}

Texture2DArray::Texture2DArray(std::uint32_t layerCount, std::int32_t width, std::int32_t height,
                               TextureFormat::Type format)
    : Texture(TextureKind::TEXTURE_2D_ARRAY, format, 0), mLayerCount(layerCount), mWidth(width),
      mHeight(height), mLayers(new Link<TextureResource>[layerCount]) {}

Texture2DArray::~Texture2DArray() {
    // The device is told first, while the handle and its layer links are still intact.
    ReleaseDeviceTexture(this);
    mLayers.reset();
}

void Texture2DArray::SetLayer(std::uint32_t layer, TextureResource* resource) {
    if (layer >= mLayerCount) {
        return;
    }
    // A dead resource reads as null here, so unlinking a layer whose resource has died needs no
    // further work.
    if (mLayers[layer].Get() != resource) {
        mLayers[layer].Set(resource);
    }
}

TextureResource* Texture2DArray::GetLayer(std::uint32_t layer) const {
    return layer < mLayerCount ? mLayers[layer].Get() : nullptr;
}

TextureCube::TextureCube(TextureResource* positiveX, TextureResource* negativeX, TextureResource* positiveY,
                         TextureResource* negativeY, TextureResource* positiveZ, TextureResource* negativeZ)
    : Texture(TextureKind::TEXTURE_CUBE, positiveX->GetFormat(), 0) {
    // The position in this array becomes the index for GetFace, so negativeY is face 3.
    TextureResource* const faces[kFaceCount] = {positiveX, negativeX, positiveY,
                                                negativeY, positiveZ, negativeZ};
    LinkFaces(faces, kFaceCount);
}

// Taking a reference to an array of exactly six lets the compiler reject any other length; the
// elements after the first may still be null.
TextureCube::TextureCube(TextureResource* const (&faces)[kFaceCount])
    : Texture(TextureKind::TEXTURE_CUBE, faces[0]->GetFormat(), 0) {
    LinkFaces(faces, kFaceCount);
}

TextureCube::TextureCube(std::initializer_list<TextureResource*> faces)
    : Texture(TextureKind::TEXTURE_CUBE, (*faces.begin())->GetFormat(), 0) {
    // The cap keeps a longer list from writing past mFaces. A list of four fills faces 0 to 3 and
    // leaves 4 and 5 unlinked.
    LinkFaces(faces.begin(), std::min<size_t>(faces.size(), kFaceCount));
}

TextureCube::~TextureCube() {
    ReleaseDeviceTexture(this);
    for (auto& face : mFaces) {
        face.Reset();
    }
}

void TextureCube::LinkFaces(TextureResource* const* faces, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // A null element keeps its place instead of closing the gap: in {a, null, b}, b still
        // becomes face 2.
        if (faces[i] != nullptr) {
            mFaces[i].Set(faces[i]);
        }
    }
}

TextureResource* TextureCube::GetFace(int face) const {
    return face >= 0 && face < kFaceCount ? mFaces[static_cast<size_t>(face)].Get() : nullptr;
}

} // namespace v
