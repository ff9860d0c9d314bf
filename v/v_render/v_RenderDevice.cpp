/*
 * Makes, hands out and destroys render devices, and tracks the contexts that belong to each. Back
 * ends are looked up by key in a factory registry; the first one whose factory returns a device
 * can become the process-wide default. Creating, reading and releasing that default happens under
 * one recursive lock, while the registry and the context lists have no lock of their own here. A
 * device and its contexts hold plain pointers to each other, and whichever dies first unhooks
 * itself from the other.
 */
#include "v_render/v_RenderDevice.h"

#include "v_render/v_RenderContext.h"

#include <Poco/Format.h>

#include <algorithm>

namespace v {

std::vector<std::string> RenderDevice::PreferredRenderDevices;
VarMap RenderDevice::DefaultContextParameters;
// Being recursive, it lets a factory's Create or a device's destructor ask for the default device
// on the thread that already holds the lock.
std::recursive_mutex RenderDevice::DeviceMutex;

namespace {

// The process's default render device, owned; guarded by RenderDevice::DeviceMutex.
RenderDevice* gDefaultRenderDevice = nullptr;

// Tries one back-end key: true when its factory made the default render device.
bool TryCreateDefault(const std::string& key) {
    const auto& registry = RenderDevice::GetFactoryRegistry();
    const auto it = registry.find(key);
    if (it == registry.end() || it->second == nullptr) {
        return false;
    }
    // The caller must hold DeviceMutex. The default is still null while Create runs, and a null
    // result leaves it so, which lets the caller go on to the next key.
    gDefaultRenderDevice = it->second->Create();
    return gDefaultRenderDevice != nullptr;
}

} // namespace

RenderDevice::RenderDevice(const std::string& name) : mName(name) {}

RenderDevice::~RenderDevice() {
    // Contexts may outlive their device (a back-end switch destroys the device first);
    // they must not reach it afterwards.
    for (RenderContext* context : mContexts) {
        context->mDevice = nullptr;
    }
}

std::string RenderDevice::GetInformation(const std::string& key) const {
    const auto it = mInformation.find(key);
    return it == mInformation.end() ? std::string() : it->second;
}

// Called from the RenderContext constructor, when the back end's part of the context does not
// exist yet: the pointer may be stored here, but no virtual method called through it.
void RenderDevice::AddContext(RenderContext* context) {
    mContexts.push_back(context);
}

void RenderDevice::RemoveContext(RenderContext* context) {
    // The remaining contexts keep their creation order, and a pointer that is not in the list
    // changes nothing.
    mContexts.erase(std::remove(mContexts.begin(), mContexts.end(), context), mContexts.end());
}

RenderDevice::FactoryRegistry& RenderDevice::GetFactoryRegistry() {
    // Built by the first call, so a static initialiser in another translation unit can register a
    // factory whatever the initialisation order.
    static FactoryRegistry registry;
    return registry;
}

// Leaves the default device alone and takes no lock; each successful call asks the factory for a
// device.
RenderDevice* RenderDevice::CreateRenderDevice(const std::string& name) {
    const auto& registry = GetFactoryRegistry();
    const auto it = registry.find(name);
    if (it == registry.end() || it->second == nullptr) {
        return nullptr;
    }
    return it->second->Create();
}

RenderDevice* RenderDevice::GetRenderDevice(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(DeviceMutex);
    // The name counts only while there is no default: with a GL2 device in place, asking for GL3
    // still returns the GL2 one.
    if (gDefaultRenderDevice == nullptr) {
        gDefaultRenderDevice = CreateRenderDevice(name);
    }
    return gDefaultRenderDevice;
}

RenderDevice* RenderDevice::GetDefaultRenderDevice(bool create) {
    std::lock_guard<std::recursive_mutex> lock(DeviceMutex);
    if (gDefaultRenderDevice != nullptr || !create) {
        return gDefaultRenderDevice;
    }
    // Keys without a factory, or whose factory returns null, are passed over. The registry walked
    // afterwards is unordered, so list a key here when its rank matters.
    for (const std::string& key : PreferredRenderDevices) {
        if (TryCreateDefault(key)) {
            return gDefaultRenderDevice;
        }
    }
    // The registry may be changed by a factory's Create; walk a copy of its keys.
    std::vector<std::string> keys;
    for (const auto& entry : GetFactoryRegistry()) {
        keys.push_back(entry.first);
    }
    for (const std::string& key : keys) {
        // Each key is looked up again, so one that left the registry after the copy is simply
        // skipped.
        if (TryCreateDefault(key)) {
            return gDefaultRenderDevice;
        }
    }
    return nullptr;
}

void RenderDevice::ReleaseDefaultRenderDevice() {
    std::lock_guard<std::recursive_mutex> lock(DeviceMutex);
    RenderDevice* device = gDefaultRenderDevice;
    // Cleared before the delete, so that code run by the destructor finds no default device
    // instead of one half destroyed.
    gDefaultRenderDevice = nullptr;
    delete device;
}

void RenderDevice::LogCapabilities(Poco::Logger& logger) const {
    if (!logger.notice()) {
        return;
    }
    const RenderDeviceCapabilities& c = mCapabilities;
    // The label is padded to 31 columns so that the colons line up. Poco checks each argument's
    // type against its specifier, hence the std::string for %s.
    auto integer = [&logger](const char* label, int value) {
        poco_notice_f(logger, "%-31s: %i", std::string(label), value);
    };
    // Poco's %b writes a bool as 1 or 0.
    auto flag = [&logger](const char* label, bool value) {
        poco_notice_f(logger, "%-31s: %b", std::string(label), value);
    };
    poco_notice_f(logger, "%-31s: %ix%i", std::string("MAX_VIEWPORT_DIMS"), int(c.maxViewportDims[0]),
                  int(c.maxViewportDims[1]));
    integer("MAX_RENDERBUFFER_SIZE", c.maxRenderbufferSize);
    integer("MAX_TEXTURE_SIZE", c.maxTextureSize);
    integer("MAX_CUBE_MAP_TEXTURE_SIZE", c.maxCubeMapTextureSize);
    integer("MAX_TEXTURE_UNITS", c.maxTextureUnits);
    integer("MAX_TEXTURE_UNITS_VERTEX", c.maxTextureUnitsVertex);
    integer("MAX_TEXTURE_UNITS_TESS_CONTROL", c.maxTextureUnitsTessControl);
    integer("MAX_TEXTURE_UNITS_TESS_EVAL", c.maxTextureUnitsTessEval);
    integer("MAX_TEXTURE_UNITS_GEOMETRY", c.maxTextureUnitsGeometry);
    integer("MAX_TEXTURE_UNITS_FRAGMENT", c.maxTextureUnitsFragment);
    integer("MAX_TEXTURE_UNITS_COMPUTE", c.maxTextureUnitsCompute);
    integer("MAX_VERTEX_ATTRIBUTES", c.maxVertexAttributes);
    integer("MAX_DRAW_BUFFERS", c.maxDrawBuffers);
    integer("MAX_SAMPLES", c.maxSamples);
    flag("TEXTURE_DEPTH", c.textureDepth);
    flag("TEXTURE_ARRAY", c.textureArray);
    integer("TEXTURE_ARRAY_MAX_LAYERS", c.textureArrayMaxLayers);
    flag("TEXTURE_SWIZZLE", c.textureSwizzle);
    flag("TEXTURE_SAMPLER", c.textureSampler);
    flag("TEXTURE_STORAGE", c.textureStorage);
    flag("TEXTURE_SHADER_STORE", c.textureShaderStore);
    flag("BUFFER_STORAGE", c.bufferStorage);
    flag("BUFFER_SHADER_STORE", c.bufferShaderStore);
    flag("INSTANCING_DRAW", c.instancingDraw);
    flag("SHADER_GEOMETRY", c.shaderGeometry);
    flag("SHADER_TESSELLATION", c.shaderTessellation);
    flag("SHADER_COMPUTE", c.shaderCompute);
    flag("SHADER_SPIRV", c.shaderSpirv);
    flag("TIMER_QUERY", c.timerQuery);
    flag("DEBUG_MARKER", c.debugMarker);
    flag("DEBUG_LABEL", c.debugLabel);
    flag("DEBUG_OUTPUT", c.debugOutput);
}

} // namespace v
