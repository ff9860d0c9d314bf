// The GL declarations come first: the window system's header must not bring its own.
#include <epoxy/gl.h>

#include "v_renderer_gl/v_Backend_GL.h"

namespace v::V_GL_NS {

namespace {

GLenum UsageOf(const Buffer* buffer) {
    return buffer->GetUsage() == BufferUsage::DYNAMIC ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
}

} // namespace

PdrBuffer::PdrBuffer(PdrRenderDevice* device, const Buffer* buffer)
    : mDevice(device), mSize(static_cast<std::uint64_t>(buffer->GetByteSize())) {
    GLuint name = 0;
    glGenBuffers(1, &name);
    mName = name;
}

PdrBuffer::~PdrBuffer() {
    const GLuint name = mName;
    glDeleteBuffers(1, &name);
}

void PdrBuffer::Upload(PdrRenderContext*, Buffer* buffer, std::uint32_t target) {
    if (!buffer->IsDirty() && mCreated) {
        return;
    }
    const GLsizeiptr size = static_cast<GLsizeiptr>(mSize);
    if (kBackend == GLBackend::GL3 && mDevice->GetCapabilities().bufferStorage) {
        if (!mCreated) {
            // Static buffers get dynamic storage too: immutable storage without it would
            // silently refuse a later change of the buffer's contents.
            glBufferStorage(target, size, buffer->GetData(), GL_DYNAMIC_STORAGE_BIT);
        } else {
            glInvalidateBufferData(mName);
            glBufferSubData(target, 0, size, buffer->GetData());
        }
    } else {
        // Orphan the old storage so the driver may keep reading it, then refill.
        glBufferData(target, size, nullptr, UsageOf(buffer));
        glBufferData(target, size, buffer->GetData(), UsageOf(buffer));
    }
    mCreated = true;
    buffer->SetDirty(false);
}

} // namespace v::V_GL_NS
