// The GL declarations come first: the window system's header must not bring its own.
#include <epoxy/gl.h>

#include "v_renderer_gl/v_Backend_GL.h"

#include "v/v_Log.h"

#include <GLFW/glfw3.h>
#include <Poco/Format.h>

#include <cstdint>
#include <string>

namespace v::V_GL_NS {

namespace {

Poco::Int64 Identity(const void* object) {
    return static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(object));
}

} // namespace

PdrRenderContext::PdrRenderContext(PdrRenderDevice* device, const VarMap& parameters)
    : RenderContext(device, parameters) {
    mLogger = &GetLogger(Poco::format("v.%s.PdrRenderContext", std::string(GetGLBackendSpace(kBackend))));
    if (mLogger->debug()) {
        mLogger->debug(Poco::format("CONSTRUCT: ID[%?d]", Identity(this)));
    }
    Init();
}

PdrRenderContext::~PdrRenderContext() {
    if (mLogger->debug()) {
        mLogger->debug(Poco::format("DESTRUCT: ID[%?d]", Identity(this)));
    }
    mNativeContext->MakeCurrent();
    ReleaseAll();
    // The GL context goes with its window, and with it the vertex-array object.
    mNativeContext.reset();
}

PdrRenderDevice* PdrRenderContext::GetPdrDevice() const {
    return static_cast<PdrRenderDevice*>(mDevice);
}

void PdrRenderContext::Init() {
    if (mLogger->notice()) {
        mLogger->notice("Init...");
    }
    SetCurrent(this);
    PdrRenderDevice* device = GetPdrDevice();
    mNativeContext = std::make_unique<PdrNativeRenderContext>(
        mParameters, device != nullptr ? device->GetNativeContext() : nullptr);
    mProperties["window"] = Identity(mNativeContext->GetWindow());
    if (mLogger->notice()) {
        mLogger->notice("Init pipeline state...");
    }
    mDefaultFramebuffer = mNativeContext->GetFramebuffer();
    if (mNativeContext->GetWindow() != nullptr) {
        if constexpr (kBackend == GLBackend::GL3) {
            GLuint vertexArray = 0;
            glGenVertexArrays(1, &vertexArray);
            glBindVertexArray(vertexArray);
            mVertexArray = vertexArray;
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
    }
    if (mLogger->notice()) {
        mLogger->notice("Init... DONE!");
    }
}

bool PdrRenderContext::Begin() {
    SetCurrent(this);
    mNativeContext->MakeCurrent();
    // Without a window there is no GL context to draw with.
    return mNativeContext->GetWindow() != nullptr;
}

void PdrRenderContext::End() {}

void PdrRenderContext::Present() {
    mNativeContext->SwapBuffers();
}

void PdrRenderContext::Draw(PrimitiveType::Type, int, int, const DrawState&, int) {}

void PdrRenderContext::Clear(const ClearState&) {}

void PdrRenderContext::UpdateTexture(TextureResource*, int, int, int, int, int, TextureFormat::Type,
                                     const void*) {}

void PdrRenderContext::UpdateTextureRegion(TextureResource*, int, int, int, int, int, TextureFormat::Type,
                                           const void*) {}

void PdrRenderContext::BindVertexBuffer(PdrBuffer* buffer) {
    if (buffer == mBoundVertexBuffer) {
        return;
    }
    mBoundVertexBuffer = buffer;
    glBindBuffer(GL_ARRAY_BUFFER, buffer != nullptr ? buffer->GetName() : 0);
}

void PdrRenderContext::BindIndexBuffer(PdrBuffer* buffer) {
    if (buffer == mBoundIndexBuffer) {
        return;
    }
    mBoundIndexBuffer = buffer;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer != nullptr ? buffer->GetName() : 0);
}

void PdrRenderContext::UpdateVertexBuffer(VertexBuffer* buffer) {
    PdrRenderDevice* device = GetPdrDevice();
    if (buffer == nullptr || device == nullptr) {
        return;
    }
    PdrBuffer* platform = device->GetBuffer(buffer);
    BindVertexBuffer(platform);
    platform->Upload(this, buffer, GL_ARRAY_BUFFER);
}

void PdrRenderContext::UpdateIndexBuffer(IndexBuffer* buffer) {
    PdrRenderDevice* device = GetPdrDevice();
    if (buffer == nullptr || device == nullptr) {
        return;
    }
    PdrBuffer* platform = device->GetBuffer(buffer);
    BindIndexBuffer(platform);
    platform->Upload(this, buffer, GL_ELEMENT_ARRAY_BUFFER);
}

void PdrRenderContext::ForgetBuffer(PdrBuffer* buffer) {
    if (buffer == mBoundVertexBuffer) {
        BindVertexBuffer(nullptr);
    }
    if (buffer == mBoundIndexBuffer) {
        BindIndexBuffer(nullptr);
    }
}

void PdrRenderContext::ForgetRenderTarget(RenderTarget*) {
    // This context keeps no framebuffer objects yet, so there is nothing to drop.
}

void PdrRenderContext::ReleaseAll() {
    if (mLogger->debug()) {
        mLogger->debug("ReleaseAll...");
    }
    BindVertexBuffer(nullptr);
    BindIndexBuffer(nullptr);
    if (mLogger->debug()) {
        mLogger->debug("ReleaseAll... DONE!");
    }
}

} // namespace v::V_GL_NS
