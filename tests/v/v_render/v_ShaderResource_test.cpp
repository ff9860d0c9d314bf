// Shader resources: stage and parameter-type names, declarations, stored texts, copies and the
// releases of the device shader that changes cause.

#include "v/v_render/v_Resource_testutil.h"

#include <v_render/v_Shader.h>
#include <v_render/v_ShaderResource.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using restest::DefaultDeviceScope;

// Exercises shader resources through the process-wide registry and watches which changes make the
// default device drop its compiled shader. Declarations live in the resource, while source texts
// are kept by the registry under id and profile and can exist without a resource. Where a test
// makes a DefaultDeviceScope, releases are appended to scope.log.shaders, so the expected counts
// are running totals. The ids listed here are the ones the fixture clears, and a test that stores
// texts under a new id has to add it.
const std::vector<std::string> kIds = {"shader", "copy", "other", "tex"};

// The registry outlives a test, so it is emptied on both sides: before, to be independent of
// earlier tests, and after, to leave nothing behind. A device scope is local to the test body and
// is gone by the time TearDown runs.
class ShaderResourceTest : public ::testing::Test {
protected:
    void SetUp() override { restest::ResetRegistry(kIds); }
    void TearDown() override { restest::ResetRegistry(kIds); }
    v::Resources& mResources = v::Resources::GetInstance();
};

// Names are compared whole and with their case, so "vertex" and "VERTEX " with a trailing blank
// both fall back to UNKNOWN. Unknown parameter types fall back to NONE in the same way. Neither
// conversion reports an error, so callers have to check for the fallback value.
TEST(ShaderTypeNames, MatchExactly) {
    const std::pair<const char*, v::ShaderType::Type> stages[] = {
        {"UNKNOWN", v::ShaderType::UNKNOWN},
        {"VERTEX", v::ShaderType::VERTEX},
        {"TESS_CONTROL", v::ShaderType::TESS_CONTROL},
        {"TESS_EVAL", v::ShaderType::TESS_EVAL},
        {"GEOMETRY", v::ShaderType::GEOMETRY},
        {"FRAGMENT", v::ShaderType::FRAGMENT},
        {"COMPUTE", v::ShaderType::COMPUTE},
        {"vertex", v::ShaderType::UNKNOWN},
        {"", v::ShaderType::UNKNOWN},
        {"VERTEX ", v::ShaderType::UNKNOWN},
    };
    for (const auto& [name, code] : stages) {
        EXPECT_EQ(v::ShaderType::FromString(name), code) << name;
    }
    EXPECT_EQ(v::ShaderType::ToString(v::ShaderType::TESS_EVAL), "TESS_EVAL");

    const std::pair<const char*, v::ShaderParameterType::Type> types[] = {
        {"", v::ShaderParameterType::NONE},
        {"INT1", v::ShaderParameterType::INT1},
        {"INT4", v::ShaderParameterType::INT4},
        {"FLOAT3", v::ShaderParameterType::FLOAT3},
        {"FLOAT_MAT22", v::ShaderParameterType::FLOAT_MAT22},
        {"FLOAT_MAT44", v::ShaderParameterType::FLOAT_MAT44},
        {"SAMPLER", v::ShaderParameterType::SAMPLER},
        {"IMAGE", v::ShaderParameterType::IMAGE},
        {"sampler", v::ShaderParameterType::NONE},
        {"FLOAT5", v::ShaderParameterType::NONE},
    };
    for (const auto& [name, code] : types) {
        EXPECT_EQ(v::ShaderParameterType::FromString(name), code) << name;
    }
    EXPECT_EQ(v::ShaderParameterType::ToString(v::ShaderParameterType::NONE), "");
    EXPECT_EQ(v::ShaderParameterType::ToString(v::ShaderParameterType::FLOAT_MAT33), "FLOAT_MAT33");
}

// The number of recorded releases grows step by step: 1 after texture0, 2 and 3 after a and b, 4
// after removing a, 5 and 6 after the two clears, and 7 after SetSource.
TEST_F(ShaderResourceTest, DeclarationsKeepOrderAndReleaseOnlyOnChange) {
    // Has to exist before the first change, since releases go to the default device of that
    // moment.
    DefaultDeviceScope scope;
    mResources.AddShaderResource("shader", v::ShaderType::FRAGMENT);
    v::ShaderResource* shader = mResources.GetShaderResource("shader");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetParameter(0), nullptr);

    shader->AddParameter("texture0", "Texture", v::ShaderParameterType::SAMPLER, 1);
    // The first declaration wins: neither the name nor the type of the second call is taken over.
    shader->AddParameter("texture0", "Other", v::ShaderParameterType::FLOAT4, 1);
    EXPECT_EQ(scope.log.shaders.size(), 1u) << "a repeated id changes nothing";
    ASSERT_EQ(shader->GetParameterCount(), 1u);
    EXPECT_EQ(shader->GetParameter(0)->name, "Texture");
    EXPECT_EQ(shader->GetParameter(0)->type, v::ShaderParameterType::SAMPLER);
    EXPECT_EQ(shader->GetParameter(1), nullptr);

    shader->AddParameter("a", "", v::ShaderParameterType::FLOAT1, 1);
    shader->AddParameter("b", "", v::ShaderParameterType::FLOAT2, 1);
    // Removing a closes the gap, so b moves from index 2 to index 1. An index kept across a
    // removal may then point to another parameter.
    shader->RemoveParameter("a");
    ASSERT_EQ(shader->GetParameterCount(), 2u);
    EXPECT_EQ(shader->GetParameter(0)->id, "texture0");
    EXPECT_EQ(shader->GetParameter(1)->id, "b");
    EXPECT_EQ(scope.log.shaders.size(), 4u);

    shader->RemoveParameter("missing");
    EXPECT_EQ(scope.log.shaders.size(), 4u);
    shader->ClearParameters();
    EXPECT_EQ(shader->GetParameterCount(), 0u);
    // The list is already empty here, yet this call is counted as well.
    shader->ClearParameters();
    EXPECT_EQ(scope.log.shaders.size(), 6u) << "clearing always releases";
    for (const void* released : scope.log.shaders) {
        EXPECT_EQ(released, shader);
    }

    // Setting a text through the resource also releases the device shader. The registry call two
    // lines below only stores the text, so the total stays at 7.
    shader->SetSource("void main() {}", "GL3");
    EXPECT_EQ(scope.log.shaders.size(), 7u);
    mResources.SetShaderSource("shader", "other", "GL3");
    EXPECT_EQ(scope.log.shaders.size(), 7u) << "the registry's store alone releases nothing";
}

TEST_F(ShaderResourceTest, StoredTextsByProfile) {
    // A text stored for ES2 is filed under GL2, so the two names share one entry, and the next
    // store for GL2 replaces it.
    mResources.SetShaderSource("shader", "gl2 text", "ES2");
    EXPECT_EQ(mResources.GetShaderProfiles("shader"), std::vector<std::string>{"GL2"});
    mResources.SetShaderSource("shader", "gl2 again", "GL2");
    // Profile names keep their case, so this makes a second entry beside "GL2" and does not
    // overwrite it.
    mResources.SetShaderSource("shader", "lower", "gl2");
    EXPECT_EQ(mResources.GetShaderSource("shader", "GL2"), "gl2 again");
    EXPECT_EQ(mResources.GetShaderSource("shader", "gl2"), "lower");
    EXPECT_FALSE(mResources.HasResource("shader")) << "texts need no resource";

    // The scope's device is named ES3, and the text stored on the next line is found under that
    // profile: the device's name fills in when the caller gives none.
    DefaultDeviceScope scope("ES3");
    mResources.SetShaderSource("shader", "device text", "");
    EXPECT_EQ(mResources.GetShaderSource("shader", "ES3"), "device text");
    EXPECT_EQ(mResources.GetShaderSource("shader", ""), "device text");
}

// Copying takes declarations in order together with the stored texts. A new target also receives
// the stage, an existing shader keeps its own, and a target of another kind is left alone.
TEST_F(ShaderResourceTest, CopyShaderResource) {
    mResources.CopyShaderResource("shader", "copy");
    EXPECT_FALSE(mResources.HasResource("copy")) << "nothing from an unregistered source";

    mResources.AddShaderResource("shader", v::ShaderType::VERTEX);
    v::ShaderResource* source = mResources.GetShaderResource("shader");
    source->AddParameter("vs_pcs.mvp", "Matrix", v::ShaderParameterType::FLOAT_MAT44, 1);
    source->AddParameter("vs_pcs.color", "", v::ShaderParameterType::FLOAT4, 1);
    mResources.SetShaderSource("shader", "spv", "SPV");
    mResources.SetShaderSource("shader", "gl3", "GL3");

    mResources.CopyShaderResource("shader", "copy");
    v::ShaderResource* copy = mResources.GetShaderResource("copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetStage(), v::ShaderType::VERTEX);
    ASSERT_EQ(copy->GetParameterCount(), 2u);
    EXPECT_EQ(copy->GetParameter(0)->id, "vs_pcs.mvp");
    EXPECT_EQ(copy->GetParameter(1)->id, "vs_pcs.color");
    // Profiles are listed in alphabetical order, not in the order of storing: SPV was stored first
    // but comes second.
    EXPECT_EQ(mResources.GetShaderProfiles("copy"), (std::vector<std::string>{"GL3", "SPV"}));
    EXPECT_EQ(mResources.GetShaderSource("copy", "GL3"), "gl3");

    // An existing target keeps its stage and loses its own declarations and texts.
    DefaultDeviceScope scope;
    mResources.AddShaderResource("other", v::ShaderType::FRAGMENT);
    v::ShaderResource* other = mResources.GetShaderResource("other");
    other->AddParameter("texture0", "", v::ShaderParameterType::SAMPLER, 1);
    mResources.SetShaderSource("other", "old", "DX9");
    // Declaring texture0 has already caused a release, which must not be counted with those of the
    // copy.
    scope.log.shaders.clear();
    mResources.CopyShaderResource("shader", "other");
    EXPECT_EQ(other->GetStage(), v::ShaderType::FRAGMENT);
    EXPECT_EQ(other->GetParameterCount(), 2u);
    EXPECT_EQ(mResources.GetShaderProfiles("other"), (std::vector<std::string>{"GL3", "SPV"}));
    // Two parameters and two texts arrive, but the device is told just once, and only about the
    // target.
    EXPECT_EQ(scope.log.shaders, std::vector<const void*>{other}) << "its compiled shader is stale";

    // Onto itself: unchanged.
    mResources.CopyShaderResource("shader", "shader");
    // A copy that cleared its target before reading the source would lose everything here, because
    // both are the same resource.
    EXPECT_EQ(source->GetParameterCount(), 2u);
    EXPECT_EQ(mResources.GetShaderProfiles("shader").size(), 2u);

    // Onto a texture id: the texture stays.
    mResources.AddTextureResource("tex", 0, v::TextureFormat::RGBA8, 1, 1, 4, 0, false, 0);
    mResources.CopyShaderResource("shader", "tex");
    EXPECT_EQ(mResources.GetResource("tex")->GetKind(), v::ResourceType::TEXTURE);
}

// Both lookups check the kind of the resource, so a texture id gives null just like an id that
// does not exist, and callers have to test the result.
TEST_F(ShaderResourceTest, ShadersAreMadeOnlyFromShaderResources) {
    mResources.AddTextureResource("tex", 0, v::TextureFormat::RGBA8, 1, 1, 4, 0, false, 0);
    EXPECT_EQ(mResources.GetShaderResource("tex"), nullptr);
    EXPECT_EQ(mResources.CreateShader("tex"), nullptr);
    EXPECT_EQ(mResources.CreateShader("missing"), nullptr);

    mResources.AddShaderResource("shader", v::ShaderType::FRAGMENT);
    mResources.GetShaderResource("shader")->AddParameter("texture0", "", v::ShaderParameterType::SAMPLER, 1);
    // The caller owns the new shader. It refers to the registry's resource and does not copy it,
    // as the pointer comparison below shows; the unique_ptr destroys it before TearDown empties
    // the registry.
    std::unique_ptr<v::Shader> shader(mResources.CreateShader("shader"));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetType(), v::ShaderType::FRAGMENT);
    EXPECT_EQ(shader->GetResource(), mResources.GetShaderResource("shader"));
    // A parameter declared on the resource before the shader was made can be looked up by its id.
    EXPECT_NE(shader->GetParameter("texture0"), nullptr);
}

} // namespace
