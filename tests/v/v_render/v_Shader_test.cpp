// Shader objects: one parameter per declaration, typed setters, copies between shader objects and
// texture bindings through weak links.

#include "v/v_render/v_Resource_testutil.h"

#include <v_render/v_Shader.h>
#include <v_render/v_Texture.h>
#include <v_render/v_TextureResource.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// The fixture declares one shader resource with scalar, vector, matrix, array, sampler and image
// parameters and makes a shader object from it. All parameters must be added before CreateShader,
// because the object takes its set of parameters when it is built. The resource only declares;
// values and texture bindings live in the shader object, so two objects made from the same
// resource can differ.
class ShaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        restest::ResetRegistry({"shader"});
        mResources.AddShaderResource("shader", v::ShaderType::FRAGMENT);
        v::ShaderResource* resource = mResources.GetShaderResource("shader");
        resource->AddParameter("i1", "", v::ShaderParameterType::INT1, 1);
        resource->AddParameter("i3", "", v::ShaderParameterType::INT3, 1);
        resource->AddParameter("f1", "", v::ShaderParameterType::FLOAT1, 1);
        resource->AddParameter("f3", "", v::ShaderParameterType::FLOAT3, 1);
        resource->AddParameter("f4", "", v::ShaderParameterType::FLOAT4, 1);
        resource->AddParameter("m3", "", v::ShaderParameterType::FLOAT_MAT33, 1);
        resource->AddParameter("m4", "", v::ShaderParameterType::FLOAT_MAT44, 1);
        // The last argument is the element count. These three are arrays, which separates setters
        // that read count elements from those that write a single value.
        resource->AddParameter("f2x3", "", v::ShaderParameterType::FLOAT2, 3);
        resource->AddParameter("i1x3", "", v::ShaderParameterType::INT1, 3);
        resource->AddParameter("f1x4", "", v::ShaderParameterType::FLOAT1, 4);
        resource->AddParameter("texture0", "", v::ShaderParameterType::SAMPLER, 1);
        resource->AddParameter("image0", "", v::ShaderParameterType::IMAGE, 1);
        // The caller owns the shader object that CreateShader returns, hence the unique_ptr here
        // and in the tests below.
        mShader.reset(mResources.CreateShader("shader"));
        mResources.AddTextureResource("tex", 0, v::TextureFormat::RGBA8, 4, 4, 4, 0, false, 0);
    }
    void TearDown() override {
        // Released by hand, since the member would otherwise be destroyed after TearDown, when its
        // resource has already been reset.
        mShader.reset();
        restest::ResetRegistry({"shader"});
    }

    v::Resources& mResources = v::Resources::GetInstance();
    std::unique_ptr<v::Shader> mShader;
};

TEST_F(ShaderTest, OneZeroedDirtyParameterPerDeclaration) {
    // Size is components times four bytes times count, without padding: "m3" has 9 * 4 = 36 and
    // "f2x3" has 2 * 4 * 3 = 24.
    const std::pair<const char*, std::int64_t> sizes[] = {
        {"i1", 4}, {"i3", 12}, {"f1", 4}, {"f3", 12}, {"f4", 16}, {"m3", 36}, {"m4", 64}, {"f2x3", 24},
    };
    for (const auto& [id, bytes] : sizes) {
        v::ShaderParameter* parameter = mShader->GetParameter(id);
        ASSERT_NE(parameter, nullptr) << id;
        EXPECT_EQ(parameter->GetByteSize(), bytes) << id;
        EXPECT_TRUE(parameter->IsDirty()) << id;
        // Read as bytes, so that one loop covers integer and float parameters of every size.
        const auto* values = static_cast<const unsigned char*>(parameter->GetValues());
        for (std::int64_t i = 0; i < bytes; ++i) {
            ASSERT_EQ(values[i], 0) << id;
        }
    }
    // Sampler and image parameters hold a texture link in place of value bytes, so code that walks
    // all parameters has to expect null here.
    EXPECT_EQ(mShader->GetParameter("texture0")->GetValues(), nullptr);
    EXPECT_EQ(mShader->GetParameter("image0")->GetValues(), nullptr);
    EXPECT_EQ(mShader->GetParameter("Texture0"), nullptr) << "ids are case-sensitive";
    // The typed lookup needs both id and type to match; a FLOAT4 is not found as a FLOAT3.
    EXPECT_EQ(mShader->GetParameterOfType("f4", v::ShaderParameterType::FLOAT3), nullptr);
    EXPECT_NE(mShader->GetParameterOfType("f4", v::ShaderParameterType::FLOAT4), nullptr);
}

TEST_F(ShaderTest, SettersCheckTheType) {
    const float zeros[4] = {};
    // The values are already zero, yet the setter returns true: the result says that id and type
    // matched, not that anything changed.
    EXPECT_TRUE(mShader->SetParameterFloat4("f4", zeros));
    const float v4[4] = {1, 2, 3, 4};
    // There is no conversion or truncation between types. Four floats are refused by a FLOAT3
    // parameter, and its contents stay as they were.
    EXPECT_FALSE(mShader->SetParameterFloat4("f3", v4));
    EXPECT_FALSE(mShader->SetParameterFloat4("missing", v4));
    // The pointer is taken once and read again after the next setter, so the test relies on
    // setters writing in place and not moving the storage.
    const float* f3 = static_cast<const float*>(mShader->GetParameter("f3")->GetValues());
    EXPECT_EQ(f3[0], 0.0f);

    // Reads the first three floats of v4, which makes element 2 equal to 3.0.
    EXPECT_TRUE(mShader->SetParameterFloat3("f3", v4));
    EXPECT_EQ(f3[2], 3.0f);
    EXPECT_TRUE(mShader->SetParameterInt("i1", -7));
    EXPECT_EQ(*static_cast<const std::int32_t*>(mShader->GetParameter("i1")->GetValues()), -7);
    EXPECT_FALSE(mShader->SetParameterFloat("i1", 1.0f));
    EXPECT_TRUE(mShader->SetParameterFloat("f1", 0.5f));

    float matrix[16];
    for (int i = 0; i < 16; ++i) {
        matrix[i] = static_cast<float>(i);
    }
    EXPECT_TRUE(mShader->SetParameterMat44("m4", matrix));
    // All 64 bytes match the input, so the matrix is neither transposed nor reordered on the way
    // in.
    EXPECT_EQ(std::memcmp(mShader->GetParameter("m4")->GetValues(), matrix, 64), 0) << "stored as given";
    EXPECT_FALSE(mShader->SetParameterMat44("m3", matrix));
    // The 3x3 setter takes nine consecutive floats, here 0 to 8, and not the upper left corner of
    // the 4x4 matrix; the last element is therefore 8.
    EXPECT_TRUE(mShader->SetParameterMat33("m3", matrix));
    EXPECT_EQ(static_cast<const float*>(mShader->GetParameter("m3")->GetValues())[8], 8.0f);

    const float pairs[6] = {1, 2, 3, 4, 5, 6};
    // On an array parameter the vector setter reads count elements, here 3 * 2 = 6 floats, and the
    // caller must supply that many. The one-value setters tested below behave differently.
    EXPECT_TRUE(mShader->SetParameterFloat2("f2x3", pairs));
    EXPECT_EQ(std::memcmp(mShader->GetParameter("f2x3")->GetValues(), pairs, 24), 0) << "count elements";

    // The parameter's own setters do nothing for another type.
    v::ShaderParameter* i3 = mShader->GetParameter("i3");
    // This setter returns nothing, so a type mismatch shows only in the unchanged value.
    i3->SetFloat3(v4);
    EXPECT_EQ(static_cast<const std::int32_t*>(i3->GetValues())[0], 0);
    const std::int32_t ints[3] = {5, 6, 7};
    i3->SetInt3(ints);
    EXPECT_EQ(static_cast<const std::int32_t*>(i3->GetValues())[2], 7);
    // Copies the parameter's own byte size, so 12 bytes of float data land in an INT3 without
    // conversion. The caller answers for the type and for a long enough buffer.
    i3->SetValue(v4);
    EXPECT_EQ(std::memcmp(i3->GetValues(), v4, 12), 0) << "raw bytes take no type test";
}

// A one-value setter on an array parameter reads one value: it writes the first element and leaves
// the others, through the shader object and through the parameter alike (reading count values from
// a single one overruns the caller's stack).
TEST_F(ShaderTest, OneValueSettersWriteTheFirstElementOfAnArray) {
    // Non-zero starting values that differ from the -1 being written, so an element overwritten by
    // mistake would show up.
    const std::int32_t ints[3] = {4, 5, 6};
    const float floats[4] = {4, 5, 6, 7};
    // The before pointer and the lambdas refer to locals of this test, which outlive the loop that
    // uses them.
    struct Case {
        const char* name;
        std::function<void()> set;
        const char* id;
        const void* before;
        std::int64_t bytes;
    };
    v::ShaderParameter* i1x3 = mShader->GetParameter("i1x3");
    v::ShaderParameter* f1x4 = mShader->GetParameter("f1x4");
    const Case cases[] = {
        {"Shader int", [&] { mShader->SetParameterInt("i1x3", -1); }, "i1x3", ints, 12},
        {"Shader float", [&] { mShader->SetParameterFloat("f1x4", -1.0f); }, "f1x4", floats, 16},
        {"parameter int", [&] { i1x3->SetInt(-1); }, "i1x3", ints, 12},
        {"parameter float", [&] { f1x4->SetFloat(-1.0f); }, "f1x4", floats, 16},
    };
    for (const Case& c : cases) {
        v::ShaderParameter* parameter = mShader->GetParameter(c.id);
        // Refills the whole array first, because two rows share each parameter and the earlier one
        // left -1 in its first element.
        parameter->SetValue(c.before);
        ASSERT_EQ(parameter->GetByteSize(), c.bytes) << c.name;
        c.set();
        const auto* values = static_cast<const unsigned char*>(parameter->GetValues());
        const auto* before = static_cast<const unsigned char*>(c.before);
        // Both element types are four bytes wide but hold -1 in different bit patterns, so the
        // first element has to be read as its own type.
        if (std::string(c.id) == "i1x3") {
            EXPECT_EQ(static_cast<const std::int32_t*>(parameter->GetValues())[0], -1) << c.name;
        } else {
            EXPECT_EQ(static_cast<const float*>(parameter->GetValues())[0], -1.0f) << c.name;
        }
        // Skips the first element of four bytes. For the integer rows this compares bytes 4 to 11,
        // which must still hold 5 and 6.
        EXPECT_EQ(std::memcmp(values + 4, before + 4, static_cast<std::size_t>(c.bytes - 4)), 0)
            << c.name << ": the other elements keep their values";
        EXPECT_TRUE(parameter->IsDirty()) << c.name;
    }
}

TEST_F(ShaderTest, TexturesBindThroughWeakLinks) {
    // GetTexture2D hands out a handle that the caller owns, which is why it is deleted by hand
    // below.
    v::Texture2D* texture = mResources.GetTexture2D("tex");
    EXPECT_TRUE(mShader->SetParameterTexture("texture0", texture));
    EXPECT_TRUE(mShader->SetParameterTexture("image0", texture)) << "IMAGE when there is no SAMPLER";
    EXPECT_FALSE(mShader->SetParameterTexture("f4", texture));
    EXPECT_FALSE(mShader->SetParameterTexture("missing", texture));
    EXPECT_EQ(mShader->GetParameter("texture0")->GetTexture(), texture);
    // One link for each bound parameter, "texture0" and "image0"; the two refused calls left none.
    EXPECT_EQ(texture->CountLinks(), 2u);

    EXPECT_TRUE(mShader->SetParameterTexture("texture0", texture));
    EXPECT_EQ(texture->CountLinks(), 2u) << "the same texture again changes nothing";
    // Null is a valid argument: it unbinds the parameter, still reports success and takes the link
    // off the texture.
    EXPECT_TRUE(mShader->SetParameterTexture("image0", nullptr));
    EXPECT_EQ(mShader->GetParameter("image0")->GetTexture(), nullptr);
    EXPECT_EQ(texture->CountLinks(), 1u);

    // The shader does not own what is bound to it. The dying texture empties the link, so the
    // parameter reads null and not a dangling pointer.
    delete texture;
    EXPECT_EQ(mShader->GetParameter("texture0")->GetTexture(), nullptr);
    mShader.reset(); // safe with the texture gone

    // And the other way round: a shader dying first leaves the texture without links.
    std::unique_ptr<v::Texture2D> second(mResources.GetTexture2D("tex"));
    std::unique_ptr<v::Shader> shader(mResources.CreateShader("shader"));
    shader->SetParameterTexture("texture0", second.get());
    // The shader's destructor has to remove its links from the texture, which lives on; a
    // remaining one would point into freed memory.
    shader.reset();
    EXPECT_EQ(second->CountLinks(), 0u);
}

TEST_F(ShaderTest, SetParameterFromCopiesByIdAndType) {
    std::unique_ptr<v::Shader> other(mResources.CreateShader("shader"));
    const float v4[4] = {9, 8, 7, 6};
    other->SetParameterFloat4("f4", v4);
    // Declared after the other shader, so it is destroyed first, while that shader and mShader are
    // both still bound to it. The weak links make this order harmless.
    std::unique_ptr<v::Texture2D> texture(mResources.GetTexture2D("tex"));
    other->SetParameterTexture("texture0", texture.get());

    EXPECT_TRUE(mShader->SetParameterFrom(*other->GetParameter("f4")));
    EXPECT_EQ(std::memcmp(mShader->GetParameter("f4")->GetValues(), v4, 16), 0);
    // For a sampler the copy takes over the binding, so both shaders now link to the same texture
    // handle.
    EXPECT_TRUE(mShader->SetParameterFrom(*other->GetParameter("texture0")));
    EXPECT_EQ(mShader->GetParameter("texture0")->GetTexture(), texture.get());

    // A parameter of another type under the same id is not a match.
    mResources.AddShaderResource("other-types", v::ShaderType::FRAGMENT);
    // INT4 has the same 16 bytes as FLOAT4, so a comparison of sizes would let this pair through;
    // the type alone tells them apart.
    mResources.GetShaderResource("other-types")->AddParameter("f4", "", v::ShaderParameterType::INT4, 1);
    std::unique_ptr<v::Shader> mismatched(mResources.CreateShader("other-types"));
    EXPECT_FALSE(mShader->SetParameterFrom(*mismatched->GetParameter("f4")));
    // Set on the parameter itself makes the same type test but does so silently, and the 9.0
    // copied earlier stays.
    mShader->GetParameter("f4")->Set(*mismatched->GetParameter("f4"));
    EXPECT_EQ(static_cast<const float*>(mShader->GetParameter("f4")->GetValues())[0], 9.0f);
    // The shader object goes before the resource it was created from.
    mismatched.reset();
    mResources.RemoveResource("other-types");
}

TEST_F(ShaderTest, ParameterSetIsFixedAtConstruction) {
    // Changes to the declaration do not reach an existing shader object: "later" stays unknown to
    // it, and "f1" survives the removal from the resource.
    mResources.GetShaderResource("shader")->AddParameter("later", "", v::ShaderParameterType::FLOAT1, 1);
    EXPECT_EQ(mShader->GetParameter("later"), nullptr);
    mResources.GetShaderResource("shader")->RemoveParameter("f1");
    EXPECT_NE(mShader->GetParameter("f1"), nullptr);
}

} // namespace
