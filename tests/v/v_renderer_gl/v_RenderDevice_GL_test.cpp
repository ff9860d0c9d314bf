/*
 * Tests what the GL2, GL3, ES2 and ES3 back ends report about a driver, and how their devices
 * create contexts and try out shaders. The plain tests feed literal strings, versions and
 * extension sets to the parsers, flag functions and constant tables, and make no context. The
 * typed GLDevice tests run once per back end on a real device: a global environment starts the
 * window system, the fixture then skips or fails if the back end does not come up, and the test
 * body builds its own device. Tests that change an environment variable or the default context
 * parameters put them back.
 */
#include "v/v_renderer_gl/v_RenderDevice_GL_testutil.h"

#include "v/v_render/v_RenderDevice_testutil.h"
#include "v_renderer_gl/v_GL_Tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

using rendertest::LogCapture;

namespace {

// The initialiser registers the environment while globals are set up, before gtest starts its run,
// and gtest then owns the object. Registering a second one in the same program does no damage,
// because glfwInit returns GLFW_TRUE at once when the library is already initialised.
testing::Environment* const kDeviceWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

// The switch that turns a back end that does not start from a skip into a failure.
TEST(GLRequiredBackends, SwitchListsKeysOrAll) {
    struct Case {
        const char* value; // null: unset
        const char* key;
        bool required;
    };
    // BackendRequired puts commas round both the list and the key, so a key has to match a whole
    // entry: ",GL22," does not contain ",GL2,". The empty key asks whether anything is required,
    // which holds for a non-empty value and not for an empty or unset one.
    const Case cases[] = {
        {nullptr, "GL3", false},  {"", "GL3", false},        {"", "", false},
        {"all", "ES2", true},     {"all", "", true},         {"GL2,ES2", "ES2", true},
        {"GL2,ES2", "GL2", true}, {"GL2,ES2", "GL3", false}, {"GL2", "", true},
        {"GL22", "GL2", false},   {"ES3", "ES", false},
    };
    const char* saved = std::getenv("SONDRELL_REQUIRE_GL");
    // The text is copied because the setenv and unsetenv calls below may invalidate what getenv
    // returned. The pointer itself is afterwards just compared with null.
    const std::string restore = saved != nullptr ? saved : "";
    for (const Case& c : cases) {
        if (c.value == nullptr) {
            unsetenv("SONDRELL_REQUIRE_GL");
        } else {
            setenv("SONDRELL_REQUIRE_GL", c.value, 1);
        }
        EXPECT_EQ(gltest::BackendRequired(c.key), c.required)
            << (c.value != nullptr ? c.value : "(unset)") << " / " << c.key;
    }
    // The skip macros of other tests read this variable, so its first state has to come back, with
    // unset kept apart from empty.
    if (saved != nullptr) {
        setenv("SONDRELL_REQUIRE_GL", restore.c_str(), 1);
    } else {
        unsetenv("SONDRELL_REQUIRE_GL");
    }
}

TEST(GLVersionStrings, DesktopVersion) {
    struct Case {
        const char* text;
        int major;
        int minor;
    };
    // A '.' is needed: "4" gives 0 and 0. What follows the second number does no harm here, so
    // "2.1.2 NVIDIA 470.1" still gives 2 and 1.
    const Case cases[] = {
        {"2.1.2 NVIDIA 470.1", 2, 1},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 4, 5},
        {"3.3.0", 3, 3},
        {"4", 0, 0},
        {"", 0, 0},
        {"x.y", 0, 0},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that the parser writes both outputs even when it finds no
        // version, since those rows expect 0.
        int major = -1;
        int minor = -1;
        v::ParseGLVersionString(c.text, major, minor);
        EXPECT_EQ(major, c.major) << c.text;
        EXPECT_EQ(minor, c.minor) << c.text;
    }
}

TEST(GLVersionStrings, ESVersion) {
    struct Case {
        const char* text;
        int major;
        int minor;
    };
    // Major and minor are parsed apart, so one can fail while the other keeps its value. This is
    // stricter than the desktop parser, which takes a third number in its stride: "2.1.2" gives
    // minor 1 there, but "3.1.4" gives minor 0 here.
    const Case cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", 3, 2},
        {"OpenGL ES 2.0", 2, 0},
        {"OpenGL ES 3 build", 0, 0}, // no '.'
        {"OpenGL ES 3.1.4 x", 3, 0}, // the minor text "1.4" does not parse
        {"OpenGL ES x.2", 0, 2},     // a part that does not parse stays 0
        {"OpenGL", 0, 0},            // shorter than the standard prefix
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        int major = -1;
        int minor = -1;
        v::ParseGLESVersionString(c.text, major, minor);
        EXPECT_EQ(major, c.major) << c.text;
        EXPECT_EQ(minor, c.minor) << c.text;
    }
}

TEST(GLVersionStrings, ShadingLanguageVersion) {
    struct Case {
        const char* text;
        std::size_t prefix;
        int expected;
    };
    // The result is the major number times 100 plus the two-digit minor, so "4.60" gives 460. The
    // second field is the count of characters to skip first: "OpenGL ES GLSL ES " with its last
    // space has 18, and the same text without that space has 17, which leaves nothing to parse and
    // gives 0.
    const Case cases[] = {
        {"4.60 NVIDIA", 0, 460},
        {"1.20", 0, 120},
        {"1.50", 0, 150},
        {"4.60.0", 0, 0}, // the second '.' fails the parse
        {"OpenGL ES GLSL ES 3.00", 18, 300},
        {"OpenGL ES GLSL ES 3.20", 18, 320},
        {"OpenGL ES GLSL ES", 18, 0}, // shorter than the prefix
        {"450", 0, 0},                // no '.'
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(v::ParseShadingLanguageVersion(c.text, c.prefix), c.expected) << c.text;
    }
}

// Capability flags by back end, context version and advertised extensions.
struct FlagCase {
    const char* label;
    v::GLBackend backend;
    int major;
    int minor;
    // The complete set the pretended driver advertises; a name that is not in it counts as absent.
    std::set<std::string> extensions;
    // Checks just the flags the row is about, so a flag it does not mention may have either value.
    std::function<void(const v::RenderDeviceCapabilities&)> check;
};

// Turns the back end stored in a table row into a call on the matching traits type. The typed
// tests pick that type at compile time, but here one table mixes the back ends, so the choice has
// to be made at run time. A new back end needs a case here, or its rows would be checked against
// flags that were not filled in.
void FillFlags(v::GLBackend backend, v::RenderDeviceCapabilities& caps, int major, int minor,
               const std::function<bool(const std::string&)>& has) {
    switch (backend) {
    case v::GLBackend::GL2:
        return gltest::gl2Backend::FillFlags(caps, major, minor, has);
    case v::GLBackend::GL3:
        return gltest::gl3Backend::FillFlags(caps, major, minor, has);
    case v::GLBackend::ES2:
        return gltest::es2Backend::FillFlags(caps, major, minor, has);
    case v::GLBackend::ES3:
        return gltest::es3Backend::FillFlags(caps, major, minor, has);
    }
}

TEST(GLCapabilityFlags, ByVersionAndExtensions) {
    using Caps = v::RenderDeviceCapabilities;
    // Neighbouring rows differ in one condition, version or extension, so that a failing row
    // points to the rule behind the flag. The has function passed to FillFlags is the sole source
    // of extension names, which lets versions be tried that the local driver does not offer.
    const FlagCase cases[] = {
        {"GL3 on 3.2 without swizzle extension",
         v::GLBackend::GL3,
         3,
         2,
         {},
         [](const Caps& c) {
             // Version 3.2 alone brings geometry shaders, framebuffer objects and instancing, but
             // swizzle needs its extension at this version, as the next row shows.
             EXPECT_FALSE(c.textureSwizzle);
             EXPECT_TRUE(c.shaderGeometry);
             EXPECT_TRUE(c.framebufferObject);
             EXPECT_TRUE(c.instancingDraw);
             EXPECT_FALSE(c.bufferStorage);
             EXPECT_FALSE(c.multisample);
         }},
        {"GL3 on 3.2 with swizzle extension",
         v::GLBackend::GL3,
         3,
         2,
         {"GL_ARB_texture_swizzle"},
         [](const Caps& c) { EXPECT_TRUE(c.textureSwizzle); }},
        {"GL3 on 3.3 and 4.x",
         v::GLBackend::GL3,
         4,
         0,
         {},
         [](const Caps& c) {
             // The row passes 4.0 with no extensions, so swizzle here follows from the version.
             EXPECT_TRUE(c.textureSwizzle);
             EXPECT_TRUE(c.shaderGeometry);
         }},
        {"GL3 buffer storage needs both extensions",
         v::GLBackend::GL3,
         4,
         5,
         {"GL_ARB_buffer_storage"},
         [](const Caps& c) { EXPECT_FALSE(c.bufferStorage); }},
        {"GL3 buffer storage with invalidation",
         v::GLBackend::GL3,
         4,
         5,
         {"GL_ARB_buffer_storage", "GL_ARB_invalidate_subdata", "GL_ARB_compute_shader", "GL_KHR_debug"},
         [](const Caps& c) {
             // With GL_ARB_invalidate_subdata added, buffer storage turns on, while the row above
             // with one of the two tokens leaves it off. Tessellation stays off although the
             // version is 4.5, because its token is not in the set: this back end does not derive
             // it from the version.
             EXPECT_TRUE(c.bufferStorage);
             EXPECT_TRUE(c.shaderCompute);
             EXPECT_TRUE(c.debugOutput);
             EXPECT_FALSE(c.shaderTessellation);
         }},
        {"ES3 on 3.0",
         v::GLBackend::ES3,
         3,
         0,
         {},
         [](const Caps& c) {
             // The baseline for ES3: samplers and swizzle are there from 3.0, and the flags
             // expected false need a later version or a token.
             EXPECT_FALSE(c.shaderCompute);
             EXPECT_FALSE(c.textureShaderStore);
             EXPECT_FALSE(c.bufferShaderStore);
             EXPECT_FALSE(c.textureStorage);
             EXPECT_FALSE(c.shaderGeometry);
             EXPECT_TRUE(c.textureSampler);
             EXPECT_TRUE(c.textureSwizzle);
         }},
        {"ES3 on 3.0 with texture storage token",
         v::GLBackend::ES3,
         3,
         0,
         {"GL_EXT_texture_storage"},
         [](const Caps& c) { EXPECT_TRUE(c.textureStorage); }},
        {"ES3 on 3.1",
         v::GLBackend::ES3,
         3,
         1,
         {"GL_OES_geometry_shader"},
         [](const Caps& c) {
             // Going from 3.0 to 3.1 turns on compute and both shader stores. Geometry comes from
             // the OES token, and that token does not bring tessellation with it.
             EXPECT_TRUE(c.shaderCompute);
             EXPECT_TRUE(c.textureShaderStore);
             EXPECT_TRUE(c.bufferShaderStore);
             EXPECT_TRUE(c.shaderGeometry);
             EXPECT_FALSE(c.shaderTessellation);
         }},
        {"ES3 on 3.2",
         v::GLBackend::ES3,
         3,
         2,
         {},
         [](const Caps& c) {
             // At 3.2 geometry and tessellation need no token any more.
             EXPECT_TRUE(c.shaderGeometry);
             EXPECT_TRUE(c.shaderTessellation);
             EXPECT_FALSE(c.bufferStorage);
         }},
        {"ES2 without tokens",
         v::GLBackend::ES2,
         2,
         0,
         {},
         [](const Caps& c) {
             EXPECT_TRUE(c.framebufferObject);
             EXPECT_FALSE(c.textureDepth);
             EXPECT_FALSE(c.textureArray);
             EXPECT_FALSE(c.textureSampler);
             EXPECT_FALSE(c.instancingDraw);
         }},
        {"ES2 with tokens",
         v::GLBackend::ES2,
         3,
         2,
         {"GL_OES_depth_texture", "GL_EXT_draw_instanced"},
         [](const Caps& c) {
             // Version 3.2 is passed on purpose: on ES3 it would turn geometry shaders on, but
             // this back end goes by the tokens.
             EXPECT_TRUE(c.textureDepth);
             EXPECT_TRUE(c.instancingDraw);
             EXPECT_FALSE(c.shaderGeometry); // whatever the context's version
         }},
        {"GL2 by extensions only",
         v::GLBackend::GL2,
         4,
         5,
         {"GL_EXT_framebuffer_object", "GL_EXT_texture_array"},
         [](const Caps& c) {
             // Depth textures are on without a token of their own. Geometry and swizzle stay off
             // at 4.5, since the version does not raise these flags on this back end.
             EXPECT_TRUE(c.framebufferObject);
             EXPECT_TRUE(c.textureArray);
             EXPECT_TRUE(c.textureDepth);
             EXPECT_FALSE(c.shaderGeometry);
             EXPECT_FALSE(c.textureSwizzle);
         }},
        {"GL2 without framebuffer objects",
         v::GLBackend::GL2,
         2,
         1,
         {},
         [](const Caps& c) { EXPECT_FALSE(c.framebufferObject); }},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh object per row keeps a flag set for one row from satisfying the next.
        v::RenderDeviceCapabilities caps;
        FillFlags(c.backend, caps, c.major, c.minor,
                  [&c](const std::string& name) { return c.extensions.count(name) != 0; });
        c.check(caps);
    }
}

// Gate for the tests that need a real device. When SetUp skips or fails fatally, gtest does not
// run the test body, so the bodies may build a device without asking again.
template <typename B>
class GLDevice : public testing::Test {
protected:
    void SetUp() override {
        // The display is checked first, as no back end can make a context without it. The macro
        // uses the empty key, so a missing display is a failure as soon as SONDRELL_REQUIRE_GL has
        // any non-empty value.
        GLTEST_REQUIRE_WINDOW_SYSTEM();
        // From here the back end's own key decides: with "GL2,ES2" in the variable, a GL3 that
        // does not register is skipped and a GL2 that does not register fails.
        if (!B::Register(false)) {
            GLTEST_SKIP_UNLESS_REQUIRED(B::key, B::key << " contexts do not come up on this display");
        }
    }
};

TYPED_TEST_SUITE(GLDevice, gltest::Backends, gltest::BackendNames);

TYPED_TEST(GLDevice, InitialisationRecordsDriver) {
    using B = TypeParam;
    const std::string channel = std::string("v.") + v::GetGLBackendSpace(B::kind) + ".PdrRenderDevice";
    // The capture has to exist before the device, because the lines checked at the end are written
    // while the device is constructed.
    LogCapture capture(channel, Poco::Message::PRIO_NOTICE);
    auto device = std::make_unique<typename B::Device>();

    EXPECT_EQ(device->GetName(), B::key);
    const v::VarMap& props = device->GetProperties();
    EXPECT_EQ(props.GetString("api"), v::IsGLES(B::kind) ? "ES" : "GL");
    ASSERT_NE(device->GetNativeContext(), nullptr);
    // The property holds the window pointer as an integer, so it is compared through intptr_t.
    EXPECT_EQ(props.GetInt64("window"),
              reinterpret_cast<std::intptr_t>(device->GetNativeContext()->GetWindow()));
    EXPECT_NE(props.GetInt64("window"), 0);

    const std::string version = device->GetInformation("VERSION");
    EXPECT_FALSE(version.empty());
    EXPECT_FALSE(device->GetInformation("RENDERER").empty());
    EXPECT_FALSE(device->GetInformation("VENDOR").empty());
    const std::string shading = device->GetInformation("SHADING_LANGUAGE_VERSION");
    EXPECT_FALSE(shading.empty());

    int major = 0;
    int minor = 0;
    // The expected numbers come from the driver's own string through the parsers tested above, so
    // this checks what the device records and holds for any driver version.
    if (v::IsGLES(B::kind)) {
        v::ParseGLESVersionString(version, major, minor);
    } else {
        v::ParseGLVersionString(version, major, minor);
    }
    EXPECT_EQ(props.GetInt("majorversion", -1), major);
    EXPECT_EQ(props.GetInt("minorversion", -1), minor);
    if (B::kind == v::GLBackend::ES2) {
        EXPECT_FALSE(props.Has("shadingversion"));
    } else {
        // ES3 puts the 18 characters "OpenGL ES GLSL ES " before the number, while desktop strings
        // start with the number.
        EXPECT_EQ(props.GetInt("shadingversion", -1),
                  v::ParseShadingLanguageVersion(shading, B::kind == v::GLBackend::ES3 ? 18 : 0));
        // Both sides above would agree on 0 if the string did not parse; this bound catches that.
        EXPECT_GE(props.GetInt("shadingversion", -1), 100);
    }
    if (B::kind == v::GLBackend::GL3) {
        // Version 3.2 becomes 32, the lowest context this back end may run on.
        EXPECT_GE(major * 10 + minor, 32);
    }

    const v::RenderDeviceCapabilities& caps = device->GetCapabilities();
    // Limits differ from driver to driver, so most are merely checked to have been filled in.
    // Exact values are expected where the back end fixes them, as for the draw buffers, samples
    // and compute units of ES2 below.
    EXPECT_GT(caps.maxTextureSize, 0);
    EXPECT_GT(caps.maxViewportDims[0], 0);
    EXPECT_GT(caps.maxViewportDims[1], 0);
    EXPECT_GT(caps.maxVertexAttributes, 0);
    EXPECT_GT(caps.maxTextureUnitsFragment, 0);
    EXPECT_TRUE(caps.framebufferObject);
    EXPECT_FALSE(caps.multisample);
    if (v::IsGLES(B::kind)) {
        EXPECT_EQ(caps.maxTextureUnits, caps.maxTextureUnitsFragment);
    }
    if (B::kind == v::GLBackend::ES2) {
        EXPECT_EQ(caps.maxDrawBuffers, 1);
        EXPECT_EQ(caps.maxSamples, 0);
        EXPECT_EQ(caps.maxTextureUnitsCompute, 0);
    } else {
        EXPECT_GE(caps.maxDrawBuffers, 1);
    }

    // The extension list: indexed names joined by single spaces on GL3 and ES3.
    const std::string extensions = device->GetInformation("EXTENSIONS");
    EXPECT_EQ(extensions.find("  "), std::string::npos);
    if (!extensions.empty()) {
        EXPECT_NE(extensions.front(), ' ');
        // On GL2 and ES2 a space at the end of the list is let through; the joined lists must not
        // have one.
        if (B::kind == v::GLBackend::GL3 || B::kind == v::GLBackend::ES3) {
            EXPECT_NE(extensions.back(), ' ');
        }
    }

    const std::string banner(80, '/');
    const std::vector<std::string>& lines = capture.Lines();
    // Eight is the shortest log the indexes below allow: "Init...", a banner, four driver lines, a
    // banner and the closing line. At that length lines[6] and lines[size - 2] are the same
    // banner. The assertion stops the test before an index can run past the end.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines.front(), "Init...");
    EXPECT_EQ(lines[1], banner);
    EXPECT_EQ(lines[2], "VERSION                  : " + version);
    EXPECT_EQ(lines[5], "SHADING_LANGUAGE_VERSION : " + shading);
    EXPECT_EQ(lines[6], banner);
    EXPECT_EQ(lines.back(), "Init... DONE!");
    // Counted from the end, because the number of lines before it varies: the extension heading,
    // for one, is written on ES back ends and not on desktop ones.
    EXPECT_EQ(lines[lines.size() - 2], banner);
    EXPECT_TRUE(capture.Contains("MAX_TEXTURE_SIZE               : " + std::to_string(caps.maxTextureSize)));
    EXPECT_EQ(capture.Contains("OpenGL ES Extensions:"), v::IsGLES(B::kind));
}

TYPED_TEST(GLDevice, CreateRenderContextMergesDefaults) {
    using B = TypeParam;
    // The defaults are static and shared by every device in the process, hence the copy here and
    // the restore after the inner block.
    const v::VarMap savedDefaults = v::RenderDevice::DefaultContextParameters;
    v::RenderDevice::DefaultContextParameters["depth"] = 24;
    {
        // The block ends the contexts and the device while the changed defaults are still in
        // force. Locals die in reverse order, so both contexts go before the device that made
        // them.
        auto device = std::make_unique<typename B::Device>();
        v::VarMap parameters;
        parameters["depth"] = 16;
        std::unique_ptr<v::RenderContext> given(device->CreateRenderContext(parameters));
        std::unique_ptr<v::RenderContext> plain(device->CreateRenderContext(v::VarMap()));
        // A given value wins over the default, 16 over 24, and the default fills in what was not
        // given. The line after next checks that merging did not write the 16 back into the shared
        // defaults.
        EXPECT_EQ(given->GetParameters().GetInt("depth"), 16);
        EXPECT_EQ(plain->GetParameters().GetInt("depth"), 24);
        EXPECT_EQ(v::RenderDevice::DefaultContextParameters.GetInt("depth"), 24);
        // Contexts are listed in the order they were created.
        EXPECT_EQ(device->GetContexts(), (std::vector<v::RenderContext*>{given.get(), plain.get()}));
        EXPECT_EQ(given->GetCapabilities().maxTextureSize, device->GetCapabilities().maxTextureSize);
    }
    v::RenderDevice::DefaultContextParameters = savedDefaults;
}

TYPED_TEST(GLDevice, WindowContextSharesWithTheDevice) {
    using B = TypeParam;
    auto device = std::make_unique<typename B::Device>();
    std::unique_ptr<v::RenderContext> context(device->CreateRenderContext(v::VarMap()));
    auto* pdr = static_cast<typename B::Context*>(context.get());

    // Creating a context also makes it the current one.
    EXPECT_EQ(v::RenderContext::GetCurrent(), context.get());
    GLFWwindow* window = pdr->GetNativeContext()->GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(context->GetProperties().GetInt64("window"), reinterpret_cast<std::intptr_t>(window));
    EXPECT_EQ(context->GetDefaultFramebuffer(), 0u);
    EXPECT_NE(window, device->GetNativeContext()->GetWindow());

    // A buffer made in the device's context is visible in the window's context.
    device->GetNativeContext()->MakeCurrent();
    GLuint name = 0;
    glGenBuffers(1, &name);
    // A name from glGenBuffers becomes a buffer object when it is first bound; without this call
    // glIsBuffer would return false even if sharing worked.
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // BeginFrame has to switch to the window's context by itself, which the next line confirms
    // before the shared name is looked up there.
    EXPECT_TRUE(context->BeginFrame());
    EXPECT_EQ(glfwGetCurrentContext(), window);
    EXPECT_EQ(glIsBuffer(name), GL_TRUE);
    glDeleteBuffers(1, &name);
    context->EndFrame();
    context->Present();
}

TYPED_TEST(GLDevice, ShaderTests) {
    using B = TypeParam;
    auto device = std::make_unique<typename B::Device>();
    const gltest::Sources sources = B::Shaders();
    const v::RenderDeviceCapabilities& caps = device->GetCapabilities();

    // A marker that shows whether a call wrote to the log: success must leave it alone, and a
    // failure must replace it. Stages go by index: 0 vertex, 1 tessellation, 3 geometry, 4
    // fragment, 5 compute.
    std::string log = "untouched";
    EXPECT_TRUE(device->TestCompileShader(0, sources.vertex, log));
    EXPECT_EQ(log, "untouched");
    EXPECT_TRUE(device->TestCompileShader(4, sources.fragment, log));

    // An empty source is refused before the stage is looked at.
    EXPECT_FALSE(device->TestCompileShader(3, "", log));
    EXPECT_EQ(log, "ERROR: 0:0: empty source string!");

    log = "untouched";
    EXPECT_FALSE(device->TestCompileShader(0, "#version 100\nvoid main() { this is not glsl }\n", log));
    EXPECT_NE(log, "untouched");
    EXPECT_FALSE(log.empty());

    // A stage the capabilities rule out is refused with a fixed message. On devices that have the
    // stage, the check is left out, as this source is not meant to compile there.
    if (!caps.shaderGeometry) {
        EXPECT_FALSE(device->TestCompileShader(3, "void main() {}", log));
        EXPECT_EQ(log, "ERROR: 0:0: geometry shader stage not supported!");
    }
    if (!caps.shaderTessellation) {
        EXPECT_FALSE(device->TestCompileShader(1, "void main() {}", log));
        EXPECT_EQ(log, "ERROR: 0:0: tessellation shader stages not supported!");
    }
    if (!caps.shaderCompute) {
        EXPECT_FALSE(device->TestCompileShader(5, "void main() {}", log));
        EXPECT_EQ(log, "ERROR: 0:0: compute shader stage not supported!");
    }

    v::RenderDevice::StageSources stages;
    v::RenderDevice::StageSources logs;
    std::string linkLog = "untouched";
    stages[0] = sources.vertex;
    stages[4] = sources.fragment;
    EXPECT_TRUE(device->TestLinkProgram(stages, logs, linkLog));
    EXPECT_EQ(linkLog, "untouched");

    // The fragment source may not be empty, whereas the other empty entries in the successful link
    // above count as stages that are not used.
    stages[4].clear();
    EXPECT_FALSE(device->TestLinkProgram(stages, logs, linkLog));
    EXPECT_EQ(logs[4], "ERROR: 0:0: empty source string!");

    if (!caps.shaderGeometry) {
        // The fragment source was cleared above and has to be valid again, so that the geometry
        // stage is the one reason for the failure.
        stages[4] = sources.fragment;
        stages[3] = "void main() {}";
        logs = {};
        logs[4] = "untouched";
        EXPECT_FALSE(device->TestLinkProgram(stages, logs, linkLog));
        EXPECT_EQ(logs[3], "ERROR: 0:0: geometry shader stage not supported!");
        EXPECT_EQ(logs[4], "untouched"); // the fragment stage was not compiled
        stages[3].clear();
    }

    // A vertex stage without main compiles but does not link.
    stages[4] = sources.fragment;
    std::string noMain = sources.vertex;
    // The first "main" in each of the vertex sources is the function's name, so replacing those 4
    // characters leaves a valid shader with no entry point.
    noMain.replace(noMain.find("main"), 4, "helper");
    stages = {noMain, "", "", "", sources.fragment, ""};
    linkLog = "untouched";
    logs = {};
    EXPECT_FALSE(device->TestLinkProgram(stages, logs, linkLog));
    EXPECT_NE(linkLog, "untouched");
    // The vertex stage itself compiled, so its log stays empty and the reason is found in linkLog.
    EXPECT_TRUE(logs[0].empty());
}

TEST(GLTables, DrawStateValuesMapToGLConstants) {
    struct Case {
        GLenum actual;
        GLenum expected;
    };
    // Source and destination blend factors have separate enums and tables, so both are sampled.
    // Patches fall back to GL_POINTS on GL2 and ES2, which have no such primitive. The clear mask
    // drops bits it does not know: CLEAR_DEPTH with an extra 8 gives the depth bit alone.
    const Case cases[] = {
        {v::kGLCompareFunctions[v::CompareFunction::ALWAYS], GL_ALWAYS},
        {v::kGLCompareFunctions[v::CompareFunction::EQUAL], GL_EQUAL},
        {v::kGLCompareFunctions[v::CompareFunction::GEQUAL], GL_GEQUAL},
        {v::kGLCompareFunctions[v::CompareFunction::NOTEQUAL], GL_NOTEQUAL},
        {v::kGLSrcBlendFactors[v::SrcBlendFactor::DST_COLOR], GL_DST_COLOR},
        {v::kGLDstBlendFactors[v::DstBlendFactor::SRC_COLOR], GL_SRC_COLOR},
        {v::kGLSrcBlendFactors[v::SrcBlendFactor::ONE_MINUS_DST_COLOR], GL_ONE_MINUS_DST_COLOR},
        {v::kGLDstBlendFactors[v::DstBlendFactor::ONE_MINUS_SRC_COLOR], GL_ONE_MINUS_SRC_COLOR},
        {v::kGLSrcBlendFactors[v::SrcBlendFactor::SRC_ALPHA_SATURATE], GL_SRC_ALPHA_SATURATE},
        {v::kGLDstBlendFactors[v::DstBlendFactor::ONE_MINUS_DST_ALPHA], GL_ONE_MINUS_DST_ALPHA},
        {v::kGLBlendEquations[v::BlendEquation::REVERSE_SUBTRACT], GL_FUNC_REVERSE_SUBTRACT},
        {v::kGLBlendEquations[v::BlendEquation::MIN], GL_MIN},
        {v::kGLStencilOperations[v::StencilOperation::INCR], GL_INCR},
        {v::kGLStencilOperations[v::StencilOperation::INCR_WRAP], GL_INCR_WRAP},
        {v::kGLStencilOperations[v::StencilOperation::DECR_WRAP], GL_DECR_WRAP},
        {v::GLPrimitiveType(v::GLBackend::GL3, v::PrimitiveType::TRIANGLE_FAN), GL_TRIANGLE_FAN},
        {v::GLPrimitiveType(v::GLBackend::GL3, v::PrimitiveType::PATCHES), GL_PATCHES},
        {v::GLPrimitiveType(v::GLBackend::ES3, v::PrimitiveType::PATCHES), GL_PATCHES},
        {v::GLPrimitiveType(v::GLBackend::GL2, v::PrimitiveType::PATCHES), GL_POINTS},
        {v::GLPrimitiveType(v::GLBackend::ES2, v::PrimitiveType::PATCHES), GL_POINTS},
        {v::GLClearMask(v::CLEAR_COLOR | v::CLEAR_STENCIL), GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT},
        {v::GLClearMask(v::CLEAR_DEPTH | 8), GL_DEPTH_BUFFER_BIT},
        {v::GLClearMask(0), 0},
    };
    for (std::size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
    }
}

// A back end whose context cannot be made ends the process: the hard stereo constraint
// gives no window, so no context is current and the entry points cannot be loaded.
TEST(GLDeviceDeathTest, NoContextEndsTheProcess) {
    GLTEST_REQUIRE_WINDOW_SYSTEM();
    // This style starts the test program anew for the child process, so the child opens its own
    // display connection instead of sharing a forked one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child, so the stereo hint does not reach later tests in this
    // process. The child must exit with code 1 and its error output must contain the given text.
    EXPECT_EXIT(
        {
            glfwWindowHint(GLFW_STEREO, GLFW_TRUE);
            v::gl3::PdrRenderDevice device;
        },
        testing::ExitedWithCode(1), "gl::sys::LoadFunctions failed");
    EXPECT_EXIT(
        {
            glfwWindowHint(GLFW_STEREO, GLFW_TRUE);
            v::es2::PdrRenderDevice device;
        },
        testing::ExitedWithCode(1), "LoadFunctions failed");
}

} // namespace
