#pragma once

// The Direct3D 9 render device, v::dx9::PdrRenderDevice, registered under "DX9".
//
// Main thread only. One IDirect3D9 and one IDirect3DDevice9 exist per process, made by the first
// native context that needs them and kept for the process's life. The device keeps the Direct3D
// objects it makes for front-end objects in caches keyed by those objects, drops them when told
// and before a reset, and resets a lost Direct3D device at the end of the first whole frame after
// the loss. Creation failures are logged and leave an empty platform object; nothing throws.

#include "v_base/v_Factory.h"
#include "v_render/v_RenderDevice.h"
#include "v_renderer_dx9/d3d9/v_D3D9.h"

#include <Poco/Logger.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace v {
class Texture2DArray;
class TextureCube;
} // namespace v

namespace v::dx9 {

class PdrIndexBuffer;
class PdrNativeRenderContext;
class PdrRenderContext;
class PdrShader;
class PdrTexture2D;
class PdrTexture2DArray;
class PdrTextureCube;
class PdrVertexBuffer;
class PdrVertexFormat;

/// The process's Direct3D object and device (null until made).
IDirect3D9*& ProcessDirect3D();
IDirect3DDevice9*& ProcessDevice();
/// The Direct3D device a render device publishes under its property "device"; null without one.
IDirect3DDevice9* DeviceOf(const RenderDevice* device);

/// The render device over Direct3D 9.
class PdrRenderDevice : public RenderDevice {
public:
    /// The platform buffers of one front-end buffer and the one in use.
    template <typename T>
    struct Ring {
        std::vector<std::unique_ptr<T>> buffers;
        std::uint32_t current = 0;
    };

    /// Opens the device's own hidden window and fills the properties and capabilities.
    PdrRenderDevice();
    ~PdrRenderDevice() override;

    RenderContext* CreateRenderContext(const VarMap& parameters) override;
    void ReleaseAll() override;
    void ReleaseVertexFormat(VertexFormat* format) override;
    void ReleaseRenderTarget(RenderTarget* target) override;
    void ReleaseShader(ShaderResource* shader) override;
    void ReleaseTexture(TextureResource* texture) override;
    void ReleaseTextureHandle(Texture* handle) override;
    void ReleaseIndexBuffer(IndexBuffer* buffer) override;
    void ReleaseVertexBuffer(VertexBuffer* buffer) override;
    bool TestCompileShader(int stage, const std::string& source, std::string& log) override;
    bool TestLinkProgram(const StageSources& sources, StageSources& logs, std::string& linkLog) override;
    /// Advances the lost-frame counter while the device is lost.
    void BeginFrame() override;
    /// Resets the Direct3D device when the loss was seen a whole frame ago.
    void EndFrame() override;

    /// Platform objects of front-end objects, made on first use and kept until released.
    PdrShader* GetShader(ShaderResource* resource);
    PdrVertexBuffer* GetVertexBuffer(VertexBuffer* buffer);
    PdrIndexBuffer* GetIndexBuffer(IndexBuffer* buffer);
    PdrTexture2D* GetTexture2D(TextureResource* resource);
    PdrTextureCube* GetTextureCube(TextureCube* texture);
    PdrTexture2DArray* GetTexture2DArray(Texture2DArray* texture);
    PdrVertexFormat* GetVertexFormat(VertexFormat* format);

    /// A present found the device lost.
    void MarkLost();
    /// 0 while the device is usable, else the frames since the loss plus one.
    int GetLostFrameCount() const { return mLostFrames; }
    /// The ring's current index of a buffer, -1 when it has none.
    int GetRingIndex(const VertexBuffer* buffer) const;
    /// How many platform objects the caches hold, all kinds together.
    std::size_t GetCachedObjectCount() const;

    PdrNativeRenderContext* GetNativeContext() const { return mNativeContext.get(); }

private:
    void Init();
    std::vector<PdrRenderContext*> Contexts() const;

    int mLostFrames = 0;
    std::unique_ptr<PdrNativeRenderContext> mNativeContext;
    std::unordered_map<const ShaderResource*, std::unique_ptr<PdrShader>> mShaders;
    std::unordered_map<const VertexBuffer*, Ring<PdrVertexBuffer>> mVertexBuffers;
    std::unordered_map<const IndexBuffer*, Ring<PdrIndexBuffer>> mIndexBuffers;
    std::unordered_map<const TextureResource*, std::unique_ptr<PdrTexture2D>> mTextures2D;
    std::unordered_map<const TextureCube*, std::unique_ptr<PdrTextureCube>> mTexturesCube;
    std::unordered_map<const Texture2DArray*, std::unique_ptr<PdrTexture2DArray>> mTexturesArray;
    std::unordered_map<const VertexFormat*, std::unique_ptr<PdrVertexFormat>> mVertexFormats;
    Poco::Logger* mLogger = nullptr;
};

/// Makes Direct3D 9 devices; entered in the render-device registry under "DX9". Create answers
/// null when Direct3D cannot be started, so that selection goes on to the next back end.
class RenderDeviceFactoryDX9 : public FactoryBase<RenderDevice> {
public:
    RenderDeviceFactoryDX9();
    RenderDevice* Create() override;
};

/// Registers the back end; never probes and always succeeds.
bool CheckAndRegisterRenderDevice();

} // namespace v::dx9
