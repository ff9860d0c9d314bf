/*
 * Checks how each back end registers when its probe fails, when it may succeed and when it is left
 * out, and then how the default device follows a preference list. The tests steer the probe
 * through GLFW window hints and judge it by captured log lines and the factory registry. Hints and
 * registry are shared by the whole process, so the fixture resets the hints around each test,
 * while a registration stays for the tests after it.
 */
#include "v/v_renderer_gl/v_RenderDevice_GL_testutil.h"

#include "v/v_render/v_RenderDevice_testutil.h"

#include <gtest/gtest.h>

#include <string>

using rendertest::LogCapture;

namespace {

// The initialiser runs before main, early enough for RUN_ALL_TESTS to set the environment up.
// GoogleTest owns the object, so it must not be deleted.
testing::Environment* const kProbeWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

template <typename B>
class GLProbe : public testing::Test {
protected:
    void SetUp() override {
        GLTEST_REQUIRE_WINDOW_SYSTEM();
        // Hints persist in GLFW until they are reset, so one left by other code could change the
        // outcome of a probe.
        glfwDefaultWindowHints();
    }
    void TearDown() override {
        // GLFW calls need an initialised library, which is missing if SetUp skipped.
        if (gltest::WindowSystem::Available()) {
            glfwDefaultWindowHints();
        }
    }
    static std::string Name() {
        return std::string("v.") + v::GetGLBackendSpace(B::kind) + ".CheckAndRegisterRenderDevice";
    }
    // Looks into the registry itself, so that the return value of Register can be checked against
    // it.
    static bool Registered() { return v::RenderDevice::GetFactoryRegistry().count(B::key) != 0; }
};

TYPED_TEST_SUITE(GLProbe, gltest::Backends, gltest::BackendNames);

// Registration happens once per process, so the failing probe is tried before any that
// succeeds (each test runs in its own process under CTest).
TYPED_TEST(GLProbe, FailedProbeRegistersNothing) {
    if (this->Registered()) {
        GTEST_SKIP() << "registered by an earlier test of this process";
    }
    LogCapture capture("v", Poco::Message::PRIO_INFORMATION);
    // GLFW treats stereo as a hard constraint: creating the window fails instead of falling back
    // to a near match.
    glfwWindowHint(GLFW_STEREO, GLFW_TRUE); // no configuration of the display offers it
    EXPECT_FALSE(TypeParam::Register(false));
    EXPECT_FALSE(this->Registered());
    // Comparing the whole list also proves that no success line was logged.
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{this->Name() + "..."});
}

// Passes with either outcome, as long as the return value, the registry and the log agree.
TYPED_TEST(GLProbe, ProbeReportsWhetherTheContextComesUp) {
    LogCapture capture("v", Poco::Message::PRIO_INFORMATION);
    const bool registered = TypeParam::Register(false);
    std::cout << "[ PROBE    ] " << TypeParam::key << ": " << (registered ? "comes up" : "not available")
              << std::endl;
    EXPECT_EQ(this->Registered(), registered);
    if (registered) {
        EXPECT_EQ(capture.Lines(),
                  (std::vector<std::string>{this->Name() + "...", this->Name() + "... SUCCESS!"}));
        // A device of the back end can be made and says what it runs on.
        std::unique_ptr<v::RenderDevice> device(v::RenderDevice::CreateRenderDevice(TypeParam::key));
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->GetName(), TypeParam::key);
        std::cout << "[ PROBE    ] " << TypeParam::key << ": " << device->GetInformation("VERSION") << " / "
                  << device->GetInformation("SHADING_LANGUAGE_VERSION") << std::endl;
    } else {
        EXPECT_EQ(capture.Lines(), std::vector<std::string>{this->Name() + "..."});
    }
}

TYPED_TEST(GLProbe, WithoutProbingEveryBackEndRegisters) {
    LogCapture capture("v", Poco::Message::PRIO_INFORMATION);
    // Success despite this hint shows that no context was tried.
    glfwWindowHint(GLFW_STEREO, GLFW_TRUE); // would fail a probe
    EXPECT_TRUE(TypeParam::Register(true));
    EXPECT_TRUE(this->Registered());
    EXPECT_EQ(capture.Lines(),
              (std::vector<std::string>{this->Name() + "...", this->Name() + "... Not probing!",
                                        this->Name() + "... SUCCESS!"}));
}

// The application's selection: its preference list over the registered back ends.
TEST(GLProbeSelection, ApplicationPreferenceSelectsARegisteredBackEnd) {
    GLTEST_REQUIRE_WINDOW_SYSTEM();
    const bool gl2 = gltest::gl2Backend::Register(false);
    const bool gl3 = gltest::gl3Backend::Register(false);
    gltest::es2Backend::Register(false);
    gltest::es3Backend::Register(false);
    if (!gl2 && !gl3) {
        GLTEST_SKIP_UNLESS_REQUIRED("GL2", "no desktop OpenGL context on this display");
    }
    // GL3 stands before GL2, so GL2 is expected only where GL3 did not register.
    v::RenderDevice::PreferredRenderDevices = {"", "GL3", "GL2", "DX9"};
    v::RenderDevice* device = v::RenderDevice::GetDefaultRenderDevice(true);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetName(), gl3 ? "GL3" : "GL2");
    // Released so that the next request has to choose again from the new list.
    v::RenderDevice::ReleaseDefaultRenderDevice();
    v::RenderDevice::PreferredRenderDevices = {"ES2"};
    device = v::RenderDevice::GetDefaultRenderDevice(true);
    // Only the presence of a device is checked, not its name, because ES2 may not have registered
    // here.
    ASSERT_NE(device, nullptr);
    v::RenderDevice::ReleaseDefaultRenderDevice();
    // The list is static and would otherwise affect later tests of the process.
    v::RenderDevice::PreferredRenderDevices.clear();
}

} // namespace
