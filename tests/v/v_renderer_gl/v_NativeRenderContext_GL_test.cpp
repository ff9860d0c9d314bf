/*
 * Checks, once per back end, the window and OpenGL context that a native render context makes from
 * its creation parameters. Each test constructs a Native, which leaves its context current, and
 * then looks at it through GLFW, OpenGL and the lines it logs. GLFW's window hints are global and
 * feed into window creation, so the fixture resets them before and after each test.
 */
#include "v/v_renderer_gl/v_RenderDevice_GL_testutil.h"

#include "v/v_render/v_RenderDevice_testutil.h"

#include <Poco/Exception.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using rendertest::LogCapture;

namespace {

// Registered while static objects are initialised, before the tests start. GoogleTest owns the
// environment and deletes it; the variable exists only to run the registration.
testing::Environment* const kNativeContextWindowSystem =
    testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

template <typename B>
class GLNativeContext : public testing::Test {
protected:
    void SetUp() override {
        GLTEST_REQUIRE_WINDOW_SYSTEM();
        // Hints persist in GLFW until they are changed, so those of an earlier test would shape
        // this window.
        glfwDefaultWindowHints();
        if (!B::Register(false)) {
            GLTEST_SKIP_UNLESS_REQUIRED(B::key, B::key << " contexts do not come up on this display");
        }
    }
    void TearDown() override {
        // TearDown also runs after SetUp has skipped, when there may be no window system to call
        // into.
        if (gltest::WindowSystem::Available()) {
            glfwDefaultWindowHints();
        }
    }

    // Bits of an attachment of the window's framebuffer (GL_DEPTH or GL_STENCIL).
    static GLint AttachmentBits(GLenum attachment, GLenum parameter) {
        // A failed query leaves the value alone, so -1 makes the comparison with a requested size
        // fail.
        GLint bits = -1;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, parameter, &bits);
        return bits;
    }

    static std::string Channel() {
        return std::string("v.") + v::GetGLBackendSpace(B::kind) + ".PdrNativeRenderContext";
    }
};

TYPED_TEST_SUITE(GLNativeContext, gltest::Backends, gltest::BackendNames);

TYPED_TEST(GLNativeContext, EmptyParametersGiveAHiddenDecoratedWindow) {
    // This level leaves out the CONSTRUCT line that the PRIO_DEBUG capture in
    // FailedWindowLeavesNoContext sees, hence two lines here.
    LogCapture capture(this->Channel(), Poco::Message::PRIO_NOTICE);
    typename TypeParam::Native native(v::VarMap(), nullptr);
    GLFWwindow* window = native.GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(glfwGetCurrentContext(), window);
    // Framebuffer 0 is the window's own.
    EXPECT_EQ(native.GetFramebuffer(), 0u);
    EXPECT_EQ(glfwGetWindowAttrib(window, GLFW_VISIBLE), GLFW_FALSE);
    EXPECT_EQ(glfwGetWindowAttrib(window, GLFW_DECORATED), GLFW_TRUE);
    int width = 0;
    int height = 0;
    glfwGetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(glfwGetWindowAttrib(window, GLFW_CLIENT_API),
              v::IsGLES(TypeParam::kind) ? GLFW_OPENGL_ES_API : GLFW_OPENGL_API);
    if (TypeParam::kind == v::GLBackend::GL3) {
        EXPECT_EQ(glfwGetWindowAttrib(window, GLFW_OPENGL_PROFILE), GLFW_OPENGL_CORE_PROFILE);
        // The newest version the driver offers comes first.
        EXPECT_GE(glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MAJOR) * 10 +
                      glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MINOR),
                  32);
    }
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"Init...", "Init... DONE!"}));
}

TYPED_TEST(GLNativeContext, FramebufferParameters) {
    struct Case {
        const char* label;
        v::VarMap parameters;
        bool decorated;
        int depth;
        int stencil;
    };
    v::VarMap full;
    full["undecorated"] = true;
    full["depth"] = 24;
    full["stencil"] = 8;
    full["multisample"] = 4;
    v::VarMap text;
    // A number given as text has to be converted to the same 24 bits.
    text["depth"] = std::string("24");
    v::VarMap others;
    others["window"] = 5; // not a creation parameter
    others["undecorated"] = false;
    const Case cases[] = {
        {"all four", full, false, 24, 8},
        {"depth given as text", text, true, 24, 0},
        {"unknown keys ignored", others, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        typename TypeParam::Native native(c.parameters, nullptr);
        ASSERT_NE(native.GetWindow(), nullptr);
        EXPECT_EQ(glfwGetWindowAttrib(native.GetWindow(), GLFW_DECORATED),
                  c.decorated ? GLFW_TRUE : GLFW_FALSE);
        // Bits are requested, not guaranteed: at least what was asked for must be there.
        if (epoxy_gl_version() >= 30) {
            // A size of 0 means the case did not ask for any; the driver may provide bits all the
            // same, so nothing is checked.
            if (c.depth > 0) {
                EXPECT_GE(this->AttachmentBits(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE), c.depth);
            }
            if (c.stencil > 0) {
                EXPECT_GE(this->AttachmentBits(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE),
                          c.stencil);
            }
        }
    }
}

TYPED_TEST(GLNativeContext, EmptyParameterValueThrows) {
    v::VarMap parameters;
    // The key is present but holds an empty Var, unlike a missing key, which is accepted.
    parameters["depth"] = Poco::Dynamic::Var();
    try {
        typename TypeParam::Native native(parameters, nullptr);
        FAIL() << "an empty depth value must throw";
    } catch (const Poco::InvalidAccessException& e) {
        EXPECT_EQ(e.message(), "Can not convert empty value.");
    }
}

TYPED_TEST(GLNativeContext, FailedWindowLeavesNoContext) {
    LogCapture capture(this->Channel(), Poco::Message::PRIO_DEBUG);
    // No frame buffer configuration of this display offers stereo.
    glfwWindowHint(GLFW_STEREO, GLFW_TRUE);
    // Held by pointer so that it can be destroyed before the log is read; the DESTRUCT line is
    // part of the expectation.
    auto native = std::make_unique<typename TypeParam::Native>(v::VarMap(), nullptr);
    EXPECT_EQ(native->GetWindow(), nullptr);
    EXPECT_EQ(glfwGetCurrentContext(), nullptr);
    // Without a window both calls must do nothing. They log nothing either, or the count of five
    // lines below would be off.
    native->MakeCurrent();
    native->SwapBuffers();
    native.reset();
    const std::vector<std::string>& lines = capture.Lines();
    ASSERT_EQ(lines.size(), 5u);
    // rfind with position 0 tests for a prefix; the ID after it is left open.
    EXPECT_EQ(lines[0].rfind("CONSTRUCT: ID[", 0), 0u);
    EXPECT_EQ(lines[1], "Init...");
    EXPECT_EQ(lines[2], "ERROR: glfwCreateWindow() failed!"); // once, also after several versions
    EXPECT_EQ(lines[3], "Init... DONE!");
    EXPECT_EQ(lines[4].rfind("DESTRUCT: ID[", 0), 0u);
}

TYPED_TEST(GLNativeContext, SharedContextsSeeEachOthersObjects) {
    typename TypeParam::Native first(v::VarMap(), nullptr);
    // The second argument names the context to share objects with.
    typename TypeParam::Native second(v::VarMap(), &first);
    ASSERT_NE(second.GetWindow(), nullptr);
    EXPECT_EQ(glfwGetCurrentContext(), second.GetWindow());
    GLuint name = 0;
    // glGenBuffers only reserves a name. The buffer exists from its first binding on, and
    // glIsBuffer says no until then, so it is bound once and unbound.
    glGenBuffers(1, &name);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    first.MakeCurrent();
    EXPECT_EQ(glfwGetCurrentContext(), first.GetWindow());
    EXPECT_EQ(glIsBuffer(name), GL_TRUE);
    glDeleteBuffers(1, &name);
}

} // namespace
