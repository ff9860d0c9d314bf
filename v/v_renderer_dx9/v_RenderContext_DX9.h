#pragma once

// The Direct3D 9 render context of one window, v::dx9::PdrRenderContext. It turns the framework's
// draw and clear states into Direct3D render states, sampler states, shader constants, stream
// sources and render targets, setting everything a draw needs at every draw, since all windows
// share the one device. It remembers what it bound so that released objects can be unbound.
//
// Main thread only. A draw without a vertex and a fragment shader object, with the patch
// primitive or a destination blend factor Direct3D lacks is refused with a log line and counts
// nothing. Texture updates and read-back failures are logged and leave the texture unchanged.

#include "v_render/v_RenderContext.h"
#include "v_renderer_dx9/d3d9/v_D3D9.h"
#include "v_renderer_dx9/v_Texture_DX9.h"

#include <Poco/Logger.h>

#include <memory>
#include <vector>

namespace v::dx9 {

class PdrIndexBuffer;
class PdrNativeRenderContext;
class PdrRenderDevice;
class PdrShader;
class PdrVertexFormat;

/// The Direct3D value of each framework code; 0 marks a code Direct3D lacks.
DWORD PrimitiveToD3D(int primitive);
/// Primitives drawn from count vertices (integer division).
UINT PrimitiveCount(int primitive, int count);
DWORD SourceBlendToD3D(int factor);
DWORD DestinationBlendToD3D(int factor);
DWORD CompareToD3D(int function);
DWORD CullToD3D(bool enabled, bool cullBack);
DWORD MinFilterToD3D(int filter);
DWORD MagFilterToD3D(int filter);
DWORD WrapToD3D(int wrap);
/// A clear colour packed as Direct3D's ARGB, each channel clamped to 0..1 first.
D3DCOLOR PackColor(const float color[4]);

class PdrRenderContext : public RenderContext {
public:
    PdrRenderContext(PdrRenderDevice* device, const VarMap& parameters);
    ~PdrRenderContext() override;

    void UpdateVertexBuffer(VertexBuffer* buffer) override;
    void UpdateIndexBuffer(IndexBuffer* buffer) override;
    Poco::Buffer<unsigned char>* ReadTexture(TextureResource* resource) override;
    void UpdateTexture(TextureResource* resource, int level, int x, int y, int width, int height,
                       TextureFormat::Type format, const void* pixels) override;
    void UpdateTextureRegion(TextureResource* resource, int level, int x, int y, int width, int height,
                             TextureFormat::Type format, const void* image) override;
    bool Begin() override;
    void End() override;
    void Present() override;
    void Draw(PrimitiveType::Type primitive, int first, int count, const DrawState& state,
              int instances) override;
    void Clear(const ClearState& state) override;

    /// Drops every binding on the device and in this context's caches.
    void ReleaseBindings();
    void DropIndexBuffer(PdrIndexBuffer* buffer);
    void DropShader(PdrShader* shader);
    void DropTexture(PdrTexture* texture);
    void DropVertexFormat(PdrVertexFormat* format);

    PdrNativeRenderContext* GetNativeContext() const { return mNativeContext.get(); }
    const D3DVIEWPORT9& GetDeviceViewport() const { return mViewportCache; }

private:
    struct CachedState {
        bool blend = false;
        int srcColor = 4;
        int dstColor = 5;
        int srcAlpha = 1;
        int dstAlpha = 5;
        bool depthTest = false;
        int depthFunction = 2;
        bool cull = false;
        bool cullBack = true;
        bool scissor = false;
        int scissorRect[4] = {0, 0, 0, 0};
        bool polygonOffset = false;
        float offsetFactor = 0.0f;
        float offsetUnits = 0.0f;
        bool colorMask[4] = {true, true, true, true};
        bool depthWrite = false;
    };

    void InitPipelineState();
    void BindRenderTargets();
    void ApplyViewport();
    void ApplyScissor(const ScissorState& scissor);
    void ApplyRenderState(const RenderState& state);
    void ApplyColorAndDepthWrite(const bool mask[4], bool depthWrite);
    bool ApplyDrawState(const DrawState& state);
    void BindTexture(int stage, PdrTexture* texture);
    float Scale() const;
    void WriteBlock(TextureResource* resource, int x, int y, int width, int height,
                    const std::uint8_t* source, int sourceRowPixels);

    PdrRenderDevice* mDX9Device;
    IDirect3DDevice9* mD3D = nullptr;
    std::unique_ptr<PdrNativeRenderContext> mNativeContext;
    void* mBoundDeclaration = nullptr;
    PdrShader* mBoundVertexShader = nullptr;
    PdrShader* mBoundPixelShader = nullptr;
    PdrIndexBuffer* mBoundIndexBuffer = nullptr;
    D3DVIEWPORT9 mViewportCache{};
    CachedState mState;
    std::vector<PdrTexture*> mBoundTextures;
    std::vector<PdrTexture::Sampler> mSamplers;
    Poco::Logger* mLogger = nullptr;
};

} // namespace v::dx9
