// The built-in shaders on the Direct3D 9 back end: every stored DX9 text compiles, and the 2D
// layer's shaders draw a glyph atlas.

#include "v_DX9_testutil.h"
#include "v_TwoD_testutil.h"

#include <v/v_File.h>
#include <v/v_ShaderBuiltins.h>
#include <v_renderer_dx9/v_Shader_DX9.h>

using dx9test::DX9Fixture;

namespace {

// The ids of every shader a packed document declares.
std::vector<std::string> ShaderIds(const v::EmbeddedDocument& document) {
    const std::string xml = v::InflateBuffer(document.data, document.size);
    std::vector<std::string> ids;
    const std::string marker = "<shader id='";
    for (std::size_t at = xml.find(marker); at != std::string::npos; at = xml.find(marker, at)) {
        at += marker.size();
        ids.push_back(xml.substr(at, xml.find('\'', at) - at));
    }
    return ids;
}

} // namespace

TEST(DX9BuiltinShaders, EveryStoredTextCompiles) {
    twod::LoadBuiltinShaders();
    int compiled = 0;
    for (const v::EmbeddedDocument& document :
         {v::GetFrameworkShaderDocument(), v::GetApplicationShaderDocument()}) {
        for (const std::string& id : ShaderIds(document)) {
            v::ShaderResource* resource = v::Resources::GetInstance().GetShaderResource(id);
            ASSERT_NE(resource, nullptr) << id;
            if (resource->GetStage() != v::ShaderType::VERTEX &&
                resource->GetStage() != v::ShaderType::FRAGMENT) {
                continue;
            }
            // Shaders written only for OpenGL (rectangle textures) have no DX9 text.
            const std::string source = resource->GetSource("DX9");
            if (source.empty()) {
                continue;
            }
            const bool vertex = resource->GetStage() == v::ShaderType::VERTEX;
            std::vector<DWORD> code;
            std::string messages;
            EXPECT_EQ(v::dx9::CompileShader(source, id, vertex ? "vs_main" : "ps_main",
                                            vertex ? "vs_3_0" : "ps_3_0", code, messages),
                      D3D_OK)
                << id << "\n"
                << messages;
            // Every declared parameter is found in the constant table by its id.
            v::dx9::ConstantTable table;
            ASSERT_TRUE(v::dx9::ReadConstantTable(code.data(), code.size() * 4, table)) << id;
            for (std::uint64_t i = 0; i < resource->GetParameterCount(); ++i) {
                const std::string& parameter = resource->GetParameter(i)->id;
                EXPECT_TRUE(std::any_of(table.entries.begin(), table.entries.end(),
                                        [&](const v::dx9::ConstantEntry& e) { return e.name == parameter; }))
                    << id << " " << parameter;
            }
            ++compiled;
        }
    }
    EXPECT_GE(compiled, 14);
}

TEST_F(DX9Fixture, TheTwoDShadersDrawAGlyphAtlasFilledByARegionUpdate) {
    twod::LoadBuiltinShaders();
    v::Resources& resources = v::Resources::GetInstance();
    std::unique_ptr<v::Shader> vertex(resources.CreateShader("v.Internal.G2D.Shader.Vertex"));
    std::unique_ptr<v::Shader> fragment(resources.CreateShader("v.Internal.G2D.Shader.Fragment"));
    ASSERT_NE(vertex, nullptr);
    ASSERT_NE(fragment, nullptr);
    v::TextureResource* target = PushTarget("dx9.g2d.target");
    mContext->Clear(ClearOf(0, 0, 0, 0));
    v::TextureResource* atlas = MemoryTexture("dx9.g2d.atlas", v::TextureFormat::A8, 2, 2, 1, {});
    std::unique_ptr<v::Texture2D> handle(resources.GetTexture2D(atlas->GetId()));
    // A scale of one half on x and y: the quad covers the middle of the target.
    const float half[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_TRUE(vertex->SetParameterMat44("vs_pcs.mvp", half));
    ASSERT_TRUE(fragment->SetParameterTexture("texture0", handle.get()));
    const std::vector<std::uint8_t> coverage(4, 128);
    atlas->UpdateRegion(0, 0, 2, 2, coverage.data());

    v::VertexFormat format;
    twod::AddAttributes(format);
    using twod::Vertex;
    const Vertex quad[4] = {{-1, 1, 255, 0, 0, 255, 0, 0},
                            {1, 1, 255, 0, 0, 255, 1, 0},
                            {-1, -1, 255, 0, 0, 255, 0, 1},
                            {1, -1, 255, 0, 0, 255, 1, 1}};
    v::VertexBuffer buffer(4, static_cast<int>(sizeof(Vertex)), v::BufferUsage::DYNAMIC, 1);
    std::memcpy(buffer.Lock(1), quad, sizeof(quad));
    buffer.Unlock();
    v::DrawState state;
    state.vertexFormat = &format;
    state.vertexBuffers[0] = &buffer;
    state.shaders[0] = vertex.get();
    state.shaders[4] = fragment.get();
    mContext->Draw(v::PrimitiveType::TRIANGLE_STRIP, 0, 4, state, 1);
    const std::vector<std::uint8_t> pixels = Read(target);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kSize * kSize * 4));
    const auto at = [&](int x, int y) {
        const auto i = static_cast<std::ptrdiff_t>((y * kSize + x) * 4);
        return std::vector<std::uint8_t>(pixels.begin() + i, pixels.begin() + i + 4);
    };
    EXPECT_EQ(at(32, 32), (std::vector<std::uint8_t>{255, 0, 0, 128}));
    EXPECT_EQ(at(4, 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    mDevice->ReleaseVertexBuffer(&buffer);
    mDevice->ReleaseVertexFormat(&format);
}
