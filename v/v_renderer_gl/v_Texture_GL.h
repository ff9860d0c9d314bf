// Included once per back end, by that back end's header (v_renderer_gl3/v_RenderDevice_GL3.h
// and its siblings), inside which V_GL_NS names the back end's namespace.

#include "v_events/v_Link.h"
#include "v_render/v_Texture.h"
#include "v_render/v_TextureFormat.h"
#include "v_render/v_TextureResource.h"

#include <cstdint>
#include <memory>

namespace v::V_GL_NS {

class PdrRenderDevice;

/// The driver's internal format, pixel format and pixel type of a texture format in this back
/// end; 0 where the back end has no mapping.
std::uint32_t GetGLInternalFormat(TextureFormat::Type format);
std::uint32_t GetGLPixelFormat(TextureFormat::Type format);
std::uint32_t GetGLPixelType(TextureFormat::Type format);
/// Components of a pixel of the format's pixel format when read as bytes (RGBA 4, RED 1 ...).
int GetGLPixelComponents(TextureFormat::Type format);
/// Bytes of one pixel of the format as the driver reads it from client memory (0 when the format
/// has no pixel transfer).
std::int64_t GetGLPixelBytes(TextureFormat::Type format);

/// A driver texture made for a texture resource (2D) or a texture handle (2D array, cube). It
/// gets its storage and pixels at its first Bind.
class PdrTexture {
public:
    PdrTexture(PdrRenderDevice* device, TextureKind::Type kind);
    virtual ~PdrTexture();

    PdrTexture(const PdrTexture&) = delete;
    PdrTexture& operator=(const PdrTexture&) = delete;

    /// Binds the driver texture to its target on the active texture unit; the first call
    /// also creates the storage and uploads the pixels.
    virtual void Bind() = 0;
    /// Brings the driver texture in line with the handle's sampler state, mipmap request and
    /// format. The texture must be bound on the active unit.
    void ApplySamplerState(const Texture* handle);

    std::uint32_t GetName() const { return mName; }
    TextureKind::Type GetKind() const { return mKind; }
    std::uint32_t GetTarget() const { return mTarget; }
    bool IsMipmapped() const { return mMipmapped; }
    bool IsUploaded() const { return mUploaded; }
    bool IsDirty() const { return mDirty; }
    void SetDirty(bool dirty) { mDirty = dirty; }

protected:
    /// Sets the single-channel swizzle of this back end on the bound texture.
    void ApplySwizzle();
    /// Sends wrap, filters and comparison from the texture's own fields.
    void SendParameters(bool withCompare);

    PdrRenderDevice* mDevice;
    std::uint32_t mName = 0;
    TextureKind::Type mKind;
    std::uint32_t mTarget = 0;
    TextureMinFilter::Type mMinFilter = TextureMinFilter::LINEAR;
    TextureMagFilter::Type mMagFilter = TextureMagFilter::LINEAR;
    TextureWrap::Type mWrapS = TextureWrap::CLAMP_TO_EDGE;
    TextureWrap::Type mWrapT = TextureWrap::CLAMP_TO_EDGE;
    TextureCompareFunc::Type mCompare = TextureCompareFunc::NONE;
    bool mMipmapped = false;
    bool mUploaded = false;
    bool mDirty = true;
};

/// The driver texture of one texture resource.
class PdrTexture2D : public PdrTexture {
public:
    PdrTexture2D(PdrRenderDevice* device, TextureResource* resource);
    ~PdrTexture2D() override;

    void Bind() override;

    /// Only for a texture of an external resource: the driver texture and its target, set
    /// by whoever manages it.
    void SetExternalName(std::uint32_t name);
    void SetExternalTarget(std::uint32_t target);

    /// The resource; null once it died.
    TextureResource* GetResource() const { return mResource.Get(); }
    bool IsExternal() const { return mExternal; }

private:
    Link<TextureResource> mResource;
    bool mExternal;
};

/// The driver texture of a 2D array handle: one layer per resource of the handle.
class PdrTexture2DArray : public PdrTexture {
public:
    PdrTexture2DArray(PdrRenderDevice* device, Texture2DArray* handle);
    ~PdrTexture2DArray() override;

    void Bind() override;

    /// The handle it was made for; null once the handle died.
    Texture* GetHandle() const { return mHandle.Get(); }

private:
    Link<Texture> mHandle;
    std::uint32_t mLayerCount;
    std::int32_t mWidth;
    std::int32_t mHeight;
    TextureFormat::Type mFormat;
    std::unique_ptr<Link<TextureResource>[]> mLayers;
};

/// The driver texture of a cube handle, faces +X, -X, +Y, -Y, +Z, -Z.
class PdrTextureCube : public PdrTexture {
public:
    PdrTextureCube(PdrRenderDevice* device, TextureCube* handle);
    ~PdrTextureCube() override;

    void Bind() override;

    Texture* GetHandle() const { return mHandle.Get(); }

private:
    Link<Texture> mHandle;
    Link<TextureResource> mFaces[TextureCube::kFaceCount];
};

/// A driver sampler object for one sampler state (ES2 keeps the state only).
class PdrSampler {
public:
    PdrSampler(PdrRenderDevice* device, const SamplerState& state);
    ~PdrSampler();

    PdrSampler(const PdrSampler&) = delete;
    PdrSampler& operator=(const PdrSampler&) = delete;

    /// Binds the sampler to a texture unit.
    void Bind(std::uint32_t unit);

    std::uint32_t GetName() const { return mName; }
    const SamplerState& GetState() const { return mState; }

private:
    std::uint32_t mName = 0;
    SamplerState mState;
};

} // namespace v::V_GL_NS
