#pragma once

// Direct3D 9 textures of the framework's texture resources and handles: a 2D texture per
// resource (also a render target's colour or depth attachment), a cube texture per cube handle
// and an empty record for 2D-array handles, which this back end does not draw with. Also the
// pixel conversion between the framework's formats and Direct3D's bytes, shared with the render
// context's uploads and read-back. Main thread only; failures are logged and leave an object
// without its Direct3D texture, which binds nothing.

#include "v_events/v_Link.h"
#include "v_render/v_TextureFormat.h"
#include "v_renderer_dx9/d3d9/v_D3D9.h"

#include <array>
#include <cstdint>

namespace v {
class RenderDevice;
class TextureCube;
class TextureResource;
} // namespace v

namespace v::dx9 {

/// The Direct3D format of a framework format code (D3DFMT_UNKNOWN for none and out of range).
D3DFORMAT ToD3DFormat(TextureFormat::Type format);
/// Bytes of one source pixel of a framework format as uploads read them (0 when nothing is copied).
int SourcePixelBytes(TextureFormat::Type format);
/// Converts count source pixels of a framework format into Direct3D's bytes.
void ConvertPixels(TextureFormat::Type format, int sourceBytes, const std::uint8_t* from, std::uint8_t* to,
                   int count);
/// Bytes of one Direct3D pixel of a framework format after conversion.
int D3DPixelBytes(TextureFormat::Type format);

class PdrTexture {
public:
    /// Sampler settings in framework codes: minification, magnification, wrap S, wrap T.
    struct Sampler {
        std::int32_t minFilter = 1;
        std::int32_t magFilter = 1;
        std::int32_t wrapS = 1;
        std::int32_t wrapT = 1;
    };

    explicit PdrTexture(int kind) : mKind(kind) {}
    virtual ~PdrTexture() = default;
    PdrTexture(const PdrTexture&) = delete;
    PdrTexture& operator=(const PdrTexture&) = delete;

    /// The Direct3D texture, or null.
    virtual IDirect3DBaseTexture9* GetTexture() const = 0;

    int GetKind() const { return mKind; }
    Sampler& GetSampler() { return mSampler; }

private:
    int mKind;
    Sampler mSampler;
};

class PdrTexture2D : public PdrTexture {
public:
    PdrTexture2D(RenderDevice* device, TextureResource* resource);
    ~PdrTexture2D() override;

    IDirect3DBaseTexture9* GetTexture() const override { return mTexture; }
    IDirect3DTexture9* GetTexture2D() const { return mTexture; }
    D3DFORMAT GetFormat() const { return mFormat; }

private:
    IDirect3DTexture9* mTexture = nullptr;
    D3DFORMAT mFormat = D3DFMT_UNKNOWN;
    Link<TextureResource> mResource;
};

class PdrTextureCube : public PdrTexture {
public:
    PdrTextureCube(RenderDevice* device, TextureCube* texture);
    ~PdrTextureCube() override;

    IDirect3DBaseTexture9* GetTexture() const override { return mTexture; }
    IDirect3DCubeTexture9* GetCubeTexture() const { return mTexture; }

private:
    IDirect3DCubeTexture9* mTexture = nullptr;
    std::array<Link<TextureResource>, 6> mFaces;
};

class PdrTexture2DArray : public PdrTexture {
public:
    explicit PdrTexture2DArray(RenderDevice* /*device*/) : PdrTexture(1) {}
    IDirect3DBaseTexture9* GetTexture() const override { return nullptr; }
};

} // namespace v::dx9
