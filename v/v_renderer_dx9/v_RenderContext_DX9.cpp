/*
 * Carries out the framework's drawing, clearing and texture transfers on the shared Direct3D 9
 * device. Draw and Clear first bind the targets, then set the viewport, then apply states, an
 * order they need because binding a target resets the viewport. Framework objects are exchanged
 * for their Direct3D counterparts through mDX9Device, and integer codes go through lookup tables
 * in which 0 means no equivalent. The context remembers what it bound in the mBound members and
 * what it set in mState, so that objects can be unbound before they disappear. When Present
 * reports a loss, the device wrapper is told and the bindings are let go.
 */
#include "v_renderer_dx9/v_RenderContext_DX9.h"

#include "v_display/v_Display.h"
#include "v_render/v_Buffer.h"
#include "v_render/v_RenderTarget.h"
#include "v_render/v_Shader.h"
#include "v_render/v_Texture.h"
#include "v_render/v_TextureResource.h"
#include "v_renderer_dx9/v_Buffer_DX9.h"
#include "v_renderer_dx9/v_NativeRenderContext_DX9.h"
#include "v_renderer_dx9/v_RenderDevice_DX9.h"
#include "v_renderer_dx9/v_Shader_DX9.h"
#include "v_settings/v_Log.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <Poco/Format.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace v::dx9 {

namespace {

Poco::Int64 Identity(const void* object) {
    return static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(object));
}

// Codes outside the table give 0. No table below contains a 0 entry, so callers can read 0 as "no
// Direct3D form"; Draw relies on this to refuse a call.
template <typename T, std::size_t N>
DWORD Lookup(const T (&table)[N], int code) {
    return code >= 0 && static_cast<std::size_t>(code) < N ? static_cast<DWORD>(table[code]) : 0;
}

// The position in each table is the framework's code, so reordering or inserting entries changes
// the meaning of existing codes.
constexpr D3DPRIMITIVETYPE kPrimitives[] = {D3DPT_POINTLIST,    D3DPT_LINELIST,      D3DPT_LINESTRIP,
                                            D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN};
// Source and destination tables differ on purpose: code 2 is the destination colour for a source
// factor but the source colour for a destination factor. Code 8, saturated alpha, exists only
// here, so as a destination factor it looks up to 0.
constexpr D3DBLEND kSourceBlends[] = {D3DBLEND_ZERO,         D3DBLEND_ONE,          D3DBLEND_DESTCOLOR,
                                      D3DBLEND_INVDESTCOLOR, D3DBLEND_SRCALPHA,     D3DBLEND_INVSRCALPHA,
                                      D3DBLEND_DESTALPHA,    D3DBLEND_INVDESTALPHA, D3DBLEND_SRCALPHASAT};
constexpr D3DBLEND kDestinationBlends[] = {D3DBLEND_ZERO,        D3DBLEND_ONE,         D3DBLEND_SRCCOLOR,
                                           D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCALPHA,    D3DBLEND_INVSRCALPHA,
                                           D3DBLEND_DESTALPHA,   D3DBLEND_INVDESTALPHA};
// The order is not Direct3D's own: code 1 is ALWAYS here, while Direct3D numbers that one last. A
// plain cast or an offset would therefore select wrong functions.
constexpr D3DCMPFUNC kCompares[] = {D3DCMP_NEVER, D3DCMP_ALWAYS,       D3DCMP_LESS,    D3DCMP_LESSEQUAL,
                                    D3DCMP_EQUAL, D3DCMP_GREATEREQUAL, D3DCMP_GREATER, D3DCMP_NOTEQUAL};
// Six codes fold onto two filters: 1, 4 and 5 give linear, while 0, 2 and 3 give point.
constexpr D3DTEXTUREFILTERTYPE kMinFilters[] = {D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_POINT,
                                                D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_LINEAR};
constexpr D3DTEXTUREFILTERTYPE kMagFilters[] = {D3DTEXF_POINT, D3DTEXF_LINEAR};
constexpr D3DTEXTUREADDRESS kWraps[] = {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP};

// SetRenderState takes a DWORD even for float states and reads its bits as a float. So 2.0f must
// be passed as 0x40000000; a numeric conversion would pass 2, which reads as almost zero.
DWORD FloatBits(float value) {
    return std::bit_cast<DWORD>(value);
}

template <typename T>
void ReleaseNow(T* object) {
    if (object != nullptr) {
        object->Release();
    }
}

} // namespace

DWORD PrimitiveToD3D(int primitive) {
    return Lookup(kPrimitives, primitive);
}

// Turns a vertex or index count into the primitive count Direct3D asks for, dropping incomplete
// primitives. Seven vertices make 2 separate triangles (7 / 3) or 5 strip triangles (7 - 2). Short
// strips go negative, as with 1 - 2 = -1, and are returned as 0, as are unknown primitive types.
UINT PrimitiveCount(int primitive, int count) {
    int primitives = 0;
    switch (primitive) {
    case PrimitiveType::POINTS:
        primitives = count;
        break;
    case PrimitiveType::LINES:
        primitives = count / 2;
        break;
    case PrimitiveType::LINE_STRIP:
        primitives = count - 1;
        break;
    case PrimitiveType::TRIANGLES:
        primitives = count / 3;
        break;
    case PrimitiveType::TRIANGLE_STRIP:
    case PrimitiveType::TRIANGLE_FAN:
        primitives = count - 2;
        break;
    default:
        break;
    }
    return primitives > 0 ? static_cast<UINT>(primitives) : 0;
}

DWORD SourceBlendToD3D(int factor) {
    return Lookup(kSourceBlends, factor);
}

DWORD DestinationBlendToD3D(int factor) {
    return Lookup(kDestinationBlends, factor);
}

DWORD CompareToD3D(int function) {
    return Lookup(kCompares, function);
}

// Direct3D names the winding that is removed. Culling back faces removes clockwise triangles, so
// counter-clockwise ones count as front faces.
DWORD CullToD3D(bool enabled, bool cullBack) {
    if (!enabled) {
        return D3DCULL_NONE;
    }
    return cullBack ? D3DCULL_CW : D3DCULL_CCW;
}

DWORD MinFilterToD3D(int filter) {
    return Lookup(kMinFilters, filter);
}

DWORD MagFilterToD3D(int filter) {
    return Lookup(kMagFilters, filter);
}

DWORD WrapToD3D(int wrap) {
    return Lookup(kWraps, wrap);
}

// Takes R, G, B, A floats and packs them as 0xAARRGGBB. The scaling truncates: {1, 0.5, 0, 1}
// gives 255, 127, 0, 255, which is 0xFFFF7F00.
D3DCOLOR PackColor(const float color[4]) {
    const auto channel = [](float value) {
        // Clamped first: a channel above 1 would otherwise wrap to a small value.
        const float clamped = std::clamp(value, 0.0f, 1.0f);
        return static_cast<D3DCOLOR>(static_cast<int>(clamped * 255.0f) & 0xFF);
    };
    return (channel(color[3]) << 24) | (channel(color[0]) << 16) | (channel(color[1]) << 8) |
           channel(color[2]);
}

// The native context has to be built before ProcessDevice() is read, because its constructor is
// what creates the device when the process has none yet. mD3D is only a copy of that shared
// pointer and is not released by this class.
PdrRenderContext::PdrRenderContext(PdrRenderDevice* device, const VarMap& parameters)
    : RenderContext(device, parameters), mDX9Device(device) {
    mLogger = &GetLogger("v.dx9.PdrRenderContext");
    poco_debug(*mLogger, Poco::format("CONSTRUCT: ID[%?d]", Identity(this)));
    poco_notice(*mLogger, "Init...");
    SetCurrent(this);
    mNativeContext = std::make_unique<PdrNativeRenderContext>(mParameters);
    mD3D = ProcessDevice();
    mProperties["device"] = Identity(mD3D);
    mProperties["window"] = Identity(mNativeContext->GetWindow());
    poco_notice(*mLogger, "Init pipeline state...");
    InitPipelineState();
    poco_notice(*mLogger, "Init... DONE!");
}

// The device is shared and can outlive this context, so it must first let go of the objects bound
// here. The window and its surfaces follow.
PdrRenderContext::~PdrRenderContext() {
    poco_debug(*mLogger, Poco::format("DESTRUCT: ID[%?d]", Identity(this)));
    ReleaseBindings();
    mNativeContext.reset();
}

// Writes the starting values of mState and the samplers to the device, so that the remembered
// state and the real one agree before the first draw. The device may still carry settings from
// another context.
void PdrRenderContext::InitPipelineState() {
    // A negative unit count would turn into a huge vector size in the casts below.
    const int units = std::max(mCapabilities.maxTextureUnits, 0);
    mBoundTextures.assign(static_cast<std::size_t>(units), nullptr);
    mSamplers.assign(static_cast<std::size_t>(units), PdrTexture::Sampler{});
    for (int stage = 0; stage < units; ++stage) {
        const PdrTexture::Sampler& s = mSamplers[static_cast<std::size_t>(stage)];
        mD3D->SetSamplerState(static_cast<DWORD>(stage), D3DSAMP_MINFILTER, MinFilterToD3D(s.minFilter));
        mD3D->SetSamplerState(static_cast<DWORD>(stage), D3DSAMP_MAGFILTER, MagFilterToD3D(s.magFilter));
        mD3D->SetSamplerState(static_cast<DWORD>(stage), D3DSAMP_ADDRESSU, WrapToD3D(s.wrapS));
        mD3D->SetSamplerState(static_cast<DWORD>(stage), D3DSAMP_ADDRESSV, WrapToD3D(s.wrapT));
    }
    mD3D->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Without this, Direct3D ignores the separate alpha blend factors and uses the colour factors
    // for alpha too.
    mD3D->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
    mD3D->SetRenderState(D3DRS_POINTSIZE, FloatBits(2.0f));
    mD3D->SetRenderState(D3DRS_ALPHABLENDENABLE, mState.blend ? TRUE : FALSE);
    mD3D->SetRenderState(D3DRS_SRCBLEND, SourceBlendToD3D(mState.srcColor));
    mD3D->SetRenderState(D3DRS_SRCBLENDALPHA, SourceBlendToD3D(mState.srcAlpha));
    mD3D->SetRenderState(D3DRS_DESTBLEND, DestinationBlendToD3D(mState.dstColor));
    mD3D->SetRenderState(D3DRS_DESTBLENDALPHA, DestinationBlendToD3D(mState.dstAlpha));
    mD3D->SetRenderState(D3DRS_ZENABLE, mState.depthTest ? TRUE : FALSE);
    mD3D->SetRenderState(D3DRS_ZWRITEENABLE, mState.depthWrite ? TRUE : FALSE);
    mD3D->SetRenderState(D3DRS_ZFUNC, CompareToD3D(mState.depthFunction));
    mD3D->SetRenderState(D3DRS_CULLMODE, CullToD3D(mState.cull, mState.cullBack));
    mD3D->SetRenderState(D3DRS_SCISSORTESTENABLE, mState.scissor ? TRUE : FALSE);
    // The stored rectangle is x, y, width, height, while RECT holds edges: {10, 20, 100, 50}
    // becomes left 10, top 20, right 110, bottom 70.
    const RECT rect{mState.scissorRect[0], mState.scissorRect[1],
                    mState.scissorRect[0] + mState.scissorRect[2],
                    mState.scissorRect[1] + mState.scissorRect[3]};
    mD3D->SetScissorRect(&rect);
    mD3D->SetRenderState(D3DRS_DEPTHBIAS, 0);
    mD3D->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, 0);
    mD3D->SetVertexDeclaration(nullptr);
    mD3D->SetVertexShader(nullptr);
    mD3D->SetPixelShader(nullptr);
    mD3D->GetViewport(&mViewportCache);
}

// --- Bindings

void PdrRenderContext::ReleaseBindings() {
    // The remembered pointers are cleared before the device check, so nothing stale stays behind
    // even when there is no device.
    mBoundDeclaration = nullptr;
    mBoundIndexBuffer = nullptr;
    mBoundVertexShader = nullptr;
    mBoundPixelShader = nullptr;
    if (mD3D == nullptr) {
        return;
    }
    mD3D->SetVertexDeclaration(nullptr);
    mD3D->SetIndices(nullptr);
    mD3D->SetVertexShader(nullptr);
    mD3D->SetPixelShader(nullptr);
    // Direct3D holds a reference to each bound resource, so the slots must be emptied for the
    // resources to be really freed.
    for (std::size_t stage = 0; stage < mBoundTextures.size(); ++stage) {
        mD3D->SetTexture(static_cast<DWORD>(stage), nullptr);
        mBoundTextures[stage] = nullptr;
    }
    // This count is fixed and separate from DrawState::kVertexStreams, the bound of the loop in
    // ApplyDrawState; keep it at least as large as that one.
    for (UINT stream = 0; stream < 8; ++stream) {
        mD3D->SetStreamSource(stream, nullptr, 0, 0);
    }
}

// Does nothing unless this very buffer is bound. Calling it before the buffer is destroyed keeps
// mBoundIndexBuffer from dangling and makes the device give up its reference.
void PdrRenderContext::DropIndexBuffer(PdrIndexBuffer* buffer) {
    if (buffer != nullptr && buffer == mBoundIndexBuffer) {
        mBoundIndexBuffer = nullptr;
        mD3D->SetIndices(nullptr);
    }
}

// A shader belongs to one stage, so it is compared with the bound vertex shader first and with the
// pixel shader only if that does not match.
void PdrRenderContext::DropShader(PdrShader* shader) {
    if (shader == nullptr) {
        return;
    }
    if (shader == mBoundVertexShader) {
        mBoundVertexShader = nullptr;
        mD3D->SetVertexShader(nullptr);
    } else if (shader == mBoundPixelShader) {
        mBoundPixelShader = nullptr;
        mD3D->SetPixelShader(nullptr);
    }
}

void PdrRenderContext::DropTexture(PdrTexture* texture) {
    const auto found = std::find(mBoundTextures.begin(), mBoundTextures.end(), texture);
    // The null test matters because a null argument would match the first empty stage in the
    // search.
    if (texture != nullptr && found != mBoundTextures.end()) {
        *found = nullptr;
        mD3D->SetTexture(static_cast<DWORD>(found - mBoundTextures.begin()), nullptr);
    }
}

// Works like DropIndexBuffer, for the vertex declaration.
void PdrRenderContext::DropVertexFormat(PdrVertexFormat* format) {
    if (format != nullptr && format == mBoundDeclaration) {
        mBoundDeclaration = nullptr;
        mD3D->SetVertexDeclaration(nullptr);
    }
}

// Stages outside the range set up by InitPipelineState are ignored. Null empties the stage but
// leaves its sampler settings alone.
void PdrRenderContext::BindTexture(int stage, PdrTexture* texture) {
    if (stage < 0 || static_cast<std::size_t>(stage) >= mBoundTextures.size()) {
        return;
    }
    const auto s = static_cast<std::size_t>(stage);
    mBoundTextures[s] = texture;
    if (texture == nullptr) {
        mD3D->SetTexture(static_cast<DWORD>(stage), nullptr);
        return;
    }
    mD3D->SetTexture(static_cast<DWORD>(stage), texture->GetTexture());
    // In Direct3D 9 filters and wrap modes belong to the stage, not the texture. They must be sent
    // again with each bind, or the texture would be sampled with its predecessor's settings.
    mSamplers[s] = texture->GetSampler();
    const PdrTexture::Sampler& sampler = mSamplers[s];
    mD3D->SetSamplerState(static_cast<DWORD>(stage), D3DSAMP_MINFILTER, MinFilterToD3D(sampler.minFilter));
    mD3D->SetSamplerState(static_cast<DWORD>(stage), D3DSAMP_MAGFILTER, MagFilterToD3D(sampler.magFilter));
    mD3D->SetSamplerState(static_cast<DWORD>(stage), D3DSAMP_ADDRESSU, WrapToD3D(sampler.wrapS));
    mD3D->SetSamplerState(static_cast<DWORD>(stage), D3DSAMP_ADDRESSV, WrapToD3D(sampler.wrapT));
}

// --- Targets, viewport and states

void PdrRenderContext::BindRenderTargets() {
    // Slot 0 is handled even when the capabilities report no draw buffers.
    const DWORD slots = static_cast<DWORD>(std::max(mCapabilities.maxDrawBuffers, 1));
    if (mRenderTarget != nullptr) {
        DWORD bound = 0;
        // Enabled textures are packed into consecutive targets. With slots 0 and 2 enabled and 1
        // disabled, slot 2 lands in target 1, so shader outputs follow the packed order rather
        // than the slot numbers.
        for (DWORD j = 0; j < slots && j < static_cast<DWORD>(RenderTarget::kColorSlots); ++j) {
            Texture2D* texture = mRenderTarget->GetColorTexture(static_cast<int>(j));
            if (texture == nullptr || !mRenderTarget->IsColorTextureEnabled(static_cast<int>(j)) ||
                texture->GetResource() == nullptr) {
                continue;
            }
            PdrTexture2D* platform = mDX9Device->GetTexture2D(texture->GetResource());
            IDirect3DSurface9* surface = nullptr;
            // A texture that could not be made is skipped: the next one takes its place.
            if (platform->GetTexture2D() == nullptr ||
                FAILED(platform->GetTexture2D()->GetSurfaceLevel(0, &surface))) {
                continue;
            }
            mD3D->SetRenderTarget(bound++, surface);
            // GetSurfaceLevel added a reference and SetRenderTarget takes its own, so ours is
            // given back here; keeping it would leak the surface.
            surface->Release();
        }
        // Removes targets left over from an earlier bind: with 4 slots and 2 bound, 2 and 3 are
        // cleared. It starts at 1 at the lowest because Direct3D 9 rejects a null target 0.
        for (DWORD i = std::max<DWORD>(bound, 1); i < slots; ++i) {
            mD3D->SetRenderTarget(i, nullptr);
        }
        IDirect3DSurface9* depth = nullptr;
        Texture2D* depthTexture = mRenderTarget->GetDepthTexture();
        if (depthTexture != nullptr && depthTexture->GetResource() != nullptr) {
            PdrTexture2D* platform = mDX9Device->GetTexture2D(depthTexture->GetResource());
            if (platform->GetTexture2D() != nullptr &&
                FAILED(platform->GetTexture2D()->GetSurfaceLevel(0, &depth))) {
                depth = nullptr;
            }
        }
        // Null is meant here: it detaches the previous depth surface when this target has none of
        // its own.
        mD3D->SetDepthStencilSurface(depth);
        ReleaseNow(depth);
    } else {
        if (mNativeContext->GetBackBuffer() != nullptr) {
            mD3D->SetRenderTarget(0, mNativeContext->GetBackBuffer());
        }
        // Secondary targets of an earlier off-screen pass would otherwise stay bound while drawing
        // to the window.
        for (DWORD i = 1; i < slots; ++i) {
            mD3D->SetRenderTarget(i, nullptr);
        }
        mD3D->SetDepthStencilSurface(mNativeContext->GetDepthStencilSurface());
    }
    // Setting target 0 makes Direct3D reset the viewport to the full surface, so the cached copy
    // is read back after binding.
    mD3D->GetViewport(&mViewportCache);
}

// Gives the factor from framework units to pixels. Render targets are already in pixels and use 1;
// otherwise the current display decides, and without one the ratio of this window's heights does.
// A 768-unit window with a 1536-pixel framebuffer gives 2. The width results are not used, and a
// zero window height falls back to 1.
float PdrRenderContext::Scale() const {
    if (mRenderTarget != nullptr) {
        return 1.0f;
    }
    if (const Display* display = Display::GetCurrent()) {
        return display->GetScale();
    }
    // Drawn outside the application's frame: this context's own window.
    int width = 0;
    int windowHeight = 0;
    int framebufferHeight = 0;
    glfwGetWindowSize(mNativeContext->GetWindow(), &width, &windowHeight);
    glfwGetFramebufferSize(mNativeContext->GetWindow(), &width, &framebufferHeight);
    return windowHeight > 0 ? static_cast<float>(framebufferHeight) / static_cast<float>(windowHeight) : 1.0f;
}

// Scales x, y, width and height separately and truncates them. Negative results become 0 before
// the cast to the unsigned DWORD, where they would wrap to huge values: x = -5 at scale 2 is -10
// and is sent as 0.
void PdrRenderContext::ApplyViewport() {
    const float s = Scale();
    D3DVIEWPORT9 viewport{};
    viewport.X = static_cast<DWORD>(std::max(0, static_cast<int>(static_cast<float>(mViewport[0]) * s)));
    viewport.Y = static_cast<DWORD>(std::max(0, static_cast<int>(static_cast<float>(mViewport[1]) * s)));
    viewport.Width = static_cast<DWORD>(std::max(0, static_cast<int>(static_cast<float>(mViewport[2]) * s)));
    viewport.Height = static_cast<DWORD>(std::max(0, static_cast<int>(static_cast<float>(mViewport[3]) * s)));
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;
    mViewportCache = viewport;
    mD3D->SetViewport(&viewport);
}

// A disabled scissor returns early, leaving the last rectangle in mState and on the device, where
// it has no effect while the test is off.
void PdrRenderContext::ApplyScissor(const ScissorState& scissor) {
    mState.scissor = scissor.enabled;
    mD3D->SetRenderState(D3DRS_SCISSORTESTENABLE, scissor.enabled ? TRUE : FALSE);
    if (!scissor.enabled) {
        return;
    }
    mState.scissorRect[0] = scissor.x;
    mState.scissorRect[1] = scissor.y;
    mState.scissorRect[2] = scissor.width;
    mState.scissorRect[3] = scissor.height;
    const float s = Scale();
    // The edges are scaled, not the size, so that neighbouring rectangles still meet. At scale
    // 1.5, x = 3 with width 3 gives edges 4 and 9, and a rectangle starting at 6 also begins at 9.
    const auto scaled = [s](std::int32_t value) { return static_cast<LONG>(static_cast<float>(value) * s); };
    const RECT rect{scaled(scissor.x), scaled(scissor.y), scaled(scissor.x + scissor.width),
                    scaled(scissor.y + scissor.height)};
    mD3D->SetScissorRect(&rect);
}

// Shared by drawing and clearing, so that a mask left by one call does not carry over into the
// next.
void PdrRenderContext::ApplyColorAndDepthWrite(const bool mask[4], bool depthWrite) {
    std::copy(mask, mask + 4, mState.colorMask);
    mState.depthWrite = depthWrite;
    const DWORD bits = (mask[0] ? D3DCOLORWRITEENABLE_RED : 0) | (mask[1] ? D3DCOLORWRITEENABLE_GREEN : 0) |
                       (mask[2] ? D3DCOLORWRITEENABLE_BLUE : 0) | (mask[3] ? D3DCOLORWRITEENABLE_ALPHA : 0);
    mD3D->SetRenderState(D3DRS_COLORWRITEENABLE, bits);
    mD3D->SetRenderState(D3DRS_ZWRITEENABLE, depthWrite ? TRUE : FALSE);
}

// Settings of a feature that is switched off are not sent, and mState keeps their last values.
// Turning blending back on therefore always sends all four factors again with it.
void PdrRenderContext::ApplyRenderState(const RenderState& state) {
    const BlendState& blend = state.blend;
    mState.blend = blend.enabled;
    mD3D->SetRenderState(D3DRS_ALPHABLENDENABLE, blend.enabled ? TRUE : FALSE);
    if (blend.enabled) {
        mState.srcColor = blend.srcColor;
        mState.dstColor = blend.dstColor;
        mState.srcAlpha = blend.srcAlpha;
        mState.dstAlpha = blend.dstAlpha;
        mD3D->SetRenderState(D3DRS_SRCBLEND, SourceBlendToD3D(blend.srcColor));
        mD3D->SetRenderState(D3DRS_DESTBLEND, DestinationBlendToD3D(blend.dstColor));
        mD3D->SetRenderState(D3DRS_SRCBLENDALPHA, SourceBlendToD3D(blend.srcAlpha));
        mD3D->SetRenderState(D3DRS_DESTBLENDALPHA, DestinationBlendToD3D(blend.dstAlpha));
    }
    mState.depthTest = state.depth.enabled;
    mD3D->SetRenderState(D3DRS_ZENABLE, state.depth.enabled ? TRUE : FALSE);
    if (state.depth.enabled) {
        mState.depthFunction = state.depth.compare;
        mD3D->SetRenderState(D3DRS_ZFUNC, CompareToD3D(state.depth.compare));
    }
    mState.cull = state.cull.enabled;
    mState.cullBack = state.cull.cullBack;
    mD3D->SetRenderState(D3DRS_CULLMODE, CullToD3D(state.cull.enabled, state.cull.cullBack));
    ApplyScissor(state.scissor);
    mState.polygonOffset = state.polygonOffset.enabled;
    if (state.polygonOffset.enabled) {
        mState.offsetFactor = state.polygonOffset.factor;
        mState.offsetUnits = state.polygonOffset.units;
        // Both bias states are floats passed through a DWORD, hence FloatBits. The plain 0 in the
        // other branch works because 0.0f has all bits clear.
        mD3D->SetRenderState(D3DRS_DEPTHBIAS, FloatBits(state.polygonOffset.units));
        mD3D->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, FloatBits(state.polygonOffset.factor));
    } else {
        mD3D->SetRenderState(D3DRS_DEPTHBIAS, 0);
        mD3D->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, 0);
    }
    ApplyColorAndDepthWrite(state.colorMask, state.depthWrite);
}

// Expects Draw's checks to have passed: both shader objects and their resources are used without
// null tests. States come first, then shaders with their constants and textures, then buffers and
// the vertex declaration.
bool PdrRenderContext::ApplyDrawState(const DrawState& state) {
    ApplyRenderState(state.renderState);
    Shader* vertexObject = state.shaders[0];
    Shader* fragmentObject = state.shaders[4];
    // The downcasts rest on Draw having verified that slot 0 holds a vertex shader and slot 4 a
    // fragment shader.
    auto* vertex = static_cast<PdrVertexShader*>(mDX9Device->GetShader(vertexObject->GetResource()));
    auto* fragment = static_cast<PdrFragmentShader*>(mDX9Device->GetShader(fragmentObject->GetResource()));
    mBoundVertexShader = vertex;
    mD3D->SetVertexShader(vertex != nullptr ? vertex->GetShader() : nullptr);
    mBoundPixelShader = fragment;
    mD3D->SetPixelShader(fragment != nullptr ? fragment->GetShader() : nullptr);

    // Uploads the parameters of both stages in one loop. The description list comes from the
    // shader resource, the values from the framework shader object, and the two are matched by
    // parameter id.
    for (PdrShader* platform : {static_cast<PdrShader*>(vertex), static_cast<PdrShader*>(fragment)}) {
        if (platform == nullptr) {
            continue;
        }
        Shader* object = platform == vertex ? vertexObject : fragmentObject;
        ShaderResource* resource = platform->GetResource();
        for (std::uint64_t i = 0; i < resource->GetParameterCount(); ++i) {
            const ShaderParameterDesc* desc = resource->GetParameter(i);
            ShaderParameter* value = object->GetParameter(desc->id);
            ValueSlot* slot = platform->FindSlot(desc->id);
            // Parameters without a value or without a slot in the platform shader are passed over,
            // so the device keeps whatever constant it had.
            if (value == nullptr || slot == nullptr || desc->type == ShaderParameterType::IMAGE) {
                continue;
            }
            if (desc->type != ShaderParameterType::SAMPLER) {
                // The slot has to be filled first, since SetConstant receives nothing but the
                // slot.
                PdrShader::SetValue(*slot, *value);
                platform->SetConstant(*slot);
                continue;
            }
            Texture* texture = value->GetTexture();
            // Textures are bound for the fragment shader only; samplers in a vertex shader are
            // skipped.
            if (platform == vertex || texture == nullptr) {
                continue;
            }
            // Stays null for texture kinds other than 2D and cube, and for 2D textures without a
            // resource; such parameters are skipped and the stage keeps its earlier texture.
            PdrTexture* pdr = nullptr;
            if (texture->GetKind() == TextureKind::TEXTURE_2D) {
                TextureResource* res = static_cast<Texture2D*>(texture)->GetResource();
                pdr = res != nullptr ? mDX9Device->GetTexture2D(res) : nullptr;
            } else if (texture->GetKind() == TextureKind::TEXTURE_CUBE) {
                pdr = mDX9Device->GetTextureCube(static_cast<TextureCube*>(texture));
            }
            if (pdr == nullptr) {
                continue;
            }
            const SamplerState& sampler = texture->GetSamplerState();
            // Must happen before BindTexture, which reads the filters and wrap modes from the
            // platform texture rather than from the framework one.
            pdr->GetSampler() = {sampler.minFilter, sampler.magFilter, sampler.wrapS, sampler.wrapT};
            const ConstantEntry* entry = platform->FindConstant(desc->id);
            // The register the shader assigned to the sampler is the texture stage; stage 0 is
            // used when no entry is found.
            BindTexture(entry != nullptr ? entry->registerIndex : 0, pdr);
        }
    }

    IndexBuffer* indices = state.indexBuffer;
    // An empty index buffer is treated like none. Draw makes the same test to pick its draw call,
    // and the two must stay in step, or an indexed draw would run with no indices bound.
    if (indices != nullptr && indices->GetCount() >= 1) {
        PdrIndexBuffer* buffer = mDX9Device->GetIndexBuffer(indices);
        // Update comes before the bind, so that changes made on the CPU side since the last draw
        // are on the device when it reads the buffer.
        buffer->Update(indices);
        mBoundIndexBuffer = buffer;
        mD3D->SetIndices(buffer->GetBuffer());
    } else {
        mBoundIndexBuffer = nullptr;
        mD3D->SetIndices(nullptr);
    }
    for (int i = 0; i < DrawState::kVertexStreams; ++i) {
        VertexBuffer* vb = state.vertexBuffers[i];
        if (vb != nullptr && vb->GetCount() >= 1) {
            PdrVertexBuffer* buffer = mDX9Device->GetVertexBuffer(vb);
            buffer->Update(vb);
            // The stride comes from the vertex format for this particular stream; without a format
            // it is 0.
            const UINT stride =
                state.vertexFormat != nullptr ? static_cast<UINT>(state.vertexFormat->GetStride(i)) : 0;
            mD3D->SetStreamSource(static_cast<UINT>(i), buffer->GetBuffer(), 0, stride);
        } else {
            mD3D->SetStreamSource(static_cast<UINT>(i), nullptr, 0, 0);
        }
    }
    PdrVertexFormat* format =
        state.vertexFormat != nullptr ? mDX9Device->GetVertexFormat(state.vertexFormat) : nullptr;
    mBoundDeclaration = format;
    mD3D->SetVertexDeclaration(format != nullptr ? format->GetDeclaration() : nullptr);
    return true;
}

// --- Frames and drawing

bool PdrRenderContext::Begin() {
    // The context becomes current even when the native side then reports that nothing can be
    // drawn.
    SetCurrent(this);
    return mNativeContext->Begin();
}

void PdrRenderContext::End() {
    mD3D->EndScene();
}

void PdrRenderContext::Present() {
    // By this point the native context has released its surfaces. Clearing the bindings as well
    // removes the device's references to textures, shaders and buffers, which would otherwise keep
    // them alive through the recovery.
    if (!mNativeContext->Present()) {
        mDX9Device->MarkLost();
        ReleaseBindings();
    }
}

// Everything is checked before the device is touched, so a refused draw leaves its state unchanged
// and is not counted. The instance count is ignored.
void PdrRenderContext::Draw(PrimitiveType::Type primitive, int first, int count, const DrawState& state,
                            int /*instances*/) {
    Shader* vertex = state.shaders[0];
    Shader* fragment = state.shaders[4];
    if (vertex == nullptr || fragment == nullptr || vertex->GetResource() == nullptr ||
        fragment->GetResource() == nullptr || vertex->GetResource()->GetStage() != ShaderType::VERTEX ||
        fragment->GetResource()->GetStage() != ShaderType::FRAGMENT) {
        poco_warning(*mLogger, "Draw refused: it needs a vertex and a fragment shader.");
        return;
    }
    const BlendState& blend = state.renderState.blend;
    // Blend factors are judged only when blending is on, because ApplyRenderState does not send
    // them otherwise. A destination factor of 8, for example, looks up to 0 and is refused.
    if (PrimitiveToD3D(primitive) == 0 ||
        (blend.enabled &&
         (DestinationBlendToD3D(blend.dstColor) == 0 || DestinationBlendToD3D(blend.dstAlpha) == 0 ||
          SourceBlendToD3D(blend.srcColor) == 0 || SourceBlendToD3D(blend.srcAlpha) == 0))) {
        poco_warning(*mLogger,
                     Poco::format("Draw refused: primitive %d or a blend factor has no Direct3D form.",
                                  static_cast<int>(primitive)));
        return;
    }
    BindRenderTargets();
    ApplyViewport();
    ApplyDrawState(state);
    const auto type = static_cast<D3DPRIMITIVETYPE>(PrimitiveToD3D(primitive));
    // For an indexed draw, count is a number of indices: 36 indices as triangles give 12
    // primitives.
    const UINT primitives = PrimitiveCount(primitive, count);
    IndexBuffer* indices = state.indexBuffer;
    if (indices != nullptr && indices->GetCount() >= 1) {
        mD3D->DrawIndexedPrimitive(type, 0, 0, static_cast<UINT>(indices->GetCount()),
                                   static_cast<UINT>(first), primitives);
    } else {
        mD3D->DrawPrimitive(type, static_cast<UINT>(std::max(first, 0)), primitives);
    }
    mElementsThisFrame += static_cast<std::uint64_t>(std::max(count, 0));
    mCommandsThisFrame += 1;
}

// The viewport and scissor are applied first because Direct3D limits a clear to both; leftovers
// from the last draw would otherwise cut it short.
void PdrRenderContext::Clear(const ClearState& state) {
    BindRenderTargets();
    ApplyViewport();
    ApplyScissor(state.scissor);
    ApplyColorAndDepthWrite(state.colorMask, state.depthWrite);
    // Only buffers that are really attached are requested, since Direct3D fails the whole clear,
    // colour included, when asked for a missing depth or stencil buffer. Stencil is cleared only
    // when drawing to the window.
    DWORD flags = 0;
    if (mRenderTarget != nullptr) {
        flags |= (state.flags & CLEAR_COLOR) != 0 && mRenderTarget->HasColorTextures() ? D3DCLEAR_TARGET : 0;
        flags |= (state.flags & CLEAR_DEPTH) != 0 && mRenderTarget->HasDepthTexture() ? D3DCLEAR_ZBUFFER : 0;
    } else {
        const bool depthStencil = mNativeContext->GetDepthStencilSurface() != nullptr;
        flags |= (state.flags & CLEAR_COLOR) != 0 ? D3DCLEAR_TARGET : 0;
        flags |= (state.flags & CLEAR_DEPTH) != 0 && depthStencil ? D3DCLEAR_ZBUFFER : 0;
        flags |= (state.flags & CLEAR_STENCIL) != 0 && depthStencil ? D3DCLEAR_STENCIL : 0;
    }
    // Zero rectangles with a null list means the whole viewport.
    mD3D->Clear(0, nullptr, flags, PackColor(state.color), static_cast<float>(state.depth),
                static_cast<DWORD>(state.stencil));
    mCommandsThisFrame += 1;
}

// --- Buffers and textures

void PdrRenderContext::UpdateVertexBuffer(VertexBuffer* buffer) {
    // Uploads ahead of the draw; the Update in ApplyDrawState then finds the buffer no longer
    // dirty unless it has changed again.
    mDX9Device->GetVertexBuffer(buffer)->Update(buffer);
}

void PdrRenderContext::UpdateIndexBuffer(IndexBuffer* buffer) {
    mDX9Device->GetIndexBuffer(buffer)->Update(buffer);
}

// Copies a rectangle into level 0, converting row by row. The source points at the block's first
// pixel, and sourceRowPixels is the distance between its rows, which may exceed the block's width.
void PdrRenderContext::WriteBlock(TextureResource* resource, int x, int y, int width, int height,
                                  const std::uint8_t* source, int sourceRowPixels) {
    PdrTexture2D* platform = mDX9Device->GetTexture2D(resource);
    const TextureFormat::Type format = resource->GetFormat();
    const int bytes = SourcePixelBytes(format);
    // Blocks that reach outside the texture are dropped whole, not clipped. Comparing x with the
    // texture width minus the block width avoids the overflow that x + width could cause.
    if (source == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || bytes <= 0 ||
        x > resource->GetWidth() - width || y > resource->GetHeight() - height) {
        return;
    }
    IDirect3DTexture9* texture = platform->GetTexture2D();
    const RECT rect{x, y, x + width, y + height};
    D3DLOCKED_RECT locked{};
    if (texture == nullptr || FAILED(texture->LockRect(0, &locked, &rect, 0))) {
        poco_error(*mLogger, "UpdateTexture2D: LockRect failed!");
        return;
    }
    // Locking with a rectangle makes pBits point at its top-left pixel, so rows count from 0.
    // Steps use the driver's Pitch, which can be larger than the visible row.
    for (int row = 0; row < height; ++row) {
        ConvertPixels(format, bytes, source + static_cast<std::size_t>(row) * sourceRowPixels * bytes,
                      static_cast<std::uint8_t*>(locked.pBits) +
                          static_cast<std::ptrdiff_t>(row) * locked.Pitch,
                      width);
    }
    texture->UnlockRect(0);
}

// The pixels are a tightly packed block, so its row length is its own width. The level and format
// arguments are ignored: level 0 is written in the resource's own format.
void PdrRenderContext::UpdateTexture(TextureResource* resource, int /*level*/, int x, int y, int width,
                                     int height, TextureFormat::Type /*format*/, const void* pixels) {
    if (resource == nullptr) {
        return;
    }
    WriteBlock(resource, x, y, width, height, static_cast<const std::uint8_t*>(pixels), width);
}

// Here the image is a full copy of the texture, of which one region is sent, so rows are the
// texture's width apart.
void PdrRenderContext::UpdateTextureRegion(TextureResource* resource, int /*level*/, int x, int y, int width,
                                           int height, TextureFormat::Type /*format*/, const void* image) {
    if (resource == nullptr) {
        return;
    }
    const int bytes = SourcePixelBytes(resource->GetFormat());
    const auto* start = static_cast<const std::uint8_t*>(image);
    // Skips to the region's first pixel: in a 256-wide texture with 4-byte pixels, x = 10 and y =
    // 2 give (2 * 256 + 10) * 4 = 2088 bytes. Negative positions are not offset, as the casts
    // would wrap; WriteBlock rejects them.
    if (start != nullptr && x >= 0 && y >= 0) {
        start += (static_cast<std::size_t>(y) * static_cast<std::size_t>(resource->GetWidth()) +
                  static_cast<std::size_t>(x)) *
                 static_cast<std::size_t>(std::max(bytes, 0));
    }
    WriteBlock(resource, x, y, width, height, start, resource->GetWidth());
}

// Reads level 0 back through a system-memory surface, since a render target in video memory cannot
// simply be locked. Returns null on failure; otherwise the caller owns the new buffer, which holds
// tightly packed rows.
Poco::Buffer<unsigned char>* PdrRenderContext::ReadTexture(TextureResource* resource) {
    if (resource == nullptr) {
        return nullptr;
    }
    PdrTexture2D* platform = mDX9Device->GetTexture2D(resource);
    IDirect3DTexture9* texture = platform->GetTexture2D();
    IDirect3DSurface9* level = nullptr;
    if (texture == nullptr || FAILED(texture->GetSurfaceLevel(0, &level))) {
        poco_error(*mLogger, "GetSurfaceLevel failed!");
        return nullptr;
    }
    const int width = resource->GetWidth();
    const int height = resource->GetHeight();
    IDirect3DSurface9* offscreen = nullptr;
    // GetRenderTargetData demands a system-memory surface of the same size and format as its
    // source, so the platform texture's format is used, not the framework's.
    if (FAILED(mD3D->CreateOffscreenPlainSurface(static_cast<UINT>(width), static_cast<UINT>(height),
                                                 platform->GetFormat(), D3DPOOL_SYSTEMMEM, &offscreen,
                                                 nullptr))) {
        poco_error(*mLogger, "CreateOffscreenPlainSurface failed!");
        level->Release();
        return nullptr;
    }
    const HRESULT copied = mD3D->GetRenderTargetData(level, offscreen);
    // The level is not needed after the copy, and releasing it before the check covers success and
    // failure alike.
    level->Release();
    D3DLOCKED_RECT locked{};
    if (FAILED(copied) || FAILED(offscreen->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        poco_error(*mLogger, "GetRenderTargetData failed!");
        offscreen->Release();
        return nullptr;
    }
    const TextureFormat::Type format = resource->GetFormat();
    // This is the framework's pixel size, which sets the output layout and can differ from the 4
    // bytes read per pixel below.
    const auto bytes =
        static_cast<std::size_t>(std::max<std::int64_t>(GetTextureFormatBytesPerPixel(format), 0));
    auto* out = new Poco::Buffer<unsigned char>(bytes * static_cast<std::size_t>(width) *
                                                static_cast<std::size_t>(height));
    const D3DFORMAT d3dFormat = platform->GetFormat();
    const bool fourByte = d3dFormat == D3DFMT_A8R8G8B8 || d3dFormat == D3DFMT_X8R8G8B8;
    for (int row = 0; row < height; ++row) {
        const auto* from =
            static_cast<const std::uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(row) * locked.Pitch;
        std::uint8_t* to =
            out->begin() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width) * bytes;
        // Reads 4 bytes and writes the framework's pixel size. With 3-byte RGB output, the bytes
        // 10, 20, 30, 40 become 30, 20, 10 and the alpha is dropped. X8R8G8B8 leaves its fourth
        // byte undefined, so 255 is used instead.
        for (int x = 0; x < width && fourByte; ++x, from += 4, to += bytes) {
            // B, G, R, A in memory; the framework's layout is R, G, B (, A), or B, G, R for BGR8.
            const std::uint8_t alpha = d3dFormat == D3DFMT_X8R8G8B8 ? 255 : from[3];
            const std::uint8_t pixel[4] = {from[2], from[1], from[0], alpha};
            if (format == TextureFormat::BGR8) {
                const std::uint8_t bgra[4] = {from[0], from[1], from[2], alpha};
                // The limit of 4 keeps the copy inside the small array when the framework's pixel
                // is larger.
                std::memcpy(to, bgra, std::min<std::size_t>(bytes, 4));
            } else {
                std::memcpy(to, pixel, std::min<std::size_t>(bytes, 4));
            }
        }
        // Other formats are copied unchanged, which assumes that both sides use the same number of
        // bytes per pixel. Going row by row leaves out the padding in Pitch.
        if (!fourByte) {
            std::memcpy(to, from, static_cast<std::size_t>(width) * bytes);
        }
    }
    offscreen->UnlockRect();
    offscreen->Release();
    return out;
}

} // namespace v::dx9
