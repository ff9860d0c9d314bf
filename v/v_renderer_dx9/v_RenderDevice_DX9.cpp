/*
 * Makes Direct3D 9 objects for front-end shaders, buffers, textures and vertex formats on first
 * request and keeps them in one cache per kind, keyed by the front-end pointer. The Get methods
 * look up a cache and create on a miss. Where a release method tells the contexts to drop an
 * object, it does so before erasing the cache entry, because erasing destroys the object. Direct3D
 * itself and its device are process-wide pointers that outlive any one render device. MarkLost,
 * BeginFrame and EndFrame together count frames after a loss and then empty the caches and reset
 * the device. The factory at the end must obtain the Direct3D object before it constructs a render
 * device.
 */
#include "v_renderer_dx9/v_RenderDevice_DX9.h"

#include "v_render/v_Buffer.h"
#include "v_render/v_Texture.h"
#include "v_render/v_TextureResource.h"
#include "v_renderer_dx9/v_Buffer_DX9.h"
#include "v_renderer_dx9/v_NativeRenderContext_DX9.h"
#include "v_renderer_dx9/v_RenderContext_DX9.h"
#include "v_renderer_dx9/v_Shader_DX9.h"
#include "v_renderer_dx9/v_Texture_DX9.h"
#include "v_settings/v_Log.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <Poco/Format.h>

#include <string>

namespace v::dx9 {

namespace {

// Turns a pointer into an integer for log lines and for the "device" property. DeviceOf reverses
// exactly this cast, so the two must change together.
Poco::Int64 DeviceLogIdentity(const void* object) {
    return static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(object));
}

// Major is the second-lowest byte of the version and minor the lowest: 0xFFFE0300 gives "3.0". The
// zeroed caps of a failed query give "0.0".
std::string VersionText(DWORD version) {
    return Poco::format("%u.%u", static_cast<unsigned>(D3DSHADER_VERSION_MAJOR(version)),
                        static_cast<unsigned>(D3DSHADER_VERSION_MINOR(version)));
}

const std::string kSeparator(80, '/');

// Removes a ring's platform buffers after every context unbinds each of them.
template <typename Ring, typename Drop>
void DestroyRing(Ring& ring, Drop&& drop) {
    // The slots stay in the vector as null pointers afterwards, so the caller must erase the ring
    // from its cache before anyone indexes it again.
    for (auto& buffer : ring.buffers) {
        drop(buffer.get());
        buffer.reset();
    }
}

} // namespace

// Returns a reference so that callers can assign the pointer as well as read it; the factory's
// Create fills it this way. Being a function-local static, it starts out null on first use
// whatever the order of static initialisation.
IDirect3D9*& ProcessDirect3D() {
    static IDirect3D9* d3d = nullptr;
    return d3d;
}

IDirect3DDevice9*& ProcessDevice() {
    static IDirect3DDevice9* device = nullptr;
    return device;
}

IDirect3DDevice9* DeviceOf(const RenderDevice* device) {
    if (device == nullptr) {
        return nullptr;
    }
    // The property is set by CreateRenderContext, so a render device that has not made a context
    // yet yields null here.
    const auto found = device->GetProperties().find("device");
    if (found == device->GetProperties().end() || found->second.isEmpty()) {
        return nullptr;
    }
    // A property value that cannot be converted to an integer makes Poco throw; that is answered
    // with null like a missing property. A stored 0, published while no device existed, also comes
    // back as null.
    try {
        return reinterpret_cast<IDirect3DDevice9*>(
            static_cast<std::intptr_t>(found->second.convert<Poco::Int64>()));
    } catch (const Poco::Exception&) {
        return nullptr;
    }
}

PdrRenderDevice::PdrRenderDevice() : RenderDevice("DX9") {
    mLogger = &GetLogger("v.dx9.PdrRenderDevice");
    poco_debug(*mLogger, Poco::format("CONSTRUCT: ID[%?d]", DeviceLogIdentity(this)));
    Init();
}

PdrRenderDevice::~PdrRenderDevice() {
    poco_debug(*mLogger, Poco::format("DESTRUCT: ID[%?d]", DeviceLogIdentity(this)));
    mNativeContext.reset();
    // Runs in the destructor body, while the inherited context list and the caches still exist, so
    // the contexts can let go of platform objects before these are destroyed.
    ReleaseAll();
    // The process's Direct3D device lives on, but the thread is free for another back end's context.
    D3D9ReleaseThread();
}

void PdrRenderDevice::Init() {
    poco_notice(*mLogger, "Init...");
    VarMap own;
    own["nodevice"] = true;
    // Made before the Direct3D object is read below. EndFrame later takes the present parameters
    // for a reset from this same context, so it has to live as long as the render device can be
    // reset.
    mNativeContext = std::make_unique<PdrNativeRenderContext>(own);
    mProperties["api"] = std::string("DX");
    mProperties["majorversion"] = 9;
    mProperties["minorversion"] = 0;
    mProperties["shadingversion"] = 30;

    IDirect3D9* d3d = ProcessDirect3D();
    // Zeroed first, so that without a Direct3D object the adapter name is empty, the shader
    // versions read "0.0" and the texture unit and draw buffer limits are 0.
    D3DCAPS9 caps{};
    D3DADAPTER_IDENTIFIER9 identifier{};
    if (d3d != nullptr) {
        d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
        d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier);
    }
    mInformation["ADAPTER"] = identifier.Description;
    mInformation["VERTEX_SHADER_VERSION"] = VersionText(caps.VertexShaderVersion);
    mInformation["PIXEL_SHADER_VERSION"] = VersionText(caps.PixelShaderVersion);
    poco_notice(*mLogger, kSeparator);
    poco_notice(*mLogger,
                Poco::format("D3D SDK VERSION             : %?d", static_cast<int>(D3D_SDK_VERSION)));
    poco_notice(*mLogger, Poco::format("ADAPTER                     : %s", mInformation["ADAPTER"]));
    poco_notice(*mLogger,
                Poco::format("VERTEX_SHADER_VERSION       : %s", mInformation["VERTEX_SHADER_VERSION"]));
    poco_notice(*mLogger,
                Poco::format("PIXEL_SHADER_VERSION        : %s", mInformation["PIXEL_SHADER_VERSION"]));
    poco_notice(*mLogger, kSeparator);

    mCapabilities.maxTextureSize = 4096;
    mCapabilities.maxTextureUnits = static_cast<std::int32_t>(caps.MaxSimultaneousTextures);
    mCapabilities.maxDrawBuffers = static_cast<std::int32_t>(caps.NumSimultaneousRTs);
    mCapabilities.maxSamples = 1;
    // Counts down so that the first supported type is the highest. If 16 to 9 are refused and 8 is
    // accepted, maxSamples becomes 8; if all are refused it stays 1 and multisample below is
    // false.
    for (int n = 16; n >= 2 && d3d != nullptr; --n) {
        if (SUCCEEDED(d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8,
                                                      FALSE, static_cast<D3DMULTISAMPLE_TYPE>(n), nullptr))) {
            mCapabilities.maxSamples = n;
            break;
        }
    }
    mCapabilities.multisample = mCapabilities.maxSamples > 1;
    mCapabilities.textureDepth = true;
    LogCapabilities(*mLogger);
    poco_notice(*mLogger, kSeparator);
    poco_notice(*mLogger, "Init... DONE!");
}

// Builds a new list at each call. The static_cast relies on the context list holding only
// PdrRenderContext objects, the type CreateRenderContext makes.
std::vector<PdrRenderContext*> PdrRenderDevice::Contexts() const {
    std::vector<PdrRenderContext*> out;
    for (RenderContext* context : mContexts) {
        out.push_back(static_cast<PdrRenderContext*>(context));
    }
    return out;
}

RenderContext* PdrRenderDevice::CreateRenderContext(const VarMap& parameters) {
    VarMap merged = RenderDevice::DefaultContextParameters;
    // Starts from the defaults and lets the caller's entries overwrite those of the same name, so
    // parameters the caller omits keep their default value.
    for (const auto& entry : parameters) {
        merged[entry.first] = entry.second;
    }
    auto* context = new PdrRenderContext(this, merged);
    // Published only after the context is constructed, since construction may be what creates the
    // process's device. Each further context publishes it again.
    mProperties["device"] = DeviceLogIdentity(ProcessDevice());
    return context;
}

void PdrRenderDevice::ReleaseAll() {
    poco_debug(*mLogger, "ReleaseAll...");
    // Contexts keep raw pointers to the platform objects they bound, so they must forget them
    // before the caches below destroy those objects.
    for (PdrRenderContext* context : Contexts()) {
        context->ReleaseBindings();
    }
    mVertexBuffers.clear();
    mIndexBuffers.clear();
    mShaders.clear();
    mTextures2D.clear();
    mTexturesArray.clear();
    mTexturesCube.clear();
    mVertexFormats.clear();
    poco_debug(*mLogger, "ReleaseAll... DONE!");
}

void PdrRenderDevice::ReleaseVertexFormat(VertexFormat* format) {
    const auto found = mVertexFormats.find(format);
    if (found == mVertexFormats.end()) {
        return;
    }
    for (PdrRenderContext* context : Contexts()) {
        context->DropVertexFormat(found->second.get());
    }
    mVertexFormats.erase(found);
}

// No cache here is keyed by render target, so there is nothing to drop.
void PdrRenderDevice::ReleaseRenderTarget(RenderTarget* /*target*/) {}

void PdrRenderDevice::ReleaseShader(ShaderResource* shader) {
    const auto found = mShaders.find(shader);
    if (found == mShaders.end()) {
        return;
    }
    // Every context is asked, because the same shader may be bound in several of them. The entry
    // is erased last, as that destroys the shader whose address the contexts compare.
    for (PdrRenderContext* context : Contexts()) {
        context->DropShader(found->second.get());
    }
    mShaders.erase(found);
}

void PdrRenderDevice::ReleaseTexture(TextureResource* texture) {
    const auto found = mTextures2D.find(texture);
    if (found == mTextures2D.end()) {
        return;
    }
    for (PdrRenderContext* context : Contexts()) {
        context->DropTexture(found->second.get());
    }
    mTextures2D.erase(found);
}

void PdrRenderDevice::ReleaseTextureHandle(Texture* handle) {
    // A dying cube or array handle takes its platform texture along, so that a new handle made
    // at the same address never finds it.
    if (handle == nullptr) {
        return;
    }
    // The kind decides the downcast, which is needed because the cube and array caches are keyed
    // by the derived pointer types. Handles of other kinds are ignored here; 2D textures are
    // cached by their resource and leave through ReleaseTexture.
    if (handle->GetKind() == TextureKind::TEXTURE_CUBE) {
        const auto found = mTexturesCube.find(static_cast<TextureCube*>(handle));
        if (found != mTexturesCube.end()) {
            for (PdrRenderContext* context : Contexts()) {
                context->DropTexture(found->second.get());
            }
            mTexturesCube.erase(found);
        }
    } else if (handle->GetKind() == TextureKind::TEXTURE_2D_ARRAY) {
        mTexturesArray.erase(static_cast<Texture2DArray*>(handle));
    }
}

void PdrRenderDevice::ReleaseIndexBuffer(IndexBuffer* buffer) {
    const auto found = mIndexBuffers.find(buffer);
    if (found == mIndexBuffers.end()) {
        return;
    }
    // A ring may hold several platform buffers and a context may have bound any one of them, so
    // each is dropped from each context before it is destroyed.
    DestroyRing(found->second, [this](PdrIndexBuffer* platform) {
        for (PdrRenderContext* context : Contexts()) {
            context->DropIndexBuffer(platform);
        }
    });
    mIndexBuffers.erase(found);
}

void PdrRenderDevice::ReleaseVertexBuffer(VertexBuffer* buffer) {
    mVertexBuffers.erase(buffer);
}

bool PdrRenderDevice::TestCompileShader(int stage, const std::string& source, std::string& log) {
    return TestCompileStage(mCapabilities, stage, source, log);
}

// Leaves linkLog untouched; messages can reach the caller only through logs and the return value.
bool PdrRenderDevice::TestLinkProgram(const StageSources& sources, StageSources& logs,
                                      std::string& /*linkLog*/) {
    return TestLinkStages(mCapabilities, sources, logs);
}

void PdrRenderDevice::BeginFrame() {
    if (mLostFrames != 0) {
        ++mLostFrames;
    }
}

void PdrRenderDevice::EndFrame() {
    // A loss marked during one frame sets the counter to 1, so that frame's EndFrame returns here.
    // The next BeginFrame raises it to 2, and the EndFrame after that does the reset.
    if (mLostFrames < 2) {
        return;
    }
    poco_debug(*mLogger, "Resetting Direct3DDevice...");
    // Direct3D 9 refuses a reset while resources in its default pool still exist, so the caches
    // are emptied first. The Get methods build the objects again on their next request.
    ReleaseAll();
    if (ProcessDevice() != nullptr) {
        // A local copy, because Reset takes a non-const pointer and may write into the structure.
        D3DPRESENT_PARAMETERS parameters = mNativeContext->GetPresentParameters();
        ProcessDevice()->Reset(&parameters);
    }
    mLostFrames = 0;
}

void PdrRenderDevice::MarkLost() {
    // Only the first report starts the count. Further reports during the same loss must not set it
    // back to 1, or the reset would be put off.
    if (mLostFrames == 0) {
        mLostFrames = 1;
    }
}

// --- Caches

PdrShader* PdrRenderDevice::GetShader(ShaderResource* resource) {
    if (resource == nullptr) {
        return nullptr;
    }
    const auto found = mShaders.find(resource);
    if (found != mShaders.end()) {
        return found->second.get();
    }
    // Only vertex and fragment stages have a platform class. Any other stage returns null and
    // caches nothing, so it is examined afresh at each call.
    std::unique_ptr<PdrShader> shader;
    if (resource->GetStage() == ShaderType::VERTEX) {
        shader = std::make_unique<PdrVertexShader>(this, resource);
    } else if (resource->GetStage() == ShaderType::FRAGMENT) {
        shader = std::make_unique<PdrFragmentShader>(this, resource);
    } else {
        return nullptr;
    }
    // The map owns the shader through a unique_ptr, so the returned raw pointer stays valid when
    // the map rehashes, until the entry is released.
    return mShaders.emplace(resource, std::move(shader)).first->second.get();
}

// Finds or builds the ring of a buffer and picks the platform buffer to use. A dirty buffer moves
// on to the next slot, so new contents go to a different platform buffer than the last ones if the
// ring has more than one. The dirty flag is not cleared here: two calls while it is set advance
// the ring twice.
template <typename Platform, typename Front, typename Map>
Platform* GetRingBuffer(RenderDevice* device, Map& cache, Front* buffer) {
    auto found = cache.find(buffer);
    if (found == cache.end()) {
        PdrRenderDevice::Ring<Platform> ring;
        // At least one buffer is made, which also keeps the modulo below from dividing by zero. An
        // update mode of 3 gives three buffers; after the first call returns slot 0, dirty calls
        // return 1, 2 and 0 again. With one buffer the index stays 0.
        const std::uint32_t count = std::max<std::uint32_t>(buffer->GetUpdateMode(), 1);
        for (std::uint32_t i = 0; i < count; ++i) {
            ring.buffers.push_back(std::make_unique<Platform>(device, buffer));
        }
        found = cache.emplace(buffer, std::move(ring)).first;
        // The first call returns slot 0 without advancing, even if the buffer is dirty.
        return found->second.buffers[0].get();
    }
    auto& ring = found->second;
    if (buffer->IsDirty()) {
        ring.current = (ring.current + 1) % static_cast<std::uint32_t>(ring.buffers.size());
    }
    return ring.buffers[ring.current].get();
}

PdrVertexBuffer* PdrRenderDevice::GetVertexBuffer(VertexBuffer* buffer) {
    return GetRingBuffer<PdrVertexBuffer>(this, mVertexBuffers, buffer);
}

PdrIndexBuffer* PdrRenderDevice::GetIndexBuffer(IndexBuffer* buffer) {
    return GetRingBuffer<PdrIndexBuffer>(this, mIndexBuffers, buffer);
}

// A pure lookup: unlike GetVertexBuffer it neither creates a ring nor advances one.
int PdrRenderDevice::GetRingIndex(const VertexBuffer* buffer) const {
    const auto found = mVertexBuffers.find(buffer);
    return found != mVertexBuffers.end() ? static_cast<int>(found->second.current) : -1;
}

// Shared lookup for platform types constructed from the render device and their key.
// GetTexture2DArray does the same by hand because its platform type is constructed from the device
// alone.
template <typename Platform, typename Map, typename Key>
Platform* GetCached(RenderDevice* device, Map& cache, Key* key) {
    auto found = cache.find(key);
    if (found == cache.end()) {
        found = cache.emplace(key, std::make_unique<Platform>(device, key)).first;
    }
    return found->second.get();
}

PdrTexture2D* PdrRenderDevice::GetTexture2D(TextureResource* resource) {
    return GetCached<PdrTexture2D>(this, mTextures2D, resource);
}

PdrTextureCube* PdrRenderDevice::GetTextureCube(TextureCube* texture) {
    return GetCached<PdrTextureCube>(this, mTexturesCube, texture);
}

PdrTexture2DArray* PdrRenderDevice::GetTexture2DArray(Texture2DArray* texture) {
    auto found = mTexturesArray.find(texture);
    if (found == mTexturesArray.end()) {
        found = mTexturesArray.emplace(texture, std::make_unique<PdrTexture2DArray>(this)).first;
    }
    return found->second.get();
}

PdrVertexFormat* PdrRenderDevice::GetVertexFormat(VertexFormat* format) {
    return GetCached<PdrVertexFormat>(this, mVertexFormats, format);
}

// Counts every platform buffer in a ring, not the ring as one: a shader, two textures and a vertex
// buffer with three slots make 6.
std::size_t PdrRenderDevice::GetCachedObjectCount() const {
    std::size_t count = mShaders.size() + mTextures2D.size() + mTexturesCube.size() + mTexturesArray.size() +
                        mVertexFormats.size();
    for (const auto& [key, ring] : mVertexBuffers) {
        count += ring.buffers.size();
    }
    for (const auto& [key, ring] : mIndexBuffers) {
        count += ring.buffers.size();
    }
    return count;
}

// --- Registration

RenderDeviceFactoryDX9::RenderDeviceFactoryDX9() {
    // Registers this object by address, so the factory has to outlive every use of the registry.
    RenderDevice::GetFactoryRegistry()["DX9"] = this;
}

RenderDevice* RenderDeviceFactoryDX9::Create() {
    // Without a Direct3D object there is no device: selection goes on to the next back end.
    if (ProcessDirect3D() == nullptr) {
        // GLFW returns success at once if it is already initialised, so repeating the call is
        // harmless. If either step fails the process pointer stays null and a later Create tries
        // again; the warning below covers both failures.
        if (glfwInit() == GLFW_TRUE) {
            ProcessDirect3D() = Direct3DCreate9(D3D_SDK_VERSION);
        }
        if (ProcessDirect3D() == nullptr) {
            poco_warning(GetLogger("v"), "v.dx9.RenderDeviceFactoryDX9: Direct3DCreate9 failed!");
            return nullptr;
        }
    }
    return new PdrRenderDevice();
}

bool CheckAndRegisterRenderDevice() {
    Poco::Logger& logger = GetLogger("v");
    poco_information(logger, "v.dx9.CheckAndRegisterRenderDevice...");
    // A function-local static gives the registered address a lifetime up to process exit, and
    // repeated calls construct and register it only once. Whether Direct3D is available is not
    // decided until Create runs.
    static RenderDeviceFactoryDX9 factory;
    poco_information(logger, "v.dx9.CheckAndRegisterRenderDevice... SUCCESS!");
    return true;
}

} // namespace v::dx9
