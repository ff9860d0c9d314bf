#pragma once

#include "v_base/v_Factory.h"
#include "v_base/v_VarMap.h"
#include "v_render/v_RenderDeviceCapabilities.h"

#include <Poco/Logger.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace v {

class IndexBuffer;
class RenderContext;
class RenderTarget;
class ShaderResource;
class Texture;
class TextureResource;
class VertexBuffer;
class VertexFormat;

/// The render device: one per process, made by a render back end that registered its
/// factory under a short key ("GL2", "GL3", "ES2", "ES3"). Windows get their render
/// contexts from it, and front-end objects tell it to drop their platform objects.
class RenderDevice {
public:
    using FactoryRegistry = std::unordered_map<std::string, FactoryBase<RenderDevice>*>;
    using InformationMap = std::unordered_map<std::string, std::string>;
    /// Shader stages of the test operations, in this order.
    static constexpr int kStageCount = 6;
    using StageSources = std::array<std::string, kStageCount>;

    explicit RenderDevice(const std::string& name);
    virtual ~RenderDevice();

    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    /// A new render context owned by the caller. The parameters are merged over
    /// DefaultContextParameters.
    virtual RenderContext* CreateRenderContext(const VarMap& parameters) = 0;
    /// Drops every platform object of the device and of its contexts.
    virtual void ReleaseAll() = 0;
    /// Each drops what the device made for an object that is about to die or changed.
    virtual void ReleaseVertexFormat(VertexFormat* format) = 0;
    virtual void ReleaseRenderTarget(RenderTarget* target) = 0;
    virtual void ReleaseShader(ShaderResource* shader) = 0;
    virtual void ReleaseTexture(TextureResource* texture) = 0;
    /// A 2D array or cube texture handle is about to die (2D handles own nothing of the device).
    virtual void ReleaseTextureHandle(Texture* /*handle*/) {}
    virtual void ReleaseIndexBuffer(IndexBuffer* buffer) = 0;
    virtual void ReleaseVertexBuffer(VertexBuffer* buffer) = 0;
    /// Compiles one stage (0 vertex, 1 tessellation control, 2 tessellation evaluation,
    /// 3 geometry, 4 fragment, 5 compute) with the driver; log receives the driver's
    /// message on failure.
    virtual bool TestCompileShader(int stage, const std::string& source, std::string& log) = 0;
    /// Compiles and links the six stages; empty optional stages are skipped.
    virtual bool TestLinkProgram(const StageSources& sources, StageSources& logs, std::string& linkLog) = 0;
    /// Called once before and once after all windows are drawn in a frame.
    virtual void BeginFrame() {}
    virtual void EndFrame() {}

    const std::string& GetName() const { return mName; }
    const RenderDeviceCapabilities& GetCapabilities() const { return mCapabilities; }
    /// Driver description ("VERSION", "VENDOR", "RENDERER", ...); a missing key reads as "".
    const InformationMap& GetInformation() const { return mInformation; }
    std::string GetInformation(const std::string& key) const;
    const VarMap& GetProperties() const { return mProperties; }
    /// Every live render context of this device, in creation order.
    const std::vector<RenderContext*>& GetContexts() const { return mContexts; }
    std::uint32_t GetFrameNumber() const { return mFrameNumber; }
    /// Counts one more rendered frame; the application calls it before BeginFrame.
    void IncrementFrameNumber() { ++mFrameNumber; }

    /// Writes the capability record to the logger, one notice line per entry.
    void LogCapabilities(Poco::Logger& logger) const;

    /// The registry of back-end factories by key; created on first use.
    static FactoryRegistry& GetFactoryRegistry();
    /// A new device of the back end registered under name (owned by the caller), or null.
    static RenderDevice* CreateRenderDevice(const std::string& name);
    /// The default render device; made with CreateRenderDevice(name) when there is none.
    static RenderDevice* GetRenderDevice(const std::string& name);
    /// The default render device. When there is none and create is true, the first back
    /// end of PreferredRenderDevices, then of the registry, that makes a device wins.
    static RenderDevice* GetDefaultRenderDevice(bool create);
    /// Destroys the default render device, if any.
    static void ReleaseDefaultRenderDevice();

    /// Back-end keys in the order the application prefers them.
    static std::vector<std::string> PreferredRenderDevices;
    /// Parameters every new render context starts from.
    static VarMap DefaultContextParameters;
    /// Guards the default render device.
    static std::recursive_mutex DeviceMutex;

protected:
    RenderDeviceCapabilities mCapabilities;
    InformationMap mInformation;
    VarMap mProperties;
    std::vector<RenderContext*> mContexts;
    std::string mName;
    std::uint32_t mFrameNumber = 1;

private:
    friend class RenderContext;
    void AddContext(RenderContext* context);
    void RemoveContext(RenderContext* context);
};

} // namespace v
