// Included once per back end, by that back end's header (v_renderer_gl3/v_RenderDevice_GL3.h
// and its siblings), inside which V_GL_NS names the back end's namespace.

#include "v_render/v_DrawState.h"
#include "v_render/v_RenderContext.h"

#include <Poco/Logger.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace v {
class Shader;
class Texture;
} // namespace v

namespace v::V_GL_NS {

class PdrBuffer;
class PdrFramebuffer;
class PdrNativeRenderContext;
class PdrProgram;
class PdrProgramParameter;
class PdrRenderDevice;
class PdrSampler;
class PdrShader;
class PdrTexture;
class PdrTexture2D;

/// The render context of one window: its own native window and GL context, sharing GL
/// objects with the device's hidden context. All pipeline state and bindings go through a
/// per-context cache of what was sent last, so a GL call is made only when a value changes.
/// The context never reads state back from the driver (except the first viewport).
class PdrRenderContext : public RenderContext {
public:
    PdrRenderContext(PdrRenderDevice* device, const VarMap& parameters);
    ~PdrRenderContext() override;

    void UpdateVertexBuffer(VertexBuffer* buffer) override;
    void UpdateIndexBuffer(IndexBuffer* buffer) override;
    /// Level 0 of the resource's texture, rows bottom-up as the driver stores them turned
    /// top-down; null on OpenGL ES.
    Poco::Buffer<unsigned char>* ReadTexture(TextureResource* resource) override;
    void UpdateTexture(TextureResource* resource, int level, int x, int y, int width, int height,
                       TextureFormat::Type format, const void* pixels) override;
    void UpdateTextureRegion(TextureResource* resource, int level, int x, int y, int width, int height,
                             TextureFormat::Type format, const void* image) override;
    bool Begin() override;
    void Resume() override;
    void End() override;
    /// Swaps the window's buffers, or copies the rectangles set for the frame from the back buffer
    /// when the window offers that (see CanPresentRects) and has kept the size of the last swap.
    void Present() override;
    /// True for a desktop GL context of GLX that offers GLX_MESA_copy_sub_buffer.
    bool CanPresentRects() override;
    /// glFlush, with a fence behind the frame where the driver has fences.
    void Flush() override;
    bool IsFlushFinished() override;
    void Draw(PrimitiveType::Type primitive, int first, int count, const DrawState& state,
              int instances) override;
    void Clear(const ClearState& state) override;
    void Dispatch(const DispatchState& state) override;

    /// Drops every binding and framebuffer; the next use binds again.
    void ReleaseAll();
    /// The device is about to delete a platform object: drop this context's use of it.
    void ForgetBuffer(PdrBuffer* buffer);
    void ForgetProgram(PdrProgram* program);
    void ForgetTexture(PdrTexture* texture);
    void ForgetRenderTarget(RenderTarget* target);

    /// Pipeline state through the cache.
    void ApplyRenderState(const RenderState& state);
    /// Converts the viewport (logical units, origin top left) to window pixels of the current
    /// target and sends it when it changed.
    void ApplyViewport();
    void ApplyScissor(const ScissorState& scissor);
    /// Binds the framebuffer of the current render target (the window's without one). False when
    /// the target's framebuffer is incomplete: nothing is to be drawn into it.
    bool BindRenderTarget();

    /// Cached bindings: each sends its one GL call only on a change.
    void UseProgram(PdrProgram* program);
    void BindVertexBuffer(PdrBuffer* buffer);
    void BindIndexBuffer(PdrBuffer* buffer);
    void BindFramebuffer(PdrFramebuffer* framebuffer);
    void SelectTextureUnit(std::int32_t unit);
    void SetAttributeArray(std::int32_t index, bool enabled);

    /// What the cache holds.
    PdrBuffer* GetBoundVertexBuffer() const { return mBoundVertexBuffer; }
    PdrBuffer* GetBoundIndexBuffer() const { return mBoundIndexBuffer; }
    PdrProgram* GetCurrentProgram() const { return mCurrentProgram; }
    PdrFramebuffer* GetBoundFramebuffer() const { return mBoundFramebuffer; }
    std::int32_t GetActiveUnit() const { return mActiveUnit; }
    /// The texture and sampler last bound on a unit (null outside the table).
    PdrTexture* GetUnitTexture(std::int32_t unit) const;
    PdrSampler* GetUnitSampler(std::int32_t unit) const;
    std::int32_t GetUnitCount() const { return static_cast<std::int32_t>(mUnitTextures.size()); }
    bool IsAttributeArrayEnabled(std::int32_t index) const;
    const RenderState& GetCachedRenderState() const { return mState; }
    const std::int32_t* GetCachedViewport() const { return mViewportPixels; }
    /// This context's framebuffer of a render target, or null.
    PdrFramebuffer* FindFramebuffer(RenderTarget* target) const;

    PdrNativeRenderContext* GetNativeContext() const { return mNativeContext.get(); }

private:
    /// One sampler of a draw: the handle it samples and the program's record for it.
    struct TextureUse {
        Texture* handle;
        PdrProgramParameter* record;
    };
    /// Samplers grouped by (platform texture, sampler-state hash); each group gets one unit.
    using TextureGroups = std::map<std::pair<PdrTexture*, std::uint64_t>, std::vector<TextureUse>>;

    void Init();
    PdrRenderDevice* GetPdrDevice() const;
    bool HasWindow() const;
    /// Deletes the last flushed frame's fence, if it is still there (the context current).
    void DropFlushFence();
    /// The height (logical units) and scale of what is drawn to, for pixel conversion.
    void GetTargetMetrics(std::int32_t& height, float& scale) const;
    /// The size (logical units) and scale of the window, whatever the render target.
    void GetWindowMetrics(std::int32_t& width, std::int32_t& height, float& scale) const;
    void ToPixels(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t out[4]) const;
    /// One stage shader's values into the program: samplers (at most samplerLimit - 1) join the
    /// texture groups, images are listed in images (ignored when it is null), every other value
    /// is copied into the program's record and uploaded.
    void CollectParameters(PdrProgram* program, Shader* shader, std::int32_t samplerLimit,
                           TextureGroups& groups, std::vector<TextureUse>* images);
    void PrepareDraw(const DrawState& state);
    void BindTextures(PdrProgram* program, const TextureGroups& groups);
    /// Gives a texture its storage through the upload unit when it has none yet.
    void EnsureCreated(PdrTexture* texture);
    /// The resource's texture made current on a unit for a pixel transfer; null when none.
    PdrTexture2D* SelectPixelTexture(TextureResource* resource);
    void SendClearDepth(double depth);

    std::vector<PdrTexture*> mUnitTextures;
    std::vector<PdrSampler*> mUnitSamplers;
    /// Set once a draw needed more texture units than there are: that is logged once.
    bool mUnitShortageLogged = false;
    PdrProgram* mCurrentProgram = nullptr;
    PdrBuffer* mBoundVertexBuffer = nullptr;
    PdrBuffer* mBoundIndexBuffer = nullptr;
    PdrFramebuffer* mBoundFramebuffer = nullptr;
    std::int32_t mActiveUnit = 2147483647;
    /// Enabled generic attribute arrays, one bit per index below mAttributeCount.
    std::uint64_t mAttributeArrays = 0;
    std::int32_t mAttributeCount = 0;
    /// The program of the last draw's stage shaders, kept until that program is forgotten.
    std::array<PdrShader*, 6> mLastStages = {};
    PdrProgram* mLastProgram = nullptr;
    std::int32_t mViewportPixels[4] = {0, 0, 0, 0};
    float mClearColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    double mClearDepth = 1.0;
    std::int32_t mClearStencil = 0;
    RenderState mState;
    std::unordered_map<RenderTarget*, std::unique_ptr<PdrFramebuffer>> mFramebuffers;
    std::unique_ptr<PdrNativeRenderContext> mNativeContext;
    std::uint32_t mVertexArray = 0;
    std::uint32_t mTimerQueries[2] = {0, 0};
    std::uint32_t mTimerIndex = 0;
    bool mTimerRunning = false;
    /// The window's size (logical units) and scale at the last swap; rectangles are shown only
    /// while it stays so.
    std::int32_t mSwappedSize[2] = {-1, -1};
    float mSwappedScale = 0.0f;
    /// The fence behind the last flushed frame (a GLsync); null once it was passed.
    void* mFlushFence = nullptr;
    Poco::Logger* mLogger = nullptr;
};

} // namespace v::V_GL_NS
