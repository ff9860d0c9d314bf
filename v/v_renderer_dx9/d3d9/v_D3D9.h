/*
 * Declares the value types, numeric codes and abstract classes a renderer needs to draw.
 * Direct3DCreate9 yields an IDirect3D9, which answers capability queries and makes an
 * IDirect3DDevice9; the device makes buffers, textures, shaders and swap chains and hands them
 * back through out-pointers. Those objects are then bound on the device with the Set calls, and
 * the Draw calls use whatever is bound at that moment. Resource contents pass through lock and
 * unlock pairs, and a frame ends with Present on a swap chain.
 */
#pragma once

// A Direct3D-9-shaped drawing interface of our own, carried out with OpenGL 3.3 core through EGL
// on the X11 display. It offers exactly the calls, structures, codes and constants the Direct3D 9
// back end uses, with Direct3D's meaning: zero-to-one depth, top-left origin for viewports,
// scissors, render targets and read-back, formats stored with Direct3D's bytes, a device that can
// be lost at present and is only reset once every default-pool resource is gone.
//
// One EGL context serves the whole process (the one device); each additional swap chain is an
// EGL window surface on an X11 window, whose handle stands in for the window handle. Every call
// runs on the thread that created the device. Failures are returned as codes; nothing throws and
// nothing is logged here.

#include <cstdint>

// --- Basic types and result codes

using HRESULT = std::int32_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using BOOL = std::int32_t;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using D3DCOLOR = std::uint32_t;
/// A window: the X11 window id.
using HWND = std::uintptr_t;
using HANDLE = void*;

#ifndef TRUE
// A header included earlier may define TRUE as a macro, which would turn this declaration into
// "BOOL 1 = 1". The guard then leaves the macro to serve in its place; FALSE is treated the same
// way.
inline constexpr BOOL TRUE = 1;
#endif
#ifndef FALSE
inline constexpr BOOL FALSE = 0;
#endif

// Zero, so it counts as success in the sign tests of FAILED and SUCCEEDED.
inline constexpr HRESULT D3D_OK = 0;
// The literal does not fit a signed 32-bit integer, so it is written unsigned and cast. The set
// top bit makes the result negative: 0x80004005 becomes -2147467259, which is what FAILED looks
// for.
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
// The Direct3D codes share the high word 0x8876, the failure bit plus facility 0x876; the low word
// tells them apart, here 0x868 or 2152.
inline constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
inline constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
inline constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);

// Tests the sign alone, so a positive code counts as success just as zero does. Compare with a
// particular code, such as D3DERR_DEVICELOST, where the kind of failure matters.
inline constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}
inline constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}

inline constexpr UINT D3D_SDK_VERSION = 32;
inline constexpr UINT D3DADAPTER_DEFAULT = 0;

// Right and bottom lie just outside the area, so the width is right - left: {10, 0, 74, 32} covers
// 64 by 32 pixels.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// --- Enumerations

enum D3DDEVTYPE : std::int32_t { D3DDEVTYPE_HAL = 1 };

// Puts the first character in the lowest byte, so the code reads in order in little-endian memory:
// 'D','X','T','1' gives 0x31545844. Each character goes through BYTE first, because a negative
// char would otherwise sign-extend and set the bits of the characters above it.
constexpr DWORD MakeFourCC(char a, char b, char c, char d) {
    return static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
           (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) |
           (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}

// Names list the channels from the highest bits to the lowest. A8R8G8B8 is therefore the integer
// 0xAARRGGBB, stored in little-endian memory as blue, green, red, alpha, while A16B16G16R16F has
// red first in memory. The compressed formats use their four-character codes as values.
enum D3DFORMAT : std::uint32_t {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_A8 = 28,
    D3DFMT_G16R16 = 34,
    D3DFMT_A8L8 = 51,
    D3DFMT_D32 = 71,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D16 = 80,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    D3DFMT_R16F = 111,
    D3DFMT_G16R16F = 112,
    D3DFMT_A16B16G16R16F = 113,
    D3DFMT_R32F = 114,
    D3DFMT_G32R32F = 115,
    D3DFMT_A32B32G32R32F = 116,
    D3DFMT_DXT1 = MakeFourCC('D', 'X', 'T', '1'),
    D3DFMT_DXT3 = MakeFourCC('D', 'X', 'T', '3'),
    D3DFMT_DXT5 = MakeFourCC('D', 'X', 'T', '5'),
};

// The pool decides what a reset asks of the owner. Under Direct3D's rules managed and
// system-memory resources live through it, while default-pool ones have to be released before and
// created again after. A system-memory surface is also what GetRenderTargetData copies into.
enum D3DPOOL : std::int32_t {
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
};

enum D3DMULTISAMPLE_TYPE : std::int32_t { D3DMULTISAMPLE_NONE = 0 };

enum D3DSWAPEFFECT : std::int32_t { D3DSWAPEFFECT_DISCARD = 1 };

enum D3DBACKBUFFER_TYPE : std::int32_t { D3DBACKBUFFER_TYPE_MONO = 0 };

// Draw calls count primitives, not vertices, so the type sets how many vertices are read. Four
// triangles take 12 vertices as a list but 6 as a strip or a fan.
enum D3DPRIMITIVETYPE : std::int32_t {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// Every state travels as a DWORD through SetRenderState. The states that are floats in Direct3D,
// namely point size and the two depth biases, are passed as bit patterns: 1.0f goes in as
// 0x3F800000, not as the integer 1.
enum D3DRENDERSTATETYPE : std::int32_t {
    D3DRS_ZENABLE = 7,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_LIGHTING = 137,
    D3DRS_POINTSIZE = 154,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_SCISSORTESTENABLE = 174,
    D3DRS_SLOPESCALEDEPTHBIAS = 175,
    D3DRS_DEPTHBIAS = 195,
    // While this is off, SRCBLEND and DESTBLEND govern alpha as well as colour; the two alpha
    // factors below take effect once it is on.
    D3DRS_SEPARATEALPHABLENDENABLE = 206,
    D3DRS_SRCBLENDALPHA = 207,
    D3DRS_DESTBLENDALPHA = 208,
};

// Factors for the source and destination colours. With SRCALPHA and INVSRCALPHA, a source alpha of
// 0.25 gives 0.25 of the new colour plus 0.75 of the old. Numbering starts at 1, so a zeroed value
// is not a factor.
enum D3DBLEND : std::int32_t {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    // Uses the smaller of source alpha and one minus destination alpha for colour, and 1 for
    // alpha.
    D3DBLEND_SRCALPHASAT = 11,
};

// Compares the incoming depth with the stored one, in that order, so LESSEQUAL keeps the nearer
// surface when 0 is near. Less one, each value is a mask of accepted outcomes: 1 for less, 2 for
// equal, 4 for greater. LESSEQUAL is 4, and 4 - 1 = 1 + 2.
enum D3DCMPFUNC : std::int32_t {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};

// Names the winding that is thrown away, not the one that counts as front: D3DCULL_CCW leaves the
// triangles that appear clockwise on screen.
enum D3DCULL : std::int32_t {
    D3DCULL_NONE = 1,
    D3DCULL_CW = 2,
    D3DCULL_CCW = 3,
};

enum D3DSAMPLERSTATETYPE : std::int32_t {
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
};

enum D3DTEXTUREFILTERTYPE : std::int32_t {
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
};

enum D3DTEXTUREADDRESS : std::int32_t {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_CLAMP = 3,
};

// The order matches OpenGL's cube map targets, which are also consecutive, so a face value can
// serve as an offset from the positive X target.
enum D3DCUBEMAP_FACES : std::int32_t {
    D3DCUBEMAP_FACE_POSITIVE_X = 0,
    D3DCUBEMAP_FACE_NEGATIVE_X = 1,
    D3DCUBEMAP_FACE_POSITIVE_Y = 2,
    D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
    D3DCUBEMAP_FACE_POSITIVE_Z = 4,
    D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

// The N suffix marks integers scaled into the unit range: a byte of 200 reaches the shader as
// 200.0 through UBYTE4 but as 200/255, about 0.784, through UBYTE4N. D3DCOLOR is scaled too and
// reordered, so that 0xAARRGGBB arrives as red, green, blue, alpha.
enum D3DDECLTYPE : std::uint8_t {
    D3DDECLTYPE_FLOAT1 = 0,
    D3DDECLTYPE_FLOAT2 = 1,
    D3DDECLTYPE_FLOAT3 = 2,
    D3DDECLTYPE_FLOAT4 = 3,
    D3DDECLTYPE_D3DCOLOR = 4,
    D3DDECLTYPE_UBYTE4 = 5,
    D3DDECLTYPE_SHORT2 = 6,
    D3DDECLTYPE_SHORT4 = 7,
    D3DDECLTYPE_UBYTE4N = 8,
    D3DDECLTYPE_SHORT2N = 9,
    D3DDECLTYPE_SHORT4N = 10,
    D3DDECLTYPE_USHORT2N = 11,
    D3DDECLTYPE_USHORT4N = 12,
    D3DDECLTYPE_UNUSED = 17,
};

enum D3DDECLMETHOD : std::uint8_t { D3DDECLMETHOD_DEFAULT = 0 };

// Usage and usage index together tie a vertex element to a shader input: the second texture
// coordinate set has usage 5 and index 1 and feeds "dx_in_5_1". The values have to stay below 16,
// the bound ReadProgramInterface puts on its table.
enum D3DDECLUSAGE : std::uint8_t {
    D3DDECLUSAGE_POSITION = 0,
    D3DDECLUSAGE_BLENDWEIGHT = 1,
    D3DDECLUSAGE_BLENDINDICES = 2,
    D3DDECLUSAGE_NORMAL = 3,
    D3DDECLUSAGE_PSIZE = 4,
    D3DDECLUSAGE_TEXCOORD = 5,
    D3DDECLUSAGE_TANGENT = 6,
    D3DDECLUSAGE_BINORMAL = 7,
    D3DDECLUSAGE_TESSFACTOR = 8,
    D3DDECLUSAGE_COLOR = 10,
};

// --- Flags

inline constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
inline constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x2;
inline constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
inline constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;

inline constexpr DWORD D3DLOCK_READONLY = 0x10;
// Gives up the old contents, so a caller that locks with this flag has to write everything it will
// later draw from, not just the bytes that changed.
inline constexpr DWORD D3DLOCK_DISCARD = 0x2000;

// These bits are combined with OR, and each one selects the Clear argument that applies: the
// colour, the depth or the stencil value.
inline constexpr DWORD D3DCLEAR_TARGET = 0x1;
inline constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
inline constexpr DWORD D3DCLEAR_STENCIL = 0x4;

inline constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;

inline constexpr UINT D3DPRESENT_INTERVAL_ONE = 0x1;
inline constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

// One bit per channel in red, green, blue, alpha order, for D3DRS_COLORWRITEENABLE: 15 writes all
// four, 7 leaves the stored alpha alone.
inline constexpr DWORD D3DCOLORWRITEENABLE_RED = 1;
inline constexpr DWORD D3DCOLORWRITEENABLE_GREEN = 2;
inline constexpr DWORD D3DCOLORWRITEENABLE_BLUE = 4;
inline constexpr DWORD D3DCOLORWRITEENABLE_ALPHA = 8;

// Vertex shader 3.0 comes out as 0xFFFE0300. The high word tells the stage, 0xFFFE for vertex and
// 0xFFFF for pixel. Both numbers have to stay below 256, or one would spill into the field above
// it.
inline constexpr DWORD D3DVS_VERSION(DWORD major, DWORD minor) {
    return 0xFFFE0000u | (major << 8) | minor;
}
inline constexpr DWORD D3DPS_VERSION(DWORD major, DWORD minor) {
    return 0xFFFF0000u | (major << 8) | minor;
}
// Works for either stage because the mask drops the high word: 0xFFFE0300 and 0xFFFF0300 both give
// 3.
inline constexpr DWORD D3DSHADER_VERSION_MAJOR(DWORD version) {
    return (version >> 8) & 0xFFu;
}
inline constexpr DWORD D3DSHADER_VERSION_MINOR(DWORD version) {
    return version & 0xFFu;
}
/// The last token of a shader's token stream.
inline constexpr DWORD D3DSIO_END = 0x0000FFFFu;
/// Low word of a comment token; the high word (15 bits) counts the comment's tokens.
inline constexpr DWORD D3DSIO_COMMENT = 0x0000FFFEu;

// --- Structures

struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

struct D3DCAPS9 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD MaxSimultaneousTextures;
    DWORD NumSimultaneousRTs;
    // Has the same form as a token stream's first word, so D3DSHADER_VERSION_MAJOR and
    // D3DSHADER_VERSION_MINOR take it apart.
    DWORD VertexShaderVersion;
    DWORD MaxVertexShaderConst;
    DWORD PixelShaderVersion;
};

struct D3DADAPTER_IDENTIFIER9 {
    char Driver[512];
    char Description[512];
    char DeviceName[32];
    DWORD VendorId;
    DWORD DeviceId;
};

// Depth from 0 to 1 is mapped to MinZ + z * (MaxZ - MinZ): with a range of 0 to 0.5, a z of 0.5 is
// stored as 0.25.
struct D3DVIEWPORT9 {
    DWORD X;
    DWORD Y;
    DWORD Width;
    DWORD Height;
    float MinZ;
    float MaxZ;
};

struct D3DLOCKED_RECT {
    // Bytes from one row to the next, which may be more than the pixels fill, so step rows by
    // Pitch rather than by width. With a pitch of 256, row 3 starts at byte 768. For the DXT
    // formats a row is a row of 4x4 blocks.
    INT Pitch;
    void* pBits;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Width;
    UINT Height;
};

// Describes one attribute of a vertex. Offset is in bytes from the start of the vertex within its
// stream; the distance between vertices is not stored here but given to SetStreamSource. The small
// fields hold enumeration values as bytes, which keeps an element at 8 bytes.
struct D3DVERTEXELEMENT9 {
    WORD Stream;
    WORD Offset;
    BYTE Type;
    BYTE Method;
    BYTE Usage;
    BYTE UsageIndex;
};

/// The element that closes a declaration.
inline constexpr D3DVERTEXELEMENT9 D3DDECL_END() {
    // Stream 0xFF is the end mark. CreateVertexDeclaration gets a bare pointer and no count, so an
    // array without this element has no recognisable end.
    return {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
}

// --- Interfaces. Objects count references; Release destroys at zero and answers the new count.

class IUnknown {
public:
    // Virtual, so that an implementation can delete itself through a base pointer when its count
    // reaches zero. Users of an object give up their reference with Release and do not delete it.
    virtual ~IUnknown() = default;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;
};

// Adds nothing to IUnknown; it groups surfaces, textures and buffers apart from declarations,
// shaders and swap chains.
class IDirect3DResource9 : public IUnknown {};

class IDirect3DSurface9 : public IDirect3DResource9 {
public:
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
    // As in Direct3D, a null rect stands for the whole surface. The pointer handed out is good
    // until UnlockRect, so each successful lock needs its unlock.
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect() = 0;
};

class IDirect3DBaseTexture9 : public IDirect3DResource9 {
public:
    virtual DWORD GetLevelCount() = 0;
};

class IDirect3DTexture9 : public IDirect3DBaseTexture9 {
public:
    // By Direct3D's rule the surface handed out carries a reference of its own, which the caller
    // has to release even though the texture owns the level.
    virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) = 0;
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;
};

class IDirect3DCubeTexture9 : public IDirect3DBaseTexture9 {
public:
    virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) = 0;
};

class IDirect3DVertexBuffer9 : public IDirect3DResource9 {
public:
    // Offset and size are in bytes, and zero for both locks the whole buffer, the form FillBuffer
    // uses.
    virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
};

class IDirect3DIndexBuffer9 : public IDirect3DResource9 {
public:
    virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
};

// Declarations and shaders offer nothing but reference counting: they are made by the device and
// passed back to it for binding.
class IDirect3DVertexDeclaration9 : public IUnknown {};
class IDirect3DVertexShader9 : public IUnknown {};
class IDirect3DPixelShader9 : public IUnknown {};

class IDirect3DSwapChain9 : public IUnknown {
public:
    // A lost device shows up here as D3DERR_DEVICELOST, so the result needs checking each frame.
    // Null rectangles mean the whole source and the whole destination.
    virtual HRESULT Present(const RECT* source, const RECT* dest, HWND destWindow, const void* dirtyRegion,
                            DWORD flags) = 0;
    virtual HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) = 0;
};

class IDirect3DDevice9 : public IUnknown {
public:
    // Objects that had to be released beforehand are not brought back by a successful reset; their
    // owners have to create and fill them again.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
    virtual HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters,
                                              IDirect3DSwapChain9** swapChain) = 0;
    virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard,
                                              IDirect3DSurface9** surface, HANDLE* shared) = 0;
    virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** surface, HANDLE* shared) = 0;
    // In Direct3D a level count of 0 asks for the full chain down to 1x1: 256x64 gives 9 levels.
    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) = 0;
    virtual HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DCubeTexture9** texture, HANDLE* shared) = 0;
    // Length is in bytes. The fvf code stays 0 when a vertex declaration describes the layout, as
    // PdrVertexBuffer does.
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, HANDLE* shared) = 0;
    virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** buffer, HANDLE* shared) = 0;
    virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                            IDirect3DVertexDeclaration9** declaration) = 0;
    // No length is passed, so the stream is read up to D3DSIO_END. Tokens that come from outside
    // should pass IsWholeTokenStream first.
    virtual HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) = 0;
    virtual HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) = 0;

    // The way to read rendered pixels back: copy into a system-memory surface of the same size and
    // format, then lock that surface.
    virtual HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) = 0;
    // Direct3D sets the viewport to the full size of a newly bound target, so a smaller viewport
    // has to be set after this call, not before.
    virtual HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) = 0;
    virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // With count 0 and null rects the whole viewport is cleared.
    virtual HRESULT Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR color, float z,
                          DWORD stencil) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT9* viewport) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT SetScissorRect(const RECT* rect) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) = 0;
    virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
    virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) = 0;
    virtual HRESULT SetVertexShader(IDirect3DVertexShader9* shader) = 0;
    // Start and count are in registers of four floats: start 4 and count 2 read 8 floats into
    // registers 4 and 5, which are bytes 64 to 95 of the "dx_vs_f" block.
    virtual HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) = 0;
    virtual HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count) = 0;
    virtual HRESULT SetPixelShader(IDirect3DPixelShader9* shader) = 0;
    virtual HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) = 0;
    virtual HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) = 0;
    virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                    UINT stride) = 0;
    virtual HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) = 0;
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
    // baseVertex is added to every index after it is read, so index 3 with a base of 100 fetches
    // vertex 103. minIndex and vertexCount bound the indices before that addition, and startIndex
    // counts indices, not bytes.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex,
                                         UINT vertexCount, UINT startIndex, UINT primitiveCount) = 0;
};

class IDirect3D9 : public IUnknown {
public:
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;
    virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) = 0;
    virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                               D3DMULTISAMPLE_TYPE samples, DWORD* qualityLevels) = 0;
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) = 0;
};

/// The process's Direct3D object, or null when no desktop OpenGL 3.3 core context with clip
/// control can be made on the X11 display.
IDirect3D9* Direct3DCreate9(UINT sdkVersion);

/// Leaves the calling thread without the layer's context, so that another OpenGL interface (GLX)
/// may make its own current there: the system's GL dispatch refuses a GLX context on a thread that
/// still has an EGL one. The layer's next call makes its context current again. Not a Direct3D
/// call: the back end calls it when its device is released.
void D3D9ReleaseThread();
