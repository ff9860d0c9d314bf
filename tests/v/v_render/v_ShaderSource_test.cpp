// Shader source resolution: which stored text a device gets, and how missing texts are derived from
// SPIR-V (stored, or compiled once from the "V" text) and kept under versioned keys.

#include "v/v_render/v_Resource_testutil.h"

#include <v_render/v_ShaderResource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using restest::DefaultDeviceScope;
using restest::LogCapture;

const std::string kVertexV = R"(#version 450
layout(push_constant) uniform PushConstants { mat4 mvp; } vs_pcs;
layout(location = 0) in vec4 a_position;
layout(location = 0) out vec2 v_texcoord;
void main() { gl_Position = vs_pcs.mvp * a_position; v_texcoord = a_position.xy; }
)";

const std::string kNoSource = "No source found for Profile/Shader: ['";

// Each test starts with the vertex shader "s" registered and no source stored, so whatever profile
// keys a test finds later come from its own Store calls and lookups. The registry behind
// mResources is a singleton that outlives the fixture, which is why SetUp and TearDown both reset
// it.
class ShaderSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        restest::ResetRegistry({"s", "unknown"});
        // The SPIR-V module of the vertex shader, made once through the lookup itself.
        if (sModule.empty()) {
            // The stage has to be registered before the compile: a "V" text whose id has no shader
            // resource yields an empty module, as VulkanTextWithoutShaderResourceFails shows.
            mResources.AddShaderResource("s", v::ShaderType::VERTEX);
            mResources.SetShaderSource("s", kVertexV, "V");
            sModule = mResources.GetShaderSource("s", "SPV");
            // Drops the "V" text and the "SPV" entry that the lookup has just stored; otherwise
            // the first test would start with two sources and the later ones with none.
            restest::ResetRegistry({"s"});
        }
        // A fatal failure in SetUp keeps the test body from running, so no test works on an empty
        // module. The next test would try the compile again, because sModule is still empty.
        ASSERT_FALSE(sModule.empty());
        mResources.AddShaderResource("s", v::ShaderType::VERTEX);
    }
    void TearDown() override { restest::ResetRegistry({"s", "unknown"}); }

    // Takes the profile first and the text second, the reverse of the order in which
    // SetShaderSource receives them.
    void Store(const std::string& profile, const std::string& text) {
        mResources.SetShaderSource("s", text, profile);
    }
    std::vector<std::string> Profiles() { return mResources.GetShaderProfiles("s"); }

    // Static because gtest builds a new fixture object for every test; a plain member would lose
    // the module and compile it each time.
    static std::string sModule;
    v::Resources& mResources = v::Resources::GetInstance();
};

std::string ShaderSourceTest::sModule;

TEST_F(ShaderSourceTest, GeneratesOnceForTheDeviceVersion) {
    // The key of a generated text joins profile and device version, here "GL3" and 460 to
    // "GL3-460", and the same number ends up in the #version line.
    DefaultDeviceScope scope("GL3", 460);
    Store("SPV", sModule);
    LogCapture log("v.Resources");
    const std::string text = mResources.GetShaderResource("s")->GetSource("");
    EXPECT_EQ(text.rfind("#version 460\n", 0), 0u) << text;
    EXPECT_EQ(Profiles(), (std::vector<std::string>{"GL3-460", "SPV"}));
    EXPECT_TRUE(log.Contains("Generating source for [s]: SPV -> GL3 (460)"));

    log.Clear();
    // The first request went through the resource with an empty profile, this one through the
    // registry. Both resolve to the device's profile, so the second finds the "GL3-460" entry.
    EXPECT_EQ(mResources.GetShaderSource("s", ""), text);
    EXPECT_TRUE(log.Lines().empty()) << "the stored result answers without a log line";
}

// Each row fills an empty registry, sets a device and makes one request, then checks the start of
// the text and the exact set of keys left behind.
TEST_F(ShaderSourceTest, LookupOrderTable) {
    struct Case {
        const char* name;
        const char* device;
        int version; // -1: the device has no shading version
        std::vector<std::pair<std::string, std::string>> stored;
        std::string request;
        std::string expectedStart; // of the returned text
        std::string newKey;        // entry the lookup adds ("" for none)
    };
    // The rows fix the precedence: a text under the plain profile beats a versioned one, ES2 takes
    // a GL2 text before generating its own, and a text for another version is passed over. The
    // version comes from the device even when the profile is explicit: "GL4" on a 150 device gives
    // "#version 150" under "GL4-150". A device without a version, or with 0, is keyed with 0, as
    // in "ES2-0" and "GL3-0".
    const Case cases[] = {
        {"exact", "GL3", 150, {{"GL3", "exact"}, {"GL3-150", "versioned"}}, "", "exact", ""},
        {"es2-falls-back-to-gl2", "ES2", -1, {{"GL2", "gl2 text"}, {"SPV", sModule}}, "", "gl2 text", ""},
        {"es2-own-text-first", "ES2", -1, {{"GL2", "gl2 text"}, {"ES2", "es2 text"}}, "", "es2 text", ""},
        {"es2-generated", "ES2", -1, {{"SPV", sModule}}, "", "#version 100", "ES2-0"},
        {"es3-generated", "ES3", 300, {{"SPV", sModule}}, "", "#version 300 es", "ES3-300"},
        {"versioned-stored",
         "GL3",
         150,
         {{"GL3-150", "stored 150"}, {"SPV", sModule}},
         "GL3",
         "stored 150",
         ""},
        {"other-version-generated",
         "GL3",
         460,
         {{"GL3-150", "stored 150"}, {"SPV", sModule}},
         "GL3",
         "#version 460",
         "GL3-460"},
        {"gl2-device", "GL2", 120, {{"SPV", sModule}}, "", "#version 120", "GL2-120"},
        {"explicit-profile", "GL3", 150, {{"SPV", sModule}}, "GL4", "#version 150", "GL4-150"},
        {"trailing-bytes-ignored",
         "GL3",
         0,
         {{"SPV", sModule + std::string("\x01\x02", 2)}},
         "",
         "#version 150",
         "GL3-0"},
        {"unknown-profile", "GL3", 330, {{"SPV", sModule}}, "XYZ", "", "XYZ-330"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so without this reset the keys derived in one row
        // would answer the next.
        restest::ResetRegistry({"s"});
        mResources.AddShaderResource("s", v::ShaderType::VERTEX);
        DefaultDeviceScope scope(c.device, c.version);
        for (const auto& [profile, text] : c.stored) {
            Store(profile, text);
        }
        std::vector<std::string> before = Profiles();
        // Captures from error priority up, so the "Generating source" message of a successful
        // derivation does not count and the list must stay empty.
        LogCapture log("v.Resources", Poco::Message::PRIO_ERROR);
        const std::string text = mResources.GetShaderSource("s", c.request);
        EXPECT_EQ(text.rfind(c.expectedStart, 0), 0u) << text;
        // The streamed message is evaluated when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
        if (!c.newKey.empty()) {
            // Profiles come back sorted, so the expected key has to be sorted in. For
            // "es2-generated", {"SPV"} plus "ES2-0" becomes {"ES2-0", "SPV"}.
            before.push_back(c.newKey);
            std::sort(before.begin(), before.end());
            // Asking by the full versioned key must return the stored entry. As the key list is
            // compared after this second lookup, it also shows that no further key such as
            // "GL3-150-150" appears.
            EXPECT_EQ(mResources.GetShaderSource("s", c.newKey), text);
        }
        EXPECT_EQ(Profiles(), before);
    }
}

TEST_F(ShaderSourceTest, VulkanTextIsCompiledOnce) {
    DefaultDeviceScope scope("GL3", 150);
    Store("V", kVertexV);
    LogCapture log("v.Resources");
    // Comparing with sModule relies on the same text compiling to the same bytes each time.
    EXPECT_EQ(mResources.GetShaderSource("s", "SPV"), sModule);
    EXPECT_EQ(Profiles(), (std::vector<std::string>{"SPV", "V"})) << "no versioned SPV entry";
    EXPECT_TRUE(log.Contains("Compiling [s]: V -> SPV"));

    // Generation starts from the stored "SPV" entry, so the compile count stays at one and
    // "GL3-150" is the one key added.
    const std::string gl3 = mResources.GetShaderSource("s", "");
    EXPECT_EQ(gl3.rfind("#version 150", 0), 0u);
    EXPECT_EQ(log.Count("Compiling [s]: V -> SPV"), 1);
    EXPECT_EQ(Profiles(), (std::vector<std::string>{"GL3-150", "SPV", "V"}));
}

TEST_F(ShaderSourceTest, VulkanTextStraightToADeviceText) {
    // With no version given, the generated text is keyed "ES2-0". A single request runs both steps
    // and keeps the intermediate module as well.
    DefaultDeviceScope scope("ES2");
    Store("V", kVertexV);
    EXPECT_EQ(mResources.GetShaderSource("s", "").rfind("#version 100", 0), 0u);
    EXPECT_EQ(Profiles(), (std::vector<std::string>{"ES2-0", "SPV", "V"}));
}

TEST_F(ShaderSourceTest, BrokenVulkanTextIsNotCompiledAgain) {
    DefaultDeviceScope scope("GL3", 150);
    Store("V", "#version 450\nvoid main() { syntax error }\n");
    LogCapture log("v.Resources");
    EXPECT_EQ(mResources.GetShaderSource("s", ""), "");
    EXPECT_TRUE(log.Contains("No source found for Profile/Shader: ['GL3'/'s']"));
    // The empty "SPV" entry marks the failed compile: it is present, so "V" is not compiled again,
    // and it is empty, so nothing can be generated from it.
    EXPECT_EQ(mResources.GetShaderSource("s", "SPV"), "") << "an empty module is stored";
    EXPECT_EQ(Profiles(), (std::vector<std::string>{"SPV", "V"}));

    log.Clear();
    EXPECT_EQ(mResources.GetShaderSource("s", ""), "");
    // Compares the whole list, so a second "Compiling" or "Generating" line would fail the test.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"No source found for Profile/Shader: ['GL3'/'s']"});
}

TEST_F(ShaderSourceTest, VulkanTextWithoutShaderResourceFails) {
    DefaultDeviceScope scope("GL3", 150);
    // A source can be stored for an id that has no shader resource, but the stage needed for
    // compiling is then missing. TearDown resets "unknown" for this reason too.
    mResources.SetShaderSource("unknown", kVertexV, "V");
    EXPECT_EQ(mResources.GetShaderSource("unknown", ""), "");
    EXPECT_EQ(mResources.GetShaderSource("unknown", "SPV"), "") << "no stage to compile for";
}

TEST_F(ShaderSourceTest, MalformedModuleIsRetriedOnTheNextRequest) {
    DefaultDeviceScope scope("GL3", 150);
    // The module without its last two words ends inside its function.
    const std::string damaged = sModule.substr(0, sModule.size() - 8);
    // A SPIR-V word has four bytes, so cutting eight removes two whole words. Unlike a failed
    // compile, a failed generation stores nothing, and the next request goes through the same
    // steps and logs them again.
    Store("SPV", damaged);
    LogCapture log("v.Resources");
    EXPECT_EQ(mResources.GetShaderSource("s", ""), "");
    // Fatal, because back() below needs a line to read.
    ASSERT_GE(log.Lines().size(), 3u);
    EXPECT_TRUE(log.ContainsPrefix("Error in sc::SPIRVCross::Compile: '"));
    EXPECT_EQ(log.Lines().back(), "No source found for Profile/Shader: ['GL3'/'s']");
    EXPECT_EQ(Profiles(), std::vector<std::string>{"SPV"}) << "nothing stored for the failure";

    log.Clear();
    EXPECT_EQ(mResources.GetShaderSource("s", ""), "");
    EXPECT_TRUE(log.Contains("Generating source for [s]: SPV -> GL3 (150)"));
}

TEST_F(ShaderSourceTest, NothingToFind) {
    DefaultDeviceScope scope("GL3", 150);
    LogCapture log("v.Resources");
    EXPECT_EQ(mResources.GetShaderSource("unknown", ""), "");
    EXPECT_TRUE(log.Contains("No source found for Profile/Shader: ['GL3'/'unknown']"));
    // A stored text of a profile that is neither the device's nor a source for deriving, like
    // "DX9", does not help the lookup.
    Store("DX9", "hlsl");
    EXPECT_EQ(mResources.GetShaderSource("s", ""), "");
    EXPECT_TRUE(log.Contains("No source found for Profile/Shader: ['GL3'/'s']"));
}

TEST_F(ShaderSourceTest, WithoutDeviceOnlyExplicitProfilesResolve) {
    // Precondition of the test: a device left over from elsewhere would give the empty profile a
    // meaning.
    ASSERT_EQ(v::RenderDevice::GetDefaultRenderDevice(true), nullptr);
    Store("SPV", sModule);
    LogCapture log("v.Resources");
    EXPECT_EQ(mResources.GetShaderSource("s", ""), "");
    EXPECT_TRUE(log.Contains("No source found for Profile/Shader: [''/'s']"));
    // An explicit profile needs no device. The version then counts as 0 in the key, "GL2-0", while
    // the text gets "#version 120".
    EXPECT_EQ(mResources.GetShaderSource("s", "GL2").rfind("#version 120", 0), 0u);
    EXPECT_EQ(Profiles(), (std::vector<std::string>{"GL2-0", "SPV"}));
}

TEST_F(ShaderSourceTest, DerivedTextsGoWithTheResource) {
    DefaultDeviceScope scope("GL3", 150);
    Store("V", kVertexV);
    mResources.GetShaderSource("s", "");
    // One request has turned "V" into three entries: "V", "SPV" and "GL3-150".
    ASSERT_EQ(Profiles().size(), 3u);
    // Replacing the master text leaves the derived entries answering.
    Store("V", "#version 450\nvoid main() {}\n");
    EXPECT_EQ(mResources.GetShaderSource("s", "").rfind("#version 150", 0), 0u);
    // Storing a new master text does not clear what was derived from the old one; removing the
    // resource does, stored and derived entries alike.
    mResources.RemoveResource("s");
    EXPECT_TRUE(Profiles().empty());
}

} // namespace
