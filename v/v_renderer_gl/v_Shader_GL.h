// Included once per back end, by that back end's header (v_renderer_gl3/v_RenderDevice_GL3.h
// and its siblings), inside which V_GL_NS names the back end's namespace.

#include "v/v_Buffer.h"

#include <cstdint>

namespace v::V_GL_NS {

class PdrRenderContext;
class PdrRenderDevice;

// One driver buffer object of a front-end vertex or index buffer. The device keeps a ring
// of them per front-end buffer and writes each change into the next one.
class PdrBuffer {
public:
    // Makes the driver buffer name; storage comes with the first Upload.
    PdrBuffer(PdrRenderDevice* device, const Buffer* buffer);
    ~PdrBuffer();

    PdrBuffer(const PdrBuffer&) = delete;
    PdrBuffer& operator=(const PdrBuffer&) = delete;

    // Sends the whole CPU copy of buffer when it is dirty or was never sent, then marks it
    // clean. The driver buffer must be bound to target (GL_ARRAY_BUFFER or
    // GL_ELEMENT_ARRAY_BUFFER).
    void Upload(PdrRenderContext* context, Buffer* buffer, std::uint32_t target);

    std::uint32_t GetName() const { return mName; }
    std::uint64_t GetSize() const { return mSize; }
    bool IsCreated() const { return mCreated; }

private:
    PdrRenderDevice* mDevice;
    std::uint32_t mName = 0;
    std::uint64_t mSize;
    bool mCreated = false;
};

} // namespace v::V_GL_NS
