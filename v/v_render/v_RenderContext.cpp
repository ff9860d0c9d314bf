/*
 * Keeps the state that the back ends' drawing contexts share: frame timing, the render target
 * stack and the link to the device. The constructor registers the context with its device and the
 * destructor takes it off again, unless the device died first and cleared the pointer. The current
 * context is kept per thread, so one made current on one thread is not seen on another.
 */
#include "v_render/v_RenderContext.h"

#include "v_render/v_RenderDevice.h"

#include <utility>

namespace v {

namespace {

thread_local RenderContext* tCurrentContext = nullptr;

} // namespace

RenderContext::RenderContext(RenderDevice* device, const VarMap& parameters)
    : mDevice(device),
      mCapabilities(device != nullptr ? device->GetCapabilities() : RenderDeviceCapabilities()),
      mParameters(parameters) {
    if (mDevice != nullptr) {
        mDevice->AddContext(this);
    }
}

RenderContext::~RenderContext() {
    if (mDevice != nullptr) {
        mDevice->RemoveContext(this);
    }
}

Poco::Buffer<unsigned char>* RenderContext::ReadTexture(TextureResource*) {
    return nullptr;
}

bool RenderContext::Begin() {
    return false;
}

void RenderContext::End() {}

void RenderContext::Resume() {}

void RenderContext::Flush() {}

bool RenderContext::IsFlushFinished() {
    return true;
}

void RenderContext::Dispatch(const DispatchState&) {}

bool RenderContext::CanPresentRects() {
    return false;
}

void RenderContext::SetPresentRects(std::vector<Rectangle<int>> rects) {
    mPresentRects = std::move(rects);
}

// Per-frame state is cleared before Begin, so whatever Begin sets or counts belongs to the new
// frame, and the measured time includes Begin itself.
bool RenderContext::BeginFrame() {
    mFrameStopwatch.restart();
    mPresentRects.reset();
    mElementsThisFrame = 0;
    mCommandsThisFrame = 0;
    return Begin();
}

double RenderContext::EndFrame() {
    End();
    // Poco's stopwatch counts microseconds: 16700 elapsed gives 16.7 milliseconds.
    mLastFrameTime = static_cast<double>(mFrameStopwatch.elapsed()) / 1000.0;
    return mLastFrameTime;
}

void RenderContext::PushRenderTarget(RenderTarget* target) {
    if (target == nullptr) {
        return;
    }
    // The window (null) is not stacked. Pushing A and then B from the window leaves only A on the
    // stack; the first pop returns to A, the second to null.
    if (mRenderTarget != nullptr) {
        mRenderTargetStack.push_back(mRenderTarget);
    }
    mRenderTarget = target;
}

void RenderContext::PopRenderTarget() {
    if (mRenderTargetStack.empty()) {
        mRenderTarget = nullptr;
        return;
    }
    mRenderTarget = mRenderTargetStack.back();
    mRenderTargetStack.pop_back();
}

void RenderContext::SetViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    mViewport[0] = x;
    mViewport[1] = y;
    mViewport[2] = width;
    mViewport[3] = height;
}

RenderContext* RenderContext::GetCurrent() {
    return tCurrentContext;
}

void RenderContext::SetCurrent(RenderContext* context) {
    tCurrentContext = context;
}

} // namespace v
