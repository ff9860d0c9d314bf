/*
 * Tests how the GL back ends turn shader resources into driver shaders, link them into programs
 * and send parameter values, for GL2, GL3, ES2 and ES3 alike. A test registers resources under its
 * own ids, asks the device for platform shaders and programs or lets a draw make them, and then
 * compares driver state, captured log lines and pixels read back. The device keeps one shader per
 * resource and one program per set of stages, and several tests rest on that. The fixture removes
 * the registered resources afterwards, since the resource registry is shared by the whole process.
 */
#include "v/v_renderer_gl/v_RenderContext_GL_testutil.h"

#include "TestSupport.h"

#include <v_settings/v_Log.h>

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Message.h>

namespace {

testing::Environment* const kShaderWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

using gltest::GLCallLog;
using gltest::ScopedGLCallLog;

// Records what the framework's general logger writes while it lives.
class ShaderLogCapture : public testsupport::LogCapture {
public:
    // Back-end messages carry their origin in the text, such as "v.gl.PdrShader: ", so capturing
    // this one logger is enough and Find can tell the sources apart by prefix.
    ShaderLogCapture() : testsupport::LogCapture("v", Poco::Message::PRIO_DEBUG) {}
    // The first line that starts with the prefix, or "".
    std::string Find(const std::string& prefix) const {
        for (const std::string& line : Lines()) {
            // A line shorter than the prefix compares unequal, so it needs no length check.
            if (line.compare(0, prefix.size(), prefix) == 0) {
                return line;
            }
        }
        return std::string();
    }
};

// The text the driver holds for a shader.
std::string DriverSource(std::uint32_t shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    // The driver's length counts the closing null and is 0 when there is no source, so at least
    // one byte is reserved. For the 7 characters "#versio" the length is 8 and written is 7, and
    // the resize below cuts the null off again.
    std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    GLsizei written = 0;
    glGetShaderSource(shader, length, &written, text.data());
    text.resize(static_cast<std::size_t>(written));
    return text;
}

// A shader resource with the same text for every profile, made anew.
v::ShaderResource* SameTextShader(const std::string& id, v::ShaderType::Type stage, const std::string& text) {
    v::Resources& resources = v::Resources::GetInstance();
    // Removing first makes sure that text or parameters left under this id by an earlier use do
    // not carry over.
    resources.RemoveResource(id);
    resources.AddShaderResource(id, stage);
    // No text is set for ES2 by name, yet the tests expect that back end to compile this text as
    // well.
    for (const char* profile : {"GL2", "GL3", "ES3"}) {
        resources.SetShaderSource(id, text, profile);
    }
    return resources.GetShaderResource(id);
}

template <typename B>
class GLShaders : public gltest::GLDrawFixture<B> {
protected:
    // True for the back ends that put a version line in front of a source that lacks one.
    static constexpr bool kHeader = B::kind == v::GLBackend::GL2 || B::kind == v::GLBackend::ES2;

    void TearDown() override {
        // The base fixture is taken down first, while the resources that its shaders were made
        // from still exist.
        gltest::GLDrawFixture<B>::TearDown();
        for (const std::string& id : mShaderIds) {
            v::Resources::GetInstance().RemoveResource(id);
        }
    }
    v::ShaderResource* Shader(const std::string& id, v::ShaderType::Type stage, const std::string& text) {
        mShaderIds.push_back(id);
        return SameTextShader(id, stage, text);
    }
    v::ShaderResource* Shader(const std::string& id, v::ShaderType::Type stage,
                              const gltest::ShaderTexts& texts) {
        mShaderIds.push_back(id);
        // SameTextShader removes an old resource itself; this overload has to do it before
        // registering.
        v::Resources::GetInstance().RemoveResource(id);
        return gltest::RegisterShader(id, stage, texts, {});
    }

    std::vector<std::string> mShaderIds;
};

TYPED_TEST_SUITE(GLShaders, gltest::Backends, gltest::BackendNames);

TYPED_TEST(GLShaders, VersionLineIsPutInFrontWhereTheBackEndNeedsIt) {
    // What the back end is expected to add. It is empty for GL3 and ES3, where the driver must get
    // the text unchanged.
    const std::string header = TypeParam::kind == v::GLBackend::GL2 ? "#version 120\n"
                               : TypeParam::kind == v::GLBackend::ES2
                                   ? "#version 100\n#extension GL_OES_standard_derivatives : enable\n"
                                   : "";
    struct Case {
        const char* text;
        bool getsHeader;
    };
    // The texts need not be valid GLSL, as the test reads back the stored source and does not ask
    // whether it compiled. "#versio" is one byte short of the tag, so it counts as having no
    // version line.
    const Case cases[] = {
        {"void main() {}\n", true},
        {"#version 110\nvoid main() {}\n", false},
        // Only the first eight bytes are looked at.
        {"// comment\n#version 110\nvoid main() {}\n", true},
        {"#versio", true},
    };
    // Gives each pair of text and stage an id of its own, version0 to version7, so no two share a
    // platform shader.
    int n = 0;
    for (const Case& c : cases) {
        for (v::ShaderType::Type stage : {v::ShaderType::VERTEX, v::ShaderType::FRAGMENT}) {
            SCOPED_TRACE(c.text);
            v::ShaderResource* resource =
                this->Shader("gltest.shader.version" + std::to_string(n++), stage, c.text);
            auto* shader = this->mDevice->GetShader(resource);
            ASSERT_NE(shader->GetName(), 0u);
            // The header is expected when two things hold: the text does not start with the tag,
            // and the back end is one that adds it.
            const std::string expected =
                (c.getsHeader && TestFixture::kHeader ? header : std::string()) + c.text;
            EXPECT_EQ(DriverSource(shader->GetName()), expected);
            // One platform shader per resource.
            EXPECT_EQ(this->mDevice->GetShader(resource), shader);
        }
    }
}

TYPED_TEST(GLShaders, StagesTheBackEndLacksGetNoDriverShader) {
    // Must be in place before GetShader, since the line looked for is written while the platform
    // shader is constructed.
    ShaderLogCapture log;
    v::ShaderResource* resource =
        this->Shader("gltest.shader.geometry", v::ShaderType::GEOMETRY,
                     "layout(points) in;\nlayout(points, max_vertices = 1) out;\nvoid main() {}\n");
    auto* shader = this->mDevice->GetShader(resource);
    const bool allStages = TypeParam::kind == v::GLBackend::GL3 || TypeParam::kind == v::GLBackend::ES3;
    // A platform shader object is handed out in either case; on GL2 and ES2 its driver name is 0.
    // Just the name is checked, so the source needs no version line to suit the other two.
    EXPECT_EQ(shader->GetName() != 0, allStages);
    if (!allStages) {
        EXPECT_EQ(log.Find("v.gl.PdrShader: CONSTRUCT:"),
                  "v.gl.PdrShader: CONSTRUCT: ID[0] RES['gltest.shader.geometry']");
    }
}

TYPED_TEST(GLShaders, CompileAndLinkFailuresAreReportedAndDrawNothing) {
    v::TextureResource* target = this->PushTarget("gltest.shader.broken.target");
    // The blue ground is what the last check looks for: if the broken program drew anything, the
    // quad would cover the pixel at 8, 8.
    this->ClearTo(0.0f, 0.0f, 1.0f, 1.0f);
    ShaderLogCapture log;
    v::ShaderResource* broken = this->Shader("gltest.shader.broken", v::ShaderType::FRAGMENT,
                                             "void main() { this is not a shader }\n");
    // Declared on the resource by hand, so the program makes a record for u_tint although the
    // driver has no such uniform.
    broken->AddParameter("u_tint", "", v::ShaderParameterType::FLOAT4, 1);
    v::Shader* fragment = this->MakeShader(broken);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    fragment->SetParameterFloat4("u_tint", red);
    this->mContext->Draw(
        v::PrimitiveType::TRIANGLE_STRIP, 0, 4,
        this->State(this->Vertices(gltest::Quad(-1, -1, 1, 1, {255, 255, 255, 255})), fragment), 1);

    // FindShader looks up without creating, so a non-null result shows that the draw made the
    // shader.
    auto* shader = this->mDevice->FindShader(broken);
    ASSERT_NE(shader, nullptr);
    EXPECT_FALSE(shader->IsCompiled());
    EXPECT_NE(log.Find("v.gl.PdrShader: compiling RES['gltest.shader.broken'] failed: "), "");
    EXPECT_NE(log.Find("v.gl.PdrProgram: linking ['gltest.vertex', 'gltest.shader.broken'] failed: "), "");
    auto* program = this->mContext->GetCurrentProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_FALSE(program->IsLinked());
    // With no linked program there are no locations, and -1 is the value GL itself uses for that.
    EXPECT_EQ(program->GetAttributeLocation("a_position"), -1);
    // The record exists; its value goes nowhere.
    ASSERT_NE(program->FindParameter("u_tint"), nullptr);
    // The record is marked clean although nothing could be sent, so the value is not offered again
    // on each draw.
    EXPECT_FALSE(program->FindParameter("u_tint")->IsDirty());
    GLTEST_EXPECT_RGBA(this->At(this->ReadRGBA(target), 8, 8), 0, 0, 255, 255);
}

TYPED_TEST(GLShaders, ProgramKeepsOneRecordPerDeclaredId) {
    v::ShaderResource* vertex =
        this->Shader("gltest.shader.records.vs", v::ShaderType::VERTEX, gltest::kVertexTexts);
    v::ShaderResource* fragment =
        this->Shader("gltest.shader.records.fs", v::ShaderType::FRAGMENT, gltest::kColorTexts);
    vertex->AddParameter("vs_pcs.mvp", "", v::ShaderParameterType::FLOAT_MAT44, 1);
    // Both stages declare this id with different types and counts, to see which declaration the
    // single record follows.
    vertex->AddParameter("u_shared", "", v::ShaderParameterType::FLOAT1, 1);
    fragment->AddParameter("u_shared", "", v::ShaderParameterType::FLOAT4, 2);
    // The braces leave the other stages null, meaning not used. Index 0 is the vertex stage and 4
    // the fragment stage.
    typename TypeParam::Program::Stages stages = {};
    stages[0] = this->mDevice->GetShader(vertex);
    stages[4] = this->mDevice->GetShader(fragment);
    auto* program = this->mDevice->GetProgram(stages);
    EXPECT_EQ(this->mDevice->GetProgram(stages), program);

    const auto* mvp = program->FindParameter("vs_pcs.mvp");
    ASSERT_NE(mvp, nullptr);
    // A new record starts dirty, so its zeros are sent once even if nobody sets a value. A 4 by 4
    // float matrix takes 16 * 4 = 64 bytes.
    EXPECT_TRUE(mvp->IsDirty());
    EXPECT_EQ(mvp->GetValue(), std::vector<unsigned char>(64, 0));
    // The later stage's declaration wins.
    const auto* shared = program->FindParameter("u_shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetType(), v::ShaderParameterType::FLOAT4);
    // Two FLOAT4 elements take 2 * 16 = 32 bytes; the vertex stage's single float would have taken
    // 4.
    EXPECT_EQ(shared->GetValue().size(), 32u);
}

TYPED_TEST(GLShaders, ParameterRecordsChangeOnlyForTheirOwnType) {
    typename TypeParam::ProgramParameter vec4(v::ShaderParameterType::FLOAT4, "u_vec", 1);
    // Records start dirty, so the flag is cleared before each step to show what that step alone
    // does.
    vec4.SetDirty(false);
    vec4.SetInt(3);
    EXPECT_FALSE(vec4.IsDirty());
    EXPECT_EQ(vec4.GetValue(), std::vector<unsigned char>(16, 0));

    typename TypeParam::ProgramParameter sampler(v::ShaderParameterType::SAMPLER, "u_sampler", 1);
    sampler.SetDirty(false);
    // A sampler takes an integer, unlike the FLOAT4 record above. Setting 3 a second time finds
    // the same bytes and leaves the record clean, which saves a GL call.
    sampler.SetInt(3);
    EXPECT_TRUE(sampler.IsDirty());
    sampler.SetDirty(false);
    sampler.SetInt(3);
    EXPECT_FALSE(sampler.IsDirty());

    // A value slot of another type leaves the record alone; equal bytes leave it clean.
    v::ShaderParameter floats(v::ShaderParameterType::FLOAT4, "u_vec", 1);
    // INT4 and FLOAT4 both take 16 bytes, so the copy has to compare types; comparing sizes would
    // let the integers through.
    v::ShaderParameter ints(v::ShaderParameterType::INT4, "u_vec", 1);
    const std::int32_t four[4] = {1, 2, 3, 4};
    ints.SetInt4(four);
    vec4.CopyFrom(ints);
    EXPECT_FALSE(vec4.IsDirty());
    // The slot still holds zeros like the record, so the type matches and nothing changes.
    vec4.CopyFrom(floats);
    EXPECT_FALSE(vec4.IsDirty());
    const float one[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    floats.SetFloat4(one);
    vec4.CopyFrom(floats);
    EXPECT_TRUE(vec4.IsDirty());

    // A record of no type is never sent, and is clean afterwards.
    typename TypeParam::Program::Stages stages = {};
    stages[0] = this->mDevice->GetShader(gltest::VertexShader());
    stages[4] = this->mDevice->GetShader(gltest::ColorShader());
    auto* program = this->mDevice->GetProgram(stages);
    this->mContext->UseProgram(program);
    typename TypeParam::ProgramParameter none(v::ShaderParameterType::NONE, "u_tint", 1);
    // Logging starts after UseProgram, so the count below covers the upload alone.
    ScopedGLCallLog calls;
    program->UploadParameter(&none);
    EXPECT_FALSE(none.IsDirty());
    EXPECT_EQ(GLCallLog::CountPrefix("glUniform"), 0u);
}

TYPED_TEST(GLShaders, ArrayUniformsAreFoundWithoutTheirIndex) {
    v::TextureResource* target = this->PushTarget("gltest.shader.array.target");
    // GL2 and ES2 share the first text: it has no version line because the back end adds one, and
    // GL_ES is defined in ES shaders alone, so desktop skips the precision statement. The others
    // bring their own version line.
    const std::string fragmentText =
        TestFixture::kHeader
            ? "#ifdef GL_ES\nprecision mediump float;\n#endif\nuniform float u_weights[3];\n"
              "void main() { gl_FragColor = vec4(u_weights[0], u_weights[1], u_weights[2], 1.0); }\n"
        : TypeParam::kind == v::GLBackend::GL3
            ? "#version 150\nuniform float u_weights[3];\nout vec4 fragColor;\n"
              "void main() { fragColor = vec4(u_weights[0], u_weights[1], u_weights[2], 1.0); }\n"
            : "#version 300 es\nprecision mediump float;\nuniform float u_weights[3];\n"
              "out vec4 fragColor;\n"
              "void main() { fragColor = vec4(u_weights[0], u_weights[1], u_weights[2], 1.0); }\n";
    v::ShaderResource* resource = this->Shader("gltest.shader.array", v::ShaderType::FRAGMENT, fragmentText);
    // Declared without an index, while GL lists an active array uniform as "u_weights[0]". The
    // program has to match the two names, or the weights would stay 0 and the quad would be black.
    resource->AddParameter("u_weights", "", v::ShaderParameterType::FLOAT1, 3);
    v::Shader* fragment = this->MakeShader(resource);
    const float weights[3] = {1.0f, 0.5f, 0.0f};
    fragment->GetParameter("u_weights")->SetValue(weights);
    this->mContext->Draw(
        v::PrimitiveType::TRIANGLE_STRIP, 0, 4,
        this->State(this->Vertices(gltest::Quad(-1, -1, 1, 1, {255, 255, 255, 255})), fragment), 1);
    auto* program = this->mContext->GetCurrentProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_GE(program->GetUniformLocation("u_weights"), 0);
    // The weights become the colour channels: 1.0 gives 255, 0.5 gives 127.5, so about 128, and
    // 0.0 gives 0.
    GLTEST_EXPECT_RGBA(this->At(this->ReadRGBA(target), 8, 8), 255, 128, 0, 255);
}

TYPED_TEST(GLShaders, ReleasingAShaderDropsEveryProgramThatUsesIt) {
    // Compile and link failures, and what the device and context log, are shown with any failure.
    ShaderLogCapture log;
    // Reads the capture when called, so a failure message shows the lines logged up to that check.
    const auto logged = [&log] {
        std::string text = "\nlog:";
        for (const std::string& line : log.Lines()) {
            text += "\n  " + line;
        }
        return text;
    };
    this->PushTarget("gltest.shader.release.target");
    v::ShaderResource* otherVertex =
        this->Shader("gltest.shader.release.vs", v::ShaderType::VERTEX, gltest::kVertexTexts);
    v::ShaderResource* color = gltest::ColorShader();
    // Two programs with the test vertex shader, one with another vertex shader.
    typename TypeParam::Program::Stages first = {};
    first[0] = this->mDevice->GetShader(gltest::VertexShader());
    first[4] = this->mDevice->GetShader(color);
    typename TypeParam::Program::Stages second = first;
    second[4] = this->mDevice->GetShader(gltest::TextureShader());
    typename TypeParam::Program::Stages third = first;
    third[0] = this->mDevice->GetShader(otherVertex);
    auto* firstProgram = this->mDevice->GetProgram(first);
    auto* secondProgram = this->mDevice->GetProgram(second);
    // Makes a program that is about to be dropped the current one, so the release must also clear
    // the context's pointer to it.
    this->mContext->UseProgram(secondProgram);
    auto* survivor = this->mDevice->GetProgram(third);
    ASSERT_EQ(this->mDevice->GetProgramCount(), 3u)
        << "programs " << firstProgram << " " << secondProgram << " " << survivor << logged();
    for (auto* program : {firstProgram, secondProgram, survivor}) {
        EXPECT_TRUE(program->IsLinked()) << program << logged();
    }

    // Kept for its address alone. After the release the object is gone, so the pointer may be
    // printed and compared but not followed.
    const auto* released = first[0];
    // Errors the driver recorded before the release are not the release's.
    while (glGetError() != GL_NO_ERROR) {
    }
    gltest::VertexShader()->ReleaseDeviceShader();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Of three programs, the two built on the released shader go and one stays.
    EXPECT_EQ(this->mDevice->GetProgramCount(), 1u) << logged();
    EXPECT_EQ(this->mDevice->FindShader(gltest::VertexShader()), nullptr) << "released " << released;
    EXPECT_EQ(this->mContext->GetCurrentProgram(), nullptr) << "second program " << secondProgram;
    // Asking for the third set of stages must find the old program; the unchanged count then shows
    // that none was built beside it.
    EXPECT_EQ(this->mDevice->GetProgram(third), survivor) << logged();
    EXPECT_EQ(this->mDevice->GetProgramCount(), 1u) << logged();

    // The next draw compiles and links again, and draws.
    v::TextureResource* target = this->PushTarget("gltest.shader.release.again");
    // Black differs from the green quad, so the last check can tell a real draw from a skipped
    // one.
    this->ClearTo(0, 0, 0, 1);
    this->mContext->Draw(v::PrimitiveType::TRIANGLE_STRIP, 0, 4,
                         this->State(this->Vertices(gltest::Quad(-1, -1, 1, 1, {0, 255, 0, 255}))), 1);
    const auto* again = this->mDevice->FindShader(gltest::VertexShader());
    ASSERT_NE(again, nullptr) << logged();
    // A new platform shader may sit where the released one was; it is compiled all the same.
    SCOPED_TRACE(again == released ? "the new vertex shader reuses the released one's address"
                                   : "the new vertex shader has an address of its own");
    EXPECT_TRUE(again->IsCompiled()) << logged();
    auto* drawn = this->mContext->GetCurrentProgram();
    ASSERT_NE(drawn, nullptr) << logged();
    EXPECT_TRUE(drawn->IsLinked()) << logged();
    // The new program must hold the new shader; a cache entry left from the old one would fail
    // here.
    EXPECT_EQ(drawn->GetStages()[0], again);
    // The surviving program plus the one this draw linked.
    EXPECT_EQ(this->mDevice->GetProgramCount(), 2u) << logged();
    GLTEST_EXPECT_RGBA(this->At(this->ReadRGBA(target), 8, 8), 0, 255, 0, 255);
}

} // namespace
