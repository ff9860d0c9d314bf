#pragma once

// Many small one-byte-per-pixel images in one texture. Every image keeps a gap of one pixel on
// each side, so neighbours are at least two pixels apart and the first image of an empty atlas
// starts at (2, 2). Entries are never removed one by one: Clear empties the atlas as a whole
// and leaves the old pixels in the texture. Main thread only: Add uploads through the calling
// thread's current render context (without one the texture is sent whole at its next use).
// No logging; a full atlas answers -1.

#include "v_graphics2d/v_RectPacker.h"
#include "v_render/v_TextureFormat.h"

#include <cstdint>
#include <memory>
#include <string>

namespace v {

class Texture2D;
class TextureResource;

class TextureAtlas {
public:
    struct Size {
        std::int32_t width;
        std::int32_t height;
        std::int32_t channels;
    };
    struct ImageSize {
        std::int32_t w;
        std::int32_t h;
    };
    struct TexCoords {
        float uMin;
        float vMin;
        float uMax;
        float vMax;
    };

    /// Registers a zero-filled memory texture under the atlas's own id (its address as 16
    /// upper-case hexadecimal digits) and takes a texture of it.
    TextureAtlas(Size size, TextureFormat::Type format);
    /// Removes the texture resource from the registry.
    ~TextureAtlas();
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    /// The entry index, or -1 when there is no room or a size is negative. pixels is null
    /// (the place is only reserved) or w x h bytes, rows top first.
    std::int32_t Add(ImageSize size, const void* pixels);
    /// Empties the packer; pixels already in the texture stay.
    void Clear();
    /// The image's pixel rectangle without its gap; no range test.
    RectPacker::Region GetRect(std::int32_t index) const;
    /// The image's corners in texture space, exactly on its outer pixel edges; no range test.
    TexCoords GetTexCoords(std::int32_t index) const;

    Texture2D* GetTexture() const { return mTexture.get(); }
    TextureResource* GetResource() const;
    const std::string& GetId() const { return mId; }
    std::int32_t GetWidth() const { return mWidth; }
    std::int32_t GetHeight() const { return mHeight; }
    const RectPacker& GetPacker() const { return mPacker; }

private:
    std::int32_t mWidth;
    std::int32_t mHeight;
    float mInvWidth;
    float mInvHeight;
    std::string mId;
    std::unique_ptr<Texture2D> mTexture;
    RectPacker mPacker;
};

} // namespace v
