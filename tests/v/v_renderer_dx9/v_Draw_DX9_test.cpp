// Draws through the Direct3D 9 back end: declarations matched to shader inputs by semantic,
// constants and samplers bound by register, primitive counts as Direct3D sees them, and refused
// draws.

#include "v_DX9_testutil.h"

#include <array>

using dx9test::DX9Fixture;

namespace {

// Positions are already in clip space and are moved by offset alone, so a test can work out by
// hand which pixels a quad covers.
const std::string kVertexHLSL =
    "float4 offset;\n"
    "struct VSOut { float4 pos : POSITION; float4 color : COLOR0; float2 uv : TEXCOORD0; };\n"
    "VSOut vs_main(float2 p : POSITION, float4 c : COLOR0, float2 uv : TEXCOORD0) {\n"
    "  VSOut o; o.pos = float4(p + offset.xy, 0, 1); o.color = c; o.uv = uv; return o; }\n";
// The colour comes from the vertices and the atlas affects alpha alone. Red at full alpha over a
// texel of 0 gives (255, 0, 0, 0), which tells a drawn pixel with no coverage from one never
// drawn.
const std::string kPixelHLSL = "sampler2D atlas;\n"
                               "float4 ps_main(float4 c : COLOR0, float2 uv : TEXCOORD0) : COLOR0 {\n"
                               "  return float4(c.rgb, c.a * tex2D(atlas, uv).a); }\n";

// The field order and sizes must match the attributes added in SetUp: 8 bytes of position, 4 of
// colour and 8 of uv. The 20 bytes in total are also the element size given to the vertex buffer.
struct Vertex {
    float x, y;
    std::uint8_t r, g, b, a;
    float u, v;
};

class DX9Draw : public DX9Fixture {
protected:
    void SetUp() override {
        DX9Fixture::SetUp();
        mFormat.AddAttribute("a_position", v::VertexAttributeType::FLOAT2,
                             v::VertexAttributeSemantic::POSITION, 0, false);
        // The colour is the one attribute added with true as its last argument. Its bytes have to
        // reach the shader as 0 to 1, so that 255 is drawn as full intensity and read back as 255.
        mFormat.AddAttribute("a_color", v::VertexAttributeType::UBYTE4, v::VertexAttributeSemantic::COLOR, 0,
                             true);
        mFormat.AddAttribute("a_uv", v::VertexAttributeType::FLOAT2, v::VertexAttributeSemantic::TEXCOORD, 0,
                             false);
        // The resources are registered once per process, but the Shader objects are new for each
        // test, so parameters are set on fresh objects.
        mVertexShader = std::make_unique<v::Shader>(
            dx9test::RegisterShader("dx9.draw.vs", v::ShaderType::VERTEX, kVertexHLSL,
                                    {{"offset", "", v::ShaderParameterType::FLOAT4, 1}}));
        mPixelShader = std::make_unique<v::Shader>(
            dx9test::RegisterShader("dx9.draw.ps", v::ShaderType::FRAGMENT, kPixelHLSL,
                                    {{"atlas", "", v::ShaderParameterType::SAMPLER, 1}}));
        // Starts each test with an unmoved quad; the test that needs a shift sets its own offset
        // afterwards.
        const float zero[4] = {0, 0, 0, 0};
        mVertexShader->SetParameterFloat4("offset", zero);
    }

    void TearDown() override {
        // These go before the base teardown, which releases the device and removes the atlas
        // resource that mAtlas was made from.
        mAtlas.reset();
        mVertexShader.reset();
        mPixelShader.reset();
        mBuffer.reset();
        DX9Fixture::TearDown();
    }

    // A quad over the whole target as a strip, uv (0, 0) at the top left.
    v::VertexBuffer* Quad(std::array<std::uint8_t, 4> c) {
        // Strip order is top left, top right, bottom left, bottom right, giving the triangles
        // 0-1-2 and 1-2-3. Clip space y points up while v points down, so the vertices at y = 1
        // carry v = 0.
        const Vertex quad[4] = {{-1, 1, c[0], c[1], c[2], c[3], 0, 0},
                                {1, 1, c[0], c[1], c[2], c[3], 1, 0},
                                {-1, -1, c[0], c[1], c[2], c[3], 0, 1},
                                {1, -1, c[0], c[1], c[2], c[3], 1, 1}};
        // Replaces the buffer of an earlier call, so a draw state that still points at that one
        // must not be used again.
        mBuffer = std::make_unique<v::VertexBuffer>(4, static_cast<int>(sizeof(Vertex)),
                                                    v::BufferUsage::DYNAMIC, 1);
        std::memcpy(mBuffer->Lock(1), quad, sizeof(quad));
        mBuffer->Unlock();
        return mBuffer.get();
    }

    v::DrawState State(v::VertexBuffer* vertices) {
        v::DrawState state;
        // The state holds plain pointers to the fixture's objects, which must outlive the draw.
        // Slot 0 takes the vertex shader and slot 4 the pixel shader.
        state.vertexFormat = &mFormat;
        state.vertexBuffers[0] = vertices;
        state.shaders[0] = mVertexShader.get();
        state.shaders[4] = mPixelShader.get();
        return state;
    }

    // An A8 atlas of 4 x 4 texels, all 0, bound to the pixel shader.
    v::TextureResource* Atlas() {
        v::TextureResource* resource = MemoryTexture("dx9.draw.atlas", v::TextureFormat::A8, 4, 4, 1, {});
        // The fixture keeps the handle because the shader parameter is set from a plain pointer.
        mAtlas.reset(v::Resources::GetInstance().GetTexture2D("dx9.draw.atlas"));
        mPixelShader->SetParameterTexture("atlas", mAtlas.get());
        return resource;
    }

    v::VertexFormat mFormat;
    std::unique_ptr<v::Shader> mVertexShader;
    std::unique_ptr<v::Shader> mPixelShader;
    std::unique_ptr<v::Texture2D> mAtlas;
    std::unique_ptr<v::VertexBuffer> mBuffer;
};

} // namespace

TEST_F(DX9Draw, ATexturedQuadSamplesAnAtlasFilledByARegionUpdate) {
    v::TextureResource* target = PushTarget("dx9.draw.target");
    mContext->Clear(ClearOf(0, 0, 0, 0));
    v::TextureResource* atlas = Atlas();
    // The top half of the atlas becomes opaque through the current context.
    const std::vector<std::uint8_t> opaque(8, 255);
    // Eight bytes cover 4 x 2 texels, so rows 0 and 1 become 255 while rows 2 and 3 stay 0.
    atlas->UpdateRegion(0, 0, 4, 2, opaque.data());
    mContext->Draw(v::PrimitiveType::TRIANGLE_STRIP, 0, 4, State(Quad({255, 0, 0, 255})), 1);
    const std::vector<std::uint8_t> pixels = Read(target);
    // Stops the test before the lambda below could index an empty read-back.
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kSize * kSize * 4));
    const auto at = [&](int x, int y) {
        const std::size_t i = static_cast<std::size_t>((y * kSize + x) * 4);
        return std::vector<std::uint8_t>(pixels.begin() + static_cast<std::ptrdiff_t>(i),
                                         pixels.begin() + static_cast<std::ptrdiff_t>(i) + 4);
    };
    // The 4 texels span 64 pixels, 16 pixels each. Pixel row 5 falls in texel row 0, which was
    // filled, and row 58 falls in texel row 3, which was not. Both are red because the quad covers
    // them; just the alpha differs.
    EXPECT_EQ(at(10, 5), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(at(50, 58), (std::vector<std::uint8_t>{255, 0, 0, 0}));
    // The count is 2 after a clear, a region update, a draw and a read-back, so not each of these
    // calls adds to it.
    EXPECT_EQ(mContext->GetCommandsThisFrame(), 2u);
}

TEST_F(DX9Draw, ConstantsMoveWhatIsDrawn) {
    v::TextureResource* target = PushTarget("dx9.draw.offset");
    mContext->Clear(ClearOf(0, 0, 0, 1));
    v::TextureResource* atlas = Atlas();
    const std::vector<std::uint8_t> opaque(16, 255);
    atlas->UpdateRegion(0, 0, 4, 4, opaque.data());
    // Half the target to the right: the left half keeps the clear colour.
    const float offset[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    // Clip space is 2 wide, so an offset of 1 is 32 of the 64 pixels and the quad now starts at
    // column 32.
    mVertexShader->SetParameterFloat4("offset", offset);
    mContext->Draw(v::PrimitiveType::TRIANGLE_STRIP, 0, 4, State(Quad({0, 255, 0, 255})), 1);
    const std::vector<std::uint8_t> pixels = Read(target);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kSize * kSize * 4));
    // The + 1 picks the green byte. Column 10 lies left of the moved quad and keeps the clear's 0,
    // while column 50 lies inside it and has the quad's 255.
    EXPECT_EQ(pixels[static_cast<std::size_t>((20 * kSize + 10) * 4) + 1], 0);
    EXPECT_EQ(pixels[static_cast<std::size_t>((20 * kSize + 50) * 4) + 1], 255);
}

TEST_F(DX9Draw, PrimitiveCountsAndIndexedDrawsAsDirect3DSeesThem) {
    PushTarget("dx9.draw.counts");
    Atlas();
    v::VertexBuffer* vertices = Quad({255, 255, 255, 255});
    struct Case {
        v::PrimitiveType::Type primitive;
        int count;
        std::int64_t type;
        std::int64_t primitives;
    };
    // Seven vertices make 7 / 3 = 2 whole triangles and the last vertex is dropped. A strip has
    // two primitives' worth of vertices fewer than a list of points, so 2 - 2 = 0, and the call is
    // still expected. Four line vertices make 2 lines.
    const Case cases[] = {{v::PrimitiveType::TRIANGLES, 7, D3DPT_TRIANGLELIST, 2},
                          {v::PrimitiveType::TRIANGLE_STRIP, 2, D3DPT_TRIANGLESTRIP, 0},
                          {v::PrimitiveType::LINES, 4, D3DPT_LINELIST, 2}};
    for (const Case& c : cases) {
        // Restarted for each case, since the check below expects exactly one recorded draw.
        d3d9trace::Start();
        mContext->Draw(c.primitive, 0, c.count, State(vertices), 1);
        const auto draws = d3d9trace::CallsOf("IDirect3DDevice9::DrawPrimitive");
        ASSERT_EQ(draws.size(), 1u) << c.count;
        // The recorded arguments follow the Direct3D call: primitive type, start vertex, primitive
        // count.
        EXPECT_EQ(draws[0].args[0], c.type);
        EXPECT_EQ(draws[0].args[2], c.primitives);
    }
    v::IndexBuffer indices(6, 2, v::BufferUsage::STATIC, 1);
    // The same two triangles as the strip, written out as a list: 0-1-2 and 2-1-3.
    const std::uint16_t list[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(indices.Lock(1), list, sizeof(list));
    indices.Unlock();
    v::DrawState state = State(vertices);
    state.indexBuffer = &indices;
    d3d9trace::Start();
    mContext->Draw(v::PrimitiveType::TRIANGLES, 0, 6, state, 1);
    const auto indexed = d3d9trace::CallsOf("IDirect3DDevice9::DrawIndexedPrimitive");
    // The comparison below leaves out the first argument, the primitive type, and the 6 indices
    // give 6 / 3 = 2 triangles.
    ASSERT_EQ(indexed.size(), 1u);
    // Base vertex, minimum index, vertices = the index count, start index, primitives.
    EXPECT_EQ(std::vector<std::int64_t>(indexed[0].args.begin() + 1, indexed[0].args.end()),
              (std::vector<std::int64_t>{0, 0, 6, 0, 2}));
    // The index buffer is a local, so the device has to release what it holds for it while the
    // object still exists.
    mDevice->ReleaseIndexBuffer(&indices);
}

TEST_F(DX9Draw, RenderStatesFollowTheTables) {
    PushTarget("dx9.draw.states");
    Atlas();
    v::DrawState state = State(Quad({255, 255, 255, 255}));
    // The four factors all differ, so a swap of source and destination, or of colour and alpha,
    // would show in the expected states.
    state.renderState.blend = {true, v::SrcBlendFactor::DST_COLOR, v::DstBlendFactor::SRC_COLOR,
                               v::SrcBlendFactor::ONE, v::DstBlendFactor::ZERO};
    state.renderState.depth.enabled = true;
    state.renderState.depth.compare = v::CompareFunction::GEQUAL;
    state.renderState.cull = {true, false};
    // Turns green off, so the write mask keeps red, blue and alpha: 1 + 4 + 8 = 13.
    state.renderState.colorMask[1] = false;
    // The 2 is expected as the slope-scaled bias and the 3 as the constant bias; different numbers
    // reveal a swap.
    state.renderState.polygonOffset = {true, 2.0f, 3.0f};
    d3d9trace::Start();
    mContext->Draw(v::PrimitiveType::TRIANGLE_STRIP, 0, 4, state, 1);
    // A later call for the same state overwrites the earlier one, so the map ends with the value
    // in force at the draw.
    std::map<std::int64_t, std::int64_t> states;
    for (const auto& call : d3d9trace::CallsOf("IDirect3DDevice9::SetRenderState")) {
        states[call.args[0]] = call.args[1];
    }
    // SetRenderState takes a DWORD, so the two float states travel as their bit patterns: 3.0f is
    // 0x40400000 and 2.0f is 0x40000000.
    const std::pair<std::int64_t, std::int64_t> expected[] = {
        {D3DRS_ALPHABLENDENABLE, 1},
        {D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR},
        {D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR},
        {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
        {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
        {D3DRS_ZENABLE, 1},
        {D3DRS_ZFUNC, D3DCMP_GREATEREQUAL},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_COLORWRITEENABLE, 1 | 4 | 8},
        {D3DRS_DEPTHBIAS, std::bit_cast<std::uint32_t>(3.0f)},
        {D3DRS_SLOPESCALEDEPTHBIAS, std::bit_cast<std::uint32_t>(2.0f)},
    };
    for (const auto& [key, value] : expected) {
        // A state that was never set reads as 0 from the map. No expected value is 0 (even
        // D3DBLEND_ZERO is 1), so a missing call fails the comparison.
        EXPECT_EQ(states[key], value) << key;
    }
}

TEST_F(DX9Draw, AbsentSamplerConstantsBindStageZero) {
    PushTarget("dx9.draw.stage");
    Atlas();
    // A pixel shader without the atlas in its table still gets the texture, at stage 0.
    auto other = std::make_unique<v::Shader>(dx9test::RegisterShader(
        "dx9.draw.nosampler", v::ShaderType::FRAGMENT, "float4 ps_main() : COLOR0 { return 1; }\n",
        {{"atlas", "", v::ShaderParameterType::SAMPLER, 1}}));
    // The resource declares the atlas parameter but the HLSL has no sampler, so there is no
    // register to look up for it.
    other->SetParameterTexture("atlas", mAtlas.get());
    v::DrawState state = State(Quad({255, 255, 255, 255}));
    state.shaders[4] = other.get();
    d3d9trace::Start();
    mContext->Draw(v::PrimitiveType::TRIANGLE_STRIP, 0, 4, state, 1);
    const auto textures = d3d9trace::CallsOf("IDirect3DDevice9::SetTexture");
    ASSERT_FALSE(textures.empty());
    // The last call counts: its first argument is the stage and its second the texture pointer,
    // which is not null when a texture stays bound.
    EXPECT_EQ(textures.back().args[0], 0);
    EXPECT_NE(textures.back().args[1], 0);
}

TEST_F(DX9Draw, DrawsDirect3DCannotRunAreRefusedAndCountNothing) {
    PushTarget("dx9.draw.refused");
    Atlas();
    testsupport::LogCapture log("v.dx9.PdrRenderContext");
    v::DrawState noFragment = State(Quad({255, 255, 255, 255}));
    noFragment.shaders[4] = nullptr;
    // Uses the buffer made just above. Another call of Quad would destroy the one noFragment
    // points at.
    v::DrawState patches = State(mBuffer.get());
    v::DrawState badBlend = State(mBuffer.get());
    // Blending is switched on so that the destination factor matters to this draw.
    badBlend.renderState.blend.enabled = true;
    badBlend.renderState.blend.dstColor = static_cast<v::DstBlendFactor::Type>(8);
    struct Case {
        const char* name;
        v::DrawState state;
        v::PrimitiveType::Type primitive;
    };
    const Case cases[] = {{"no fragment shader", noFragment, v::PrimitiveType::TRIANGLES},
                          {"patches", patches, v::PrimitiveType::PATCHES},
                          {"destination factor 8", badBlend, v::PrimitiveType::TRIANGLES}};
    // Started once before the loop, so the check after it covers the three cases together.
    d3d9trace::Start();
    for (const Case& c : cases) {
        // Emptied for each case, so that a refusal logged for the one before cannot satisfy the
        // check.
        log.Clear();
        mContext->Draw(c.primitive, 0, 3, c.state, 1);
        EXPECT_TRUE(log.Mentions("Draw refused")) << c.name;
    }
    EXPECT_TRUE(d3d9trace::CallsOf("IDirect3DDevice9::DrawPrimitive").empty());
    EXPECT_EQ(mContext->GetCommandsThisFrame(), 0u);
    EXPECT_EQ(mContext->GetElementsThisFrame(), 0u);
}
