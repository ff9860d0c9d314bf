// The GL declarations come first: the window system's header must not bring its own.
#include <epoxy/gl.h>

#include "v_renderer_gl/v_Backend_GL.h"

#include "v_settings/v_Log.h"

#include <Poco/Format.h>

#include <algorithm>
#include <cstdint>

namespace v::V_GL_NS {

namespace {

// Each table below has this many entries and is indexed directly by the TextureFormat value, so
// valid indices run from 0 to 24. A new format needs this raised together with a set call in
// MakeTables.
constexpr int kFormatCount = 25;

// Internal format, pixel format and pixel type of every texture format, per back end.
struct FormatTables {
    // What the driver stores. The other two arrays describe the client memory it reads, so one
    // storage format can go with another pixel layout, as with BGR8 on desktop.
    GLenum internal[kFormatCount];
    GLenum format[kFormatCount];
    GLenum type[kFormatCount];
};

// Fills the three arrays for the one back end this code is compiled for. The table starts zeroed,
// so a format that no set call reaches keeps 0 in all three columns, which callers read as "no
// mapping".
constexpr FormatTables MakeTables() {
    constexpr bool gl2 = kBackend == GLBackend::GL2;
    constexpr bool gl3 = kBackend == GLBackend::GL3;
    constexpr bool es2 = kBackend == GLBackend::ES2;
    constexpr bool es3 = kBackend == GLBackend::ES3;
    constexpr bool desktop = gl2 || gl3;
    // The two half-float names have different values, so the table has to carry the one that
    // belongs to the back end. GetGLPixelBytes accepts both.
    constexpr GLenum half = es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    FormatTables t{};
    // Runs during constant evaluation, so a format value beyond the arrays stops the build instead
    // of writing out of bounds.
    auto set = [&t](TextureFormat::Type f, GLenum internal, GLenum format, GLenum type) {
        t.internal[f] = internal;
        t.format[f] = format;
        t.type[f] = type;
    };
    set(TextureFormat::UNKNOWN, 0, 0, 0);
    set(TextureFormat::RGB5_A1, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
    set(TextureFormat::RGBA4, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    // Single- and two-channel formats differ most between back ends. GL3 and ES3 keep A8 in the
    // red channel, exactly like R8, so an A8 texture there depends on ApplySwizzle to hand its
    // value to the other channels.
    if (gl2) {
        set(TextureFormat::A8, GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE);
        set(TextureFormat::R8, GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE);
        set(TextureFormat::RG8, GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE);
    } else if (es2) {
        set(TextureFormat::A8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE);
        set(TextureFormat::R8, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE);
        set(TextureFormat::RG8, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE);
    } else {
        set(TextureFormat::A8, GL_R8, GL_RED, GL_UNSIGNED_BYTE);
        set(TextureFormat::R8, GL_R8, GL_RED, GL_UNSIGNED_BYTE);
        set(TextureFormat::RG8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE);
    }
    // OpenGL ES 2 names the storage with the same unsized constant as the pixel format. The choice
    // is reused for SRGB8_ALPHA8, so GL2 and ES2 store such textures as plain RGBA and sampling
    // does no sRGB conversion.
    const GLenum rgba8 = es2 ? GL_RGBA : GL_RGBA8;
    set(TextureFormat::RGBX8, rgba8, GL_RGBA, GL_UNSIGNED_BYTE);
    set(TextureFormat::RGBA8, rgba8, GL_RGBA, GL_UNSIGNED_BYTE);
    set(TextureFormat::SRGB8_ALPHA8, gl3 || es3 ? GL_SRGB8_ALPHA8 : rgba8, GL_RGBA, GL_UNSIGNED_BYTE);
    // Desktop OpenGL takes BGR(A) only as a pixel layout; the texture stores RGB(A).
    if (desktop) {
        set(TextureFormat::BGR8, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE);
        set(TextureFormat::BGRA8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE);
    } else {
        set(TextureFormat::BGRA8, GL_BGRA, GL_BGRA, GL_UNSIGNED_BYTE);
    }
    // Integer textures need the GL_RG_INTEGER pixel format. On GL2 and ES2 the entry stays 0.
    if (gl3 || es3) {
        set(TextureFormat::RG16UI, GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT);
    }
    set(TextureFormat::R16F, GL_R16F, GL_RED, half);
    set(TextureFormat::RG16F, GL_RG16F, GL_RG, half);
    set(TextureFormat::RGBA16F, GL_RGBA16F, GL_RGBA, half);
    set(TextureFormat::R32F, GL_R32F, GL_RED, GL_FLOAT);
    set(TextureFormat::RG32F, GL_RG32F, GL_RG, GL_FLOAT);
    set(TextureFormat::RGBA32F, GL_RGBA32F, GL_RGBA, GL_FLOAT);
    // The zero pixel format and type matter beyond this table: they make GetGLPixelBytes return 0
    // for these formats.
    if (desktop) {
        // Block-compressed: the internal format only; storage goes through the compressed path.
        set(TextureFormat::DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0);
        set(TextureFormat::DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0);
        set(TextureFormat::DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0);
    }
    if (desktop) {
        set(TextureFormat::DEPTH16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
        set(TextureFormat::DEPTH24, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
        set(TextureFormat::DEPTH32, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
    } else if (es2) {
        set(TextureFormat::DEPTH16, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
        set(TextureFormat::DEPTH24, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
        set(TextureFormat::DEPTH32, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
    } else {
        set(TextureFormat::DEPTH16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
        set(TextureFormat::DEPTH24, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
        // OpenGL ES 3 takes a 32-bit depth texture only as floating point.
        set(TextureFormat::DEPTH32, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT);
    }
    set(TextureFormat::DEPTH24_STENCIL8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
    return t;
}

// Evaluated at compile time, so it is ready before any static initialisation and is never written
// afterwards.
constexpr FormatTables kTables = MakeTables();

// Guards the indexing of kTables; call it before using a format that comes from a resource or a
// handle. Both ends are checked because the enum value may be negative or past the last entry.
bool InTable(TextureFormat::Type format) {
    return format >= 0 && format < kFormatCount;
}

bool IsCompressed(TextureFormat::Type format) {
    return format == TextureFormat::DXT1 || format == TextureFormat::DXT3 || format == TextureFormat::DXT5;
}

// Bytes of a whole level of a block-compressed format.
std::int64_t CompressedBytes(TextureFormat::Type format, std::int32_t width, std::int32_t height) {
    // Blocks cover 4 x 4 pixels and partial ones count as whole, hence the rounding up. A 5 x 5
    // level has 2 * 2 = 4 blocks, which is 32 bytes for DXT1 and 64 for DXT3 or DXT5. The 64-bit
    // casts come before the arithmetic so that large sizes don't overflow.
    const std::int64_t blocks =
        ((static_cast<std::int64_t>(width) + 3) / 4) * ((static_cast<std::int64_t>(height) + 3) / 4);
    return blocks * (format == TextureFormat::DXT1 ? 8 : 16);
}

// The filter value is the array index, so the order here must follow the enum and the argument
// must be one of its values; there is no range check.
GLint MinFilter(TextureMinFilter::Type filter) {
    static const GLint kValues[] = {GL_NEAREST,
                                    GL_LINEAR,
                                    GL_NEAREST_MIPMAP_NEAREST,
                                    GL_NEAREST_MIPMAP_LINEAR,
                                    GL_LINEAR_MIPMAP_NEAREST,
                                    GL_LINEAR_MIPMAP_LINEAR};
    return kValues[filter];
}

GLint MagFilter(TextureMagFilter::Type filter) {
    return filter == TextureMagFilter::NEAREST ? GL_NEAREST : GL_LINEAR;
}

GLint Wrap(TextureWrap::Type wrap) {
    // Whatever is not REPEAT clamps to the edge.
    return wrap == TextureWrap::REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE;
}

// Indexed by the enum value like MinFilter. The first two entries are both GL_NEVER; for NONE the
// function has no effect, since CompareMode then turns comparison off.
GLint CompareFunc(TextureCompareFunc::Type compare) {
    static const GLint kValues[] = {GL_NEVER,   GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                    GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return kValues[compare];
}

GLint CompareMode(TextureCompareFunc::Type compare) {
    return compare == TextureCompareFunc::NONE ? GL_NONE : GL_COMPARE_REF_TO_TEXTURE;
}

GLenum TargetOf(TextureKind::Type kind) {
    switch (kind) {
    case TextureKind::TEXTURE_2D:
        return GL_TEXTURE_2D;
    case TextureKind::TEXTURE_2D_ARRAY:
        // OpenGL ES 2 has no array textures. The resulting target 0 is what ApplySamplerState
        // tests before it sends parameters or builds mipmaps.
        return kBackend == GLBackend::ES2 ? 0 : GL_TEXTURE_2D_ARRAY;
    case TextureKind::TEXTURE_CUBE:
        return GL_TEXTURE_CUBE_MAP;
    }
    return 0;
}

// The pixels of a resource for an upload of width x height pixels of its format, or null when
// it has none or too few of them for the driver to read.
const void* UploadData(const PixelBlock& pixels, TextureFormat::Type format, std::int32_t width,
                       std::int32_t height, const std::string& id) {
    if (pixels.data == nullptr) {
        return nullptr;
    }
    // Negative sizes count as 0, which keeps the product non-negative and the unsigned comparison
    // below valid. A 4 x 4 RGBA8 image needs 4 * 4 * 4 = 64 bytes, so a block of 60 is refused.
    const std::int64_t needed =
        static_cast<std::int64_t>(std::max(width, 0)) * std::max(height, 0) * GetGLPixelBytes(format);
    if (static_cast<std::uint64_t>(needed) > pixels.size) {
        Poco::Logger& logger = GetLogger("v");
        if (logger.error()) {
            poco_error_f(logger, "v.gl.PdrTexture: pixels of RES['%s'] are too short for the texture", id);
        }
        // The caller treats this like a resource without pixels: storage is still created, but its
        // contents stay undefined. The driver would otherwise read past the end of the block.
        return nullptr;
    }
    return pixels.data;
}

// Storage and, with data, contents of one 2D image (a 2D texture or a cube face).
void TexImage2D(GLenum target, TextureFormat::Type format, std::int32_t width, std::int32_t height,
                const void* data) {
    // An unknown format value leaves the image without storage; the check also has to precede
    // every kTables access below.
    if (!InTable(format)) {
        return;
    }
    // The compressed call takes a byte count in place of a pixel format and type, and the count
    // must match the size and format exactly or the driver rejects the call.
    if (IsCompressed(format)) {
        if (kTables.internal[format] != 0) {
            glCompressedTexImage2D(target, 0, kTables.internal[format], width, height, 0,
                                   static_cast<GLsizei>(CompressedBytes(format, width, height)), nullptr);
        }
        return;
    }
    glTexImage2D(target, 0, static_cast<GLint>(kTables.internal[format]), width, height, 0,
                 kTables.format[format], kTables.type[format], data);
}

} // namespace

std::uint32_t GetGLInternalFormat(TextureFormat::Type format) {
    // Values outside the table give 0, the same answer as for UNKNOWN, so callers need only one
    // test.
    return InTable(format) ? kTables.internal[format] : 0;
}

std::uint32_t GetGLPixelFormat(TextureFormat::Type format) {
    return InTable(format) ? kTables.format[format] : 0;
}

std::uint32_t GetGLPixelType(TextureFormat::Type format) {
    return InTable(format) ? kTables.type[format] : 0;
}

// The pixel type decides the result. Packed types hold a whole pixel in one value, so their size
// is fixed; for the others the component size is multiplied by the component count. RGBA4 gives 2,
// RGBA8 gives 1 * 4 = 4 and RGBA16F gives 2 * 4 = 8.
std::int64_t GetGLPixelBytes(TextureFormat::Type format) {
    if (!InTable(format)) {
        return 0;
    }
    switch (kTables.type[format]) {
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_4_4_4_4:
        return 2;
    case GL_UNSIGNED_INT_24_8:
        return 4;
    case GL_UNSIGNED_BYTE:
        return GetGLPixelComponents(format);
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT:
    case GL_HALF_FLOAT_OES:
        return 2 * GetGLPixelComponents(format);
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
        return 4 * GetGLPixelComponents(format);
    // Type 0, meaning no mapping or a block-compressed format, ends here.
    default:
        return 0;
    }
}

int GetGLPixelComponents(TextureFormat::Type format) {
    switch (GetGLPixelFormat(format)) {
    case GL_RED:
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT:
        return 1;
    case GL_RG:
    case GL_RG_INTEGER:
    case GL_LUMINANCE_ALPHA:
    // The two components share one packed 32-bit value, so GetGLPixelBytes returns 4 for it
    // without asking for this count.
    case GL_DEPTH_STENCIL:
        return 2;
    case GL_RGB:
    case GL_BGR:
        return 3;
    // Also reached with pixel format 0, so a result of 4 does not prove that the format is mapped;
    // GetGLPixelBytes returns 0 for those.
    default:
        return 4;
    }
}

// ---------------------------------------------------------------------------------------------------------

PdrTexture::PdrTexture(PdrRenderDevice* device, TextureKind::Type kind)
    : mDevice(device), mKind(kind), mTarget(TargetOf(kind)) {}

// Leaves the driver name alone. Deleting it is up to the derived classes, because a PdrTexture2D
// may carry a name it does not own.
PdrTexture::~PdrTexture() = default;

// Acts on whatever is bound to mTarget, so the texture must be bound first. It matters at upload
// because a new GL texture defaults to a mipmapping min filter, with which a texture that has only
// level 0 is incomplete; the field defaults use LINEAR instead.
void PdrTexture::SendParameters(bool withCompare) {
    glTexParameteri(mTarget, GL_TEXTURE_WRAP_S, Wrap(mWrapS));
    glTexParameteri(mTarget, GL_TEXTURE_WRAP_T, Wrap(mWrapT));
    glTexParameteri(mTarget, GL_TEXTURE_MIN_FILTER, MinFilter(mMinFilter));
    glTexParameteri(mTarget, GL_TEXTURE_MAG_FILTER, MagFilter(mMagFilter));
    if (withCompare) {
        glTexParameteri(mTarget, GL_TEXTURE_COMPARE_FUNC, CompareFunc(mCompare));
        glTexParameteri(mTarget, GL_TEXTURE_COMPARE_MODE, CompareMode(mCompare));
    }
}

// Spreads the one stored channel of an A8 texture over all four. GL2 stores it as alpha, GL3 and
// ES3 as red, so the source channel differs. ES3 sets the channels one by one because it lacks the
// combined RGBA parameter; red already reads itself. On ES2 this does nothing.
void PdrTexture::ApplySwizzle() {
    if constexpr (kBackend == GLBackend::GL2) {
        const GLint swizzle[] = {GL_ALPHA, GL_ALPHA, GL_ALPHA, GL_ALPHA};
        glTexParameteriv(mTarget, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    } else if constexpr (kBackend == GLBackend::GL3) {
        const GLint swizzle[] = {GL_RED, GL_RED, GL_RED, GL_RED};
        glTexParameteriv(mTarget, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    } else if constexpr (kBackend == GLBackend::ES3) {
        glTexParameteri(mTarget, GL_TEXTURE_SWIZZLE_G, GL_RED);
        glTexParameteri(mTarget, GL_TEXTURE_SWIZZLE_B, GL_RED);
        glTexParameteri(mTarget, GL_TEXTURE_SWIZZLE_A, GL_RED);
    }
}

// Sends only what differs from the values last recorded in the fields, or everything while mDirty
// is set. With LINEAR recorded and requested on a clean texture, no filter call is made. It reads
// mDirty without clearing it; that is done through SetDirty.
void PdrTexture::ApplySamplerState(const Texture* handle) {
    const RenderDeviceCapabilities& caps = mDevice->GetCapabilities();
    const SamplerState& state = handle->GetSamplerState();
    // With sampler objects available, PdrSampler carries this state and overrides the texture's
    // own parameters, so they are left untouched here.
    if (!caps.textureSampler && mTarget != 0) {
        if (mDirty || state.wrapS != mWrapS) {
            mWrapS = state.wrapS;
            glTexParameteri(mTarget, GL_TEXTURE_WRAP_S, Wrap(mWrapS));
        }
        if (mDirty || state.wrapT != mWrapT) {
            mWrapT = state.wrapT;
            glTexParameteri(mTarget, GL_TEXTURE_WRAP_T, Wrap(mWrapT));
        }
        if (mDirty || state.minFilter != mMinFilter) {
            mMinFilter = state.minFilter;
            glTexParameteri(mTarget, GL_TEXTURE_MIN_FILTER, MinFilter(mMinFilter));
        }
        if (mDirty || state.magFilter != mMagFilter) {
            mMagFilter = state.magFilter;
            glTexParameteri(mTarget, GL_TEXTURE_MAG_FILTER, MagFilter(mMagFilter));
        }
        // One state field drives two driver parameters, so both are sent together.
        if (mDirty || state.compareFunc != mCompare) {
            mCompare = state.compareFunc;
            glTexParameteri(mTarget, GL_TEXTURE_COMPARE_FUNC, CompareFunc(mCompare));
            glTexParameteri(mTarget, GL_TEXTURE_COMPARE_MODE, CompareMode(mCompare));
        }
    }
    // Mipmaps are built from level 0, so the pixels must already be uploaded by Bind. The flag
    // limits this to one run per texture object.
    if (handle->GetGenerateMipmaps() && !mMipmapped && mTarget != 0) {
        mMipmapped = true;
        if constexpr (kBackend == GLBackend::GL2) {
            glGenerateMipmapEXT(mTarget);
        } else {
            glGenerateMipmap(mTarget);
        }
    }
    // The swizzle belongs to the driver texture, so it has to be set again when the dirty flag
    // signals that another one may be in place.
    if (mDirty && caps.textureSwizzle && handle->GetFormat() == TextureFormat::A8) {
        ApplySwizzle();
    }
}

// ---------------------------------------------------------------------------------------------------------

PdrTexture2D::PdrTexture2D(PdrRenderDevice* device, TextureResource* resource)
    : PdrTexture(device, TextureKind::TEXTURE_2D), mResource(resource),
      mExternal(resource != nullptr && resource->IsExternal()) {
    // Storage and pixels of an external resource are managed elsewhere. Marking it uploaded
    // reduces Bind to the plain glBindTexture call, and no driver name is generated.
    if (mExternal) {
        mUploaded = true;
        return;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    mName = name;
}

PdrTexture2D::~PdrTexture2D() {
    // An external name belongs to whoever set it, so only a self-generated one is deleted.
    if (!mExternal) {
        const GLuint name = mName;
        glDeleteTextures(1, &name);
    }
}

void PdrTexture2D::SetExternalName(std::uint32_t name) {
    // Ignored for textures that own their name, which would otherwise be lost. A changed name
    // means the recorded parameters describe a different driver texture, so the dirty flag makes
    // ApplySamplerState send them all again.
    if (mExternal && name != mName) {
        mName = name;
        mDirty = true;
    }
}

void PdrTexture2D::SetExternalTarget(std::uint32_t target) {
    if (mExternal && target != mTarget) {
        mTarget = target;
        mDirty = true;
    }
}

void PdrTexture2D::Bind() {
    glBindTexture(mTarget, mName);
    if (mUploaded) {
        return;
    }
    // Set before the resource is checked, so a resource that has died is not tried again on later
    // binds; the texture then stays without storage.
    mUploaded = true;
    TextureResource* resource = mResource.Get();
    if (resource == nullptr) {
        return;
    }
    const RenderDeviceCapabilities& caps = mDevice->GetCapabilities();
    const PixelBlock& pixels = resource->LoadData(true);
    // Where sampler objects exist they supply filters and wrap modes, so the texture's own are not
    // needed.
    if (!caps.textureSampler) {
        SendParameters(true);
    }
    const TextureFormat::Type format = resource->GetFormat();
    const std::int32_t width = resource->GetWidth();
    const std::int32_t height = resource->GetHeight();
    const void* data = UploadData(pixels, format, width, height, resource->GetId());
    // Immutable storage needs a back end and driver that offer it, the resource's flag and an
    // uncompressed format within the table. Anything else takes the glTexImage2D route.
    const bool immutable = (kBackend == GLBackend::GL3 || kBackend == GLBackend::ES3) &&
                           caps.textureStorage &&
                           (resource->GetFlags() & TextureResource::kFlagImmutableStorage) != 0 &&
                           InTable(format) && !IsCompressed(format);
    if (immutable) {
        // Allocates exactly one level whose size and format can't be changed afterwards. The call
        // takes no pixels, so they follow in a separate glTexSubImage2D.
        glTexStorage2D(mTarget, 1, kTables.internal[format], width, height);
        if (data != nullptr) {
            glTexSubImage2D(mTarget, 0, 0, 0, width, height, kTables.format[format], kTables.type[format],
                            data);
        }
    } else {
        TexImage2D(mTarget, format, width, height, data);
    }
    // data points into the resource's pixel block, so the release must wait until the upload calls
    // have returned; GL has copied the memory by then.
    resource->ReleasePixels();
    if (caps.textureSwizzle && format == TextureFormat::A8) {
        ApplySwizzle();
    }
}

// ---------------------------------------------------------------------------------------------------------

PdrTexture2DArray::PdrTexture2DArray(PdrRenderDevice* device, Texture2DArray* handle)
    : PdrTexture(device, TextureKind::TEXTURE_2D_ARRAY), mHandle(handle),
      mLayerCount(handle->GetLayerCount()), mWidth(handle->GetWidth()), mHeight(handle->GetHeight()),
      mFormat(handle->GetFormat()), mLayers(new Link<TextureResource>[handle->GetLayerCount()]) {
    // The layer list is captured here, and Bind works from these links, not from the handle.
    // Layers changed on the handle later do not reach this texture.
    for (std::uint32_t i = 0; i < mLayerCount; ++i) {
        mLayers[i].Set(handle->GetLayer(i));
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    mName = name;
}

PdrTexture2DArray::~PdrTexture2DArray() {
    const GLuint name = mName;
    glDeleteTextures(1, &name);
}

void PdrTexture2DArray::Bind() {
    if constexpr (kBackend == GLBackend::ES2) {
        return;
    } else {
        glBindTexture(GL_TEXTURE_2D_ARRAY, mName);
        if (mUploaded) {
            return;
        }
        mUploaded = true;
        // The first layer gives size and format; without it the handle's own are used.
        TextureResource* first = mLayerCount > 0 ? mLayers[0].Get() : nullptr;
        const TextureFormat::Type format = first != nullptr ? first->GetFormat() : mFormat;
        const std::int32_t width = first != nullptr ? first->GetWidth() : mWidth;
        const std::int32_t height = first != nullptr ? first->GetHeight() : mHeight;
        // mUploaded is already set, so an array without layers or with an unknown format remains
        // without storage on later binds too.
        if (!InTable(format) || mLayerCount == 0) {
            return;
        }
        // Allocates all layers at once without contents; the loop below fills them one at a time.
        glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, static_cast<GLint>(kTables.internal[format]), width, height,
                     static_cast<GLsizei>(mLayerCount), 0, kTables.format[format], kTables.type[format],
                     nullptr);
        SendParameters(false);
        for (std::uint32_t i = 0; i < mLayerCount; ++i) {
            TextureResource* layer = mLayers[i].Get();
            // A layer whose resource is gone keeps its allocated slot with undefined contents, and
            // the indices of the others don't shift.
            if (layer == nullptr) {
                continue;
            }
            const PixelBlock& pixels = layer->LoadData(true);
            // A layer is written in the array's format and size whatever its own.
            const void* data = UploadData(pixels, format, std::min(width, layer->GetWidth()),
                                          std::min(height, layer->GetHeight()), layer->GetId());
            // A layer in another format is skipped, because its bytes would be misread as the
            // array's format. The region is the smaller of both sizes: in a 256 x 256 array, a 128
            // x 512 layer fills 128 x 256 pixels from the origin and the rest stays undefined.
            if (data != nullptr && layer->GetFormat() == format) {
                glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, static_cast<GLint>(i),
                                std::min(width, layer->GetWidth()), std::min(height, layer->GetHeight()), 1,
                                kTables.format[format], kTables.type[format], data);
            }
            layer->ReleasePixels();
        }
    }
}

// ---------------------------------------------------------------------------------------------------------

PdrTextureCube::PdrTextureCube(PdrRenderDevice* device, TextureCube* handle)
    : PdrTexture(device, TextureKind::TEXTURE_CUBE), mHandle(handle) {
    // As with the array, the faces are captured once and later changes on the handle are not seen.
    for (int i = 0; i < TextureCube::kFaceCount; ++i) {
        mFaces[i].Set(handle->GetFace(i));
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    mName = name;
}

PdrTextureCube::~PdrTextureCube() {
    const GLuint name = mName;
    glDeleteTextures(1, &name);
}

void PdrTextureCube::Bind() {
    glBindTexture(GL_TEXTURE_CUBE_MAP, mName);
    if (mUploaded) {
        return;
    }
    mUploaded = true;
    // Comparison is left at the driver's default here; ApplySamplerState sends it when sampler
    // objects are not in use.
    SendParameters(false);
    for (int i = 0; i < TextureCube::kFaceCount; ++i) {
        TextureResource* face = mFaces[i].Get();
        // A missing face gets no storage, which leaves the cube map incomplete for sampling.
        if (face == nullptr) {
            continue;
        }
        const PixelBlock& pixels = face->LoadData(true);
        const void* data =
            UploadData(pixels, face->GetFormat(), face->GetWidth(), face->GetHeight(), face->GetId());
        // The six face targets are consecutive constants, so the face index is the offset: face 3
        // is GL_TEXTURE_CUBE_MAP_NEGATIVE_Y.
        TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(i), face->GetFormat(),
                   face->GetWidth(), face->GetHeight(), data);
        face->ReleasePixels();
    }
}

// ---------------------------------------------------------------------------------------------------------

PdrSampler::PdrSampler(PdrRenderDevice*, const SamplerState& state) : mState(state) {
    // The whole state is sent once and never changed afterwards, so a different state needs
    // another PdrSampler. On ES2 the name stays 0 and no driver object exists.
    if constexpr (kBackend != GLBackend::ES2) {
        GLuint name = 0;
        glGenSamplers(1, &name);
        mName = name;
        glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, MinFilter(state.minFilter));
        glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, MagFilter(state.magFilter));
        glSamplerParameteri(name, GL_TEXTURE_WRAP_S, Wrap(state.wrapS));
        glSamplerParameteri(name, GL_TEXTURE_WRAP_T, Wrap(state.wrapT));
        glSamplerParameteri(name, GL_TEXTURE_COMPARE_FUNC, CompareFunc(state.compareFunc));
        glSamplerParameteri(name, GL_TEXTURE_COMPARE_MODE, CompareMode(state.compareFunc));
    }
}

PdrSampler::~PdrSampler() {
    if constexpr (kBackend != GLBackend::ES2) {
        const GLuint name = mName;
        glDeleteSamplers(1, &name);
    }
}

void PdrSampler::Bind(std::uint32_t unit) {
    if constexpr (kBackend != GLBackend::ES2) {
        // The unit is a plain zero-based index, not a GL_TEXTURE0 constant. While bound, the
        // sampler overrides the parameters of whichever texture is on that unit, and it stays
        // there when the texture changes.
        glBindSampler(unit, mName);
    }
}

} // namespace v::V_GL_NS
