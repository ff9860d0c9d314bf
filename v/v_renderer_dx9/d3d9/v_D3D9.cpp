// The Direct3D-9-shaped layer over OpenGL 3.3 core. Everything is drawn into framebuffer objects
// with the upper-left clip origin and zero-to-one depth, so row 0 of every surface is its top row,
// as in Direct3D; a swap chain's back buffer is a texture that Present copies, turned upright,
// into the EGL window surface of its window.

#include "v_renderer_dx9/d3d9/v_D3D9.h"
#include "v_renderer_dx9/d3d9/v_D3D9Shader.h"
#include "v_renderer_dx9/d3d9/v_D3D9Trace.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// --- Tracing helpers

std::int64_t Arg(const void* pointer) {
    // The address is recorded as a number, so a trace shows when two calls were given the same
    // object.
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

std::int64_t Arg(float value) {
    // A float is recorded as its bit pattern and not rounded: 1.0f becomes 0x3F800000, which is
    // 1065353216. Going through an unsigned type keeps the upper half zero for negative floats
    // too, so a reader can turn the low 32 bits back into the float.
    return static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(value));
}

template <typename T>
std::int64_t Arg(T value) requires std::is_integral_v<T> || std::is_enum_v<T> {
    return static_cast<std::int64_t>(value);
}

template <typename... A>
void Trace(const char* name, A... args) {
    // The argument list is built only while tracing is on; otherwise a call costs this one test.
    if (d3d9trace::IsTracing()) {
        d3d9trace::Record(name, {Arg(args)...});
    }
}

// The start of every call a test may make fail: records it, then hands back the failure set for
// it (D3D_OK when none), which the call returns before doing anything.
template <typename... A>
HRESULT Enter(const char* name, A... args) {
    // Recording before asking for the failure means that a call made to fail still appears in the
    // trace. Callers return a result other than D3D_OK at once, ahead of their argument checks, so
    // a failure set by a test shows whatever the arguments are.
    Trace(name, args...);
    return d3d9trace::TakeFailure(name);
}

// --- Reference counting

template <typename Interface>
class Counted : public Interface {
public:
    std::uint32_t AddRef() override { return ++mReferences; }
    std::uint32_t Release() override {
        // The new count is kept in a local because mReferences is gone once the object has deleted
        // itself.
        const std::uint32_t left = --mReferences;
        if (left == 0) {
            delete this;
        }
        return left;
    }

private:
    // The first reference passes to whoever asked for the object, without an AddRef. Device
    // bindings, surfaces of a texture and swap chains add references of their own.
    std::uint32_t mReferences = 1;
};

// Clearing the pointer makes a second call do nothing, so ReleaseBindings can run in Reset and
// again in the device's destructor.
template <typename T>
void SafeRelease(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// The new object gains its reference before the old one loses its own. If both are the same object
// and the slot holds its last reference, the other order would delete the object and then store a
// dangling pointer. A null object just empties the slot.
template <typename T>
void Assign(T*& slot, T* object) {
    if (object != nullptr) {
        object->AddRef();
    }
    SafeRelease(slot);
    slot = object;
}

// --- Formats

struct FormatInfo {
    D3DFORMAT format;
    // The internal format is what GL stores; layout and type describe the bytes on the CPU side,
    // for uploads and for read-back.
    GLenum internal;
    GLenum layout;
    GLenum type;
    int bytes;           // per pixel; per 4 x 4 block for compressed formats
    bool depth;          // a depth (and stencil) format
    bool compressed;     // stored in 4 x 4 blocks
    bool alphaOnly;      // sampled as (0, 0, 0, red)
    bool luminanceAlpha; // sampled as (red, red, red, green)
};

// Surfaces and textures keep references to these entries, which works because the table lasts as
// long as the process. X8R8G8B8 has 4 bytes per pixel on the CPU but no alpha in its GL storage,
// so shaders read its alpha as 1.
constexpr FormatInfo kFormats[] = {
    {D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false, false, false},
    {D3DFMT_X8R8G8B8, GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false, false, false},
    {D3DFMT_A8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false, true, false},
    {D3DFMT_A8L8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, false, false, false, true},
    {D3DFMT_G16R16, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 4, false, false, false, false},
    {D3DFMT_R16F, GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false, false, false, false},
    {D3DFMT_G16R16F, GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, false, false, false, false},
    {D3DFMT_A16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false, false, false, false},
    {D3DFMT_R32F, GL_R32F, GL_RED, GL_FLOAT, 4, false, false, false, false},
    {D3DFMT_G32R32F, GL_RG32F, GL_RG, GL_FLOAT, 8, false, false, false, false},
    {D3DFMT_A32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false, false, false, false},
    {D3DFMT_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 8, false, true, false, false},
    {D3DFMT_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 16, false, true, false, false},
    {D3DFMT_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 16, false, true, false, false},
    {D3DFMT_D24S8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, true, false, false, false},
    {D3DFMT_D24X8, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4, true, false, false, false},
    {D3DFMT_D32, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4, true, false, false, false},
    {D3DFMT_D16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, true, false, false, false},
};

// Null means that the format is not offered; the callers that take a format from the application
// answer that with D3DERR_INVALIDCALL.
const FormatInfo* FindFormat(D3DFORMAT format) {
    for (const FormatInfo& info : kFormats) {
        if (info.format == format) {
            return &info;
        }
    }
    return nullptr;
}

// D24S8 is the one entry of kFormats with stencil bits. BindTargets picks the attachment point by
// this answer, and Clear refuses a stencil clear when it is false.
bool HasStencil(D3DFORMAT format) {
    return format == D3DFMT_D24S8;
}

// Bytes of one row of a level and how many rows it has (block rows for compressed formats).
std::size_t RowBytes(const FormatInfo& info, UINT width) {
    // Compressed widths round up to whole blocks: a DXT1 level 10 pixels wide has 3 blocks of 8
    // bytes, so 24 bytes per row. At height 10, RowCount gives 3 block rows, 72 bytes together. A
    // 1 x 1 level still takes one full block.
    return info.compressed ? static_cast<std::size_t>((width + 3) / 4) * static_cast<std::size_t>(info.bytes)
                           : static_cast<std::size_t>(width) * static_cast<std::size_t>(info.bytes);
}

UINT RowCount(const FormatInfo& info, UINT height) {
    return info.compressed ? (height + 3) / 4 : height;
}

// --- The process's EGL objects

struct Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
};

// One record for the whole process. It stays empty until OpenEgl fills it as its last step, and it
// is not cleared when a device or a Direct3D object goes away.
Egl& GetEgl() {
    static Egl egl;
    return egl;
}

// Makes the one context current (without a surface when none is current) on the calling thread.
void EnsureCurrent() {
    // If the context is current already, the surface beside it is left alone, so the window
    // surface of an earlier Present can stay bound; drawing goes to framebuffer objects and does
    // not depend on it. A context can be current on one thread at a time, so a thread that is done
    // with it must call D3D9ReleaseThread before another can take it.
    const Egl& egl = GetEgl();
    if (eglGetCurrentContext() != egl.context) {
        eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl.context);
    }
}

// The end of every successful creation: the new object's GL names are made in the one context.
template <typename Impl, typename Out, typename... A>
HRESULT Make(Out** out, A&&... args) {
    // This has to come before the constructor, since surfaces, textures and buffers create their
    // GL names there. The reference the object starts with goes to the caller.
    EnsureCurrent();
    *out = new Impl(std::forward<A>(args)...);
    return D3D_OK;
}

// Live default-pool resources (additional swap chains count too): Reset refuses while any is alive.
int gDefaultPoolObjects = 0;
// Set when a present lost the device; cleared by a successful Reset.
bool gDeviceLost = false;

// Held as a member, this ties an object's share in gDefaultPoolObjects to its lifetime: up in
// construction, down in destruction. Copying is off because a copy would count down without having
// counted up.
class DefaultPoolCount {
public:
    explicit DefaultPoolCount(bool counted) : mCounted(counted) {
        if (mCounted) {
            ++gDefaultPoolObjects;
        }
    }
    ~DefaultPoolCount() {
        if (mCounted) {
            --gDefaultPoolObjects;
        }
    }
    DefaultPoolCount(const DefaultPoolCount&) = delete;
    DefaultPoolCount& operator=(const DefaultPoolCount&) = delete;

private:
    bool mCounted;
};

// --- Texture storage: one level (or cube face) of a GL texture with its CPU copy

struct Level {
    // Zero means that the level has no GL storage, as in a system-memory surface; UnlockLevel then
    // has nothing to upload.
    GLuint texture = 0;
    GLenum target = GL_TEXTURE_2D; // the level's own target (a cube face for cube textures)
    GLint level = 0;
    UINT width = 0;
    UINT height = 0;
    std::vector<std::uint8_t> bytes; // managed and system-memory copies; empty for the default pool
    // The lock state sits in the level and not in the surface object, so a lock through a texture
    // and one through a surface of the same level exclude each other.
    bool locked = false;
    RECT lockedRect{};
};

// The texture the draws' unit cache records on the active unit (unit 0 outside a draw's set-up) for
// the binding, or 0 when the cache holds nothing there (defined with the device).
GLuint RecordedOnActiveUnit(GLenum binding);

// Binds a texture on the active unit for an upload or a creation and, when it ends, binds again
// what the draws' unit cache records there: a draw sends only stages whose texture changed, so a
// unit left holding another texture (or none) would be sampled as if it held the recorded one.
class ActiveUnitBinding {
public:
    ActiveUnitBinding(GLenum binding, GLuint texture) : mBinding(binding) { glBindTexture(binding, texture); }
    // Just the binding point that was used is put back: uploading a cube face does not disturb the
    // unit's 2D binding. When the cache entry is not valid this binds 0, and the next draw binds
    // the unit afresh in any case.
    ~ActiveUnitBinding() { glBindTexture(mBinding, RecordedOnActiveUnit(mBinding)); }
    ActiveUnitBinding(const ActiveUnitBinding&) = delete;
    ActiveUnitBinding& operator=(const ActiveUnitBinding&) = delete;

private:
    GLenum mBinding;
};

// Locks a rectangle of a level's CPU copy; only levels with a CPU copy can be locked.
HRESULT LockLevel(Level& level, const FormatInfo& info, D3DLOCKED_RECT* locked, const RECT* rect) {
    // A level takes one lock at a time. Empty bytes mark a level that lives in GL alone, where
    // there is no CPU memory to point at.
    if (locked == nullptr || level.bytes.empty() || level.locked) {
        return D3DERR_INVALIDCALL;
    }
    RECT whole{0, 0, static_cast<LONG>(level.width), static_cast<LONG>(level.height)};
    const RECT r = rect != nullptr ? *rect : whole;
    // Rectangles that are inverted or reach outside the level are refused. One with no width or
    // height is accepted, and for uncompressed formats its unlock uploads nothing.
    if (r.left < 0 || r.top < 0 || r.right > whole.right || r.bottom > whole.bottom || r.left > r.right ||
        r.top > r.bottom) {
        return D3DERR_INVALIDCALL;
    }
    // The pitch is that of the whole level, also for a partial lock, so the caller steps from row
    // to row by it. For a DXT1 level 16 pixels wide it is 4 * 8 = 32, and a lock at left 4, top 8
    // points at 2 * 32 + 8 = byte 72. Compressed positions round down to the block that holds
    // them.
    const std::size_t pitch = RowBytes(info, level.width);
    const std::size_t row =
        info.compressed ? static_cast<std::size_t>(r.top / 4) : static_cast<std::size_t>(r.top);
    const std::size_t column =
        info.compressed ? static_cast<std::size_t>(r.left / 4) * static_cast<std::size_t>(info.bytes)
                        : static_cast<std::size_t>(r.left) * static_cast<std::size_t>(info.bytes);
    locked->Pitch = static_cast<INT>(pitch);
    locked->pBits = level.bytes.data() + row * pitch + column;
    level.locked = true;
    level.lockedRect = r;
    return D3D_OK;
}

// Unlocks a level and sends the locked rectangle to its GL texture (when it has one).
HRESULT UnlockLevel(Level& level, const FormatInfo& info) {
    if (!level.locked) {
        return D3DERR_INVALIDCALL;
    }
    level.locked = false;
    if (level.texture == 0) {
        return D3D_OK;
    }
    EnsureCurrent();
    const RECT& r = level.lockedRect;
    // A cube face is uploaded through its own target, but the binding is made for the whole cube
    // map, hence the two targets.
    const ActiveUnitBinding bound(level.target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP,
                                  level.texture);
    if (info.compressed) {
        // A compressed level is sent whole, whatever was locked. GL takes compressed updates in
        // full blocks, and the whole level needs no rounding of the rectangle to block borders.
        glCompressedTexSubImage2D(level.target, level.level, 0, 0, static_cast<GLsizei>(level.width),
                                  static_cast<GLsizei>(level.height), info.internal,
                                  static_cast<GLsizei>(level.bytes.size()), level.bytes.data());
    } else if (r.right > r.left && r.bottom > r.top) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // With the row length set to the level's width, GL steps over the part of each row outside
        // the rectangle. Alignment 1 suits tight rows such as those of an A8 level 3 pixels wide,
        // where the default of 4 would expect padding. In an A8R8G8B8 level 64 pixels wide, a lock
        // at left 8, top 2 uploads from (2 * 64 + 8) * 4 = byte 544.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(level.width));
        const std::size_t offset =
            (static_cast<std::size_t>(r.top) * level.width + static_cast<std::size_t>(r.left)) *
            static_cast<std::size_t>(info.bytes);
        glTexSubImage2D(level.target, level.level, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        info.layout, info.type, level.bytes.data() + offset);
        // Back to GL's default, so that a later upload does not inherit this level's width.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    return D3D_OK;
}

// Creates a texture with storage for its levels and faces and returns its name, which the caller
// must delete. The context has to be current already. The new texture is on the active unit only
// until the function returns, when ActiveUnitBinding puts the recorded one back.
GLuint MakeTexture(GLenum binding, const FormatInfo& info, UINT width, UINT height, UINT levels, bool cube) {
    GLuint name = 0;
    glGenTextures(1, &name);
    const ActiveUnitBinding bound(binding, name);
    // Sampling is limited to the levels that get storage below: 3 levels give a maximum of 2. GL's
    // default of 1000 would let it expect a longer chain.
    glTexParameteri(binding, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels) - 1);
    if (info.alphaOnly) {
        // Core OpenGL 3.3 has no alpha or luminance formats, so the values are stored in red, or
        // red and green, and the swizzle puts them where a shader written for the Direct3D format
        // reads them.
        const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
        glTexParameteriv(binding, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    } else if (info.luminanceAlpha) {
        const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_GREEN};
        glTexParameteriv(binding, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    for (UINT level = 0; level < levels; ++level) {
        // Halving stops at 1 for each side: level 7 of a 256 x 64 texture is 2 x 1, since 64 >> 7
        // is 0.
        const UINT w = std::max(1u, width >> level);
        const UINT h = std::max(1u, height >> level);
        for (int face = 0; face < (cube ? 6 : 1); ++face) {
            const GLenum target =
                cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face) : GL_TEXTURE_2D;
            if (info.compressed) {
                // Compressed levels are created from zeroed blocks, so their contents are defined
                // from the start. The uncompressed branch passes no data and gets storage alone.
                const std::vector<std::uint8_t> zero(RowBytes(info, w) * RowCount(info, h), 0);
                glCompressedTexImage2D(target, static_cast<GLint>(level), info.internal,
                                       static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0,
                                       static_cast<GLsizei>(zero.size()), zero.data());
            } else {
                glTexImage2D(target, static_cast<GLint>(level), static_cast<GLint>(info.internal),
                             static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, info.layout, info.type,
                             nullptr);
            }
        }
    }
    return name;
}

// --- Surfaces

class SurfaceImpl : public Counted<IDirect3DSurface9> {
public:
    // A level of a texture: owner keeps the level's storage alive.
    SurfaceImpl(IUnknown* owner, Level* level, const FormatInfo& info, DWORD usage, D3DPOOL pool)
        : mOwner(owner), mLevel(level), mInfo(info), mUsage(usage), mPool(pool), mCount(false) {
        // The reference keeps the texture, and with it the Level this surface points into, alive
        // while a caller holds just the surface. mCount is off for this kind because the texture
        // counts itself.
        mOwner->AddRef();
    }
    // A surface of its own (depth-stencil, back buffer or system memory).
    SurfaceImpl(UINT width, UINT height, const FormatInfo& info, DWORD usage, D3DPOOL pool)
        : mInfo(info), mUsage(usage), mPool(pool), mCount(pool == D3DPOOL_DEFAULT) {
        mOwn.width = width;
        mOwn.height = height;
        // Pointing mLevel at the object's own level lets the methods below serve both kinds of
        // surface alike. In a surface of a texture mOwn stays unused and its GL name 0, so the
        // destructor does not delete the texture's name.
        mLevel = &mOwn;
        // A standalone surface has either CPU bytes or a GL texture. Locking needs the bytes, so
        // depth-stencil surfaces and back buffers cannot be locked, while a system-memory surface
        // can, and GetRenderTargetData writes into its bytes directly.
        if (pool == D3DPOOL_SYSTEMMEM) {
            mOwn.bytes.assign(RowBytes(info, width) * RowCount(info, height), 0);
        } else {
            mOwn.texture = MakeTexture(GL_TEXTURE_2D, info, width, height, 1, false);
        }
    }
    ~SurfaceImpl() override {
        // The unit cache needs no clearing here: a surface cannot be set on a texture stage, and
        // ActiveUnitBinding already took this texture off the unit after its creation.
        if (mOwn.texture != 0) {
            EnsureCurrent();
            glDeleteTextures(1, &mOwn.texture);
        }
        if (mOwner != nullptr) {
            // This can be the texture's last reference and then frees the Level too, so nothing
            // may use mLevel afterwards.
            mOwner->Release();
        }
    }

    HRESULT GetDesc(D3DSURFACE_DESC* desc) override {
        if (desc == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *desc = {mInfo.format, mUsage, mPool, mLevel->width, mLevel->height};
        return D3D_OK;
    }
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
        if (const HRESULT failure = Enter("IDirect3DSurface9::LockRect", this, flags); failure != D3D_OK) {
            return failure;
        }
        return LockLevel(*mLevel, mInfo, locked, rect);
    }
    HRESULT UnlockRect() override { return UnlockLevel(*mLevel, mInfo); }

    Level& GetLevel() { return *mLevel; }
    const FormatInfo& GetInfo() const { return mInfo; }
    DWORD GetUsage() const { return mUsage; }
    D3DPOOL GetPool() const { return mPool; }
    bool IsOnGPU() const { return mLevel->texture != 0; }

private:
    IUnknown* mOwner = nullptr;
    Level mOwn;
    Level* mLevel;
    const FormatInfo& mInfo;
    DWORD mUsage;
    D3DPOOL mPool;
    DefaultPoolCount mCount;
};

// --- Textures

// The device forgets which textures its units hold (defined with the device).
void ForgetTextureUnits();

// What the draw code needs from a texture of either kind: the GL name and the binding point. It
// stands beside the public interface as a second base class, and AsTexture gets from one to the
// other.
class TextureBase {
public:
    virtual ~TextureBase() = default;
    virtual GLuint GetName() const = 0;
    virtual GLenum GetBinding() const = 0;
};

class TextureImpl : public Counted<IDirect3DTexture9>, public TextureBase {
public:
    TextureImpl(UINT width, UINT height, UINT levels, DWORD usage, const FormatInfo& info, D3DPOOL pool)
        : mInfo(info), mUsage(usage), mPool(pool), mCount(pool == D3DPOOL_DEFAULT) {
        mName = MakeTexture(GL_TEXTURE_2D, info, width, height, levels, false);
        // The vector is sized once and then left alone. Surfaces keep pointers to its entries,
        // which a later resize would leave dangling.
        mLevels.resize(levels);
        for (UINT i = 0; i < levels; ++i) {
            Level& level = mLevels[i];
            level.texture = mName;
            level.level = static_cast<GLint>(i);
            level.width = std::max(1u, width >> i);
            level.height = std::max(1u, height >> i);
            // Managed textures keep a zeroed CPU copy beside the GL storage, which is what makes
            // them lockable. Default-pool textures stay without bytes, and LockLevel refuses them.
            if (pool == D3DPOOL_MANAGED) {
                level.bytes.assign(RowBytes(info, level.width) * RowCount(info, level.height), 0);
            }
        }
    }
    ~TextureImpl() override {
        EnsureCurrent();
        glDeleteTextures(1, &mName);
        // GL may give the deleted name to the next texture. If the unit cache still held it,
        // PrepareDraw would take the new texture for the one already bound and skip it.
        ForgetTextureUnits();
    }

    DWORD GetLevelCount() override { return static_cast<DWORD>(mLevels.size()); }
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override {
        if (const HRESULT failure = Enter("IDirect3DTexture9::GetSurfaceLevel", this, level);
            failure != D3D_OK) {
            return failure;
        }
        // A valid call makes a new surface object over the shared level. The caller owns that
        // object, and the object in turn holds the texture.
        if (surface == nullptr || level >= mLevels.size()) {
            return D3DERR_INVALIDCALL;
        }
        *surface = new SurfaceImpl(this, &mLevels[level], mInfo, mUsage, mPool);
        return D3D_OK;
    }
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
        // Four times -1 in the trace stands for a null rectangle, which locks the whole level.
        if (const HRESULT failure =
                Enter("IDirect3DTexture9::LockRect", this, level, rect != nullptr ? rect->left : -1,
                      rect != nullptr ? rect->top : -1, rect != nullptr ? rect->right : -1,
                      rect != nullptr ? rect->bottom : -1, flags);
            failure != D3D_OK) {
            return failure;
        }
        return level < mLevels.size() ? LockLevel(mLevels[level], mInfo, locked, rect) : D3DERR_INVALIDCALL;
    }
    HRESULT UnlockRect(UINT level) override {
        Trace("IDirect3DTexture9::UnlockRect", this, level);
        return level < mLevels.size() ? UnlockLevel(mLevels[level], mInfo) : D3DERR_INVALIDCALL;
    }

    GLuint GetName() const override { return mName; }
    GLenum GetBinding() const override { return GL_TEXTURE_2D; }

private:
    const FormatInfo& mInfo;
    DWORD mUsage;
    D3DPOOL mPool;
    DefaultPoolCount mCount;
    GLuint mName = 0;
    std::vector<Level> mLevels;
};

// A cube map with a single level. It has no lock method of its own; the faces are written through
// the surfaces from GetCubeMapSurface, which share the Level entries held here.
class CubeTextureImpl : public Counted<IDirect3DCubeTexture9>, public TextureBase {
public:
    CubeTextureImpl(UINT edge, DWORD usage, const FormatInfo& info, D3DPOOL pool)
        : mInfo(info), mUsage(usage), mPool(pool), mCount(pool == D3DPOOL_DEFAULT) {
        mName = MakeTexture(GL_TEXTURE_CUBE_MAP, info, edge, edge, 1, true);
        for (int face = 0; face < 6; ++face) {
            Level& level = mFaces[static_cast<std::size_t>(face)];
            level.texture = mName;
            // Direct3D and OpenGL number the faces in the same order, starting at +X, so the face
            // number can be added to the first target.
            level.target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face);
            level.width = edge;
            level.height = edge;
            if (pool == D3DPOOL_MANAGED) {
                level.bytes.assign(RowBytes(info, edge) * RowCount(info, edge), 0);
            }
        }
    }
    ~CubeTextureImpl() override {
        EnsureCurrent();
        glDeleteTextures(1, &mName);
        ForgetTextureUnits();
    }

    DWORD GetLevelCount() override { return 1; }
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override {
        if (const HRESULT failure = Enter("IDirect3DCubeTexture9::GetCubeMapSurface", this, face, level);
            failure != D3D_OK) {
            return failure;
        }
        if (surface == nullptr || level != 0 || face < 0 || face > 5) {
            return D3DERR_INVALIDCALL;
        }
        *surface = new SurfaceImpl(this, &mFaces[static_cast<std::size_t>(face)], mInfo, mUsage, mPool);
        return D3D_OK;
    }

    GLuint GetName() const override { return mName; }
    GLenum GetBinding() const override { return GL_TEXTURE_CUBE_MAP; }

private:
    const FormatInfo& mInfo;
    DWORD mUsage;
    D3DPOOL mPool;
    DefaultPoolCount mCount;
    GLuint mName = 0;
    std::array<Level, 6> mFaces;
};

TextureBase* AsTexture(IDirect3DBaseTexture9* texture) {
    // The public interface and TextureBase are unrelated bases of the same object, so the cast
    // goes sideways, which dynamic_cast can do and static_cast cannot.
    return dynamic_cast<TextureBase*>(texture);
}

// --- Buffers

template <typename Interface>
class BufferImpl : public Counted<Interface> {
public:
    BufferImpl(UINT length, DWORD usage, D3DPOOL pool, GLenum target)
        : mBytes(length, 0), mUsage(usage), mTarget(target), mCount(pool == D3DPOOL_DEFAULT) {
        // GL storage of the final size is made right away. mBytes is a full CPU copy whatever the
        // pool, so a lock hands out this memory without asking the driver, and parts that were not
        // locked keep their values.
        glGenBuffers(1, &mName);
        glBindBuffer(mTarget, mName);
        glBufferData(mTarget, static_cast<GLsizeiptr>(length), nullptr,
                     (usage & D3DUSAGE_DYNAMIC) != 0 ? GL_STREAM_DRAW : GL_STATIC_DRAW);
        // For an index buffer this binding belongs to the bound vertex array object, so creating
        // one changes it. DrawIndexedPrimitive therefore binds its own index buffer right before
        // drawing.
        glBindBuffer(mTarget, 0);
    }
    ~BufferImpl() override {
        EnsureCurrent();
        glDeleteBuffers(1, &mName);
    }

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        if (const HRESULT failure = Enter(Interface::kLockName, this, offset, size, flags);
            failure != D3D_OK) {
            return failure;
        }
        // An offset beyond the end must be refused here, because mBytes.size() - offset below
        // would wrap around. An offset equal to the size passes and, with size 0, gives an empty
        // lock.
        if (data == nullptr || mLocked || offset > mBytes.size()) {
            return D3DERR_INVALIDCALL;
        }
        // Size 0 means the rest of the buffer: offset 256 in a buffer of 1024 bytes locks 768.
        const std::size_t length = size == 0 ? mBytes.size() - offset : size;
        if (length > mBytes.size() - offset) {
            return D3DERR_INVALIDCALL;
        }
        mLocked = true;
        mLockOffset = offset;
        mLockLength = length;
        // The flag is kept because Unlock receives no flags and has to know how to send the data.
        mDiscard = (flags & D3DLOCK_DISCARD) != 0;
        *data = mBytes.data() + offset;
        return D3D_OK;
    }
    HRESULT Unlock() override {
        Trace(Interface::kUnlockName, this);
        if (!mLocked) {
            return D3DERR_INVALIDCALL;
        }
        mLocked = false;
        EnsureCurrent();
        // The copy target is no part of the vertex array or of the draw state, so an unlock
        // between two draws leaves their bindings alone.
        glBindBuffer(GL_COPY_WRITE_BUFFER, mName);
        // After a discard the whole buffer is sent, even if a small part was locked, because new
        // storage starts without the old contents. Otherwise just the locked range goes: offset
        // 256 and length 768 update those 768 bytes.
        if (mDiscard) {
            // A discarded buffer is given new storage, so the driver never waits for draws
            // still reading the old contents.
            glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(mBytes.size()), mBytes.data(),
                         (mUsage & D3DUSAGE_DYNAMIC) != 0 ? GL_STREAM_DRAW : GL_STATIC_DRAW);
        } else if (mLockLength > 0) {
            glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(mLockOffset),
                            static_cast<GLsizeiptr>(mLockLength), mBytes.data() + mLockOffset);
        }
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        return D3D_OK;
    }

    GLuint GetName() const { return mName; }
    std::size_t GetSize() const { return mBytes.size(); }

private:
    std::vector<std::uint8_t> mBytes;
    DWORD mUsage;
    GLenum mTarget;
    DefaultPoolCount mCount;
    GLuint mName = 0;
    bool mLocked = false;
    bool mDiscard = false;
    std::size_t mLockOffset = 0;
    std::size_t mLockLength = 0;
};

// Adds the names under which the shared buffer code records its calls and looks up failures, since
// one template serves both buffer interfaces.
struct VertexBufferInterface : IDirect3DVertexBuffer9 {
    static constexpr const char* kLockName = "IDirect3DVertexBuffer9::Lock";
    static constexpr const char* kUnlockName = "IDirect3DVertexBuffer9::Unlock";
};
struct IndexBufferInterface : IDirect3DIndexBuffer9 {
    static constexpr const char* kLockName = "IDirect3DIndexBuffer9::Lock";
    static constexpr const char* kUnlockName = "IDirect3DIndexBuffer9::Unlock";
};

using VertexBufferImpl = BufferImpl<VertexBufferInterface>;

// Adds the index format to the common buffer. CreateIndexBuffer lets through just the 16-bit and
// 32-bit formats, so DrawIndexedPrimitive can take whatever is not INDEX32 as 16-bit.
class IndexBufferImpl : public BufferImpl<IndexBufferInterface> {
public:
    IndexBufferImpl(UINT length, DWORD usage, D3DPOOL pool, D3DFORMAT format)
        : BufferImpl(length, usage, pool, GL_ELEMENT_ARRAY_BUFFER), mFormat(format) {}
    D3DFORMAT GetFormat() const { return mFormat; }

private:
    D3DFORMAT mFormat;
};

// --- Declarations and shaders

class DeviceImpl;
// The process's one device, while it lives.
DeviceImpl* gDevice = nullptr;

// The elements of a declaration without the end element. CreateVertexDeclaration has checked that
// their stream numbers are below kStreams, so PrepareDraw indexes mStreams with them directly.
class DeclarationImpl : public Counted<IDirect3DVertexDeclaration9> {
public:
    explicit DeclarationImpl(std::vector<D3DVERTEXELEMENT9> elements) : mElements(std::move(elements)) {}
    const std::vector<D3DVERTEXELEMENT9>& GetElements() const { return mElements; }

private:
    std::vector<D3DVERTEXELEMENT9> mElements;
};

template <typename Interface>
class ShaderImpl : public Counted<Interface> {
public:
    // Creation just stores the GLSL. It is compiled and linked when a draw first uses the shader
    // together with one of the other stage, so errors in the text show up as a refused draw.
    explicit ShaderImpl(std::string glsl) : mGLSL(std::move(glsl)) {}
    // Defined further down, because it calls into DeviceImpl, which is still incomplete here.
    ~ShaderImpl() override;
    const std::string& GetGLSL() const { return mGLSL; }

private:
    std::string mGLSL;
};

using VertexShaderImpl = ShaderImpl<IDirect3DVertexShader9>;
using PixelShaderImpl = ShaderImpl<IDirect3DPixelShader9>;

// --- The device

constexpr int kRenderTargets = 4;
constexpr int kSamplers = 16;
constexpr int kStreams = 8;
// Sizes of the register files in four-float registers: 256 * 4 = 1024 floats for vertex shaders
// and 224 * 4 = 896 for pixel shaders. ResetStates sizes the vectors by these and SetConstantsF
// checks ranges against them, so both must use the same constants.
constexpr int kVertexFloatRegisters = 256;
constexpr int kPixelFloatRegisters = 224;

// The Direct3D code is the index into the table: D3DCMP_LESSEQUAL is 4 and gives GL_LEQUAL.
// Direct3D's codes start at 1, so entry 0 is a filler, and values past the end also compare as
// always.
GLenum CompareToGL(DWORD value) {
    static constexpr GLenum kTable[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                        GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return value < std::size(kTable) ? kTable[value] : GL_ALWAYS;
}

// Indexed by the Direct3D blend code, which starts at 1: D3DBLEND_SRCALPHA is 5 and gives
// GL_SRC_ALPHA. Entry 0 and codes past the end fall back to GL_ONE.
GLenum BlendToGL(DWORD value) {
    static constexpr GLenum kTable[] = {GL_ONE,
                                        GL_ZERO,
                                        GL_ONE,
                                        GL_SRC_COLOR,
                                        GL_ONE_MINUS_SRC_COLOR,
                                        GL_SRC_ALPHA,
                                        GL_ONE_MINUS_SRC_ALPHA,
                                        GL_DST_ALPHA,
                                        GL_ONE_MINUS_DST_ALPHA,
                                        GL_DST_COLOR,
                                        GL_ONE_MINUS_DST_COLOR,
                                        GL_SRC_ALPHA_SATURATE};
    return value < std::size(kTable) ? kTable[value] : GL_ONE;
}

class SwapChainImpl;

class DeviceImpl : public Counted<IDirect3DDevice9> {
public:
    explicit DeviceImpl(const D3DPRESENT_PARAMETERS& parameters) : mParameters(parameters) {
        // CreateDevice uses plain new and not Make, so the constructor sees to the context itself.
        EnsureCurrent();
        glGenVertexArrays(1, &mVertexArray);
        // Core OpenGL does not draw without a vertex array object. This single one serves the
        // device's draws, and PrepareDraw rewrites its attributes for each of them.
        glBindVertexArray(mVertexArray);
        glGenFramebuffers(1, &mDrawFramebuffer);
        glGenFramebuffers(1, &mReadFramebuffer);
        glGenSamplers(kSamplers, mSamplerObjects.data());
        glGenBuffers(2, mConstantBuffers.data());
        // Gives clip space Direct3D's depth range and puts the top of the picture in row 0. The
        // translated shaders pass positions on unchanged and rely on this setting.
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        ResetStates();
    }
    ~DeviceImpl() override {
        // Cleared first, so that textures and shaders freed by ReleaseBindings find no device and
        // do not call back into one that is being destroyed. Their programs are deleted by the
        // loop below.
        gDevice = nullptr;
        ReleaseBindings();
        EnsureCurrent();
        for (auto& [key, program] : mPrograms) {
            glDeleteProgram(program.name);
        }
        glDeleteBuffers(2, mConstantBuffers.data());
        glDeleteSamplers(kSamplers, mSamplerObjects.data());
        glDeleteFramebuffers(1, &mReadFramebuffer);
        glDeleteFramebuffers(1, &mDrawFramebuffer);
        glDeleteVertexArrays(1, &mVertexArray);
    }

    // --- Creation

    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override {
        if (const HRESULT failure =
                Enter("IDirect3DDevice9::Reset", parameters != nullptr ? parameters->BackBufferWidth : 0,
                      parameters != nullptr ? parameters->BackBufferHeight : 0);
            failure != D3D_OK) {
            return failure;
        }
        if (parameters == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        // A reset drops the device's own bindings; what the caller still holds refuses it.
        ReleaseBindings();
        // This test has to follow the release of the bindings: a render target that only the
        // device still held would otherwise block the reset. When the call is refused here the
        // bindings are gone already, while states and parameters keep their old values.
        if (gDefaultPoolObjects > 0) {
            return D3DERR_INVALIDCALL;
        }
        mParameters = *parameters;
        gDeviceLost = false;
        // Render states, constants and the viewport are back at their defaults after this, and
        // targets, shaders and streams are unset, so the caller sets them again before it draws.
        ResetStates();
        return D3D_OK;
    }

    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters,
                                      IDirect3DSwapChain9** swapChain) override;

    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard,
                                      IDirect3DSurface9** surface, HANDLE* shared) override {
        if (const HRESULT failure = Enter("IDirect3DDevice9::CreateDepthStencilSurface", width, height,
                                          format, multiSample, quality, discard);
            failure != D3D_OK) {
            return failure;
        }
        const FormatInfo* info = FindFormat(format);
        if (surface == nullptr || shared != nullptr || info == nullptr || !info->depth || width == 0 ||
            height == 0) {
            return D3DERR_INVALIDCALL;
        }
        // The surface belongs to the default pool, so the caller has to release it before Reset
        // can succeed.
        return Make<SurfaceImpl>(surface, width, height, *info, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT);
    }

    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* shared) override {
        if (const HRESULT failure =
                Enter("IDirect3DDevice9::CreateOffscreenPlainSurface", width, height, format, pool);
            failure != D3D_OK) {
            return failure;
        }
        const FormatInfo* info = FindFormat(format);
        // With system memory as the one accepted pool, these surfaces can serve as destinations of
        // GetRenderTargetData. They need no GL names, so plain new is used below without making
        // the context current.
        if (surface == nullptr || shared != nullptr || info == nullptr || info->depth || width == 0 ||
            height == 0 || pool != D3DPOOL_SYSTEMMEM) {
            return D3DERR_INVALIDCALL;
        }
        *surface = new SurfaceImpl(width, height, *info, 0, pool);
        return D3D_OK;
    }

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* shared) override {
        if (const HRESULT failure =
                Enter("IDirect3DDevice9::CreateTexture", width, height, levels, usage, format, pool);
            failure != D3D_OK) {
            return failure;
        }
        const FormatInfo* info = FindFormat(format);
        if (!ValidTexture(info, width, height, usage, pool) || texture == nullptr || shared != nullptr) {
            return D3DERR_INVALIDCALL;
        }
        // Zero asks for the full chain down to 1 x 1. The loop adds levels while the longer side
        // has bits left: for 256 x 64 it stops at 9, as 256 >> 8 is 1 and 256 >> 9 is 0.
        if (levels == 0) {
            levels = 1;
            while ((std::max(width, height) >> levels) > 0) {
                ++levels;
            }
        }
        return Make<TextureImpl>(texture, width, height, levels, usage, *info, pool);
    }

    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture, HANDLE* shared) override {
        if (const HRESULT failure =
                Enter("IDirect3DDevice9::CreateCubeTexture", edge, levels, usage, format, pool);
            failure != D3D_OK) {
            return failure;
        }
        const FormatInfo* info = FindFormat(format);
        // Both 0 and 1 give the single level that CubeTextureImpl creates; a longer chain is
        // refused.
        if (!ValidTexture(info, edge, edge, usage, pool) || levels > 1 || texture == nullptr ||
            shared != nullptr) {
            return D3DERR_INVALIDCALL;
        }
        return Make<CubeTextureImpl>(texture, edge, usage, *info, pool);
    }

    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, HANDLE* shared) override {
        if (const HRESULT failure = Enter("IDirect3DDevice9::CreateVertexBuffer", length, usage, fvf, pool);
            failure != D3D_OK) {
            return failure;
        }
        if (buffer == nullptr || shared != nullptr || length == 0 || pool == D3DPOOL_SYSTEMMEM) {
            return D3DERR_INVALIDCALL;
        }
        return Make<VertexBufferImpl>(buffer, length, usage, pool, GL_ARRAY_BUFFER);
    }

    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* shared) override {
        if (const HRESULT failure = Enter("IDirect3DDevice9::CreateIndexBuffer", length, usage, format, pool);
            failure != D3D_OK) {
            return failure;
        }
        if (buffer == nullptr || shared != nullptr || length == 0 || pool == D3DPOOL_SYSTEMMEM ||
            (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
            return D3DERR_INVALIDCALL;
        }
        return Make<IndexBufferImpl>(buffer, length, usage, pool, format);
    }

    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override {
        // The failure is asked for without Enter, because the trace entry lists the elements and
        // these are known only after the loop. A refused declaration therefore leaves no entry.
        if (const HRESULT failure = d3d9trace::TakeFailure("IDirect3DDevice9::CreateVertexDeclaration");
            failure != D3D_OK) {
            return failure;
        }
        if (elements == nullptr || declaration == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        // Direct3D takes at most 64 elements before the end element.
        std::vector<D3DVERTEXELEMENT9> list;
        // The end element has stream 0xFF. In a list without one, the check against 64 ends the
        // walk at the 65th element. Refusing streams from kStreams upwards here protects the
        // indexing of mStreams in PrepareDraw.
        for (const D3DVERTEXELEMENT9* e = elements; e->Stream != 0xFF; ++e) {
            if (list.size() == 64 || e->Type == D3DDECLTYPE_UNUSED || e->Stream >= kStreams) {
                return D3DERR_INVALIDCALL;
            }
            list.push_back(*e);
        }
        if (d3d9trace::IsTracing()) {
            std::vector<std::int64_t> args;
            for (const D3DVERTEXELEMENT9& e : list) {
                args.insert(args.end(), {e.Stream, e.Offset, e.Type, e.Method, e.Usage, e.UsageIndex});
            }
            d3d9trace::Record("IDirect3DDevice9::CreateVertexDeclaration", std::move(args));
        }
        *declaration = new DeclarationImpl(std::move(list));
        return D3D_OK;
    }

    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override {
        return CreateShader<VertexShaderImpl>("IDirect3DDevice9::CreateVertexShader", D3DVS_VERSION(3, 0),
                                              function, shader);
    }
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override {
        return CreateShader<PixelShaderImpl>("IDirect3DDevice9::CreatePixelShader", D3DPS_VERSION(3, 0),
                                             function, shader);
    }

    // --- Targets, read-back and scenes

    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) override {
        if (const HRESULT failure = Enter("IDirect3DDevice9::GetRenderTargetData", renderTarget, destination);
            failure != D3D_OK) {
            return failure;
        }
        auto* source = static_cast<SurfaceImpl*>(renderTarget);
        auto* target = static_cast<SurfaceImpl*>(destination);
        // The casts above are unchecked, so both surfaces must come from this layer. Size and
        // format have to be equal because glReadPixels fills the destination's bytes directly,
        // without scaling or conversion.
        if (source == nullptr || target == nullptr || (source->GetUsage() & D3DUSAGE_RENDERTARGET) == 0 ||
            target->GetPool() != D3DPOOL_SYSTEMMEM || source->GetInfo().format != target->GetInfo().format ||
            source->GetLevel().width != target->GetLevel().width ||
            source->GetLevel().height != target->GetLevel().height) {
            return D3DERR_INVALIDCALL;
        }
        EnsureCurrent();
        const Level& level = source->GetLevel();
        const FormatInfo& info = source->GetInfo();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, mReadFramebuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, level.target, level.texture,
                               level.level);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        // Rows are written without padding, as RowBytes counts them: an A8 surface 3 pixels wide
        // has 3 bytes per row, where GL's default alignment would write 4. Row 0 is the top row on
        // both sides, so the picture need not be turned over.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, static_cast<GLsizei>(level.width), static_cast<GLsizei>(level.height), info.layout,
                     info.type, target->GetLevel().bytes.data());
        // Detached again, so the framebuffer does not keep naming a texture that may be deleted
        // later.
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return D3D_OK;
    }

    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override {
        Trace("IDirect3DDevice9::SetRenderTarget", index, surface);
        auto* impl = static_cast<SurfaceImpl*>(surface);
        // The first target can be replaced but not removed; the others can be set to null. The
        // surface must have been made with render-target usage.
        if (index >= kRenderTargets || (index == 0 && impl == nullptr) ||
            (impl != nullptr && (impl->GetUsage() & D3DUSAGE_RENDERTARGET) == 0)) {
            return D3DERR_INVALIDCALL;
        }
        Assign(mRenderTargets[index], impl);
        // The GL attachments are changed in BindTargets at the next draw or clear, so several
        // changes in between cost one update.
        mTargetsChanged = true;
        if (index == 0) {
            // Setting the first target resets the viewport to the whole target.
            mViewport = {0, 0, impl->GetLevel().width, impl->GetLevel().height, 0.0f, 1.0f};
        }
        return D3D_OK;
    }

    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override {
        Trace("IDirect3DDevice9::SetDepthStencilSurface", surface);
        auto* impl = static_cast<SurfaceImpl*>(surface);
        if (impl != nullptr && (impl->GetUsage() & D3DUSAGE_DEPTHSTENCIL) == 0) {
            return D3DERR_INVALIDCALL;
        }
        Assign(mDepthStencil, impl);
        mTargetsChanged = true;
        return D3D_OK;
    }

    HRESULT BeginScene() override {
        Trace("IDirect3DDevice9::BeginScene");
        // Scenes cannot be nested. The flag is checked in these two calls alone; draws and clears
        // do not look at it.
        if (mInScene) {
            return D3DERR_INVALIDCALL;
        }
        mInScene = true;
        return D3D_OK;
    }
    HRESULT EndScene() override {
        Trace("IDirect3DDevice9::EndScene");
        if (!mInScene) {
            return D3DERR_INVALIDCALL;
        }
        mInScene = false;
        return D3D_OK;
    }

    HRESULT Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override {
        Trace("IDirect3DDevice9::Clear", count, flags, color, z, stencil);
        if (count > 0 && rects == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        // The order of the tests matters: a depth or stencil clear without a depth surface is
        // refused by the second, so the third can follow mDepthStencil without meeting a null
        // pointer.
        if (mRenderTargets[0] == nullptr ||
            ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 && mDepthStencil == nullptr) ||
            ((flags & D3DCLEAR_STENCIL) != 0 && !HasStencil(mDepthStencil->GetInfo().format))) {
            return D3DERR_INVALIDCALL;
        }
        EnsureCurrent();
        BindTargets();
        // glClear obeys the write masks. Colour follows the render state, while depth and stencil
        // writes are opened here because an earlier draw may have left depth writes off.
        // ApplyRenderStates sets the colour and depth masks again before the next draw.
        const DWORD mask = mRenderStates[D3DRS_COLORWRITEENABLE];
        glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        // The packed colour holds alpha, red, green and blue from the top byte down: 0xFF800000
        // clears to red 128 / 255, about 0.5, with alpha 1.
        glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(color & 0xFF) / 255.0f,
                     static_cast<float>((color >> 24) & 0xFF) / 255.0f);
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        GLbitfield bits = 0;
        bits |= (flags & D3DCLEAR_TARGET) != 0 ? GL_COLOR_BUFFER_BIT : 0;
        bits |= (flags & D3DCLEAR_ZBUFFER) != 0 ? GL_DEPTH_BUFFER_BIT : 0;
        bits |= (flags & D3DCLEAR_STENCIL) != 0 ? GL_STENCIL_BUFFER_BIT : 0;
        // A clear covers the viewport, cut by the scissor rectangle when the test is on.
        RECT area{static_cast<LONG>(mViewport.X), static_cast<LONG>(mViewport.Y),
                  static_cast<LONG>(mViewport.X + mViewport.Width),
                  static_cast<LONG>(mViewport.Y + mViewport.Height)};
        if (mRenderStates[D3DRS_SCISSORTESTENABLE] != 0) {
            area = Intersect(area, mScissor);
        }
        // glClear ignores the viewport, so the scissor rectangle does the limiting. The test stays
        // on until the next draw's ApplyRenderStates or a Present sets it again.
        glEnable(GL_SCISSOR_TEST);
        const std::vector<RECT> pieces =
            count == 0 ? std::vector<RECT>{area} : std::vector<RECT>(rects, rects + count);
        for (RECT piece : pieces) {
            piece = Intersect(piece, area);
            // Rectangles that do not overlap come out of Intersect with inverted edges, and
            // glScissor rejects negative sizes, so such pieces are skipped.
            if (piece.right > piece.left && piece.bottom > piece.top) {
                glScissor(piece.left, piece.top, piece.right - piece.left, piece.bottom - piece.top);
                glClear(bits);
            }
        }
        mStateDirty = true;
        return D3D_OK;
    }

    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override {
        if (viewport == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        Trace("IDirect3DDevice9::SetViewport", viewport->X, viewport->Y, viewport->Width, viewport->Height,
              viewport->MinZ, viewport->MaxZ);
        // Stored without a GL call; BindTargets sends the viewport with each draw and clear.
        // Setting render target 0 afterwards replaces it, so the target has to be set first.
        mViewport = *viewport;
        return D3D_OK;
    }
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override {
        if (viewport == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *viewport = mViewport;
        return D3D_OK;
    }

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        Trace("IDirect3DDevice9::SetRenderState", state, value);
        if (state < 0 || static_cast<std::size_t>(state) >= mRenderStates.size()) {
            return D3DERR_INVALIDCALL;
        }
        // Values are kept raw. Some are floats in disguise: D3DRS_DEPTHBIAS holds a float's bit
        // pattern, which ApplyRenderStates turns back.
        mRenderStates[static_cast<std::size_t>(state)] = value;
        mStateDirty = true;
        return D3D_OK;
    }
    HRESULT SetScissorRect(const RECT* rect) override {
        if (rect == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        Trace("IDirect3DDevice9::SetScissorRect", rect->left, rect->top, rect->right, rect->bottom);
        mScissor = *rect;
        return D3D_OK;
    }

    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override {
        Trace("IDirect3DDevice9::SetTexture", stage, texture);
        if (stage >= kSamplers) {
            return D3DERR_INVALIDCALL;
        }
        // Just the reference is taken now; PrepareDraw binds the texture at the next draw. The
        // application may release its own reference while the texture is set.
        Assign(mTextures[stage], texture);
        return D3D_OK;
    }
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override {
        Trace("IDirect3DDevice9::SetSamplerState", sampler, type, value);
        if (sampler >= kSamplers || type < 0 || type > D3DSAMP_MINFILTER) {
            return D3DERR_INVALIDCALL;
        }
        DWORD& slot = mSamplerStates[sampler][static_cast<std::size_t>(type)];
        // Sampler objects are changed in place, so a new value reaches the next draw without
        // binding the sampler to its unit again. An equal value makes no GL call.
        if (slot != value) {
            slot = value;
            ApplySampler(sampler);
        }
        return D3D_OK;
    }

    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override {
        Trace("IDirect3DDevice9::SetVertexDeclaration", declaration);
        Assign(mDeclaration, static_cast<DeclarationImpl*>(declaration));
        return D3D_OK;
    }
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override {
        Trace("IDirect3DDevice9::SetVertexShader", shader);
        Assign(mVertexShader, static_cast<VertexShaderImpl*>(shader));
        return D3D_OK;
    }
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override {
        Trace("IDirect3DDevice9::SetPixelShader", shader);
        Assign(mPixelShader, static_cast<PixelShaderImpl*>(shader));
        return D3D_OK;
    }
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override {
        return SetConstantsF("IDirect3DDevice9::SetVertexShaderConstantF", mVertexConstants,
                             kVertexFloatRegisters, mVertexConstantsDirty, start, data, count);
    }
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override {
        return SetConstantsF("IDirect3DDevice9::SetPixelShaderConstantF", mPixelConstants,
                             kPixelFloatRegisters, mPixelConstantsDirty, start, data, count);
    }
    HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count) override {
        return SetConstantsI("IDirect3DDevice9::SetVertexShaderConstantI", start, data, count);
    }
    HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) override {
        return SetConstantsI("IDirect3DDevice9::SetPixelShaderConstantI", start, data, count);
    }

    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override {
        Trace("IDirect3DDevice9::SetStreamSource", stream, buffer, offset, stride);
        if (stream >= kStreams) {
            return D3DERR_INVALIDCALL;
        }
        Assign(mStreams[stream].buffer, static_cast<VertexBufferImpl*>(buffer));
        mStreams[stream].offset = offset;
        mStreams[stream].stride = stride;
        return D3D_OK;
    }
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override {
        Trace("IDirect3DDevice9::SetIndices", buffer);
        Assign(mIndices, static_cast<IndexBufferImpl*>(buffer));
        return D3D_OK;
    }

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override {
        Trace("IDirect3DDevice9::DrawPrimitive", type, startVertex, primitiveCount);
        const GLenum mode = PrimitiveMode(type);
        if (mode == GL_NONE || !PrepareDraw()) {
            return D3DERR_INVALIDCALL;
        }
        // A triangle strip or fan of 0 primitives would still count 2 vertices and a line strip 1,
        // so an empty draw has to be skipped here. It has gone through the same checks and state
        // set-up as a full one.
        if (primitiveCount > 0) {
            glDrawArrays(mode, static_cast<GLint>(startVertex), VertexCount(type, primitiveCount));
        }
        return D3D_OK;
    }

    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT vertexCount,
                                 UINT startIndex, UINT primitiveCount) override {
        Trace("IDirect3DDevice9::DrawIndexedPrimitive", type, baseVertex, minIndex, vertexCount, startIndex,
              primitiveCount);
        const GLenum mode = PrimitiveMode(type);
        if (mode == GL_NONE || mIndices == nullptr || !PrepareDraw()) {
            return D3DERR_INVALIDCALL;
        }
        const bool wide = mIndices->GetFormat() == D3DFMT_INDEX32;
        const std::size_t indexSize = wide ? 4 : 2;
        const GLsizei count = VertexCount(type, primitiveCount);
        // The range of indices must lie inside the buffer: 20 triangles from index 30 in a 16-bit
        // buffer need (30 + 60) * 2 = 180 bytes.
        if ((static_cast<std::size_t>(startIndex) + static_cast<std::size_t>(count)) * indexSize >
            mIndices->GetSize()) {
            return D3DERR_INVALIDCALL;
        }
        if (primitiveCount > 0) {
            // The index binding is stored in the vertex array object that PrepareDraw has just
            // bound, so this has to come after it.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndices->GetName());
            // With an index buffer bound, the pointer argument is a byte offset into it: start
            // index 30 with 16-bit indices gives 60. GL adds baseVertex to each index it reads.
            glDrawElementsBaseVertex(
                mode, count, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                reinterpret_cast<const void*>(static_cast<std::uintptr_t>(startIndex) * indexSize),
                baseVertex);
        }
        return D3D_OK;
    }

    // --- Used by the swap chains and shaders

    GLuint GetReadFramebuffer() const { return mReadFramebuffer; }

    /// Forgets the texture units' bindings: a deleted texture's name may be given out again.
    void ForgetUnits() { mUnits.fill({}); }

    /// The texture the unit cache records on unit 0 for the binding; 0 when it records none.
    GLuint RecordedOnUnitZero(GLenum binding) const {
        // PrepareDraw leaves unit 0 active, so unit 0 is the one that uploads and creations
        // between draws disturb. An entry that is not valid counts as nothing recorded.
        const Unit& unit = mUnits[0];
        if (!unit.valid) {
            return 0;
        }
        return binding == GL_TEXTURE_CUBE_MAP ? unit.cube : unit.texture2D;
    }

    /// Drops the programs linked with a shader that is being destroyed.
    void ForgetShader(const void* shader) {
        // The cache is keyed by shader addresses without holding references. A new shader may be
        // allocated at a freed address and would then find the old program, so entries that name
        // this shader in either stage are removed while the address is still taken.
        for (auto it = mPrograms.begin(); it != mPrograms.end();) {
            if (it->first.first == shader || it->first.second == shader) {
                EnsureCurrent();
                // Pairs that failed to link are in the map with name 0, which glDeleteProgram
                // ignores.
                glDeleteProgram(it->second.name);
                it = mPrograms.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    struct Stream {
        VertexBufferImpl* buffer = nullptr;
        UINT offset = 0;
        UINT stride = 0;
    };

    // A linked pair of shaders with what PrepareDraw and UploadConstants ask of it. Name 0 marks a
    // pair that did not link, and a block of -1 means that the stage has no float constants to
    // upload.
    struct Program {
        GLuint name = 0;
        GLint vertexBlock = -1;
        GLint pixelBlock = -1;
        // Attribute location per usage (row) and usage index (column); -1 when the shader has none.
        std::array<std::array<GLint, 16>, 16> attributes{};
    };

    static RECT Intersect(const RECT& a, const RECT& b) {
        // Without overlap the result has right below left or bottom below top, and is not
        // normalised to an empty rectangle, so callers compare the edges before using a size.
        return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
    }

    static bool ValidTexture(const FormatInfo* info, UINT width, UINT height, DWORD usage, D3DPOOL pool) {
        // Null is tested first, so callers can pass on the result of FindFormat as it is.
        if (info == nullptr || width == 0 || height == 0 || width > 16384 || height > 16384) {
            return false;
        }
        const bool target = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
        // Render targets and depth textures live in the default pool; depth formats only with depth usage.
        if ((target && pool != D3DPOOL_DEFAULT) || (info->depth != ((usage & D3DUSAGE_DEPTHSTENCIL) != 0)) ||
            pool == D3DPOOL_SYSTEMMEM) {
            return false;
        }
        // Block-compressed formats cannot be drawn to, so they are refused as targets.
        return !(info->compressed && target);
    }

    template <typename Impl, typename Interface>
    HRESULT CreateShader(const char* name, DWORD version, const DWORD* function, Interface** shader) {
        if (const HRESULT failure = Enter(name, function); failure != D3D_OK) {
            return failure;
        }
        // The first token names the stage and the shader model, so a pixel shader passed to
        // CreateVertexShader is refused here. After that the GLSL is taken from the block that
        // D3DCompile put into the stream; a stream without it is refused as well.
        if (function == nullptr || shader == nullptr || function[0] != version) {
            return D3DERR_INVALIDCALL;
        }
        std::string glsl;
        if (!d3d9shader::FindTranslation(function, glsl)) {
            return D3DERR_INVALIDCALL;
        }
        *shader = new Impl(std::move(glsl));
        return D3D_OK;
    }

    HRESULT SetConstantsF(const char* name, std::vector<float>& registers, int limit, bool& dirty, UINT start,
                          const float* data, UINT count) {
        // The trace gets start, count and then the values as bit patterns. It is written before
        // the range check, so refused calls appear in it too.
        if (d3d9trace::IsTracing()) {
            std::vector<std::int64_t> args{start, count};
            for (UINT i = 0; data != nullptr && i < count * 4; ++i) {
                args.push_back(Arg(data[i]));
            }
            d3d9trace::Record(name, std::move(args));
        }
        // Subtracting, and not adding start and count, avoids a sum that wraps around: of 256
        // registers, start 250 leaves room for 6, so a count of 10 is refused.
        if (data == nullptr || start > static_cast<UINT>(limit) || count > static_cast<UINT>(limit) - start) {
            return D3DERR_INVALIDCALL;
        }
        // Values equal to what the registers hold change nothing and send nothing.
        float* to = registers.data() + static_cast<std::ptrdiff_t>(start) * 4;
        // memcmp compares bits and not values, so 0.0 against -0.0 counts as a change. A count of
        // 0 compares nothing and leaves the dirty flag as it is.
        if (std::memcmp(to, data, static_cast<std::size_t>(count) * 4 * sizeof(float)) != 0) {
            std::copy(data, data + count * 4, to);
            dirty = true;
        }
        return D3D_OK;
    }

    HRESULT SetConstantsI(const char* name, UINT start, const int* data, UINT count) {
        if (d3d9trace::IsTracing()) {
            std::vector<std::int64_t> args{start, count};
            for (UINT i = 0; data != nullptr && i < count * 4; ++i) {
                args.push_back(data[i]);
            }
            d3d9trace::Record(name, std::move(args));
        }
        // Integer registers drive only loops in shader model 3.0, which the translation unrolls.
        return data == nullptr || start >= 16 || count > 16 - start ? D3DERR_INVALIDCALL : D3D_OK;
    }

    static GLenum PrimitiveMode(D3DPRIMITIVETYPE type) {
        switch (type) {
        case D3DPT_POINTLIST:
            return GL_POINTS;
        case D3DPT_LINELIST:
            return GL_LINES;
        case D3DPT_LINESTRIP:
            return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST:
            return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP:
            return GL_TRIANGLE_STRIP;
        case D3DPT_TRIANGLEFAN:
            return GL_TRIANGLE_FAN;
        }
        return GL_NONE;
    }

    static GLsizei VertexCount(D3DPRIMITIVETYPE type, UINT primitives) {
        // In a list each primitive has its own vertices, while a strip or fan adds one vertex per
        // primitive after the first: 10 triangles take 30 vertices as a list and 12 as a strip.
        switch (type) {
        case D3DPT_POINTLIST:
            return static_cast<GLsizei>(primitives);
        case D3DPT_LINELIST:
            return static_cast<GLsizei>(primitives * 2);
        case D3DPT_LINESTRIP:
            return static_cast<GLsizei>(primitives + 1);
        case D3DPT_TRIANGLELIST:
            return static_cast<GLsizei>(primitives * 3);
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            return static_cast<GLsizei>(primitives + 2);
        }
        return 0;
    }

    void ResetStates() {
        // Emptying the unit cache makes the next draw bind the textures and sampler objects of all
        // units again. This function runs in the constructor and in Reset.
        mUnits.fill({});
        mRenderStates.fill(0);
        mRenderStates[D3DRS_ZENABLE] = 0;
        mRenderStates[D3DRS_ZWRITEENABLE] = TRUE;
        mRenderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
        mRenderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
        mRenderStates[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
        mRenderStates[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
        mRenderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
        mRenderStates[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
        mRenderStates[D3DRS_COLORWRITEENABLE] = 0xF;
        mRenderStates[D3DRS_LIGHTING] = TRUE;
        // Float-valued states are stored as their bit pattern, in the form the application passes
        // them.
        mRenderStates[D3DRS_POINTSIZE] = std::bit_cast<DWORD>(1.0f);
        for (DWORD sampler = 0; sampler < kSamplers; ++sampler) {
            mSamplerStates[sampler].fill(0);
            mSamplerStates[sampler][D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
            mSamplerStates[sampler][D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
            mSamplerStates[sampler][D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
            mSamplerStates[sampler][D3DSAMP_MINFILTER] = D3DTEXF_POINT;
            ApplySampler(sampler);
        }
        // Besides zeroing the registers, assign gives the vectors the size that SetConstantsF and
        // UploadConstants rely on. The dirty flags make sure the zeros reach GL before a shader
        // reads them.
        mVertexConstants.assign(kVertexFloatRegisters * 4, 0.0f);
        mPixelConstants.assign(kPixelFloatRegisters * 4, 0.0f);
        mVertexConstantsDirty = true;
        mPixelConstantsDirty = true;
        // The viewport is empty until render target 0 is set, which gives it that target's size.
        mViewport = {0, 0, 0, 0, 0.0f, 1.0f};
        mScissor = {0, 0, 0, 0};
        mStateDirty = true;
        mInScene = false;
    }

    void ReleaseBindings() {
        // Gives back the references taken through Assign. Some may be the last ones, so
        // destructors can run in here and, during a Reset, call ForgetUnits or ForgetShader on
        // this device.
        for (auto& target : mRenderTargets) {
            SafeRelease(target);
        }
        SafeRelease(mDepthStencil);
        for (auto& texture : mTextures) {
            SafeRelease(texture);
        }
        for (Stream& stream : mStreams) {
            SafeRelease(stream.buffer);
        }
        SafeRelease(mIndices);
        SafeRelease(mDeclaration);
        SafeRelease(mVertexShader);
        SafeRelease(mPixelShader);
        // The drawing framebuffer still has the old textures attached; the flag makes BindTargets
        // replace them before it is used again.
        mTargetsChanged = true;
    }

    void ApplySampler(DWORD sampler) {
        EnsureCurrent();
        const auto& states = mSamplerStates[sampler];
        const GLuint object = mSamplerObjects[sampler];
        // Filter codes from linear upwards, anisotropic included, are sampled linearly.
        const bool linearMin = states[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
        const bool linearMag = states[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
        glSamplerParameteri(object, GL_TEXTURE_MIN_FILTER, linearMin ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(object, GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
        const auto wrap = [](DWORD mode) { return mode == D3DTADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT; };
        glSamplerParameteri(object, GL_TEXTURE_WRAP_S, wrap(states[D3DSAMP_ADDRESSU]));
        glSamplerParameteri(object, GL_TEXTURE_WRAP_T, wrap(states[D3DSAMP_ADDRESSV]));
    }

    // Attaches the render targets and the depth-stencil surface to the drawing framebuffer.
    void BindTargets() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mDrawFramebuffer);
        // Attachments are touched only after a change. The viewport and depth range below are sent
        // each time, because SetViewport sets no flag.
        if (mTargetsChanged) {
            mTargetsChanged = false;
            GLenum buffers[kRenderTargets] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
            for (int i = 0; i < kRenderTargets; ++i) {
                SurfaceImpl* surface = mRenderTargets[i];
                const Level* level = surface != nullptr ? &surface->GetLevel() : nullptr;
                // Empty slots are detached explicitly; otherwise a target from an earlier set-up
                // would stay attached.
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i),
                                       level != nullptr ? level->target : GL_TEXTURE_2D,
                                       level != nullptr ? level->texture : 0,
                                       level != nullptr ? level->level : 0);
                buffers[i] = surface != nullptr ? GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i) : GL_NONE;
            }
            glDrawBuffers(kRenderTargets, buffers);
            const Level* depth = mDepthStencil != nullptr ? &mDepthStencil->GetLevel() : nullptr;
            const bool stencil = mDepthStencil != nullptr && HasStencil(mDepthStencil->GetInfo().format);
            // Both depth and stencil are detached before the new surface is attached. Going from
            // D24S8 to D16 fills the depth attachment alone, and the old stencil would otherwise
            // remain beside it.
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
            if (depth != nullptr) {
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER,
                                       stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                       depth->target, depth->texture, depth->level);
            }
        }
        glViewport(static_cast<GLint>(mViewport.X), static_cast<GLint>(mViewport.Y),
                   static_cast<GLsizei>(mViewport.Width), static_cast<GLsizei>(mViewport.Height));
        glDepthRange(mViewport.MinZ, mViewport.MaxZ);
    }

    void ApplyRenderStates() {
        // The states are sent in full for each draw, since Clear and Present change the masks and
        // the scissor test without touching the stored values.
        const auto& rs = mRenderStates;
        if (rs[D3DRS_ALPHABLENDENABLE] != 0) {
            glEnable(GL_BLEND);
            // Without separate alpha blending the colour factors serve for alpha as well.
            const bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
            glBlendFuncSeparate(BlendToGL(rs[D3DRS_SRCBLEND]), BlendToGL(rs[D3DRS_DESTBLEND]),
                                BlendToGL(separate ? rs[D3DRS_SRCBLENDALPHA] : rs[D3DRS_SRCBLEND]),
                                BlendToGL(separate ? rs[D3DRS_DESTBLENDALPHA] : rs[D3DRS_DESTBLEND]));
        } else {
            glDisable(GL_BLEND);
        }
        // A depth test needs a surface to test against. In OpenGL a disabled depth test also stops
        // depth writes, so the mask set below has no effect then.
        if (rs[D3DRS_ZENABLE] != 0 && mDepthStencil != nullptr) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(CompareToGL(rs[D3DRS_ZFUNC]));
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        glDepthMask(rs[D3DRS_ZWRITEENABLE] != 0 ? GL_TRUE : GL_FALSE);
        // Direct3D culls by winding on the screen, whose y axis points down: counter-clockwise
        // there is clockwise in clip space, which OpenGL calls back-facing.
        if (rs[D3DRS_CULLMODE] == D3DCULL_CCW || rs[D3DRS_CULLMODE] == D3DCULL_CW) {
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CCW);
            glCullFace(rs[D3DRS_CULLMODE] == D3DCULL_CCW ? GL_BACK : GL_FRONT);
        } else {
            glDisable(GL_CULL_FACE);
        }
        if (rs[D3DRS_SCISSORTESTENABLE] != 0) {
            glEnable(GL_SCISSOR_TEST);
            // An inverted rectangle becomes an empty one, which clips everything. Passed on as a
            // negative size, it would be a GL error and leave the previous rectangle in force.
            glScissor(mScissor.left, mScissor.top, std::max(0, mScissor.right - mScissor.left),
                      std::max(0, mScissor.bottom - mScissor.top));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // Both states hold float bits. With the scale below, a bias of 0.00001 becomes 0.00001 *
        // 16777215, about 168 units.
        const float bias = std::bit_cast<float>(rs[D3DRS_DEPTHBIAS]);
        const float slope = std::bit_cast<float>(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
        if (bias != 0.0f || slope != 0.0f) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Direct3D's bias is in depth units; OpenGL counts steps of the 24-bit buffer.
            glPolygonOffset(slope, bias * 16777215.0f);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        // Bits 1, 2, 4 and 8 let red, green, blue and alpha through, so a mask of 7 leaves alpha
        // unchanged. The one mask applies to all attached targets.
        const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
        glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    }

    Program* GetProgram() {
        // Looks up the program of the current pair of shaders and links it on first use. Both
        // shaders must be set, which PrepareDraw has checked.
        const auto key =
            std::make_pair(static_cast<const void*>(mVertexShader), static_cast<const void*>(mPixelShader));
        auto found = mPrograms.find(key);
        if (found != mPrograms.end()) {
            // A failed link stays in the cache as name 0, so it is not tried again at each draw,
            // but only after one of its shaders has been destroyed and made anew.
            return found->second.name != 0 ? &found->second : nullptr;
        }
        Program program;
        program.name = d3d9shader::LinkProgram(mVertexShader->GetGLSL(), mPixelShader->GetGLSL());
        if (program.name != 0) {
            // Filling with -1 first makes usages that the shader does not read count as absent; a
            // 0 left there would send their data to attribute location 0.
            for (auto& row : program.attributes) {
                row.fill(-1);
            }
            d3d9shader::ReadProgramInterface(program.name, program.attributes, program.vertexBlock,
                                             program.pixelBlock);
        }
        // Map entries do not move when others are added, so the pointer returned here stays good
        // until ForgetShader removes the entry.
        auto inserted = mPrograms.emplace(key, program).first;
        return program.name != 0 ? &inserted->second : nullptr;
    }

    struct AttributeLayout {
        GLint size;
        GLenum type;
        GLboolean normalized;
    };

    // OpenGL's attribute layout of each declaration type, by type code (D3DCOLOR is read as B, G, R, A).
    static AttributeLayout AttributeFormat(BYTE type) {
        // The declaration's type code is the index: code 2 gives three floats. Code 4 is D3DCOLOR,
        // where GL_BGRA in place of a size makes GL swap the bytes into red, green, blue, alpha
        // order. Entries without normalisation arrive as whole numbers, so a byte of 255 reads as
        // 255.0 and not as 1.0.
        static constexpr AttributeLayout kLayouts[] = {{1, GL_FLOAT, GL_FALSE},
                                                       {2, GL_FLOAT, GL_FALSE},
                                                       {3, GL_FLOAT, GL_FALSE},
                                                       {4, GL_FLOAT, GL_FALSE},
                                                       {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE},
                                                       {4, GL_UNSIGNED_BYTE, GL_FALSE},
                                                       {2, GL_SHORT, GL_FALSE},
                                                       {4, GL_SHORT, GL_FALSE},
                                                       {4, GL_UNSIGNED_BYTE, GL_TRUE},
                                                       {2, GL_SHORT, GL_TRUE},
                                                       {4, GL_SHORT, GL_TRUE},
                                                       {2, GL_UNSIGNED_SHORT, GL_TRUE},
                                                       {4, GL_UNSIGNED_SHORT, GL_TRUE}};
        return type < std::size(kLayouts) ? kLayouts[type] : AttributeLayout{4, GL_UNSIGNED_SHORT, GL_TRUE};
    }

    // Everything a draw needs; false when the draw cannot run (no shaders, declaration or target).
    bool PrepareDraw() {
        // These checks come before the first GL call, so a draw refused here has changed no state.
        if (mVertexShader == nullptr || mPixelShader == nullptr || mDeclaration == nullptr ||
            mRenderTargets[0] == nullptr) {
            return false;
        }
        EnsureCurrent();
        Program* program = GetProgram();
        if (program == nullptr) {
            return false;
        }
        BindTargets();
        ApplyRenderStates();
        glUseProgram(program->name);
        glBindVertexArray(mVertexArray);
        UploadConstants(*program);
        // Texture units keep what was bound last; only changed stages are sent again.
        for (DWORD stage = 0; stage < kSamplers; ++stage) {
            TextureBase* texture = mTextures[stage] != nullptr ? AsTexture(mTextures[stage]) : nullptr;
            const GLuint name2D =
                texture != nullptr && texture->GetBinding() == GL_TEXTURE_2D ? texture->GetName() : 0;
            const GLuint nameCube =
                texture != nullptr && texture->GetBinding() == GL_TEXTURE_CUBE_MAP ? texture->GetName() : 0;
            // A unit has a 2D and a cube binding, and both are compared. A stage without a texture
            // gives 0 for both, so taking a texture off is noticed as a change too.
            if (mUnits[stage].valid && mUnits[stage].texture2D == name2D && mUnits[stage].cube == nameCube) {
                continue;
            }
            glActiveTexture(GL_TEXTURE0 + stage);
            glBindTexture(GL_TEXTURE_2D, name2D);
            glBindTexture(GL_TEXTURE_CUBE_MAP, nameCube);
            // Unit n keeps sampler object n for good, so this matters after ResetStates has
            // emptied the cache; later calls merely repeat it.
            glBindSampler(stage, mSamplerObjects[stage]);
            mUnits[stage] = {name2D, nameCube, true};
        }
        // Code that binds textures between draws takes unit 0 to be the active one, and
        // RecordedOnUnitZero answers for that unit alone.
        glActiveTexture(GL_TEXTURE0);
        // Arrays of the previous draw are switched off first, since one left on would keep reading
        // its old buffer. mEnabledAttributes is one more than the highest location in use:
        // locations 0 and 3 give 4.
        for (GLuint i = 0; i < mEnabledAttributes; ++i) {
            glDisableVertexAttribArray(i);
        }
        mEnabledAttributes = 0;
        for (const D3DVERTEXELEMENT9& element : mDeclaration->GetElements()) {
            // Usage and usage index address a 16 x 16 table, so larger values are skipped.
            if (element.Usage >= 16 || element.UsageIndex >= 16) {
                continue;
            }
            const GLint location = program->attributes[element.Usage][element.UsageIndex];
            const Stream& stream = mStreams[element.Stream];
            // An element that the shader does not read, or whose stream has no buffer, is left
            // out. Its array stays disabled, and a shader that does read it gets GL's constant
            // attribute value.
            if (location < 0 || stream.buffer == nullptr) {
                continue;
            }
            const AttributeLayout layout = AttributeFormat(element.Type);
            glBindBuffer(GL_ARRAY_BUFFER, stream.buffer->GetName());
            glEnableVertexAttribArray(static_cast<GLuint>(location));
            // GL takes the buffer bound to GL_ARRAY_BUFFER at this moment, so the bind above has
            // to precede this call. The pointer is a byte offset: stream offset 128 and element
            // offset 12 give 140. The start or base vertex comes in later, in the draw call.
            glVertexAttribPointer(
                static_cast<GLuint>(location), layout.size, layout.type, layout.normalized,
                static_cast<GLsizei>(stream.stride),
                reinterpret_cast<const void*>(static_cast<std::uintptr_t>(stream.offset) + element.Offset));
            mEnabledAttributes = std::max(mEnabledAttributes, static_cast<GLuint>(location) + 1);
        }
        return true;
    }

    void UploadConstants(const Program& program) {
        // The constant blocks hold the register files: register r at byte 16 r.
        if (program.vertexBlock >= 0) {
            glBindBuffer(GL_UNIFORM_BUFFER, mConstantBuffers[0]);
            if (mVertexConstantsDirty) {
                glBufferData(GL_UNIFORM_BUFFER,
                             static_cast<GLsizeiptr>(mVertexConstants.size() * sizeof(float)),
                             mVertexConstants.data(), GL_STREAM_DRAW);
                mVertexConstantsDirty = false;
            }
            glBindBufferBase(GL_UNIFORM_BUFFER, 0, mConstantBuffers[0]);
        }
        if (program.pixelBlock >= 0) {
            glBindBuffer(GL_UNIFORM_BUFFER, mConstantBuffers[1]);
            if (mPixelConstantsDirty) {
                glBufferData(GL_UNIFORM_BUFFER,
                             static_cast<GLsizeiptr>(mPixelConstants.size() * sizeof(float)),
                             mPixelConstants.data(), GL_STREAM_DRAW);
                mPixelConstantsDirty = false;
            }
            glBindBufferBase(GL_UNIFORM_BUFFER, 1, mConstantBuffers[1]);
        }
    }

    D3DPRESENT_PARAMETERS mParameters;
    GLuint mVertexArray = 0;
    GLuint mDrawFramebuffer = 0;
    GLuint mReadFramebuffer = 0;
    GLuint mEnabledAttributes = 0;
    std::array<GLuint, kSamplers> mSamplerObjects{};
    // What PrepareDraw last bound on a texture unit. When valid is false the contents are unknown,
    // which differs from nothing being bound: the unit is then bound afresh whatever the stage
    // holds.
    struct Unit {
        GLuint texture2D = 0;
        GLuint cube = 0;
        bool valid = false;
    };
    std::array<Unit, kSamplers> mUnits{};
    std::array<GLuint, 2> mConstantBuffers{};
    std::array<DWORD, 256> mRenderStates{};
    std::array<std::array<DWORD, 14>, kSamplers> mSamplerStates{};
    // The pointers from here to mPixelShader, and the buffers inside mStreams, are counted
    // references. They are set through Assign and given back in ReleaseBindings; a plain store
    // would upset the counts.
    std::array<SurfaceImpl*, kRenderTargets> mRenderTargets{};
    SurfaceImpl* mDepthStencil = nullptr;
    std::array<IDirect3DBaseTexture9*, kSamplers> mTextures{};
    std::array<Stream, kStreams> mStreams{};
    IndexBufferImpl* mIndices = nullptr;
    DeclarationImpl* mDeclaration = nullptr;
    VertexShaderImpl* mVertexShader = nullptr;
    PixelShaderImpl* mPixelShader = nullptr;
    std::vector<float> mVertexConstants;
    std::vector<float> mPixelConstants;
    bool mVertexConstantsDirty = true;
    bool mPixelConstantsDirty = true;
    D3DVIEWPORT9 mViewport{};
    RECT mScissor{};
    bool mTargetsChanged = true;
    bool mStateDirty = true;
    bool mInScene = false;
    // Keyed by the vertex shader's and then the pixel shader's address, without references to
    // either. The destructor of a shader removes its entries.
    std::map<std::pair<const void*, const void*>, Program> mPrograms;
};

void ForgetTextureUnits() {
    // A texture can outlive the device, and then there is no cache left to clear.
    if (gDevice != nullptr) {
        gDevice->ForgetUnits();
    }
}

GLuint RecordedOnActiveUnit(GLenum binding) {
    return gDevice != nullptr ? gDevice->RecordedOnUnitZero(binding) : 0;
}

template <typename Interface>
ShaderImpl<Interface>::~ShaderImpl() {
    // For a shader that outlives the device there is nothing to do, as the device's destructor has
    // already deleted the programs.
    if (gDevice != nullptr) {
        gDevice->ForgetShader(this);
    }
}

// --- Swap chains

class SwapChainImpl : public Counted<IDirect3DSwapChain9> {
public:
    SwapChainImpl(DeviceImpl* device, EGLSurface surface, const D3DPRESENT_PARAMETERS& parameters)
        : mDevice(device), mSurface(surface), mParameters(parameters), mCount(true) {
        // The chain keeps the device alive, because Present uses the device's read framebuffer.
        // The device can therefore not go away before its swap chains have.
        mDevice->AddRef();
        // This format is an entry of kFormats, so the result is used without a null test.
        const FormatInfo* info = FindFormat(D3DFMT_X8R8G8B8);
        // The back buffer counts as a default-pool object besides the chain itself. A caller that
        // keeps it after releasing the chain still blocks Reset.
        mBackBuffer = new SurfaceImpl(parameters.BackBufferWidth, parameters.BackBufferHeight, *info,
                                      D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    }
    ~SwapChainImpl() override {
        SafeRelease(mBackBuffer);
        const Egl& egl = GetEgl();
        // EGL puts off destroying a surface that is still current, so the context is first made
        // current without it. The context itself stays, since other objects still need it.
        if (eglGetCurrentSurface(EGL_DRAW) == mSurface) {
            eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl.context);
        }
        eglDestroySurface(egl.display, mSurface);
        // Comes last because it can delete the device, whose destructor uses the context once
        // more.
        mDevice->Release();
    }

    HRESULT Present(const RECT* source, const RECT* dest, HWND destWindow, const void* dirtyRegion,
                    DWORD flags) override {
        if (const HRESULT failure =
                Enter("IDirect3DSwapChain9::Present", source, dest, destWindow, dirtyRegion, flags);
            failure != D3D_OK) {
            if (failure == D3DERR_DEVICELOST) {
                gDeviceLost = true;
            }
            return failure;
        }
        // The flag is shared by the process: once a present has set it, further presents on all
        // chains fail until a Reset succeeds.
        if (gDeviceLost) {
            return D3DERR_DEVICELOST;
        }
        const Egl& egl = GetEgl();
        // Framebuffer 0 means the window whose surface is current, so this chain's surface has to
        // be made current before the blit. It stays current after the call.
        if (eglMakeCurrent(egl.display, mSurface, mSurface, egl.context) != EGL_TRUE) {
            return D3DERR_INVALIDCALL;
        }
        // Interval 0 swaps at once and 1 waits for the display's refresh. EGL applies it to the
        // current surface, so the call has to follow eglMakeCurrent.
        eglSwapInterval(egl.display,
                        mParameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
        EGLint height = 0;
        // The window may have changed its size since the chain was made, so its height is asked
        // for at each present.
        eglQuerySurface(egl.display, mSurface, EGL_HEIGHT, &height);
        const Level& level = mBackBuffer->GetLevel();
        // The blit below runs the target's y from height down to height - h, which turns the
        // picture over. With a back buffer 600 rows high and a window of 700, row 0 lands at the
        // top edge, y = 700, and the last row ends at y = 100: the picture keeps its size and
        // stays at the upper left corner.
        const auto w = static_cast<GLint>(level.width);
        const auto h = static_cast<GLint>(level.height);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, mDevice->GetReadFramebuffer());
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, level.texture, 0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDrawBuffer(GL_BACK);
        // A blit is cut by the scissor test, so a rectangle left from the last draw or clear would
        // crop the picture. The next draw sets the test and the colour mask again in
        // ApplyRenderStates.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The back buffer's first row is the top one; the window's is the bottom one.
        glBlitFramebuffer(0, 0, w, h, 0, height, w, height - h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return eglSwapBuffers(egl.display, mSurface) == EGL_TRUE ? D3D_OK : D3DERR_DEVICELOST;
    }

    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override {
        Trace("IDirect3DSwapChain9::GetBackBuffer", index, type);
        if (surface == nullptr || index != 0 || type != D3DBACKBUFFER_TYPE_MONO) {
            return D3DERR_INVALIDCALL;
        }
        // The caller gets a reference of its own and must release it. Repeated calls return the
        // same surface object.
        mBackBuffer->AddRef();
        *surface = mBackBuffer;
        return D3D_OK;
    }

private:
    DeviceImpl* mDevice;
    EGLSurface mSurface;
    D3DPRESENT_PARAMETERS mParameters;
    DefaultPoolCount mCount;
    SurfaceImpl* mBackBuffer = nullptr;
};

HRESULT DeviceImpl::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters,
                                              IDirect3DSwapChain9** swapChain) {
    if (const HRESULT failure =
            Enter("IDirect3DDevice9::CreateAdditionalSwapChain",
                  parameters != nullptr ? parameters->BackBufferWidth : 0,
                  parameters != nullptr ? parameters->BackBufferHeight : 0,
                  parameters != nullptr ? parameters->hDeviceWindow : 0,
                  parameters != nullptr ? parameters->MultiSampleType : D3DMULTISAMPLE_NONE);
        failure != D3D_OK) {
        return failure;
    }
    if (parameters == nullptr || swapChain == nullptr || parameters->hDeviceWindow == 0 ||
        parameters->BackBufferWidth == 0 || parameters->BackBufferHeight == 0) {
        return D3DERR_INVALIDCALL;
    }
    const Egl& egl = GetEgl();
    // The config is the one the context was made with, so the two fit together. EGL refuses a
    // second surface on a window that has one already, so the old chain of a window must be
    // released first. The new chain owns the surface and destroys it in its destructor.
    const EGLSurface surface = eglCreateWindowSurface(
        egl.display, egl.config, static_cast<EGLNativeWindowType>(parameters->hDeviceWindow), nullptr);
    if (surface == EGL_NO_SURFACE) {
        return D3DERR_INVALIDCALL;
    }
    return Make<SwapChainImpl>(swapChain, this, surface, *parameters);
}

// --- The Direct3D object

class Direct3D9Impl : public Counted<IDirect3D9> {
public:
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        Trace("IDirect3D9::GetDeviceCaps", adapter, type);
        if (caps == nullptr || adapter != D3DADAPTER_DEFAULT) {
            return D3DERR_INVALIDCALL;
        }
        // The limits are asked of GL, which needs the current context. No device has to exist for
        // this, since Direct3DCreate9 has already opened EGL.
        EnsureCurrent();
        GLint size = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        *caps = {};
        caps->DeviceType = type;
        caps->MaxTextureWidth = static_cast<DWORD>(size);
        caps->MaxTextureHeight = static_cast<DWORD>(size);
        caps->MaxSimultaneousTextures = 8;
        // The number of targets and of vertex constants repeat kRenderTargets and
        // kVertexFloatRegisters and have to follow when those change.
        caps->NumSimultaneousRTs = 4;
        caps->VertexShaderVersion = D3DVS_VERSION(3, 0);
        caps->MaxVertexShaderConst = 256;
        caps->PixelShaderVersion = D3DPS_VERSION(3, 0);
        return D3D_OK;
    }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override {
        Trace("IDirect3D9::GetAdapterIdentifier", adapter, flags);
        if (identifier == nullptr || adapter != D3DADAPTER_DEFAULT) {
            return D3DERR_INVALIDCALL;
        }
        EnsureCurrent();
        *identifier = {};
        // At most size - 1 characters are copied into a structure that was zeroed before, so the
        // last byte stays zero and the text is terminated even when it is cut. A null from
        // glGetString becomes an empty string.
        const auto copy = [](char* to, std::size_t size, const GLubyte* text) {
            const char* from = text != nullptr ? reinterpret_cast<const char*>(text) : "";
            std::strncpy(to, from, size - 1);
        };
        copy(identifier->Driver, sizeof(identifier->Driver), glGetString(GL_VERSION));
        copy(identifier->Description, sizeof(identifier->Description), glGetString(GL_RENDERER));
        std::strncpy(identifier->DeviceName, "DISPLAY1", sizeof(identifier->DeviceName) - 1);
        return D3D_OK;
    }

    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE samples, DWORD* qualityLevels) override {
        if (const HRESULT failure =
                Enter("IDirect3D9::CheckDeviceMultiSampleType", adapter, type, format, windowed, samples);
            failure != D3D_OK) {
            return failure;
        }
        // Arguments that make no sense are an invalid call, while a sensible count above GL's
        // limit is merely not available: with a limit of 8, asking for 16 samples gives
        // D3DERR_NOTAVAILABLE.
        if (adapter != D3DADAPTER_DEFAULT || FindFormat(format) == nullptr || samples < 0 || samples > 16) {
            return D3DERR_INVALIDCALL;
        }
        EnsureCurrent();
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        if (samples > most) {
            return D3DERR_NOTAVAILABLE;
        }
        if (qualityLevels != nullptr) {
            *qualityLevels = 1;
        }
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override {
        if (const HRESULT failure = Enter("IDirect3D9::CreateDevice", adapter, type, focusWindow, behaviour);
            failure != D3D_OK) {
            return failure;
        }
        // One device per process: it owns the one GL context's objects.
        if (adapter != D3DADAPTER_DEFAULT || parameters == nullptr || device == nullptr ||
            gDevice != nullptr) {
            return D3DERR_INVALIDCALL;
        }
        // gDevice holds no reference of its own: the caller's and those of the swap chains keep
        // the device alive, and its destructor clears the pointer so that another device can be
        // made. It is still null while the constructor runs.
        gDevice = new DeviceImpl(*parameters);
        *device = gDevice;
        return D3D_OK;
    }
};

// Opens the X11 display through EGL and makes the one desktop OpenGL 3.3 core context.
bool OpenEgl() {
    Egl& egl = GetEgl();
    // A second Direct3D object shares the context that the first one opened.
    if (egl.context != EGL_NO_CONTEXT) {
        return true;
    }
    // These are client extensions, asked for without a display. They have to be there before
    // eglGetPlatformDisplayEXT may be called.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base") ||
        !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_x11")) {
        return false;
    }
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_X11_EXT, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
        return false;
    }
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_WINDOW_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    // EGL starts out with OpenGL ES as its API, so desktop OpenGL must be bound before the context
    // is created. eglChooseConfig can succeed with no matching config, hence the test of the
    // count.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE ||
        eglChooseConfig(display, configAttributes, &config, 1, &found) != EGL_TRUE || found < 1) {
        eglTerminate(display);
        return false;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        eglTerminate(display);
        return false;
    }
    // The extension query needs a current context, which fixes the order of the two tests. Clip
    // control is not part of core 3.3, and the layer cannot put row 0 at the top without it, so
    // opening fails if it is missing. The steps so far are then undone in reverse.
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE ||
        !epoxy_has_gl_extension("GL_ARB_clip_control")) {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
        eglTerminate(display);
        return false;
    }
    // Stored as the last step, so a failed attempt leaves the record empty and the next call
    // starts over. The context stays current on this thread.
    egl = {display, config, context};
    return true;
}

} // namespace

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    // The tests run from left to right, so EGL is opened only after a failure set by a test and a
    // wrong SDK version have been ruled out. The caller owns the single reference of the returned
    // object.
    if (Enter("Direct3DCreate9", sdkVersion) != D3D_OK || sdkVersion != D3D_SDK_VERSION || !OpenEgl()) {
        return nullptr;
    }
    return new Direct3D9Impl;
}

void D3D9ReleaseThread() {
    const Egl& egl = GetEgl();
    // Does nothing on a thread that does not hold the context, or before one exists. After the
    // release another thread can take the context, and this one gets it back through EnsureCurrent
    // if it is free again.
    if (egl.context != EGL_NO_CONTEXT && eglGetCurrentContext() == egl.context) {
        eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
}
