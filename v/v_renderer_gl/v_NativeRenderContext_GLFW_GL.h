// Included once per back end, by that back end's header (v_renderer_gl3/v_RenderDevice_GL3.h
// and its siblings), inside which V_GL_NS names the back end's namespace.

#include "v_base/v_VarMap.h"
#include "v_renderer_gl/v_GL_Backend.h"

#include <Poco/Logger.h>

#include <cstdint>

struct GLFWwindow;

namespace v::V_GL_NS {

/// A window of the window system together with its OpenGL (ES) context. The window is
/// made hidden and 2 x 2 pixels large; its owner shows, sizes and titles it.
class PdrNativeRenderContext {
public:
    /// Reads "undecorated" (bool), "stencil", "depth" and "multisample" (integers, 0 when
    /// absent) from the parameters and shares GL objects with share when it is given. The
    /// new context is current on the calling thread. A window that cannot be made leaves
    /// GetWindow() null (and no context current).
    PdrNativeRenderContext(const VarMap& parameters, PdrNativeRenderContext* share);
    ~PdrNativeRenderContext();

    PdrNativeRenderContext(const PdrNativeRenderContext&) = delete;
    PdrNativeRenderContext& operator=(const PdrNativeRenderContext&) = delete;

    /// Makes the context current on the calling thread (none with a null window).
    void MakeCurrent();
    /// Shows what was drawn: swaps the window's buffers.
    void SwapBuffers();
    /// Whether CopySubBuffer works: a desktop GL context of the X server's GLX that offers
    /// GLX_MESA_copy_sub_buffer. Asked once, when the window is made.
    bool CanCopySubBuffer() const { return mCopySubBuffer; }
    /// Puts a rectangle of the back buffer (window pixels, origin bottom left) on the window
    /// without a swap: the back buffer keeps what was drawn. Nothing when CanCopySubBuffer is false.
    void CopySubBuffer(int x, int y, int width, int height);
    /// Whether the X server has reported a new size or place of the window that the program has
    /// not read yet: the driver may already have sized its buffers to it. Looks only at what has
    /// arrived on the connection, without a round trip; false without rectangle copies.
    bool HasUnreadConfigure() const;

    GLFWwindow* GetWindow() const { return mWindow; }
    /// The window's own framebuffer: always 0.
    std::uint32_t GetFramebuffer() const { return mFramebuffer; }

private:
    std::uint32_t mFramebuffer = 0;
    GLFWwindow* mWindow = nullptr;
    bool mCopySubBuffer = false;
    Poco::Logger* mLogger = nullptr;
};

/// Sets the client-API, profile and context-version hints of this back end for the next
/// window (the newest version this back end asks for first).
void SetContextHints(int versionIndex);
/// How many context versions this back end tries, newest first.
int GetContextVersionCount();

} // namespace v::V_GL_NS
