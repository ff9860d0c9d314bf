// Included once per back end, by that back end's header (v_renderer_gl3/v_RenderDevice_GL3.h
// and its siblings), inside which V_GL_NS names the back end's namespace.

#include "v/v_RenderContext.h"

#include <Poco/Logger.h>

#include <cstdint>
#include <memory>

namespace v::V_GL_NS {

class PdrBuffer;
class PdrNativeRenderContext;
class PdrRenderDevice;

// The render context of one window: its own native window and GL context, sharing GL
// objects with the device's hidden context. Bindings go through a per-context cache, so a
// GL call is sent only when the binding changes.
class PdrRenderContext : public RenderContext {
public:
    PdrRenderContext(PdrRenderDevice* device, const VarMap& parameters);
    ~PdrRenderContext() override;

    void UpdateVertexBuffer(VertexBuffer* buffer) override;
    void UpdateIndexBuffer(IndexBuffer* buffer) override;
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

    // Drops every binding; the next use binds again.
    void ReleaseAll();
    // The device is about to delete a platform object: drop this context's use of it.
    void ForgetBuffer(PdrBuffer* buffer);
    void ForgetRenderTarget(RenderTarget* target);

    // Cached bindings of GL_ARRAY_BUFFER and GL_ELEMENT_ARRAY_BUFFER (null binds 0).
    void BindVertexBuffer(PdrBuffer* buffer);
    void BindIndexBuffer(PdrBuffer* buffer);
    PdrBuffer* GetBoundVertexBuffer() const { return mBoundVertexBuffer; }
    PdrBuffer* GetBoundIndexBuffer() const { return mBoundIndexBuffer; }

    PdrNativeRenderContext* GetNativeContext() const { return mNativeContext.get(); }

private:
    void Init();
    PdrRenderDevice* GetPdrDevice() const;

    PdrBuffer* mBoundVertexBuffer = nullptr;
    PdrBuffer* mBoundIndexBuffer = nullptr;
    std::unique_ptr<PdrNativeRenderContext> mNativeContext;
    std::uint32_t mVertexArray = 0;
    Poco::Logger* mLogger = nullptr;
};

} // namespace v::V_GL_NS
