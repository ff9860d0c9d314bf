/*
 * Checks how the process-wide default render device is chosen, kept and released, and how devices,
 * contexts and buffers keep track of each other. A selection walks the preferred keys in order and
 * then falls back to the factory registry. TestFactory objects put themselves into that registry,
 * note each Create call in gTried and hand out FakeDevice objects that may write to a ReleaseLog.
 * The selection tests change process-wide state and therefore run in a fixture that empties and
 * restores it. The remaining tests construct their own FakeDevice and do not go through the
 * selection.
 */
#include "v/v_render/v_RenderDevice_testutil.h"

#include <v_render/v_Buffer.h>
#include <v_render/v_RenderDevice.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using rendertest::FakeDevice;
using rendertest::LogCapture;
using rendertest::ReleaseLog;

namespace {

// What a TestFactory does when asked for a device: return one, return null, or throw.
enum class Outcome { DEVICE, NONE, THROW };

// Keys whose factory's Create was called, in call order.
std::vector<std::string> gTried;

// Registers itself under its key for as long as it lives. The registry gets a bare pointer, so a
// factory has to stay alive, at a fixed address, while its key may be looked up.
class TestFactory final : public v::FactoryBase<v::RenderDevice> {
public:
    // Without a log, the devices made by this factory record nothing.
    TestFactory(std::string key, Outcome outcome, ReleaseLog* log = nullptr)
        : mKey(std::move(key)), mOutcome(outcome), mLog(log) {
        // Uses mKey because the parameter key has already been moved from. A second factory with
        // the same key would replace this entry.
        v::RenderDevice::GetFactoryRegistry()[mKey] = this;
    }
    // Erases by key and not by pointer, so two factories alive at once need different keys.
    ~TestFactory() { v::RenderDevice::GetFactoryRegistry().erase(mKey); }
    v::RenderDevice* Create() override {
        // Noted before the outcome is decided, so that a factory that returns null or throws still
        // counts as tried.
        gTried.push_back(mKey);
        switch (mOutcome) {
        case Outcome::DEVICE:
            // The device is named after the key, which lets tests tell from GetName which factory
            // was used. The caller takes ownership.
            return new FakeDevice(mKey, mLog);
        case Outcome::NONE:
            return nullptr;
        case Outcome::THROW:
            throw std::runtime_error("no driver");
        }
        // Covers a value outside the three enumerators, for which the switch does not return.
        return nullptr;
    }

private:
    std::string mKey;
    Outcome mOutcome;
    // Not owned and may be null. It has to outlive every device this factory makes, because the
    // device writes to it on destruction.
    ReleaseLog* mLog;
};

// Each test starts with an empty registry, no default device and no preferences, and
// leaves the process as it found it.
class RenderDeviceSelection : public testing::Test {
protected:
    void SetUp() override {
        // The copy is taken before the registry is cleared, since TearDown puts it back.
        mSavedRegistry = v::RenderDevice::GetFactoryRegistry();
        v::RenderDevice::GetFactoryRegistry().clear();
        v::RenderDevice::ReleaseDefaultRenderDevice();
        v::RenderDevice::PreferredRenderDevices.clear();
        gTried.clear();
    }
    void TearDown() override {
        // The device goes first, while mLog still exists to count its destruction. The factories
        // that were local to the test body are already gone by now; the device does not need them.
        v::RenderDevice::ReleaseDefaultRenderDevice();
        v::RenderDevice::PreferredRenderDevices.clear();
        // Assigning the whole registry also drops keys a test may have left behind.
        v::RenderDevice::GetFactoryRegistry() = mSavedRegistry;
    }

    v::RenderDevice::FactoryRegistry mSavedRegistry;
    // Outlives the default device, which TearDown destroys.
    ReleaseLog mLog;
};

// One selection: which factories exist, which keys are preferred, and what should come out. The
// order in tried matters, because it is compared with the Create calls as they happened.
struct SelectionCase {
    const char* label;
    std::vector<std::pair<std::string, Outcome>> registered;
    std::vector<std::string> preferred;
    std::string expected; // name of the selected device, "" for none
    std::vector<std::string> tried;
};

TEST_F(RenderDeviceSelection, PreferenceListThenRegistry) {
    // Keys without a factory do not appear in tried, because only a TestFactory writes to gTried.
    // When GL3 is listed twice and yields no device, the list accounts for two tries and the
    // fallback to the registry for the third, hence three entries.
    const std::vector<SelectionCase> cases = {
        {"first preferred registered key wins",
         {{"GL2", Outcome::DEVICE}, {"GL3", Outcome::DEVICE}},
         {"GL3", "GL2"},
         "GL3",
         {"GL3"}},
        {"unregistered key is skipped silently", {{"GL3", Outcome::DEVICE}}, {"XX", "GL3"}, "GL3", {"GL3"}},
        {"unregistered key alone falls back to the registry",
         {{"GL2", Outcome::DEVICE}},
         {"XX"},
         "GL2",
         {"GL2"}},
        {"empty list selects from the registry", {{"ES3", Outcome::DEVICE}}, {}, "ES3", {"ES3"}},
        {"factory without device leads to the next key",
         {{"GL3", Outcome::NONE}, {"GL2", Outcome::DEVICE}},
         {"GL3", "GL2"},
         "GL2",
         {"GL3", "GL2"}},
        {"a key listed twice is tried twice",
         {{"GL3", Outcome::NONE}},
         {"GL3", "GL3"},
         "",
         {"GL3", "GL3", "GL3"}},
        {"nothing registered gives none", {}, {"GL3", "GL2", "DX9"}, "", {}},
        {"empty setting in front is skipped",
         {{"GL2", Outcome::DEVICE}, {"GL3", Outcome::DEVICE}},
         {"", "GL3", "GL2", "DX9"},
         "GL3",
         {"GL3"}},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Declared inside the loop so that the factories of one case unregister before the next
        // case begins. The unique_ptr keeps each factory at its address while the vector grows,
        // which the pointers in the registry rely on.
        std::vector<std::unique_ptr<TestFactory>> factories;
        for (const auto& [key, outcome] : c.registered) {
            factories.push_back(std::make_unique<TestFactory>(key, outcome));
        }
        v::RenderDevice::PreferredRenderDevices = c.preferred;
        gTried.clear();

        v::RenderDevice* device = v::RenderDevice::GetDefaultRenderDevice(true);
        if (c.expected.empty()) {
            EXPECT_EQ(device, nullptr);
        } else {
            ASSERT_NE(device, nullptr);
            EXPECT_EQ(device->GetName(), c.expected);
            // A new device starts at frame 1, not 0.
            EXPECT_EQ(device->GetFrameNumber(), 1u);
            // The same device is answered until it is released, whatever is asked.
            EXPECT_EQ(v::RenderDevice::GetDefaultRenderDevice(true), device);
            EXPECT_EQ(v::RenderDevice::GetDefaultRenderDevice(false), device);
        }
        EXPECT_EQ(gTried, c.tried);
        // Without this the next case would be given the device of this one, and gTried would stay
        // empty.
        v::RenderDevice::ReleaseDefaultRenderDevice();
    }
}

TEST_F(RenderDeviceSelection, WithoutCreateNothingIsMade) {
    // The key is both registered and preferred, so the null result below can only come from
    // passing false.
    TestFactory gl3("GL3", Outcome::DEVICE);
    v::RenderDevice::PreferredRenderDevices = {"GL3"};
    EXPECT_EQ(v::RenderDevice::GetDefaultRenderDevice(false), nullptr);
    EXPECT_TRUE(gTried.empty());

    // A dying buffer or format then tells nobody, and is freed all the same.
    auto* buffer = new v::VertexBuffer(4, 16, v::BufferUsage::STATIC, 1);
    delete buffer;
    // Still empty after the deletion: the destructor looked for an existing default device and did
    // not have one made.
    EXPECT_TRUE(gTried.empty());
}

TEST_F(RenderDeviceSelection, GetRenderDeviceKeepsAnExistingDefault) {
    TestFactory gl2("GL2", Outcome::DEVICE);
    TestFactory gl3("GL3", Outcome::DEVICE);
    v::RenderDevice::PreferredRenderDevices = {"GL3"};
    v::RenderDevice* selected = v::RenderDevice::GetDefaultRenderDevice(true);
    ASSERT_NE(selected, nullptr);
    // The key is ignored once a default device exists, so asking for GL2 gives the GL3 device.
    EXPECT_EQ(v::RenderDevice::GetRenderDevice("GL2"), selected);
    EXPECT_EQ(selected->GetName(), "GL3");

    v::RenderDevice::ReleaseDefaultRenderDevice();
    // With no default device, the requested key decides, although the preference list names GL3.
    // The device made this way also becomes the default, as the last check shows.
    v::RenderDevice* made = v::RenderDevice::GetRenderDevice("GL2");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetName(), "GL2");
    EXPECT_EQ(v::RenderDevice::GetDefaultRenderDevice(false), made);
}

TEST_F(RenderDeviceSelection, CreateRenderDeviceMakesANewDeviceEachTime) {
    TestFactory gl3("GL3", Outcome::DEVICE, &mLog);
    // The caller owns what CreateRenderDevice returns, hence the unique_ptr. This differs from the
    // default device, which ReleaseDefaultRenderDevice destroys.
    std::unique_ptr<v::RenderDevice> a(v::RenderDevice::CreateRenderDevice("GL3"));
    std::unique_ptr<v::RenderDevice> b(v::RenderDevice::CreateRenderDevice("GL3"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a.get(), b.get());
    // An unregistered key gives null here; there is no fallback to the GL3 factory that is
    // registered.
    EXPECT_EQ(v::RenderDevice::CreateRenderDevice("ES2"), nullptr);
    // None of them became the default render device.
    EXPECT_EQ(v::RenderDevice::GetDefaultRenderDevice(false), nullptr);
}

TEST_F(RenderDeviceSelection, ReleaseThenSelectAnotherBackEnd) {
    TestFactory gl2("GL2", Outcome::DEVICE, &mLog);
    TestFactory gl3("GL3", Outcome::DEVICE, &mLog);
    v::RenderDevice::PreferredRenderDevices = {"GL3", "GL2"};
    ASSERT_EQ(v::RenderDevice::GetDefaultRenderDevice(true)->GetName(), "GL3");

    v::RenderDevice::ReleaseDefaultRenderDevice();
    // The count rises in the FakeDevice destructor, so 1 means the device was really destroyed and
    // not just forgotten.
    EXPECT_EQ(mLog.destroyed, 1);
    EXPECT_EQ(v::RenderDevice::GetDefaultRenderDevice(false), nullptr);
    v::RenderDevice::ReleaseDefaultRenderDevice(); // nothing left to destroy
    EXPECT_EQ(mLog.destroyed, 1);

    // A new preference has an effect only because the old device was released; an existing default
    // would be returned as it is.
    v::RenderDevice::PreferredRenderDevices = {"GL2"};
    v::RenderDevice* device = v::RenderDevice::GetDefaultRenderDevice(true);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetName(), "GL2");
}

TEST_F(RenderDeviceSelection, FactoryExceptionReachesCallerWithLockFree) {
    // The exception passes through the selection, which has to leave two things behind: no default
    // device and an unlocked DeviceMutex.
    TestFactory gl3("GL3", Outcome::THROW);
    v::RenderDevice::PreferredRenderDevices = {"GL3"};
    EXPECT_THROW(v::RenderDevice::GetDefaultRenderDevice(true), std::runtime_error);
    EXPECT_EQ(v::RenderDevice::GetDefaultRenderDevice(false), nullptr);

    bool locked = false;
    // The lock is tried from another thread because the result would say nothing on this one: a
    // recursive mutex lets its owner lock again, and for other mutexes trying again as the owner
    // is undefined.
    std::thread other([&locked] {
        locked = v::RenderDevice::DeviceMutex.try_lock();
        if (locked) {
            // The thread that locked a mutex has to unlock it, so this happens inside the lambda.
            v::RenderDevice::DeviceMutex.unlock();
        }
    });
    other.join();
    EXPECT_TRUE(locked);
}

TEST_F(RenderDeviceSelection, DyingObjectsTellTheDefaultDevice) {
    TestFactory gl3("GL3", Outcome::DEVICE, &mLog);
    v::RenderDevice::PreferredRenderDevices = {"GL3"};
    ASSERT_NE(v::RenderDevice::GetDefaultRenderDevice(true), nullptr);

    auto* vertices = new v::VertexBuffer(3, 20, v::BufferUsage::DYNAMIC, 3);
    auto* indices = new v::IndexBuffer(6, 2, v::BufferUsage::DYNAMIC, 3);
    auto* format = new v::VertexFormat();
    // The addresses are saved before the objects are deleted. They serve only for comparison with
    // the log and are not dereferenced.
    const void* ids[] = {vertices, indices, format};
    delete vertices;
    delete indices;
    delete format;
    // Comparing whole vectors shows that each object reported itself exactly once and to the
    // release method of its own type.
    EXPECT_EQ(mLog.vertexBuffers, std::vector<const void*>{ids[0]});
    EXPECT_EQ(mLog.indexBuffers, std::vector<const void*>{ids[1]});
    EXPECT_EQ(mLog.vertexFormats, std::vector<const void*>{ids[2]});
}

TEST(RenderDevice, ContextsJoinAndLeaveTheDeviceList) {
    FakeDevice device("GL3", nullptr);
    // Contexts are created with new so that the test decides the order in which they die. The
    // device lists them in order of construction and drops each one when it is destroyed.
    auto* first = new rendertest::FakeContext(&device, v::VarMap());
    auto* second = new rendertest::FakeContext(&device, v::VarMap());
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // two macro arguments.
    EXPECT_EQ(device.GetContexts(), (std::vector<v::RenderContext*>{first, second}));
    delete first;
    EXPECT_EQ(device.GetContexts(), (std::vector<v::RenderContext*>{second}));
    delete second;
    EXPECT_TRUE(device.GetContexts().empty());
}

TEST(RenderDevice, ContextOutlivingItsDeviceDoesNotTouchIt) {
    auto device = std::make_unique<FakeDevice>("GL3", nullptr);
    auto context = std::make_unique<rendertest::FakeContext>(device.get(), v::VarMap());
    // The device dies first, the reverse of the usual order. Its destruction has to clear the
    // device pointer in the contexts still alive, which the null below shows.
    device.reset();
    EXPECT_EQ(context->GetDevice(), nullptr);
    context.reset(); // must not reach the destroyed device
}

TEST(RenderDevice, InformationReadsEmptyForMissingKeys) {
    FakeDevice device("GL3", nullptr);
    // A missing key reads as an empty string, so callers need no separate test for presence.
    EXPECT_EQ(device.GetInformation("MTLDevice"), "");
    EXPECT_EQ(device.GetFrameNumber(), 1u);
    device.IncrementFrameNumber();
    EXPECT_EQ(device.GetFrameNumber(), 2u);
}

TEST(RenderDeviceCapabilities, StartAtZero) {
    FakeDevice device("GL3", nullptr);
    // FakeDevice sets no capabilities, so these are the values every device starts from until its
    // back end fills them in.
    const v::RenderDeviceCapabilities& c = device.GetCapabilities();
    EXPECT_EQ(c.maxViewportDims[0], 0);
    EXPECT_EQ(c.maxViewportDims[1], 0);
    EXPECT_EQ(c.maxTextureSize, 0);
    EXPECT_EQ(c.maxSamples, 0);
    EXPECT_FALSE(c.framebufferObject);
    EXPECT_FALSE(c.debugOutput);
}

TEST(RenderDeviceCapabilities, LogLinesInOrder) {
    FakeDevice device("ES2", nullptr);
    // FakeDevice opens the capabilities for writing. The values set are mostly distinct from the
    // zeros around them, so a line that printed the wrong field would stand out.
    v::RenderDeviceCapabilities& c = device.Capabilities();
    c.maxViewportDims[0] = 16384;
    c.maxViewportDims[1] = 8192;
    c.maxRenderbufferSize = 8192;
    c.maxTextureUnits = 16;
    c.maxTextureUnitsFragment = 16;
    c.maxVertexAttributes = 29;
    c.textureDepth = true;
    c.instancingDraw = true;
    c.framebufferObject = true; // not logged
    c.multisample = true;       // not logged

    LogCapture capture("v.RenderDeviceTest.Capabilities", Poco::Message::PRIO_NOTICE);
    device.LogCapabilities(v::GetLogger("v.RenderDeviceTest.Capabilities"));
    // The text is compared exactly, order included. Names are padded to 30 characters, the length
    // of MAX_TEXTURE_UNITS_TESS_CONTROL, the two viewport dimensions share one line, and flags
    // print as 0 or 1. A new capability line has to be added here at its place.
    const std::vector<std::string> expected = {
        "MAX_VIEWPORT_DIMS              : 16384x8192", "MAX_RENDERBUFFER_SIZE          : 8192",
        "MAX_TEXTURE_SIZE               : 0",          "MAX_CUBE_MAP_TEXTURE_SIZE      : 0",
        "MAX_TEXTURE_UNITS              : 16",         "MAX_TEXTURE_UNITS_VERTEX       : 0",
        "MAX_TEXTURE_UNITS_TESS_CONTROL : 0",          "MAX_TEXTURE_UNITS_TESS_EVAL    : 0",
        "MAX_TEXTURE_UNITS_GEOMETRY     : 0",          "MAX_TEXTURE_UNITS_FRAGMENT     : 16",
        "MAX_TEXTURE_UNITS_COMPUTE      : 0",          "MAX_VERTEX_ATTRIBUTES          : 29",
        "MAX_DRAW_BUFFERS               : 0",          "MAX_SAMPLES                    : 0",
        "TEXTURE_DEPTH                  : 1",          "TEXTURE_ARRAY                  : 0",
        "TEXTURE_ARRAY_MAX_LAYERS       : 0",          "TEXTURE_SWIZZLE                : 0",
        "TEXTURE_SAMPLER                : 0",          "TEXTURE_STORAGE                : 0",
        "TEXTURE_SHADER_STORE           : 0",          "BUFFER_STORAGE                 : 0",
        "BUFFER_SHADER_STORE            : 0",          "INSTANCING_DRAW                : 1",
        "SHADER_GEOMETRY                : 0",          "SHADER_TESSELLATION            : 0",
        "SHADER_COMPUTE                 : 0",          "SHADER_SPIRV                   : 0",
        "TIMER_QUERY                    : 0",          "DEBUG_MARKER                   : 0",
        "DEBUG_LABEL                    : 0",          "DEBUG_OUTPUT                   : 0",
    };
    EXPECT_EQ(capture.Lines(), expected);
    for (Poco::Message::Priority priority : capture.Priorities()) {
        EXPECT_EQ(priority, Poco::Message::PRIO_NOTICE);
    }
}

TEST(RenderDeviceCapabilities, NothingLoggedBelowNotice) {
    FakeDevice device("GL3", nullptr);
    // In Poco a notice is less severe than a warning, so a logger set to PRIO_WARNING drops the
    // capability lines.
    LogCapture capture("v.RenderDeviceTest.Quiet", Poco::Message::PRIO_WARNING);
    device.LogCapabilities(v::GetLogger("v.RenderDeviceTest.Quiet"));
    EXPECT_TRUE(capture.Lines().empty());
}

} // namespace
