#pragma once

// Test support of the OpenGL-family back ends: a window-system environment and one traits
// type per back end, so that typed tests run for GL2, GL3, ES2 and ES3 alike.

#include <epoxy/gl.h>

#include "v_renderer_es2/v_RenderDevice_ES2.h"
#include "v_renderer_es3/v_RenderDevice_ES3.h"
#include "v_renderer_gl2/v_RenderDevice_GL2.h"
#include "v_renderer_gl3/v_RenderDevice_GL3.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace gltest {

// Starts the window system once per test process. Tests need an X display (the test
// script runs them under Xvfb). The window system is left running until the process ends:
// terminating it unloads the GL driver, whose remaining allocations would then be reported
// as leaks of an unknown module instead of the driver's own.
class WindowSystem : public testing::Environment {
public:
    void SetUp() override { sAvailable = std::getenv("DISPLAY") != nullptr && glfwInit() == GLFW_TRUE; }
    static bool Available() { return sAvailable; }

private:
    static inline bool sAvailable = false;
};

// Whether a back end (key "GL2" ...; the empty key: any of them) must start: SONDRELL_REQUIRE_GL
// lists the keys, separated by commas, or says "all". The CI script sets it, so that a display or context
// that does not come up fails the run there instead of skipping every test that needs it.
inline bool BackendRequired(const std::string& key) {
    const char* value = std::getenv("SONDRELL_REQUIRE_GL");
    if (value == nullptr || *value == '\0') {
        return false;
    }
    if (key.empty()) {
        return true;
    }
    const std::string list = std::string(",") + value + ",";
    return list == ",all," || list.find("," + key + ",") != std::string::npos;
}

// Skips the test, or fails it when the back end of that key is required.
#define GLTEST_SKIP_UNLESS_REQUIRED(key, why)                                                                \
    if (gltest::BackendRequired(key)) {                                                                      \
        FAIL() << why << " (required by SONDRELL_REQUIRE_GL)";                                               \
    } else                                                                                                   \
        GTEST_SKIP() << why

#define GLTEST_REQUIRE_WINDOW_SYSTEM()                                                                       \
    if (!gltest::WindowSystem::Available()) {                                                                \
        GLTEST_SKIP_UNLESS_REQUIRED("", "no X display: run under xvfb-run");                                 \
    }

// Shader sources every back end's driver accepts.
struct Sources {
    const char* vertex;
    const char* fragment;
};

#define GLTEST_BACKEND(NS, KEY, VERTEX, FRAGMENT)                                                            \
    struct NS##Backend {                                                                                     \
        static constexpr v::GLBackend kind = v::NS::kBackend;                                                \
        static constexpr const char* key = KEY;                                                              \
        using Device = v::NS::PdrRenderDevice;                                                               \
        using Context = v::NS::PdrRenderContext;                                                             \
        using Native = v::NS::PdrNativeRenderContext;                                                        \
        using Buffer = v::NS::PdrBuffer;                                                                     \
        using Framebuffer = v::NS::PdrFramebuffer;                                                           \
        using PlatformShader = v::NS::PdrShader;                                                             \
        using Program = v::NS::PdrProgram;                                                                   \
        using ProgramParameter = v::NS::PdrProgramParameter;                                                 \
        using Texture2D = v::NS::PdrTexture2D;                                                               \
        static bool Register(bool noProbe) { return v::NS::CheckAndRegisterRenderDevice(noProbe); }          \
        static void FillFlags(v::RenderDeviceCapabilities& caps, int major, int minor,                       \
                              const std::function<bool(const std::string&)>& has) {                          \
            v::NS::FillCapabilityFlags(caps, major, minor, has);                                             \
        }                                                                                                    \
        static Sources Shaders() { return {VERTEX, FRAGMENT}; }                                              \
        static std::int64_t PixelBytes(v::TextureFormat::Type format) {                                      \
            return v::NS::GetGLPixelBytes(format);                                                           \
        }                                                                                                    \
    };

GLTEST_BACKEND(
    gl2, "GL2",
    "#version 120\nattribute vec2 a_position;\nvoid main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n",
    "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n")
GLTEST_BACKEND(
    gl3, "GL3",
    "#version 150 core\nin vec2 a_position;\nvoid main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n",
    "#version 150 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0); }\n")
GLTEST_BACKEND(
    es2, "ES2",
    "#version 100\nattribute vec2 a_position;\nvoid main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n",
    "#version 100\nprecision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n")
GLTEST_BACKEND(
    es3, "ES3",
    "#version 300 es\nin vec2 a_position;\nvoid main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n",
    "#version 300 es\nprecision mediump float;\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0); "
    "}\n")

#undef GLTEST_BACKEND

using Backends = testing::Types<gl2Backend, gl3Backend, es2Backend, es3Backend>;

struct BackendNames {
    template <typename T>
    static std::string GetName(int) {
        return T::key;
    }
};

} // namespace gltest
