// The cross-compiler: every built-in shader translated for every shading-language profile, the
// generated texts checked by glslang's own GLSL front end, and the compiler's error paths.

#include "v/v_render/v_Resource_testutil.h"

#include <v_render/v_Resource.h>
#include <v_render/v_ShaderBuiltins.h>
#include <v_render/v_ShaderCompiler.h>
#include <v_render/v_ShaderResource.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Runs SPIR-V modules through sc::SPIRVCross and checks what comes back by its first line, by
// searching it for fragments, or by handing it to glslang again. The modules come either from the
// embedded documents, by way of the resource registry and the "SPV" profile, or from GLSL written
// inside a test and compiled by CompileOrFail. Built-in modules are decoded once, at the first
// call of BuiltinShaders, and shared read-only afterwards, so a test that needs a damaged one
// changes a copy. The two tools fail differently: glslang answers false and fills a log, while the
// translator throws on a bad module and returns a value for an unknown profile.
const sc::Glslang& Compiler() {
    static const sc::Glslang glslang;
    return glslang;
}

// SPIR-V is a stream of 32-bit words, but the registry keeps it as the bytes of a string. The
// words are copied in the machine's own byte order. The division drops an incomplete last word, so
// 10 bytes give 2 words and the last 2 bytes are ignored.
std::vector<std::uint32_t> Words(const std::string& bytes) {
    std::vector<std::uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// EXPECT is used because ASSERT can only stand in a function that returns void. After a failed
// compile the test is marked as failed but goes on with whatever the module then holds.
std::vector<std::uint32_t> CompileOrFail(int stage, const std::string& text) {
    std::vector<std::uint32_t> module;
    std::string log;
    EXPECT_TRUE(Compiler().Compile(stage, text, module, log)) << log;
    return module;
}

// Text without a line break is returned whole, because find then gives npos and substr takes
// everything up to the end.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Whatever is not VERTEX counts as FRAGMENT. That is enough for vertex and fragment shaders; a
// built-in shader of another stage would be parsed as a fragment shader until this mapping is
// extended.
int StageCode(v::ShaderType::Type type) {
    return type == v::ShaderType::VERTEX ? sc::Glslang::VERTEX : sc::Glslang::FRAGMENT;
}

// Holds its own copy of the id and the decoded words, so emptying the registry later does not
// affect it.
struct BuiltinShader {
    std::string id;
    v::ShaderType::Type stage;
    std::vector<std::uint32_t> module;
};

// Every built-in shader that carries SPIR-V, read through the registry from the embedded documents.
const std::vector<BuiltinShader>& BuiltinShaders() {
    // The lambda runs once per process. A missing id is therefore reported only in the test that
    // happens to call first, while later tests quietly get a shorter list. That is why the test
    // over all profiles asserts the number of entries.
    static const std::vector<BuiltinShader> shaders = [] {
        // An id added or removed here has to be matched by the expected count of 14 in the first
        // test.
        const char* ids[] = {
            "v.Internal.G2D.Shader.Vertex",
            "v.Internal.G2D.Shader.Fragment",
            "v.Internal.G2D.Shader.Fragment.Image",
            "v.Internal.G2D.Shader.Fragment.Image.Depth",
            "v.Internal.G2D.Shader.Fragment.Image.Alpha",
            "v.Internal.G2D.Shader.Fragment.ColorSpace",
            "v.Internal.G2D.Shader.Fragment.CheckerBoard",
            "v.Internal.G2D.Shader.Fragment.Grid",
            "v.Internal.TextureUtil.Shader.Vertex.Copy",
            "v.Internal.TextureUtil.Shader.Fragment.Copy",
            "v.Internal.AVPlayer.Shader.Fragment.YUV2RGB",
            "Zub.Internal.Shader.Fragment.Image.Invert",
            "Zub.Internal.Shader.Fragment.Image.Grayscale",
            "Zub.Internal.Shader.Fragment.Image.HighContrast",
        };
        v::Resources& resources = v::Resources::GetInstance();
        const v::EmbeddedDocument framework = v::GetFrameworkShaderDocument();
        const v::EmbeddedDocument application = v::GetApplicationShaderDocument();
        // Both documents go in before the lookups, since the list of ids does not say which
        // document an id belongs to. The loaded resources stay in the registry, which the whole
        // process shares.
        resources.LoadFromMemory(framework.data, framework.size);
        resources.LoadFromMemory(application.data, application.size);
        std::vector<BuiltinShader> list;
        for (const char* id : ids) {
            const v::ShaderResource* resource = resources.GetShaderResource(id);
            // Skipping the entry keeps the remaining shaders testable and avoids reading the stage
            // through a null pointer.
            if (resource == nullptr) {
                ADD_FAILURE() << id << " is not in the built-in documents";
                continue;
            }
            // The stage comes from the resource, the module from the separate store of texts,
            // where "SPV" is a profile like the others but holds binary data.
            list.push_back({id, resource->GetStage(), Words(resources.GetShaderSource(id, "SPV"))});
        }
        return list;
    }();
    return shaders;
}

// Throwing makes a misspelt id fail the calling test at once and lets the function return a
// reference. The reference stays valid because the list is static and does not change after it is
// built.
const BuiltinShader& Builtin(const std::string& id) {
    for (const BuiltinShader& shader : BuiltinShaders()) {
        if (shader.id == id) {
            return shader;
        }
    }
    throw std::runtime_error("no built-in shader " + id);
}

// A profile name as SPIRVCross::Compile takes it, with the first line its text must have when no
// explicit version is asked for.
struct GLSLProfile {
    const char* profile;
    const char* versionLine;
};

const GLSLProfile kGLSLProfiles[] = {
    {"V", "#version 420"},   {"GL2", "#version 120"}, {"GL3", "#version 150"},
    {"GL4", "#version 410"}, {"ES2", "#version 100"}, {"ES3", "#version 300 es"},
};

TEST(ShaderCompilerTest, EveryBuiltinShaderTranslatesForEveryProfile) {
    sc::SPIRVCross cross;
    // Stops the test here, since with a short list the loop below would pass without having looked
    // at the missing shaders.
    ASSERT_EQ(BuiltinShaders().size(), 14u);
    for (const BuiltinShader& shader : BuiltinShaders()) {
        ASSERT_FALSE(shader.module.empty()) << shader.id;
        for (const GLSLProfile& target : kGLSLProfiles) {
            SCOPED_TRACE(shader.id + " " + target.profile);
            // The false leaves push constants as a structure, and the version 0 selects the
            // profile's default, which is the number in the table.
            const std::string text = cross.Compile(shader.module, target.profile, false, 0);
            EXPECT_EQ(FirstLine(text), target.versionLine);
            // The generated text must be valid GLSL of its version (Vulkan semantics stay off, so
            // even the "V" text is plain GLSL).
            std::string log;
            EXPECT_TRUE(Compiler().Parse(StageCode(shader.stage), text, log)) << log << text;
        }
        // HLSL is checked only by searching for fragments, because glslang's GLSL parser cannot
        // read it.
        const std::string hlsl = cross.Compile(shader.module, "DX9", false, 0);
        const bool vertex = shader.stage == v::ShaderType::VERTEX;
        EXPECT_NE(hlsl.find(vertex ? "SPIRV_Cross_Output vs_main(SPIRV_Cross_Input stage_input)"
                                   : "SPIRV_Cross_Output ps_main(SPIRV_Cross_Input stage_input)"),
                  std::string::npos)
            << shader.id;
        // Push constants are one structure used by its member names, as the parameter ids say.
        EXPECT_EQ(hlsl.find("cbuffer PushConstants"), std::string::npos) << shader.id;
        // A flattened member would read vs_pcs_mvp, while the parameter ids have the form
        // vs_pcs.mvp. Finding "_pcs_" would mean that the names no longer match.
        EXPECT_EQ(hlsl.find("_pcs_"), std::string::npos) << shader.id;
        EXPECT_NE(hlsl.find(shader.stage == v::ShaderType::VERTEX ? ": POSITION" : ": COLOR0"),
                  std::string::npos)
            << shader.id;
    }
}

// Linking finds what parsing one stage cannot, such as a fragment input that the vertex stage does
// not write or declares with another type. Both stages are generated for the same profile, because
// their interfaces have to agree in that version's syntax.
TEST(ShaderCompilerTest, GeneratedStagesLinkIntoPrograms) {
    sc::SPIRVCross cross;
    // Vertex shaders are paired with fragment shaders that read their outputs. The two vertex
    // shaders are not interchangeable here, as each pair has to link as it stands.
    const std::pair<const char*, const char*> programs[] = {
        {"v.Internal.G2D.Shader.Vertex", "v.Internal.G2D.Shader.Fragment"},
        {"v.Internal.G2D.Shader.Vertex", "v.Internal.G2D.Shader.Fragment.Grid"},
        {"v.Internal.G2D.Shader.Vertex", "Zub.Internal.Shader.Fragment.Image.Invert"},
        {"v.Internal.TextureUtil.Shader.Vertex.Copy", "v.Internal.TextureUtil.Shader.Fragment.Copy"},
        {"v.Internal.TextureUtil.Shader.Vertex.Copy", "v.Internal.AVPlayer.Shader.Fragment.YUV2RGB"},
    };
    for (const auto& [vertex, fragment] : programs) {
        for (const char* profile : {"GL2", "GL3", "GL4", "ES2", "ES3"}) {
            SCOPED_TRACE(std::string(vertex) + " + " + fragment + " " + profile);
            sc::Glslang::StageTexts texts;
            sc::Glslang::StageTexts logs;
            // Slot 0 takes the vertex text and slot 1 the fragment text; the other slots stay
            // unset and take no part in the link.
            texts[0] = cross.Compile(Builtin(vertex).module, profile, false, 0);
            texts[1] = cross.Compile(Builtin(fragment).module, profile, false, 0);
            std::string programLog;
            EXPECT_TRUE(Compiler().Link(texts, logs, programLog)) << logs[0] << logs[1] << programLog;
        }
    }
}

// The last argument replaces the profile's default number but not its dialect: ES3 with 310 gives
// "#version 310 es", while GL3 with 460 gives "#version 460" without a suffix.
TEST(ShaderCompilerTest, VersionSelectsTheTargetVersion) {
    sc::SPIRVCross cross;
    const std::vector<std::uint32_t>& module = Builtin("v.Internal.G2D.Shader.Vertex").module;
    EXPECT_EQ(FirstLine(cross.Compile(module, "GL3", false, 0)), "#version 150");
    EXPECT_EQ(FirstLine(cross.Compile(module, "GL3", false, 460)), "#version 460");
    EXPECT_EQ(FirstLine(cross.Compile(module, "ES3", false, 310)), "#version 310 es");
    EXPECT_EQ(FirstLine(cross.Compile(module, "ES2", false, 0)), "#version 100");
    // Profiles are whole, case-sensitive names.
    EXPECT_EQ(cross.Compile(module, "gl3", false, 0), "");
    // A name that merely begins with a known profile is not accepted either, and the answer is a
    // plain return value, not an exception.
    EXPECT_EQ(cross.Compile(module, "GL3-150", false, 0), "");
    EXPECT_EQ(cross.Compile(module, "", false, 0), "");
}

// Plain GLSL 1.20 and 1.50 have no binding qualifier for samplers, so a text that carried one, or
// asked for the extension that adds it, could be refused by drivers of that level. The YUV shader
// suits the check because it reads more than one sampler.
TEST(ShaderCompilerTest, LegacyTextsCarryNoBindingQualifiers) {
    sc::SPIRVCross cross;
    const std::vector<std::uint32_t>& module = Builtin("v.Internal.AVPlayer.Shader.Fragment.YUV2RGB").module;
    for (const char* profile : {"GL2", "GL3"}) {
        const std::string text = cross.Compile(module, profile, false, 0);
        EXPECT_EQ(text.find("420pack"), std::string::npos) << profile;
        EXPECT_EQ(text.find("binding"), std::string::npos) << profile;
    }
    const std::string gl4 = cross.Compile(module, "GL4", false, 0);
    // GL4 defaults to version 410, and binding qualifiers became part of the language in 420, so
    // this text has to request the extension.
    EXPECT_NE(gl4.find("#extension GL_ARB_shading_language_420pack : require"), std::string::npos);
}

// Covers both forms of the same block. As a structure, the matrix is reached as vs_pcs.mvp; after
// the rewrite it is a uniform of its own called vs_pcs_mvp, and code that sets uniforms by name
// has to use the matching form.
TEST(ShaderCompilerTest, PushConstantsStayAStructUnlessRewritten) {
    sc::SPIRVCross cross;
    const std::vector<std::uint32_t>& module = Builtin("v.Internal.G2D.Shader.Vertex").module;
    const std::string plain = cross.Compile(module, "GL3", false, 0);
    EXPECT_NE(plain.find("struct PushConstants"), std::string::npos);
    EXPECT_NE(plain.find("uniform PushConstants vs_pcs;"), std::string::npos);
    EXPECT_NE(plain.find("vs_pcs.mvp"), std::string::npos);

    for (const char* profile : {"ES2", "ES3"}) {
        const std::string rewritten = cross.Compile(module, profile, true, 0);
        // Neither the structure nor its instance may survive, since a leftover declaration would
        // name a type that is gone.
        EXPECT_EQ(rewritten.find("PushConstants"), std::string::npos) << rewritten;
        EXPECT_NE(rewritten.find("uniform mat4 vs_pcs_mvp;"), std::string::npos) << rewritten;
        EXPECT_NE(rewritten.find("vs_pcs_mvp * a_position"), std::string::npos) << rewritten;
        std::string log;
        // The rewrite edits text, so the result is parsed again to show that the declarations and
        // uses still fit together.
        EXPECT_TRUE(Compiler().Parse(sc::Glslang::VERTEX, rewritten, log)) << log << rewritten;
    }
    // The flag means nothing to desktop targets.
    EXPECT_EQ(cross.Compile(module, "GL3", true, 0), plain);
}

// The rewrite is a static function on text alone and needs no module, so small hand-written inputs
// are enough. Comparing whole strings also fixes the order of the uniforms and the line breaks
// that are left.
TEST(ShaderCompilerTest, RewritePushConstantsTurnsMembersIntoUniforms) {
    const std::string text = "#version 100\n"
                             "struct PushConstants\n{\n    mat4 mvp;\n    vec4 color;\n};\n\n"
                             "uniform PushConstants vs_pcs;\n\n"
                             "void main()\n{\n    gl_Position = vs_pcs.mvp * vs_pcs.color;\n}\n";
    const std::string result = sc::SPIRVCross::RewritePushConstants(text);
    // The uniforms take the place of the structure, each on its own line. Of the five line breaks
    // after vs_pcs_color, the first ends that line and the other four are the two pairs that
    // followed the structure and the instance in the input.
    EXPECT_EQ(result, "#version 100\n"
                      "uniform mat4 vs_pcs_mvp;\nuniform vec4 vs_pcs_color;\n\n\n\n\n"
                      "void main()\n{\n    gl_Position = vs_pcs_mvp * vs_pcs_color;\n}\n");
    // Member access on a name that is not a push constant instance must stay as it is, or ordinary
    // structures and swizzles would be broken.
    EXPECT_EQ(sc::SPIRVCross::RewritePushConstants("void main() { x.y = 1; }"), "void main() { x.y = 1; }");
    // Without the struct, the uses are still renamed.
    EXPECT_EQ(sc::SPIRVCross::RewritePushConstants("uniform PushConstants fs_pcs;\nfs_pcs.a = fs_pcs.b;"),
              "\nfs_pcs_a = fs_pcs_b;");
}

// A Direct3D 9 vertex declaration matches inputs by semantic, not by location. Here locations 0 to
// 3 become POSITION, COLOR0, TEXCOORD0 and TEXCOORD1, so the texture coordinates count from 0
// although they sit at locations 2 and 3.
TEST(ShaderCompilerTest, ShaderModel3InputsCarryTheirDeclarationSemantics) {
    const std::vector<std::uint32_t> module = CompileOrFail(sc::Glslang::VERTEX, R"(#version 450
layout(push_constant) uniform PushConstants { mat4 mvp; vec4 tint; } vs_pcs;
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_texcoord;
layout(location = 3) in vec2 a_uv2;
layout(location = 0) out vec4 v_color;
void main() { gl_Position = vs_pcs.mvp * a_position; v_color = a_color * vs_pcs.tint + vec4(a_texcoord, a_uv2); })");
    const std::string hlsl = sc::SPIRVCross().Compile(module, "DX9", false, 0);
    const char* expected[] = {
        "a_position : POSITION;", "a_color : COLOR0;",    "a_texcoord : TEXCOORD0;",
        "a_uv2 : TEXCOORD1;",     "struct PushConstants", "uniform PushConstants vs_pcs;",
        "    float4x4 mvp;",      "vs_pcs.mvp",           "vs_pcs.tint"};
    for (const char* text : expected) {
        EXPECT_NE(hlsl.find(text), std::string::npos) << text << "\n" << hlsl;
    }
    // With no qualifier the matrix keeps HLSL's default column-major storage. A row_major here
    // would change how the same constants are read.
    EXPECT_EQ(hlsl.find("row_major"), std::string::npos) << hlsl;
}

TEST(ShaderCompilerTest, ThePointSizeIsAcceptedForShaderModel3) {
    const std::vector<std::uint32_t> module = CompileOrFail(sc::Glslang::VERTEX, R"(#version 450
layout(location = 0) in vec4 a_position;
void main() { gl_Position = a_position; gl_PointSize = 3.0; })");
    std::string hlsl;
    // The assignment happens inside the macro and the variable is declared outside it, so the next
    // check can search the text. If the call throws, the string stays empty and that check fails
    // as well.
    EXPECT_NO_THROW(hlsl = sc::SPIRVCross().Compile(module, "DX9", false, 0));
    EXPECT_NE(hlsl.find("vs_main"), std::string::npos) << hlsl;
}

// Four kinds of damage go through two back ends and through Reflect, and each call has to end in
// an exception derived from std::exception. The exact type is left open, so callers should catch
// the base class.
TEST(ShaderCompilerTest, MalformedModulesRaiseExceptions) {
    sc::SPIRVCross cross;
    const std::vector<std::uint32_t>& good = Builtin("v.Internal.G2D.Shader.Fragment").module;
    // Keeps the header and the first half of the words, so the module begins correctly and breaks
    // off midway.
    std::vector<std::uint32_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    // Five words form a complete SPIR-V header. The next word, read as an instruction, claims a
    // length of 65535 words in its upper half, although only three words are left.
    std::vector<std::uint32_t> garbage = {0x07230203, 0x00010000, 0, 100, 0, 0xFFFFFFFF, 12345, 0x00040015};
    std::vector<std::uint32_t> damaged = good;
    // The exclusive or flips the low byte of both halves of the middle word, so the value is
    // certain to differ from the original. It works on a copy, because the shared module is used
    // by other tests.
    damaged[good.size() / 2] ^= 0x00FF00FF;
    std::vector<std::uint32_t> empty;
    for (const auto* module : {&truncated, &garbage, &damaged, &empty}) {
        EXPECT_THROW(cross.Compile(*module, "GL3", false, 0), std::exception);
        EXPECT_THROW(cross.Compile(*module, "DX9", false, 0), std::exception);
        EXPECT_THROW(cross.Reflect(*module), std::exception);
    }
    // An unknown profile does not look at the module at all.
    EXPECT_EQ(cross.Compile(garbage, "XYZ", false, 0), "");
}

// The counterpart for the front end, which returns false and explains itself in the log. The same
// module variable goes through all the failing Compile calls, so the check after the loop shows
// that none of them left words in it.
TEST(ShaderCompilerTest, GlslangReportsErrorsThroughItsLog) {
    std::vector<std::uint32_t> module;
    std::string log;
    EXPECT_FALSE(Compiler().Compile(sc::Glslang::FRAGMENT, "#version 450\nvoid main() { float x = ; }\n",
                                    module, log));
    EXPECT_TRUE(module.empty());
    EXPECT_NE(log.find("ERROR"), std::string::npos);

    // A stage without an entry point parses but does not link.
    EXPECT_FALSE(Compiler().Compile(sc::Glslang::VERTEX, "#version 450\n", module, log));
    EXPECT_NE(log.find("entry point"), std::string::npos) << log;

    // None of these numbers is a stage. Compile and Parse both have to turn them down, and the log
    // is cleared first so that a message found afterwards belongs to this round.
    for (int stage : {0, 7, -1}) {
        log.clear();
        EXPECT_FALSE(Compiler().Compile(stage, "#version 450\nvoid main() {}\n", module, log));
        EXPECT_FALSE(log.empty());
        EXPECT_FALSE(Compiler().Parse(stage, "#version 450\nvoid main() {}\n", log));
    }
    EXPECT_TRUE(module.empty());

    // Parse accepts old desktop GLSL as well, which the tests above rely on when they check
    // generated GL2 texts.
    EXPECT_TRUE(Compiler().Parse(sc::Glslang::FRAGMENT,
                                 "#version 120\nvoid main() { gl_FragColor = vec4(1); }", log));
    EXPECT_FALSE(Compiler().Parse(sc::Glslang::FRAGMENT, "#version 120\nvoid main() { nope(); }", log));
    // The log has to name the unknown function, so that a shader author can find the mistake.
    EXPECT_NE(log.find("nope"), std::string::npos);
}

// Marker strings show which logs Link writes to. Slots without a text keep their marker, and a
// stage's log is replaced even when the stage parses without errors.
TEST(ShaderCompilerTest, LinkTouchesOnlyTheGivenStages) {
    sc::Glslang::StageTexts texts;
    sc::Glslang::StageTexts logs;
    logs.fill("untouched");
    // The varying c has the same name and type in both texts, which lets the pair link.
    texts[0] = "#version 120\nattribute vec4 p;\nvarying vec4 c;\nvoid main() { c = p; gl_Position = p; }\n";
    texts[1] = "#version 120\nvarying vec4 c;\nvoid main() { gl_FragColor = c; }\n";
    std::string programLog = "before";
    EXPECT_TRUE(Compiler().Link(texts, logs, programLog));
    EXPECT_NE(logs[0], "untouched");
    EXPECT_NE(logs[1], "untouched");
    // Slots 2 to 5 were given no text.
    for (int i = 2; i < 6; ++i) {
        EXPECT_EQ(logs[i], "untouched");
    }
    EXPECT_NE(programLog, "before");

    // A stage that does not parse fails the call and leaves the program log alone.
    texts[1] = "#version 120\nvoid main() { broken }\n";
    programLog = "before";
    // The vertex text is still valid, so the failure comes from slot 1 alone. Linking is not
    // reached, which is why the program log keeps its marker.
    EXPECT_FALSE(Compiler().Link(texts, logs, programLog));
    EXPECT_EQ(programLog, "before");
    EXPECT_NE(logs[1].find("ERROR"), std::string::npos);
}

// Metal: numbered samplers take their number as texture and sampler index, other samplers get no
// binding of ours, and the push constants are buffer 16 in every stage that has them, laid out by
// Metal's own rules.
TEST(ShaderCompilerTest, MetalBindingsFollowTheSamplerNumbersAndPushConstantBuffer) {
    sc::SPIRVCross cross;
    // One shader text with the fragments its Metal translation must contain and those it must not.
    // The name goes into the failure trace.
    struct Case {
        const char* name;
        int stage;
        const char* text;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // The first case swaps bindings and names on purpose: texture1 has binding 0 and texture0 has
    // binding 1, so indices taken from the bindings would come out reversed. In the second, mask
    // must not receive index 5, which belongs to texture5.
    const Case cases[] = {
        {"numbered samplers",
         sc::Glslang::FRAGMENT,
         R"(#version 450
layout(binding = 0) uniform sampler2D texture1;
layout(binding = 1) uniform sampler2D texture0;
layout(location = 0) out vec4 color;
void main() { color = texture(texture0, vec2(0.5)) + texture(texture1, vec2(0.5)); })",
         {"texture0 [[texture(0)]]", "texture0Smplr [[sampler(0)]]", "texture1 [[texture(1)]]",
          "texture1Smplr [[sampler(1)]]"},
         {}},
        {"a sampler without a number",
         sc::Glslang::FRAGMENT,
         R"(#version 450
layout(binding = 0) uniform sampler2D mask;
layout(binding = 1) uniform sampler2D texture5;
layout(location = 0) out vec4 color;
void main() { color = texture(mask, vec2(0.5)) * texture(texture5, vec2(0.5)); })",
         {"texture5 [[texture(5)]]", "texture5Smplr [[sampler(5)]]", "mask [[texture("},
         {"mask [[texture(5)]]"}},
        {"vertex push constants",
         sc::Glslang::VERTEX,
         R"(#version 450
layout(push_constant) uniform PushConstants { mat4 mvp; vec4 tint; } vs_pcs;
layout(location = 0) in vec4 a_position;
layout(location = 0) out vec4 v_color;
void main() { gl_Position = vs_pcs.mvp * a_position; v_color = vs_pcs.tint; })",
         {"vs_pcs [[buffer(16)]]", "vertex "},
         {"[[buffer(0)]]"}},
        // Every block is laid out as Metal packs it, whatever its number of members: no packed
        // vector keeps the block's offsets, and no padding is added.
        {"two push constants, a three-component vector first",
         sc::Glslang::VERTEX,
         R"(#version 450
layout(push_constant) uniform PushConstants { vec3 tint; float alpha; } vs_pcs;
layout(location = 0) in vec4 a_position;
layout(location = 0) out vec4 v_color;
void main() { gl_Position = a_position; v_color = vec4(vs_pcs.tint, vs_pcs.alpha); })",
         {"vs_pcs [[buffer(16)]]", "    float3 tint;\n    float alpha;\n"},
         {"packed_float3", "_pad"}},
        {"a push constant the shader does not use between two it uses",
         sc::Glslang::VERTEX,
         R"(#version 450
layout(push_constant) uniform PushConstants { vec3 tint; float unused; vec4 color; } vs_pcs;
layout(location = 0) in vec4 a_position;
layout(location = 0) out vec4 v_color;
void main() { gl_Position = a_position; v_color = vec4(vs_pcs.tint, 1.0) * vs_pcs.color; })",
         {"vs_pcs [[buffer(16)]]", "    float3 tint;\n    float unused;\n    float4 color;\n"},
         {"packed_float3", "_pad"}},
        {"fragment push constants",
         sc::Glslang::FRAGMENT,
         R"(#version 450
layout(push_constant) uniform PushConstants { vec4 color; } fs_pcs;
layout(binding = 0) uniform sampler2D texture0;
layout(location = 0) out vec4 color;
void main() { color = fs_pcs.color * texture(texture0, vec2(0.5)); })",
         {"fs_pcs [[buffer(16)]]", "texture0 [[texture(0)]]", "fragment "},
         {}},
        {"compute push constants",
         sc::Glslang::COMPUTE,
         R"(#version 450
layout(local_size_x = 1) in;
layout(push_constant) uniform PushConstants { uint count; } cs_pcs;
layout(std430, binding = 0) buffer Data { uint values[]; } data;
void main() { data.values[gl_GlobalInvocationID.x] = cs_pcs.count; })",
         {"cs_pcs [[buffer(16)]]", "kernel "},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string metal;
        // The ASSERT ends the test at the first case that throws, because the searches below would
        // then run on an empty text.
        ASSERT_NO_THROW(metal = cross.Compile(CompileOrFail(c.stage, c.text), "MTL", false, 0));
        EXPECT_NE(metal.find("#include <metal_stdlib>"), std::string::npos) << metal;
        for (const std::string& expected : c.present) {
            EXPECT_NE(metal.find(expected), std::string::npos) << expected << "\n" << metal;
        }
        // In the case with a vec3 followed by a float, the block puts alpha at offset 12. Metal's
        // float3 takes 16 bytes, so alpha moves to 16. A packed_float3 would keep the 12, and
        // padding members would mean that offsets are being imitated, so both are ruled out.
        for (const std::string& unexpected : c.absent) {
            EXPECT_EQ(metal.find(unexpected), std::string::npos) << unexpected << "\n" << metal;
        }
        EXPECT_EQ(cross.Compile(CompileOrFail(c.stage, c.text), "MTL", false, 460), metal) << "no version";
    }
}

// Every built-in shader translates to Metal, and to C++ as a class of the generator's interface;
// neither uses the version.
TEST(ShaderCompilerTest, MetalAndCppTextsOfEveryBuiltinShader) {
    sc::SPIRVCross cross;
    for (const BuiltinShader& shader : BuiltinShaders()) {
        SCOPED_TRACE(shader.id);
        std::string metal;
        ASSERT_NO_THROW(metal = cross.Compile(shader.module, "MTL", false, 0));
        // Metal does not allow an entry point called main, so the generator renames it to main0,
        // and code that looks up the function needs that name.
        EXPECT_NE(metal.find("main0("), std::string::npos) << metal;
        const std::string cpp = cross.Compile(shader.module, "CPP", false, 0);
        EXPECT_NE(cpp.find("#include \"spirv_cross/internal_interface.hpp\""), std::string::npos) << cpp;
        EXPECT_NE(cpp.find(shader.stage == v::ShaderType::VERTEX ? "VertexShader" : "FragmentShader"),
                  std::string::npos)
            << cpp;
        EXPECT_NE(cpp.find("void main()"), std::string::npos) << cpp;
        // A version of 330 has to give exactly the text that 0 gave.
        EXPECT_EQ(cross.Compile(shader.module, "CPP", false, 330), cpp);
    }
    EXPECT_EQ(cross.Compile(Builtin("v.Internal.G2D.Shader.Vertex").module, "cpp", false, 0), "");
    // Two words are less than the five-word SPIR-V header, so these back ends must throw as the
    // GLSL and HLSL ones do.
    EXPECT_THROW(cross.Compile({0x07230203u, 0u}, "MTL", false, 0), std::exception);
    EXPECT_THROW(cross.Compile({0x07230203u, 0u}, "CPP", false, 0), std::exception);
}

// Reflect puts inputs, outputs and samplers into one map by name. Inputs and outputs carry their
// location, so a_position and v_color can both be 0; samplers carry the number in their name.
TEST(ShaderCompilerTest, ReflectNamesInterfaceAndSamplers) {
    sc::SPIRVCross cross;
    const std::map<std::string, int> vertex = cross.Reflect(Builtin("v.Internal.G2D.Shader.Vertex").module);
    // The whole map is compared, so an extra entry fails too. This shader has push constants, and
    // they do not appear.
    const std::map<std::string, int> expectedVertex = {{"a_position", 0}, {"a_color", 1}, {"a_texcoord", 2},
                                                       {"a_shape", 3},    {"v_color", 0}, {"v_texcoord", 1},
                                                       {"v_shape", 2}};
    EXPECT_EQ(vertex, expectedVertex);

    const std::map<std::string, int> yuv =
        cross.Reflect(Builtin("v.Internal.AVPlayer.Shader.Fragment.YUV2RGB").module);
    // Using at() makes a missing name throw and fail the test, where operator[] would add a zero
    // that equals some of the expected values.
    EXPECT_EQ(yuv.at("texture0"), 0);
    EXPECT_EQ(yuv.at("texture1"), 1);
    EXPECT_EQ(yuv.at("v_texcoord"), 0);
    EXPECT_EQ(yuv.at("fragColor"), 0);

    const std::vector<std::uint32_t> masked = CompileOrFail(sc::Glslang::FRAGMENT, R"(#version 450
layout(binding = 0) uniform sampler2D mask;
layout(binding = 1) uniform sampler2D layer12;
layout(location = 3) out vec4 result;
void main() { result = texture(mask, vec2(0.5)) + texture(layer12, vec2(0.5)); })");
    const std::map<std::string, int> names = cross.Reflect(masked);
    // The binding of mask is 0, but its name has no number, so the result is -1. For layer12 the
    // binding is 1 and the result 12, which shows that all the digits at the end are read, not
    // just the last one.
    EXPECT_EQ(names.at("mask"), -1);
    EXPECT_EQ(names.at("layer12"), 12);
    EXPECT_EQ(names.at("result"), 3);
}

} // namespace
