// Included once per back end, by that back end's header (v_renderer_gl3/v_RenderDevice_GL3.h
// and its siblings), inside which V_GL_NS and V_GL_SUFFIX name the back end.

#include "v_base/v_Factory.h"
#include "v_render/v_RenderDevice.h"

#include <Poco/Logger.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace v {
class Texture;
class Texture2DArray;
class TextureCube;
struct SamplerState;
} // namespace v

namespace v::V_GL_NS {

class PdrBuffer;
class PdrNativeRenderContext;
class PdrProgram;
class PdrSampler;
class PdrShader;
class PdrTexture;
class PdrTexture2D;
class PdrTexture2DArray;
class PdrTextureCube;

/// The render device of this OpenGL-family back end. It owns a hidden native context that
/// every window context shares GL objects with, and keeps the GL objects made for
/// front-end objects in caches keyed by those objects.
class PdrRenderDevice : public RenderDevice {
public:
    /// Ring of driver buffers of one front-end buffer.
    struct BufferRing {
        std::vector<std::unique_ptr<PdrBuffer>> buffers;
        std::uint32_t count = 1;
        std::uint32_t current = 0;
    };

    /// Initialises the device: opens its native context, loads the GL entry points and
    /// fills its information, properties and capabilities. A driver this back end cannot
    /// work with ends the process with exit code 1.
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

    /// The driver buffer a front-end buffer is to be written to and drawn from: the ring's
    /// first buffer when the ring is new, else the next one when the buffer is dirty, else
    /// the current one.
    PdrBuffer* GetBuffer(Buffer* buffer);
    /// The ring of a front-end buffer, or null when it has none.
    const BufferRing* FindBufferRing(const Buffer* buffer) const;

    /// Platform objects of front-end objects, made on first use and kept until released.
    PdrShader* GetShader(ShaderResource* resource);
    /// The program linked from exactly these six stage shaders (null for absent stages).
    PdrProgram* GetProgram(const std::array<PdrShader*, 6>& stages);
    PdrTexture2D* GetTexture2D(TextureResource* resource);
    PdrTexture2DArray* GetTexture2DArray(Texture2DArray* handle);
    PdrTextureCube* GetTextureCube(TextureCube* handle);
    /// The platform texture of any handle by its kind; null for a 2D handle whose resource
    /// died and for unknown kinds.
    PdrTexture* GetTexture(Texture* handle);
    PdrSampler* GetSampler(const SamplerState& state);

    /// What the caches hold (null when nothing was made).
    PdrShader* FindShader(const ShaderResource* resource) const;
    PdrTexture2D* FindTexture2D(const TextureResource* resource) const;
    std::size_t GetProgramCount() const { return mPrograms.size(); }
    std::size_t GetSamplerCount() const { return mSamplers.size(); }

    PdrNativeRenderContext* GetNativeContext() const { return mNativeContext.get(); }

private:
    void Init();
    /// The platform object cached under key, made by make() on first use and remade when the
    /// cached one was made for a dead front-end object at the same address.
    template <typename Map, typename Make>
    auto* GetOrCreate(Map& cache, const typename Map::key_type& key, Make&& make);
    void ReleaseBuffer(const Buffer* buffer);
    /// Every context drops its use of a platform texture.
    void ForgetTexture(PdrTexture* texture);
    /// Drops the device texture a cache holds for the key, after every context has forgotten it.
    template <typename Cache, typename Key>
    void ReleaseCachedTexture(Cache& cache, const Key* key);

    std::unique_ptr<PdrNativeRenderContext> mNativeContext;
    std::unordered_map<const Buffer*, BufferRing> mBuffers;
    std::map<std::array<PdrShader*, 6>, std::unique_ptr<PdrProgram>> mPrograms;
    std::unordered_map<const ShaderResource*, std::unique_ptr<PdrShader>> mShaders;
    std::unordered_map<const TextureResource*, std::unique_ptr<PdrTexture2D>> mTextures2D;
    std::unordered_map<const Texture2DArray*, std::unique_ptr<PdrTexture2DArray>> mTexturesArray;
    std::unordered_map<const TextureCube*, std::unique_ptr<PdrTextureCube>> mTexturesCube;
    std::unordered_map<std::uint64_t, std::unique_ptr<PdrSampler>> mSamplers;
    Poco::Logger* mLogger = nullptr;
};

/// The framebuffer object a window context makes for one render target.
class PdrFramebuffer {
public:
    explicit PdrFramebuffer(PdrRenderDevice* device);
    ~PdrFramebuffer();

    PdrFramebuffer(const PdrFramebuffer&) = delete;
    PdrFramebuffer& operator=(const PdrFramebuffer&) = delete;

    /// Attach a texture (null detaches) to a colour slot or the depth attachment of the bound
    /// framebuffer; nothing is sent when the same clean texture is there already.
    void AttachColorTexture(int slot, PdrTexture* texture);
    void AttachDepthTexture(PdrTexture* texture);

    /// Asks the driver whether the bound framebuffer can be drawn into, when an attachment changed
    /// since the last answer; the answer is kept.
    bool CheckComplete();
    /// Whether the driver's last answer was that the framebuffer is incomplete.
    bool WasIncomplete() const { return mAnswered && !mComplete; }

    std::uint32_t GetName() const { return mName; }
    int GetSlotCount() const { return mSlotCount; }
    PdrTexture* GetColorTexture(int slot) const;
    PdrTexture* GetDepthTexture() const { return mDepthTexture; }

private:
    std::int32_t mSlotCount;
    std::uint32_t mName = 0;
    std::vector<PdrTexture*> mColorTextures;
    PdrTexture* mDepthTexture = nullptr;
    bool mChanged = true;
    bool mAnswered = false;
    bool mComplete = false;
};

/// Makes this back end's devices; entered in the render-device registry under the back
/// end's key by its constructor.
class V_GL_JOIN(RenderDeviceFactory, V_GL_SUFFIX) : public FactoryBase<RenderDevice> {
public:
    V_GL_JOIN(RenderDeviceFactory, V_GL_SUFFIX)();
    RenderDevice* Create() override;
};

/// Probes the driver with a hidden 2 x 2 window of this back end's context (unless noProbe
/// is set) and registers the back end. False when the probe window cannot be made.
bool CheckAndRegisterRenderDevice(bool noProbe);

/// Sets the capability flags from the context version and the extensions the driver
/// advertises (hasExtension answers for an exact extension name).
void FillCapabilityFlags(RenderDeviceCapabilities& caps, int major, int minor,
                         const std::function<bool(const std::string&)>& hasExtension);

/// The GL entry-point loader of this back end.
namespace sys {
/// Resolves the entry points through the current context and records the driver's
/// extensions (and, on desktop GL, its version). False when the entry points needed to
/// read the extension list cannot be resolved, as when no context is current.
bool LoadFunctions();
/// Whether the driver advertised exactly this extension at the last LoadFunctions.
bool IsExtensionSupported(const std::string& name);
int GetMajorVersion();
int GetMinorVersion();
} // namespace sys

} // namespace v::V_GL_NS
