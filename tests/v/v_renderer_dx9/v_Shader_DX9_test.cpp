// Direct3D 9 shaders: the run-time compiler and its library loader, Base64 bytecode, constant
// tables, the register layout of parameter values and the device's shader test operations.

#include "v_DX9_testutil.h"

#include <v_base/v_File.h>
#include <v_renderer_dx9/d3d9/v_D3D9Shader.h>
#include <v_renderer_dx9/v_Shader_DX9.h>
#include <v_system/v_Platform.h>

using dx9test::DX9Fixture;

namespace {

// The entry points must keep the names vs_main and ps_main, because Compile() asks for them by
// name. This source has no uniforms, so it suits the tests that need nothing but a vertex stage
// that compiles.
const std::string kVertex = "float4 vs_main(float4 p : POSITION) : POSITION { return p; }\n";
// The uniform tint is really read by the shader, so it needs a constant register and the compiled
// bytecode has something to describe in its constant table.
const std::string kPixel = "float4 tint;\nfloat4 ps_main() : COLOR0 { return tint; }\n";

// Copies the tokens as raw bytes in memory order, four to a DWORD. The length is passed explicitly
// because bytecode holds zero bytes, at which a plain C string conversion would stop.
std::string Bytes(const std::vector<DWORD>& code) {
    return std::string(reinterpret_cast<const char*>(code.data()), code.size() * 4);
}

// Compiles for shader model 3.0 and picks entry point and profile by stage. A failed compile is
// recorded with the compiler's messages but does not stop the calling test, so a caller that reads
// the first or last token has to check for an empty result first.
std::vector<DWORD> Compile(const std::string& source, bool vertex) {
    std::vector<DWORD> code;
    std::string messages;
    EXPECT_EQ(v::dx9::CompileShader(source, "test", vertex ? "vs_main" : "ps_main",
                                    vertex ? "vs_3_0" : "ps_3_0", code, messages),
              D3D_OK)
        << messages;
    return code;
}

// Turns the recorded arguments of a constant upload back into floats. Arguments 0 and 1 are the
// first register and the number of four-float registers, so the values start at index 2. Each is
// stored as an integer holding the float's bits, which is why it is narrowed to 32 bits and
// bit-cast: 0x3F800000 gives 1.0f, where a numeric conversion would give 1065353216.
std::vector<float> FloatsOf(const d3d9trace::Call& call) {
    std::vector<float> out;
    for (std::size_t i = 2; i < call.args.size(); ++i) {
        out.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(call.args[i])));
    }
    return out;
}

} // namespace

// Stage 0 is the vertex stage and stage 4 the pixel stage. A successful compile must not write to
// the log, which the preset text makes visible: an empty log at the start could not tell "left
// alone" from "cleared".
TEST_F(DX9Fixture, TestCompileShaderGivesPositionedMessages) {
    std::string log = "untouched";
    EXPECT_TRUE(mDevice->TestCompileShader(0, kVertex, log));
    EXPECT_EQ(log, "untouched");
    EXPECT_TRUE(mDevice->TestCompileShader(4, kPixel, log));

    const std::string broken = "float4 vs_main(float4 p : POSITION) : POSITION\n{\n  return p +* ;\n}\n";
    EXPECT_FALSE(mDevice->TestCompileShader(0, broken, log));
    // The message starts with the parenthesised line and column.
    EXPECT_EQ(log.rfind("(3,", 0), 0u) << log;
    // Searching backwards from position 0 can match only at the very start, so the check above is
    // a "starts with" test. The column then begins at index 3, right after "(3,", and runs up to
    // the closing parenthesis found here; the range between the two may hold digits only.
    const std::size_t close = log.find("): error");
    ASSERT_NE(close, std::string::npos) << log;
    EXPECT_TRUE(std::all_of(log.begin() + 3, log.begin() + static_cast<std::ptrdiff_t>(close), [](char c) {
        return c >= '0' && c <= '9';
    })) << log;

    struct Case {
        int stage;
        const char* log;
    };
    // An empty source is refused with a fixed text at position 0,0, as there is no line or column
    // to point at.
    const Case refused[] = {{0, "ERROR(0,0) empty source string!"}};
    for (const Case& c : refused) {
        std::string message;
        EXPECT_FALSE(mDevice->TestCompileShader(c.stage, "", message));
        EXPECT_EQ(message, c.log);
    }
}

TEST_F(DX9Fixture, TestLinkProgramRefusesStagesTheDeviceLacks) {
    // extraStage is an index into the stage sources, with -1 for no additional stage. The sources
    // used here are 0 vertex, 1 tessellation, 3 geometry, 4 pixel and 5 compute.
    struct Case {
        const char* name;
        int extraStage;
        bool result;
        const char* extraLog;
    };
    const Case cases[] = {
        {"vertex and pixel", -1, true, ""},
        {"with geometry", 3, false, "ERROR(0,0): geometry shader stage not supported!"},
        {"with tessellation", 1, false, "ERROR(0,0): tessellation shader stages not supported!"},
        {"with compute", 5, false, "ERROR: 0:0: compute shader stage not supported!"},
    };
    // Vertex and pixel sources are valid in each case, so a refusal can come only from the
    // additional stage. Its source "anything" is not HLSL, yet the expected log names the
    // unsupported stage and no syntax error: the stage is turned down without its text being
    // judged.
    for (const Case& c : cases) {
        v::RenderDevice::StageSources sources;
        v::RenderDevice::StageSources logs;
        std::string linkLog;
        sources[0] = kVertex;
        sources[4] = kPixel;
        if (c.extraStage >= 0) {
            sources[static_cast<std::size_t>(c.extraStage)] = "anything";
        }
        EXPECT_EQ(mDevice->TestLinkProgram(sources, logs, linkLog), c.result) << c.name;
        if (c.extraStage >= 0) {
            EXPECT_EQ(logs[static_cast<std::size_t>(c.extraStage)], c.extraLog) << c.name;
        }
    }
    // A vertex shader alone does not link. The complaint goes to the log of the absent pixel
    // stage, index 4, and not to the stage that was supplied.
    v::RenderDevice::StageSources sources;
    v::RenderDevice::StageSources logs;
    std::string linkLog;
    sources[0] = kVertex;
    EXPECT_FALSE(mDevice->TestLinkProgram(sources, logs, linkLog));
    EXPECT_EQ(logs[4], "ERROR(0,0): empty source string!");
}

TEST_F(DX9Fixture, CompiledBytecodeIsADirect3DTokenStreamWithItsTable) {
    // Globals take registers in order of declaration: pad[4] fills c0 to c3, light.pos gets c4,
    // light.color c5, and m starts at c6. The sampler counts in a register set of its own and so
    // starts again at 0. The shader reads all of them, since the compiler may leave unused
    // constants out of the table.
    const std::string source = "struct Light { float4 pos; float4 color; };\n"
                               "float4 pad[4];\nLight light;\nfloat3x3 m;\nsampler2D tex;\n"
                               "float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {\n"
                               "  return pad[1] + light.pos + light.color + float4(mul(m, uv.xyx), 1) "
                               "+ tex2D(tex, uv); }\n";
    const std::vector<DWORD> code = Compile(source, false);
    ASSERT_FALSE(code.empty());
    // The first token is the version, 0xFFFF0300 for ps_3_0. In little-endian memory its bytes are
    // 00 03 FF FF, and the first three encode to "AAP/" in Base64. Base64 text of such a pixel
    // shader therefore starts with "AAP", which tells it apart from HLSL source.
    EXPECT_EQ(code.front(), D3DPS_VERSION(3, 0));
    EXPECT_EQ(code.back(), D3DSIO_END);
    EXPECT_EQ(v::Base64Encode(Bytes(code)).substr(0, 3), "AAP");
    v::dx9::ConstantTable table;
    ASSERT_TRUE(v::dx9::ReadConstantTable(code.data(), code.size() * 4, table));
    EXPECT_FALSE(table.creator.empty());
    struct Expected {
        const char* name;
        int set;
        int index;
    };
    // Set 2 holds float registers and set 3 samplers. The struct light has to appear as one entry
    // per member under a dotted name, so that a parameter can address a single member.
    const Expected expected[] = {
        {"pad", 2, 0}, {"light.pos", 2, 4}, {"light.color", 2, 5}, {"m", 2, 6}, {"tex", 3, 0}};
    for (const Expected& e : expected) {
        const auto found =
            std::find_if(table.entries.begin(), table.entries.end(),
                         [&](const v::dx9::ConstantEntry& entry) { return entry.name == e.name; });
        ASSERT_NE(found, table.entries.end()) << e.name;
        EXPECT_EQ(found->registerSet, e.set) << e.name;
        EXPECT_EQ(found->registerIndex, e.index) << e.name;
    }
}

// The parameter list declares "missing", which the HLSL source does not contain. The shader must
// still be made and keep a slot for it, though no register stands behind that slot.
TEST_F(DX9Fixture, ValuesGoToTheirRegistersAndAbsentOnesStayDirty) {
    v::ShaderResource* resource =
        dx9test::RegisterShader("dx9.values.vs", v::ShaderType::VERTEX,
                                "float4 pad;\nfloat3x3 m;\nfloat4x4 w;\n"
                                "float4 vs_main(float4 p : POSITION) : POSITION { return mul(w, p) + "
                                "float4(mul(m, p.xyz), 0) + pad; }\n",
                                {{"m", "", v::ShaderParameterType::FLOAT_MAT33, 1},
                                 {"w", "", v::ShaderParameterType::FLOAT_MAT44, 1},
                                 {"missing", "", v::ShaderParameterType::FLOAT4, 1}});
    auto* shader = static_cast<v::dx9::PdrVertexShader*>(mDevice->GetShader(resource));
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(shader->GetShader(), nullptr);
    ASSERT_NE(shader->FindConstant("m"), nullptr);
    // pad takes c0, the three registers of m follow as c1 to c3, and w comes after them at c4.
    EXPECT_EQ(shader->FindConstant("m")->registerIndex, 1);
    EXPECT_EQ(shader->FindConstant("w")->registerIndex, 4);

    v::Shader object(resource);
    // Consecutive numbers make the layout readable: the place where a number turns up in the
    // upload tells which element went there.
    const float nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(object.SetParameterMat33("m", nine));
    float sixteen[16];
    for (int i = 0; i < 16; ++i) {
        sixteen[i] = static_cast<float>(i);
    }
    ASSERT_TRUE(object.SetParameterMat44("w", sixteen));
    const float four[4] = {1, 1, 1, 1};
    ASSERT_TRUE(object.SetParameterFloat4("missing", four));

    // Tracing begins once the shader exists and the values are set, so the calls counted below
    // come from the loop.
    d3d9trace::Start();
    for (const char* id : {"m", "w", "missing"}) {
        v::dx9::ValueSlot* slot = shader->FindSlot(id);
        ASSERT_NE(slot, nullptr) << id;
        // The order matters: SetValue copies the parameter into the slot, and SetConstant then
        // sends what the slot holds.
        v::dx9::PdrShader::SetValue(*slot, *object.GetParameter(id));
        shader->SetConstant(*slot);
    }
    const auto uploads = d3d9trace::CallsOf("IDirect3DDevice9::SetVertexShaderConstantF");
    // Three slots are processed but only two uploads appear, because "missing" has no register to
    // go to.
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].args[0], 1);
    EXPECT_EQ(uploads[0].args[1], 3);
    // Each register receives every third input value, here 1, 4, 7, and a zero as fourth
    // component, since a register is four floats wide. m thus fills three registers with twelve
    // floats. The 4x4 matrix below is rearranged the same way with a step of four, 0, 4, 8, 12,
    // and needs no padding.
    EXPECT_EQ(FloatsOf(uploads[0]), (std::vector<float>{1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0}));
    EXPECT_EQ(uploads[1].args[1], 4);
    EXPECT_EQ(FloatsOf(uploads[1]),
              (std::vector<float>{0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}));
    // The flag is cleared only by a real upload. A slot without a register keeps it, while m,
    // which was sent, is clean.
    EXPECT_TRUE(shader->FindSlot("missing")->dirty);
    EXPECT_FALSE(shader->FindSlot("m")->dirty);
}

TEST_F(DX9Fixture, Base64BytecodeNeverReachesTheCompiler) {
    testsupport::LogCapture log("v");
    const std::vector<DWORD> code = Compile(kPixel, false);
    const std::string text = v::Base64Encode(Bytes(code));
    struct Case {
        const char* id;
        std::string source;
        bool made;
    };
    // The bad text starts with the "AAP" of real bytecode, so it is taken for bytecode and fails
    // in decoding. The cut one decodes well, but its 8 bytes are just the first two tokens.
    const Case cases[] = {
        {"dx9.base64.good", text, true},
        {"dx9.base64.bad", "AAP this is no Base64 at all", false},
        // Whole Base64, but the token stream has no end inside its bytes.
        {"dx9.base64.cut", v::Base64Encode(Bytes(code).substr(0, 8)), false},
    };
    // Drops what the helper's own compile logged, so that a compile message found below must come
    // from the three cases.
    log.Clear();
    d3d9trace::Start();
    for (const Case& c : cases) {
        v::ShaderResource* resource = dx9test::RegisterShader(c.id, v::ShaderType::FRAGMENT, c.source, {});
        auto* shader = static_cast<v::dx9::PdrFragmentShader*>(mDevice->GetShader(resource));
        // The device hands out a shader object even when the bytecode is unusable. Failure shows
        // only in the inner Direct3D shader being null, so callers have to check both levels.
        ASSERT_NE(shader, nullptr) << c.id;
        EXPECT_EQ(shader->GetShader() != nullptr, c.made) << c.id;
    }
    EXPECT_FALSE(log.Mentions("Compile failed"));
    // Only the good case may get as far as the device; the other two are rejected before a
    // Direct3D shader is requested.
    EXPECT_EQ(d3d9trace::CallsOf("IDirect3DDevice9::CreatePixelShader").size(), 1u);
}

// The compiler library is looked for beside the running executable, not where it was built: this
// test binary and the program each have a copy in their own folder.
TEST(DX9Compiler, TheLibraryIsFoundBesideTheExecutable) {
    const std::string folder = v::GetExecutableFolder();
    ASSERT_FALSE(folder.empty());
    // The folder is joined to the file name directly, so it has to end with its separator.
    EXPECT_EQ(v::dx9::GetShaderCompilerFile(), folder + "libv_d3dcompiler.so");
    testsupport::LogCapture log("v");
    EXPECT_TRUE(v::dx9::LoadShaderCompiler());
    EXPECT_TRUE(log.Contains("Loading " + folder + "libv_d3dcompiler.so... DONE!"));
    std::vector<DWORD> code;
    std::string messages;
    EXPECT_EQ(v::dx9::CompileShader(kVertex, "x", "vs_main", "vs_3_0", code, messages), D3D_OK) << messages;
}

TEST(DX9Compiler, WithoutTheLibraryHLSLFailsAndBytecodeStillWorks) {
    // Points the loader at a path that cannot exist, which stands for an installation without the
    // compiler library.
    v::dx9::SetShaderCompilerFile("/nonexistent/libv_d3dcompiler.so");
    testsupport::LogCapture log("v");
    EXPECT_FALSE(v::dx9::LoadShaderCompiler());
    EXPECT_TRUE(log.Contains("Loading /nonexistent/libv_d3dcompiler.so..."));
    EXPECT_TRUE(log.ContainsPrefix("FAILED!"));
    std::vector<DWORD> code;
    std::string messages = "";
    // A missing library has an error code of its own and leaves the messages empty, so a caller
    // can tell it from a mistake in the shader source.
    EXPECT_EQ(v::dx9::CompileShader(kVertex, "x", "vs_main", "vs_3_0", code, messages), D3DERR_NOTAVAILABLE);
    EXPECT_TRUE(messages.empty());
    // Each compile tries the library again.
    log.Clear();
    // The log was emptied just before, so the failure line found next proves a second loading
    // attempt and not a remembered result.
    EXPECT_EQ(v::dx9::CompileShader(kVertex, "x", "vs_main", "vs_3_0", code, messages), D3DERR_NOTAVAILABLE);
    EXPECT_TRUE(log.ContainsPrefix("FAILED!"));
}

TEST_F(DX9Fixture, WithoutTheLibraryOnlyBytecodeShadersAreMade) {
    v::dx9::SetShaderCompilerFile("/nonexistent/libv_d3dcompiler.so");
    testsupport::LogCapture log("v");
    // HLSL text needs the compiler, so this shader ends without a Direct3D object and the log
    // names the resource that failed.
    v::ShaderResource* hlsl = dx9test::RegisterShader("dx9.nolib.hlsl", v::ShaderType::FRAGMENT, kPixel, {});
    EXPECT_EQ(static_cast<v::dx9::PdrFragmentShader*>(mDevice->GetShader(hlsl))->GetShader(), nullptr);
    EXPECT_TRUE(log.Contains("v.dx9.PdrFragmentShader <'dx9.nolib.hlsl'>: Compile failed: "));
    // Bytecode made without the compiler: a token stream with a translation and no table.
    const std::vector<DWORD> tokens = d3d9shader::BuildTokenStream(
        D3DPS_VERSION(3, 0),
        {{d3d9shader::kTranslationTag, "#version 330\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n"}});
    v::ShaderResource* blob = dx9test::RegisterShader("dx9.nolib.blob", v::ShaderType::FRAGMENT,
                                                      v::Base64Encode(Bytes(tokens)), {});
    auto* shader = static_cast<v::dx9::PdrFragmentShader*>(mDevice->GetShader(blob));
    EXPECT_NE(shader->GetShader(), nullptr);
    // Without a table there are no constants.
    EXPECT_TRUE(shader->GetConstantTable().entries.empty());
}
