// The built-in shaders on the Direct3D 9 back end: every stored DX9 text compiles, and the 2D
// layer's shaders draw a glyph atlas.

#include "v_DX9_testutil.h"
#include "v_TwoD_testutil.h"

#include <v_base/v_File.h>
#include <v_render/v_ShaderBuiltins.h>
#include <v_renderer_dx9/v_Shader_DX9.h>

#include <functional>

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

namespace {

// The 2D shaders drawing one red quad through an A8 atlas over the middle of a DX9Fixture's target
// (a scale of one half on x and y), as the 2D layer draws its glyphs.
class AtlasQuad {
public:
    explicit AtlasQuad(v::Texture2D* atlas)
        : mBuffer(4, static_cast<int>(sizeof(twod::Vertex)), v::BufferUsage::DYNAMIC, 1) {
        twod::LoadBuiltinShaders();
        v::Resources& resources = v::Resources::GetInstance();
        mVertex.reset(resources.CreateShader("v.Internal.G2D.Shader.Vertex"));
        mFragment.reset(resources.CreateShader("v.Internal.G2D.Shader.Fragment"));
        const float half[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        EXPECT_TRUE(mVertex->SetParameterMat44("vs_pcs.mvp", half));
        EXPECT_TRUE(mFragment->SetParameterTexture("texture0", atlas));
        twod::AddAttributes(mFormat);
        using twod::Vertex;
        const Vertex quad[4] = {{-1, 1, 255, 0, 0, 255, 0, 0},
                                {1, 1, 255, 0, 0, 255, 1, 0},
                                {-1, -1, 255, 0, 0, 255, 0, 1},
                                {1, -1, 255, 0, 0, 255, 1, 1}};
        std::memcpy(mBuffer.Lock(1), quad, sizeof(quad));
        mBuffer.Unlock();
        mState.vertexFormat = &mFormat;
        mState.vertexBuffers[0] = &mBuffer;
        mState.shaders[0] = mVertex.get();
        mState.shaders[4] = mFragment.get();
    }

    void Draw(v::RenderContext& context) { context.Draw(v::PrimitiveType::TRIANGLE_STRIP, 0, 4, mState, 1); }

    void Release(v::RenderDevice& device) {
        device.ReleaseVertexBuffer(&mBuffer);
        device.ReleaseVertexFormat(&mFormat);
    }

private:
    std::unique_ptr<v::Shader> mVertex;
    std::unique_ptr<v::Shader> mFragment;
    v::VertexFormat mFormat;
    v::VertexBuffer mBuffer;
    v::DrawState mState;
};

// The RGBA of one pixel of a read-back square target of the given edge.
std::vector<std::uint8_t> PixelAt(const std::vector<std::uint8_t>& pixels, int edge, int x, int y) {
    const auto i = static_cast<std::ptrdiff_t>((y * edge + x) * 4);
    return std::vector<std::uint8_t>(pixels.begin() + i, pixels.begin() + i + 4);
}

} // namespace

TEST_F(DX9Fixture, TheTwoDShadersDrawAGlyphAtlasFilledByARegionUpdate) {
    v::TextureResource* target = PushTarget("dx9.g2d.target");
    mContext->Clear(ClearOf(0, 0, 0, 0));
    v::TextureResource* atlas = MemoryTexture("dx9.g2d.atlas", v::TextureFormat::A8, 2, 2, 1, {});
    std::unique_ptr<v::Texture2D> handle(v::Resources::GetInstance().GetTexture2D(atlas->GetId()));
    AtlasQuad quad(handle.get());
    const std::vector<std::uint8_t> coverage(4, 128);
    atlas->UpdateRegion(0, 0, 2, 2, coverage.data());
    quad.Draw(*mContext);
    const std::vector<std::uint8_t> pixels = Read(target);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kSize * kSize * 4));
    EXPECT_EQ(PixelAt(pixels, kSize, 32, 32), (std::vector<std::uint8_t>{255, 0, 0, 128}));
    EXPECT_EQ(PixelAt(pixels, kSize, 4, 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    quad.Release(*mDevice);
}

// Glyphs are added to the atlas, and other textures made, between the draws of a frame: the draw
// after them still samples the atlas its stage holds, with the new pixels.
TEST_F(DX9Fixture, AnUploadOrATextureMadeBetweenTwoDrawsKeepsTheStageBinding) {
    struct Case {
        const char* name;
        // What happens between the draws, given the atlas and the case's prefix; returns the
        // coverage the atlas's third texel column has after it.
        std::function<std::uint8_t(v::TextureResource*, const std::string&)> between;
    };
    const Case cases[] = {
        {"a region of the atlas updated",
         [](v::TextureResource* atlas, const std::string&) {
             const std::vector<std::uint8_t> glyph(2, 255);
             atlas->UpdateRegion(2, 1, 1, 2, glyph.data());
             return std::uint8_t{255};
         }},
        {"another texture made and filled",
         [this](v::TextureResource*, const std::string& prefix) {
             const std::vector<std::uint8_t> pixels(16, 7);
             v::TextureResource* other =
                 MemoryTexture(prefix + ".other", v::TextureFormat::A8, 4, 4, 1, pixels);
             mDevice->GetTexture2D(other);
             other->UpdateRegion(0, 0, 4, 4, pixels.data());
             return std::uint8_t{128};
         }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prefix = "dx9.between." + std::to_string(index++);
        v::TextureResource* target = PushTarget(prefix + ".target");
        mContext->Clear(ClearOf(0, 0, 0, 0));
        // A 4 x 4 atlas at coverage 128; the quad samples its middle texels (1..2, 1..2).
        v::TextureResource* atlas = MemoryTexture(prefix + ".atlas", v::TextureFormat::A8, 4, 4, 1,
                                                  std::vector<std::uint8_t>(16, 128));
        std::unique_ptr<v::Texture2D> handle(v::Resources::GetInstance().GetTexture2D(atlas->GetId()));
        handle->GetSamplerState().minFilter = v::TextureMinFilter::NEAREST;
        handle->GetSamplerState().magFilter = v::TextureMagFilter::NEAREST;
        AtlasQuad quad(handle.get());
        quad.Draw(*mContext);
        ASSERT_EQ(PixelAt(Read(target), kSize, 36, 28), (std::vector<std::uint8_t>{255, 0, 0, 128}));

        const std::uint8_t expected = c.between(atlas, prefix);
        mContext->Clear(ClearOf(0, 0, 0, 0));
        quad.Draw(*mContext);
        const std::vector<std::uint8_t> pixels = Read(target);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kSize * kSize * 4));
        // Eight pixels a texel: the second texel column kept its coverage, the third took the
        // update's when there was one.
        EXPECT_EQ(PixelAt(pixels, kSize, 28, 28), (std::vector<std::uint8_t>{255, 0, 0, 128}));
        EXPECT_EQ(PixelAt(pixels, kSize, 36, 28), (std::vector<std::uint8_t>{255, 0, 0, expected}));
        quad.Release(*mDevice);
        mContext->PopRenderTarget();
    }
}
