// The GL declarations come first: the window system's header must not bring its own.
#include <epoxy/gl.h>

#include "v_renderer_gl/v_Backend_GL.h"

#include "v_app/v_App.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_Log.h"

#include <GLFW/glfw3.h>
#include <Poco/Format.h>

#include <cstdint>
#include <string>

// Last: the X11 headers define short macro names. Epoxy's GLX header stands in for the system's.
#include <epoxy/glx.h>
#define GLFW_EXPOSE_NATIVE_X11
#define GLFW_EXPOSE_NATIVE_GLX
#include <GLFW/glfw3native.h>

namespace v::V_GL_NS {

namespace {

struct ContextVersion {
    int major;
    int minor;
};

// OpenGL 3 takes the newest core context the driver offers; the others ask for one version.
constexpr ContextVersion kGL3Versions[] = {{4, 6}, {4, 5}, {4, 4}, {4, 3}, {4, 2},
                                           {4, 1}, {4, 0}, {3, 3}, {3, 2}};

// Whether the window's context is one of GLX whose server offers rectangle copies of the back
// buffer. Only the desktop back ends use them; ES contexts and EGL swap the whole window.
bool OffersCopySubBuffer(GLFWwindow* window) {
    if (kBackend != GLBackend::GL2 && kBackend != GLBackend::GL3)
        return false;
    if (window == nullptr ||
        glfwGetWindowAttrib(window, GLFW_CONTEXT_CREATION_API) != GLFW_NATIVE_CONTEXT_API)
        return false;
    ::Display* server = glfwGetX11Display();
    if (server == nullptr || glfwGetGLXWindow(window) == 0)
        return false;
    return epoxy_has_glx_extension(server, DefaultScreen(server), "GLX_MESA_copy_sub_buffer");
}

// Matches nothing, so that XCheckIfEvent leaves every event in the queue; notes whether a
// ConfigureNotify of the window is among them.
struct ConfigureSearch {
    ::Window window;
    bool found;
};

Bool NoteConfigure(::Display*, XEvent* event, XPointer argument) {
    auto* search = reinterpret_cast<ConfigureSearch*>(argument);
    if (event->type == ConfigureNotify && event->xconfigure.window == search->window)
        search->found = true;
    return False;
}

// The application's name, empty without an application object.
std::string WindowTitle() {
    App* app = App::GetInstance();
    return app != nullptr ? app->GetAppName() : std::string();
}

} // namespace

int GetContextVersionCount() {
    return kBackend == GLBackend::GL3 ? static_cast<int>(sizeof(kGL3Versions) / sizeof(kGL3Versions[0])) : 1;
}

void SetContextHints(int versionIndex) {
    ContextVersion version{2, 1};
    switch (kBackend) {
    case GLBackend::GL2:
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_ANY_PROFILE);
        version = {2, 1};
        break;
    case GLBackend::GL3:
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        version = kGL3Versions[versionIndex];
        break;
    case GLBackend::ES2:
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
        version = {2, 0};
        break;
    case GLBackend::ES3:
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
        version = {3, 0};
        break;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, version.major);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, version.minor);
}

PdrNativeRenderContext::PdrNativeRenderContext(const VarMap& parameters, PdrNativeRenderContext* share) {
    mLogger =
        &GetLogger(Poco::format("v.%s.PdrNativeRenderContext", std::string(GetGLBackendSpace(kBackend))));
    if (mLogger->debug()) {
        poco_debug_f(*mLogger, "CONSTRUCT: ID[%?d]",
                     static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(this)));
    }
    if (mLogger->notice()) {
        poco_notice(*mLogger, "Init...");
    }

    const std::string title = WindowTitle();
    const bool undecorated = Config::GetValue<bool>(parameters, "undecorated", false);
    const int stencil = Config::GetValue<int>(parameters, "stencil", 0);
    const int depth = Config::GetValue<int>(parameters, "depth", 0);
    const int multisample = Config::GetValue<int>(parameters, "multisample", 0);

    glfwWindowHint(GLFW_DECORATED, undecorated ? GLFW_FALSE : GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_STENCIL_BITS, stencil);
    glfwWindowHint(GLFW_DEPTH_BITS, depth);
    glfwWindowHint(GLFW_SAMPLES, multisample);

    GLFWwindow* shareWindow = share != nullptr ? share->mWindow : nullptr;
    for (int i = 0; i < GetContextVersionCount() && mWindow == nullptr; ++i) {
        SetContextHints(i);
        mWindow = glfwCreateWindow(2, 2, title.c_str(), nullptr, shareWindow);
    }
    if (mWindow == nullptr) {
        poco_error(*mLogger, "ERROR: glfwCreateWindow() failed!");
    }
    glfwMakeContextCurrent(mWindow);
    if (mWindow != nullptr) {
        glfwSwapInterval(0);
        mCopySubBuffer = OffersCopySubBuffer(mWindow);
        poco_debug(*mLogger, mCopySubBuffer
                                 ? "Frames may show changed rectangles only (GLX_MESA_copy_sub_buffer)"
                                 : "Frames swap the whole window");
    }
    if (mLogger->notice()) {
        poco_notice(*mLogger, "Init... DONE!");
    }
}

PdrNativeRenderContext::~PdrNativeRenderContext() {
    if (mLogger->debug()) {
        poco_debug_f(*mLogger, "DESTRUCT: ID[%?d]",
                     static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(this)));
    }
    if (mWindow != nullptr) {
        glfwDestroyWindow(mWindow);
    }
}

void PdrNativeRenderContext::MakeCurrent() {
    glfwMakeContextCurrent(mWindow);
}

void PdrNativeRenderContext::SwapBuffers() {
    if (mWindow != nullptr) {
        glfwSwapBuffers(mWindow);
    }
}

void PdrNativeRenderContext::CopySubBuffer(int x, int y, int width, int height) {
    if (mCopySubBuffer && width > 0 && height > 0) {
        glXCopySubBufferMESA(glfwGetX11Display(), glfwGetGLXWindow(mWindow), x, y, width, height);
    }
}

bool PdrNativeRenderContext::HasUnreadConfigure() const {
    if (!mCopySubBuffer)
        return false;
    // The driver asks for the window's size over this connection when a frame after a swap begins
    // to draw, and the server sends the report of a resize before its answer: a size the driver
    // may have taken is either known to the program or still in this queue.
    ConfigureSearch search{glfwGetX11Window(mWindow), false};
    XEvent event;
    XCheckIfEvent(glfwGetX11Display(), &event, NoteConfigure, reinterpret_cast<XPointer>(&search));
    return search.found;
}

} // namespace v::V_GL_NS
