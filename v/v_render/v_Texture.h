#pragma once

// Texture handles: what drawing code passes around for a texture. A handle refers to its texture
// resources through weak links and adds the sampling state the back ends apply when it is bound;
// it holds no GPU object.

#include "v_events/v_Link.h"
#include "v_render/v_TextureFormat.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>

namespace v {

class TextureResource;

/// Bytes per pixel of each format as the front end sizes CPU copies: 0 for UNKNOWN, the packed
/// 16-bit formats and the block-compressed formats (which have no per-pixel size here).
std::int64_t GetTextureFormatBytesPerPixel(TextureFormat::Type format);

struct TextureKind {
    enum Type : std::int32_t {
        TEXTURE_2D = 0,
        TEXTURE_2D_ARRAY = 1,
        TEXTURE_CUBE = 2,
    };
};

struct TextureMinFilter {
    enum Type : std::int32_t {
        NEAREST = 0,
        LINEAR = 1,
        NEAREST_MIPMAP_NEAREST = 2,
        NEAREST_MIPMAP_LINEAR = 3,
        LINEAR_MIPMAP_NEAREST = 4,
        LINEAR_MIPMAP_LINEAR = 5,
    };
};

struct TextureMagFilter {
    enum Type : std::int32_t {
        NEAREST = 0,
        LINEAR = 1,
    };
};

struct TextureWrap {
    enum Type : std::int32_t {
        REPEAT = 0,
        CLAMP_TO_EDGE = 1,
    };
};

/// NONE turns depth comparison off; every other value selects the comparison and turns it on.
struct TextureCompareFunc {
    enum Type : std::int32_t {
        NONE = 0,
        NEVER = 1,
        LESS = 2,
        EQUAL = 3,
        LEQUAL = 4,
        GREATER = 5,
        NOTEQUAL = 6,
        GEQUAL = 7,
        ALWAYS = 8,
    };
};

/// How a texture is sampled. Public data: users change it at any time, back ends read it at every bind.
struct SamplerState {
    TextureMinFilter::Type minFilter = TextureMinFilter::LINEAR;
    TextureMagFilter::Type magFilter = TextureMagFilter::LINEAR;
    TextureWrap::Type wrapS = TextureWrap::CLAMP_TO_EDGE;
    TextureWrap::Type wrapT = TextureWrap::CLAMP_TO_EDGE;
    TextureCompareFunc::Type compareFunc = TextureCompareFunc::NONE;

    /// A 64-bit hash of the five fields; back ends key their sampler objects by it.
    std::uint64_t Hash() const;
    bool operator==(const SamplerState& other) const = default;
};

/// The handle base. Shader parameters and views link to handles weakly; a dying handle empties
/// those links.
class Texture : public LinkTarget<Texture> {
public:
    Texture(TextureKind::Type kind, TextureFormat::Type format, std::uint32_t flags);
    ~Texture() override;

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    TextureKind::Type GetKind() const { return mKind; }
    TextureFormat::Type GetFormat() const { return mFormat; }
    std::uint32_t GetFlags() const { return mFlags; }

    SamplerState& GetSamplerState() { return mSamplerState; }
    const SamplerState& GetSamplerState() const { return mSamplerState; }
    void SetSamplerState(const SamplerState& state) { mSamplerState = state; }

    /// The mip level and access (0 read-only, 1 write-only, 2 read-write) of a compute dispatch
    /// that binds the texture as a load/store image.
    std::int32_t GetImageLevel() const { return mImageLevel; }
    void SetImageLevel(std::int32_t level) { mImageLevel = level; }
    std::uint32_t GetImageAccess() const { return mImageAccess; }
    void SetImageAccess(std::uint32_t access) { mImageAccess = access; }

    /// When set, the back ends build the mipmap chain of the platform texture once.
    bool GetGenerateMipmaps() const { return mGenerateMipmaps; }
    void SetGenerateMipmaps(bool generate) { mGenerateMipmaps = generate; }

protected:
    TextureFormat::Type mFormat;
    TextureKind::Type mKind;
    std::uint32_t mFlags;
    SamplerState mSamplerState;
    std::int32_t mImageLevel = 0;
    std::uint32_t mImageAccess = 0;
    bool mGenerateMipmaps = false;
};

/// A handle on one 2D texture resource.
class Texture2D : public Texture {
public:
    /// The resource must not be null; the handle takes its format.
    explicit Texture2D(TextureResource* resource);
    ~Texture2D() override;

    /// The linked resource; null once it died.
    TextureResource* GetResource() const { return mResource.Get(); }
    /// Sizes and components of the linked resource; 0 once it died.
    std::int32_t GetWidth() const;
    std::int32_t GetHeight() const;
    std::int32_t GetChannels() const;

private:
    Link<TextureResource> mResource;
};

/// A handle on one texture resource per layer, all of one size and format.
class Texture2DArray : public Texture {
public:
    Texture2DArray(std::uint32_t layerCount, std::int32_t width, std::int32_t height,
                   TextureFormat::Type format);
    ~Texture2DArray() override;

    std::uint32_t GetLayerCount() const { return mLayerCount; }
    std::int32_t GetWidth() const { return mWidth; }
    std::int32_t GetHeight() const { return mHeight; }
    /// Links (or, with null, unlinks) one layer; an index at or past the layer count is ignored.
    void SetLayer(std::uint32_t layer, TextureResource* resource);
    /// The resource of a layer; null when the layer is empty or out of range.
    TextureResource* GetLayer(std::uint32_t layer) const;

private:
    std::uint32_t mLayerCount;
    std::int32_t mWidth;
    std::int32_t mHeight;
    std::unique_ptr<Link<TextureResource>[]> mLayers;
};

/// A handle on six texture resources, one per face in the order +X, -X, +Y, -Y, +Z, -Z. The first
/// face must be given (the handle takes its format); other null faces stay empty.
class TextureCube : public Texture {
public:
    static constexpr int kFaceCount = 6;

    TextureCube(TextureResource* positiveX, TextureResource* negativeX, TextureResource* positiveY,
                TextureResource* negativeY, TextureResource* positiveZ, TextureResource* negativeZ);
    explicit TextureCube(TextureResource* const (&faces)[kFaceCount]);
    /// At most six elements, given to the faces in order; missing faces stay empty.
    explicit TextureCube(std::initializer_list<TextureResource*> faces);
    ~TextureCube() override;

    /// The resource of a face; null when it is empty or out of range.
    TextureResource* GetFace(int face) const;

private:
    void LinkFaces(TextureResource* const* faces, size_t count);

    std::array<Link<TextureResource>, kFaceCount> mFaces;
};

} // namespace v
