#pragma once

// Test helpers of the resource layer: a render device without a driver that records what it is
// asked to release, a context that records uploads, and a log capture.

#include "TestSupport.h"

#include <v_render/v_RenderContext.h>
#include <v_render/v_RenderDevice.h>
#include <v_render/v_Resource.h>
#include <v_settings/v_Log.h>

#include <algorithm>
#include <string>
#include <vector>

namespace restest {

using LogCapture = testsupport::LogCapture;

// What a recording device was told, in order, as "Kind:address" entries.
struct DeviceLog {
    std::vector<std::string> calls;
    std::vector<const void*> shaders;
    std::vector<const void*> textures;
    std::vector<const void*> targets;
    int releaseAll = 0;
};

class RecordingDevice : public v::RenderDevice {
public:
    RecordingDevice(const std::string& name, DeviceLog* log) : v::RenderDevice(name), mLog(log) {}
    v::RenderContext* CreateRenderContext(const v::VarMap&) override { return nullptr; }
    void ReleaseAll() override { ++mLog->releaseAll; }
    void ReleaseVertexFormat(v::VertexFormat*) override {}
    void ReleaseRenderTarget(v::RenderTarget* target) override { mLog->targets.push_back(target); }
    void ReleaseShader(v::ShaderResource* shader) override { mLog->shaders.push_back(shader); }
    void ReleaseTexture(v::TextureResource* texture) override { mLog->textures.push_back(texture); }
    void ReleaseIndexBuffer(v::IndexBuffer*) override {}
    void ReleaseVertexBuffer(v::VertexBuffer*) override {}
    bool TestCompileShader(int, const std::string&, std::string&) override { return false; }
    bool TestLinkProgram(const StageSources&, StageSources&, std::string&) override { return false; }
    v::VarMap& Properties() { return mProperties; }

private:
    DeviceLog* mLog;
};

// One upload a recording context was asked for.
struct Upload {
    bool region;
    const v::TextureResource* resource;
    int level, x, y, width, height;
    v::TextureFormat::Type format;
    const void* pixels;
};

class RecordingContext : public v::RenderContext {
public:
    explicit RecordingContext(v::RenderDevice* device) : v::RenderContext(device, v::VarMap()) {
        SetCurrent(this);
    }
    ~RecordingContext() override { SetCurrent(nullptr); }
    void UpdateVertexBuffer(v::VertexBuffer*) override {}
    void UpdateIndexBuffer(v::IndexBuffer*) override {}
    void UpdateTexture(v::TextureResource* resource, int level, int x, int y, int width, int height,
                       v::TextureFormat::Type format, const void* pixels) override {
        uploads.push_back({false, resource, level, x, y, width, height, format, pixels});
    }
    void UpdateTextureRegion(v::TextureResource* resource, int level, int x, int y, int width, int height,
                             v::TextureFormat::Type format, const void* image) override {
        uploads.push_back({true, resource, level, x, y, width, height, format, image});
    }
    void Present() override {}
    void Draw(v::PrimitiveType::Type, int, int, const v::DrawState&, int) override {}
    void Clear(const v::ClearState&) override {}

    std::vector<Upload> uploads;
};

// Makes a recording device the process's default render device while it lives. The device is made
// through a factory registered under its name, as the back ends do.
class DefaultDeviceScope {
public:
    explicit DefaultDeviceScope(const std::string& name = "GL3", int shadingVersion = -1)
        : mFactory(name, &log, shadingVersion), mName(name) {
        v::RenderDevice::ReleaseDefaultRenderDevice();
        v::RenderDevice::GetFactoryRegistry()[name] = &mFactory;
        mSavedPreferred = v::RenderDevice::PreferredRenderDevices;
        v::RenderDevice::PreferredRenderDevices = {name};
        device = static_cast<RecordingDevice*>(v::RenderDevice::GetDefaultRenderDevice(true));
    }
    ~DefaultDeviceScope() {
        v::RenderDevice::ReleaseDefaultRenderDevice();
        v::RenderDevice::GetFactoryRegistry().erase(mName);
        v::RenderDevice::PreferredRenderDevices = mSavedPreferred;
    }

    DeviceLog log;
    RecordingDevice* device = nullptr;

private:
    class Factory : public v::FactoryBase<v::RenderDevice> {
    public:
        Factory(const std::string& name, DeviceLog* log, int shadingVersion)
            : mName(name), mLog(log), mShadingVersion(shadingVersion) {}
        v::RenderDevice* Create() override {
            auto* device = new RecordingDevice(mName, mLog);
            if (mShadingVersion >= 0) {
                device->Properties().Set("shadingversion", mShadingVersion);
            }
            return device;
        }

    private:
        std::string mName;
        DeviceLog* mLog;
        int mShadingVersion;
    };
    Factory mFactory;
    std::string mName;
    std::vector<std::string> mSavedPreferred;
};

// Empties the registry (resources and the texts of the given ids) around a test.
inline void ResetRegistry(const std::vector<std::string>& shaderIds = {}) {
    v::Resources& resources = v::Resources::GetInstance();
    for (const std::string& id : shaderIds) {
        resources.AddShaderResource(id, 0);
        resources.RemoveResource(id);
    }
    resources.ReleaseAll();
}

} // namespace restest
