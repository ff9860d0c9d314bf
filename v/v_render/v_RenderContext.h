#pragma once

#include "v_base/v_Rectangle.h"
#include "v_base/v_VarMap.h"
#include "v_render/v_DrawState.h"
#include "v_render/v_RenderDeviceCapabilities.h"
#include "v_render/v_TextureFormat.h"

#include <Poco/Buffer.h>
#include <Poco/Stopwatch.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace v {

class IndexBuffer;
class RenderDevice;
class RenderTarget;
class TextureResource;
class VertexBuffer;

/// The drawing context of one window, made by the render device. Frames are driven as
/// BeginFrame, drawing (only when BeginFrame answered true), EndFrame, Present; between EndFrame
/// and Present, Flush hands the frame to the driver so that the caller can do other work while
/// it is carried out (IsFlushFinished tells when). Flush may also hand over what a frame has drawn
/// so far; drawing goes on after Resume.
///
/// A context that can put parts of its back buffer on the window (CanPresentRects) keeps that
/// buffer as drawn when a frame asks it to show only some rectangles (SetPresentRects): the next
/// frame may then redraw only what changed. A whole-window Present swaps the buffers, after which
/// the back buffer holds nothing usable.
class RenderContext {
public:
    RenderContext(RenderDevice* device, const VarMap& parameters);
    virtual ~RenderContext();

    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    /// Binds the buffer's platform buffer and sends its contents when they changed.
    virtual void UpdateVertexBuffer(VertexBuffer* buffer) = 0;
    virtual void UpdateIndexBuffer(IndexBuffer* buffer) = 0;
    /// Level 0 of the resource's texture as a new buffer owned by the caller; null when
    /// the back end cannot read textures back.
    virtual Poco::Buffer<unsigned char>* ReadTexture(TextureResource* resource);
    /// Replaces a rectangle of a texture level with tightly packed pixels.
    virtual void UpdateTexture(TextureResource* resource, int level, int x, int y, int width, int height,
                               TextureFormat::Type format, const void* pixels) = 0;
    /// As UpdateTexture, but image is the whole image of the resource and the rectangle
    /// is taken from the same place in it.
    virtual void UpdateTextureRegion(TextureResource* resource, int level, int x, int y, int width,
                                     int height, TextureFormat::Type format, const void* image) = 0;
    /// Starts a frame; true when the frame may be drawn. The base refuses every frame.
    virtual bool Begin();
    virtual void End();
    /// Makes this context the one drawn with on the calling thread again, inside a frame whose
    /// drawing other work interrupted (handlers may have drawn with another context meanwhile);
    /// the base does nothing.
    virtual void Resume();
    /// Shows the drawn frame in the window: the rectangles set for this frame when the context can
    /// show parts, else the whole window.
    virtual void Present() = 0;
    /// Whether Present can put rectangles of the back buffer on the window without a swap; the base
    /// cannot.
    virtual bool CanPresentRects();
    /// The next Present of this frame puts only these rectangles (drawing units, origin top left)
    /// on the window and keeps the back buffer; none puts nothing there. A context that cannot
    /// present rectangles swaps the whole window instead. BeginFrame forgets them.
    void SetPresentRects(std::vector<Rectangle<int>> rects);
    /// Whether the back buffer holds what the window shows: true after a Present of rectangles,
    /// false after a swap of the whole window and before the first frame.
    bool IsBackBufferKept() const { return mBackBufferKept; }
    /// Hands what was drawn to the driver without waiting for it to be carried out; the base does
    /// nothing.
    virtual void Flush();
    /// True once the drawing handed over by the last Flush is carried out, so that Present waits
    /// for no rasteriser; the base, and a back end that cannot tell, answers true.
    virtual bool IsFlushFinished();
    virtual void Draw(PrimitiveType::Type primitive, int first, int count, const DrawState& state,
                      int instances) = 0;
    virtual void Clear(const ClearState& state) = 0;
    /// Runs a compute dispatch; the base does nothing.
    virtual void Dispatch(const DispatchState& state);

    /// Restarts the frame clock and the statistics, then Begin.
    bool BeginFrame();
    /// End, then the time since BeginFrame in milliseconds, also kept as the last frame time.
    double EndFrame();

    /// Makes target the current render target, keeping the previous one on the stack.
    /// Null is ignored.
    void PushRenderTarget(RenderTarget* target);
    /// The last pushed target becomes current again and leaves the stack; with an empty stack the
    /// window (null) becomes current.
    void PopRenderTarget();
    std::deque<RenderTarget*>& GetRenderTargetStack() { return mRenderTargetStack; }
    RenderTarget* GetRenderTarget() const { return mRenderTarget; }
    void SetRenderTarget(RenderTarget* target) { mRenderTarget = target; }

    /// The device that made this context; null once that device was destroyed.
    RenderDevice* GetDevice() const { return mDevice; }
    const RenderDeviceCapabilities& GetCapabilities() const { return mCapabilities; }
    const VarMap& GetParameters() const { return mParameters; }
    const VarMap& GetProperties() const { return mProperties; }
    std::uint32_t GetDefaultFramebuffer() const { return mDefaultFramebuffer; }

    /// The drawing rectangle in the window's logical units, origin top left.
    void SetViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    const std::int32_t* GetViewport() const { return mViewport; }

    std::uint64_t GetElementsThisFrame() const { return mElementsThisFrame; }
    std::uint64_t GetCommandsThisFrame() const { return mCommandsThisFrame; }
    double GetLastFrameTime() const { return mLastFrameTime; }
    bool GetGPUTiming() const { return mGPUTiming; }
    void SetGPUTiming(bool on) { mGPUTiming = on; }
    double GetGPUFrameTime() const { return mGPUFrameTime; }

    /// The calling thread's current render context; null when none was made current here.
    static RenderContext* GetCurrent();

protected:
    /// Back ends make a context current on construction and at every Begin.
    static void SetCurrent(RenderContext* context);

    std::deque<RenderTarget*> mRenderTargetStack;
    std::uint32_t mDefaultFramebuffer = 0;
    RenderDevice* mDevice;
    RenderDeviceCapabilities mCapabilities;
    VarMap mParameters;
    VarMap mProperties;
    std::int32_t mViewport[4] = {0, 0, 0, 0};
    RenderTarget* mRenderTarget = nullptr;
    std::uint64_t mElementsThisFrame = 0;
    std::uint64_t mCommandsThisFrame = 0;
    double mLastFrameTime = 0.0;
    bool mGPUTiming = false;
    double mGPUFrameTime = 0.0;
    Poco::Stopwatch mFrameStopwatch;
    /// What the next Present puts on the window; nothing set: the whole window, swapped.
    std::optional<std::vector<Rectangle<int>>> mPresentRects;
    bool mBackBufferKept = false;

private:
    friend class RenderDevice;
};

} // namespace v
