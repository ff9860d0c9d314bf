// The Direct3D 9 render device: registration, selection, capabilities, caches, buffer rings and
// the lost-device recovery across frames.

#include "v_DX9_testutil.h"

#include <v_render/v_RenderDevice.h>
#include <v_renderer_dx9/v_Buffer_DX9.h>
#include <v_renderer_gl3/v_RenderDevice_GL3.h>

using dx9test::DX9Fixture;

// Follows a Direct3D 9 render device from its registration through its capabilities to the objects
// it caches and the recovery after a device loss. Calls go through the device or the fixture's
// context, while d3d9trace records what reaches Direct3D and can make a chosen call fail. The
// cached object count and the ring index show what the device holds between steps. Most tests
// share the process-wide default device, so those that replace it or change the preferred list
// must leave a usable state behind.
TEST(DX9Registration, LogsBothLinesAndMakesNothing) {
    testsupport::LogCapture log("v");
    EXPECT_TRUE(v::dx9::CheckAndRegisterRenderDevice());
    EXPECT_TRUE(log.Contains("v.dx9.CheckAndRegisterRenderDevice..."));
    EXPECT_TRUE(log.Contains("v.dx9.CheckAndRegisterRenderDevice... SUCCESS!"));
    EXPECT_EQ(v::RenderDevice::GetFactoryRegistry().count("DX9"), 1u);
    // Registering starts nothing of Direct3D.
    EXPECT_EQ(v::dx9::ProcessDirect3D(), nullptr);
    EXPECT_EQ(v::dx9::ProcessDevice(), nullptr);
}

// DX9 stands first in the preferred list but cannot start, so selection has to move on to GL3.
// Both factories must be registered beforehand, or the fallback would have nothing to find.
TEST(DX9Registration, WithoutDirect3DSelectionFallsThroughToOpenGL) {
    ASSERT_TRUE(v::dx9::CheckAndRegisterRenderDevice());
    ASSERT_TRUE(v::gl3::CheckAndRegisterRenderDevice(true));
    d3d9trace::FailNext("Direct3DCreate9", E_FAIL);
    const std::vector<std::string> preferred = v::RenderDevice::PreferredRenderDevices;
    v::RenderDevice::PreferredRenderDevices = {"DX9", "GL3"};
    v::RenderDevice* device = v::RenderDevice::GetDefaultRenderDevice(true);
    // Put back before the first assertion, so that a failure below cannot leave the changed list
    // to later tests.
    v::RenderDevice::PreferredRenderDevices = preferred;
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetName(), "GL3");
    // The GL3 device was made as the process default and is released so that the next test starts
    // without one.
    v::RenderDevice::ReleaseDefaultRenderDevice();
}

// The same shader model shows up in two forms: the number 30 in the properties and the text 3.0 in
// the information strings.
TEST_F(DX9Fixture, InitFillsPropertiesAndCapabilities) {
    const v::VarMap& properties = mDevice->GetProperties();
    EXPECT_EQ(properties.at("api").convert<std::string>(), "DX");
    EXPECT_EQ(properties.at("majorversion").convert<int>(), 9);
    EXPECT_EQ(properties.at("minorversion").convert<int>(), 0);
    EXPECT_EQ(properties.at("shadingversion").convert<int>(), 30);
    EXPECT_EQ(v::dx9::DeviceOf(mDevice), v::dx9::ProcessDevice());
    EXPECT_NE(v::dx9::ProcessDevice(), nullptr);
    EXPECT_EQ(mDevice->GetInformation("VERTEX_SHADER_VERSION"), "3.0");
    EXPECT_EQ(mDevice->GetInformation("PIXEL_SHADER_VERSION"), "3.0");
    EXPECT_FALSE(mDevice->GetInformation("ADAPTER").empty());
    const v::RenderDeviceCapabilities& caps = mDevice->GetCapabilities();
    EXPECT_EQ(caps.maxTextureSize, 4096);
    EXPECT_EQ(caps.maxTextureUnits, 8);
    EXPECT_EQ(caps.maxDrawBuffers, 4);
    EXPECT_TRUE(caps.textureDepth);
    EXPECT_GE(caps.maxSamples, 1);
    // The multisample flag has to agree with the count: it is true only when more than one sample
    // is possible.
    EXPECT_EQ(caps.multisample, caps.maxSamples > 1);
    EXPECT_FALSE(caps.shaderGeometry);
    EXPECT_FALSE(caps.textureArray);
    // The context publishes the native device pointer as a 64-bit integer, so the expected value
    // goes through the same conversion.
    EXPECT_EQ(mContext->GetProperties().at("device").convert<Poco::Int64>(),
              static_cast<Poco::Int64>(reinterpret_cast<std::intptr_t>(v::dx9::ProcessDevice())));
}

// The sample count is probed from 16 downwards while a device is being made, so each half releases
// the old device, sets up the refusals and makes a new one. Twelve refusals use up 16 to 5;
// fifteen use up 16 to 2 and leave a single sample, which turns multisampling off.
TEST_F(DX9Fixture, SampleCountIsTheLargestTheAdapterTakes) {
    // Refusing 16 down to 5 leaves the first count the adapter takes below them.
    v::RenderDevice::ReleaseDefaultRenderDevice();
    d3d9trace::FailNext("IDirect3D9::CheckDeviceMultiSampleType", D3DERR_NOTAVAILABLE, 12);
    auto* device = static_cast<v::dx9::PdrRenderDevice*>(v::RenderDevice::GetRenderDevice("DX9"));
    ASSERT_NE(device, nullptr);
    EXPECT_LE(device->GetCapabilities().maxSamples, 4);
    d3d9trace::FailNext("IDirect3D9::CheckDeviceMultiSampleType", D3DERR_NOTAVAILABLE, 15);
    v::RenderDevice::ReleaseDefaultRenderDevice();
    device = static_cast<v::dx9::PdrRenderDevice*>(v::RenderDevice::GetRenderDevice("DX9"));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetCapabilities().maxSamples, 1);
    EXPECT_FALSE(device->GetCapabilities().multisample);
    // The device the fixture began with has been released, so its pointer is replaced by the one
    // that is alive now.
    mDevice = device;
}

TEST_F(DX9Fixture, FramesWithoutALossChangeNothing) {
    d3d9trace::Start();
    for (int frame = 0; frame < 3; ++frame) {
        Frame(ClearOf(0, 0, 0, 1));
        EXPECT_EQ(mDevice->GetLostFrameCount(), 0);
    }
    EXPECT_TRUE(d3d9trace::CallsOf("IDirect3DDevice9::Reset").empty());
}

// Recovery is spread over two frames. Frame N only notes the loss and gives up the swap chain; the
// caches stay filled until the end of frame N + 1, where they are emptied and the device is reset.
// A count of 0 means that the device is not lost.
TEST_F(DX9Fixture, ALossAtFrameNResetsAtTheEndOfFrameNPlusOne) {
    v::TextureResource* texture = MemoryTexture("dx9.lost.texture", v::TextureFormat::RGBA8, 2, 2, 4, {});
    // Puts an object into the cache, so that the later checks for a filled and then an emptied
    // cache have something to show.
    mDevice->GetTexture2D(texture);
    Frame(ClearOf(0, 0, 1, 1));
    d3d9trace::Start();
    d3d9trace::FailNext("IDirect3DSwapChain9::Present", D3DERR_DEVICELOST);
    Frame(ClearOf(0, 0, 1, 1)); // frame N: the loss is seen at present
    EXPECT_EQ(mDevice->GetLostFrameCount(), 1);
    EXPECT_EQ(mContext->GetNativeContext()->GetSwapChain(), nullptr);
    // No reset may happen in the frame that sees the loss, and the next check confirms that cached
    // objects are still there.
    EXPECT_TRUE(d3d9trace::CallsOf("IDirect3DDevice9::Reset").empty());
    EXPECT_GT(mDevice->GetCachedObjectCount(), 0u);

    mDevice->BeginFrame(); // frame N + 1
    EXPECT_EQ(mDevice->GetLostFrameCount(), 2);
    EXPECT_TRUE(d3d9trace::CallsOf("IDirect3DDevice9::Reset").empty());
    mDevice->EndFrame();
    EXPECT_EQ(d3d9trace::CallsOf("IDirect3DDevice9::Reset").size(), 1u);
    EXPECT_EQ(mDevice->GetLostFrameCount(), 0);
    // Direct3D 9 refuses a reset while default-pool resources are alive, so the cached objects
    // have to go first.
    EXPECT_EQ(mDevice->GetCachedObjectCount(), 0u);

    // Drawing resumes: the window gets its swap chain and depth-stencil surface back, and later
    // presents no longer find the device lost (a failed reset would keep it lost).
    for (int frame = 0; frame < 2; ++frame) {
        Frame(ClearOf(0, 1, 0, 1));
        EXPECT_EQ(mDevice->GetLostFrameCount(), 0);
    }
    EXPECT_NE(mContext->GetNativeContext()->GetSwapChain(), nullptr);
    EXPECT_NE(mContext->GetNativeContext()->GetDepthStencilSurface(), nullptr);
}

// The ring advances when a changed buffer is updated, not when a frame ends: the loop calls
// neither BeginFrame nor EndFrame. From index 0 the next three writes use 1, 2 and 0, and the
// fourth uses 1 again.
TEST_F(DX9Fixture, ARingOfThreeWrittenEachFrameTurns) {
    v::VertexBuffer buffer(4, 16, v::BufferUsage::DYNAMIC, 3);
    // Four vertices of 16 bytes make the 64 bytes that are filled. Writing through Lock is what
    // makes the buffer dirty for the next update.
    std::memset(buffer.Lock(1), 0, 64);
    buffer.Unlock();
    mContext->UpdateVertexBuffer(&buffer);
    EXPECT_EQ(mDevice->GetRingIndex(&buffer), 0);
    std::vector<int> used;
    for (int frame = 0; frame < 4; ++frame) {
        std::memset(buffer.Lock(1), frame, 64);
        buffer.Unlock();
        mContext->UpdateVertexBuffer(&buffer);
        // A second lookup in the same frame reuses the buffer just written.
        mContext->UpdateVertexBuffer(&buffer);
        used.push_back(mDevice->GetRingIndex(&buffer));
        EXPECT_FALSE(buffer.IsDirty());
    }
    EXPECT_EQ(used, (std::vector<int>{1, 2, 0, 1}));
    mDevice->ReleaseVertexBuffer(&buffer);
    // -1 means that the device holds no copy for this buffer.
    EXPECT_EQ(mDevice->GetRingIndex(&buffer), -1);
}

// A ring of one has no other copy to move to, so a changed buffer is written again in place and
// its index stays 0.
TEST_F(DX9Fixture, ACleanBufferIsNotCopiedAndASingleCopyRefillsInPlace) {
    v::VertexBuffer buffer(4, 16, v::BufferUsage::STATIC, 1);
    std::memset(buffer.Lock(1), 1, 64);
    buffer.Unlock();
    mContext->UpdateVertexBuffer(&buffer);
    d3d9trace::Start();
    mContext->UpdateVertexBuffer(&buffer);
    EXPECT_TRUE(d3d9trace::CallsOf("IDirect3DVertexBuffer9::Lock").empty());
    std::memset(buffer.Lock(1), 2, 64);
    buffer.Unlock();
    mContext->UpdateVertexBuffer(&buffer);
    const auto locks = d3d9trace::CallsOf("IDirect3DVertexBuffer9::Lock");
    // The trace has been running since before the clean update, so one lock in total covers both
    // updates.
    ASSERT_EQ(locks.size(), 1u);
    // Discard fits because the update replaces the whole content and nothing of the old data has
    // to be kept.
    EXPECT_EQ(locks[0].args[3], static_cast<std::int64_t>(D3DLOCK_DISCARD));
    EXPECT_EQ(mDevice->GetRingIndex(&buffer), 0);
    mDevice->ReleaseVertexBuffer(&buffer);
}

// Direct3D 9 knows only 16-bit and 32-bit indices. Six indices take 12 or 24 bytes, and six
// one-byte indices also take 12, because the Direct3D buffer is sized for the widened form and not
// for the source.
TEST_F(DX9Fixture, IndexBuffersTakeTheFormatOfTheirElementSize) {
    struct Case {
        int elementSize;
        std::int64_t format;
        std::int64_t length;
    };
    // One-byte indices are widened to 16 bits.
    const Case cases[] = {{2, D3DFMT_INDEX16, 12}, {4, D3DFMT_INDEX32, 24}, {1, D3DFMT_INDEX16, 12}};
    for (const Case& c : cases) {
        v::IndexBuffer buffer(6, c.elementSize, v::BufferUsage::STATIC, 1);
        std::memset(buffer.Lock(1), 0, static_cast<std::size_t>(6 * c.elementSize));
        buffer.Unlock();
        d3d9trace::Start();
        mContext->UpdateIndexBuffer(&buffer);
        const auto created = d3d9trace::CallsOf("IDirect3DDevice9::CreateIndexBuffer");
        ASSERT_EQ(created.size(), 1u) << c.elementSize;
        EXPECT_EQ(created[0].args[0], c.length) << c.elementSize;
        EXPECT_EQ(created[0].args[1], static_cast<std::int64_t>(D3DUSAGE_WRITEONLY)) << c.elementSize;
        EXPECT_EQ(created[0].args[2], c.format) << c.elementSize;
        mDevice->ReleaseIndexBuffer(&buffer);
    }
}

// Offsets add up within a stream: FLOAT3 takes 12 bytes and each FLOAT2 takes 8, giving 0, 12, 20
// and 28, and stream 1 starts at 0 again. Usage indices count repeats of a semantic, so the second
// TEXCOORD gets 1. The last flag of an attribute chooses UBYTE4N over UBYTE4.
TEST_F(DX9Fixture, DeclarationsFollowTheAttributeTables) {
    v::VertexFormat format;
    format.AddAttribute("p", v::VertexAttributeType::FLOAT3, v::VertexAttributeSemantic::POSITION, 0, false);
    format.AddAttribute("t0", v::VertexAttributeType::FLOAT2, v::VertexAttributeSemantic::TEXCOORD, 0, false);
    format.AddAttribute("t1", v::VertexAttributeType::FLOAT2, v::VertexAttributeSemantic::TEXCOORD, 0, false);
    format.AddAttribute("c", v::VertexAttributeType::UBYTE4, v::VertexAttributeSemantic::COLOR, 0, true);
    format.AddAttribute("w", v::VertexAttributeType::UBYTE4, v::VertexAttributeSemantic::BLENDINDICES, 1,
                        false);
    const std::vector<D3DVERTEXELEMENT9> elements = v::dx9::BuildDeclaration(format);
    // Five attributes plus the end marker that Direct3D requires, which has stream 0xFF and type
    // UNUSED.
    ASSERT_EQ(elements.size(), 6u);
    struct Expected {
        int stream, offset, type, usage, index;
    };
    const Expected expected[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
                                 {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0},
                                 {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1},
                                 {0, 28, D3DDECLTYPE_UBYTE4N, D3DDECLUSAGE_COLOR, 0},
                                 {1, 0, D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0},
                                 {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0}};
    for (std::size_t i = 0; i < elements.size(); ++i) {
        EXPECT_EQ(elements[i].Stream, expected[i].stream) << i;
        EXPECT_EQ(elements[i].Offset, expected[i].offset) << i;
        EXPECT_EQ(elements[i].Type, expected[i].type) << i;
        EXPECT_EQ(elements[i].Usage, expected[i].usage) << i;
        EXPECT_EQ(elements[i].UsageIndex, expected[i].index) << i;
    }
    d3d9trace::Start();
    EXPECT_NE(mDevice->GetVertexFormat(&format)->GetDeclaration(), nullptr);
    EXPECT_EQ(d3d9trace::CallsOf("IDirect3DDevice9::CreateVertexDeclaration").size(), 1u);
    mDevice->ReleaseVertexFormat(&format);

    // A format longer than a declaration takes is refused.
    v::VertexFormat wide;
    // The <= adds one attribute more than the limit, the smallest format that must be refused.
    for (int i = 0; i <= v::dx9::kMaxDeclarationAttributes; ++i) {
        wide.AddAttribute("a", v::VertexAttributeType::FLOAT1, v::VertexAttributeSemantic::TEXCOORD, 0,
                          false);
    }
    EXPECT_TRUE(v::dx9::BuildDeclaration(wide).empty());
    testsupport::LogCapture log("v");
    // The refusal still gives a wrapper, with a null declaration inside, and it has to be released
    // like any other.
    EXPECT_EQ(mDevice->GetVertexFormat(&wide)->GetDeclaration(), nullptr);
    EXPECT_TRUE(log.Contains("v.dx9.PdrVertexFormat: CreateVertexDeclaration failed!"));
    mDevice->ReleaseVertexFormat(&wide);
}

// The cached object count is the measure throughout: releasing what was never made leaves it
// alone, and releasing what was made lowers it by one.
TEST_F(DX9Fixture, ReleasesDropWhatWasMadeAndIgnoreTheRest) {
    v::RenderTarget target;
    mDevice->ReleaseRenderTarget(&target);
    v::VertexBuffer never(1, 4, v::BufferUsage::STATIC, 1);
    mDevice->ReleaseVertexBuffer(&never);
    EXPECT_EQ(mDevice->GetCachedObjectCount(), 0u);

    // Direct3D 9 has no geometry stage, so the lookup gives null and must not leave an empty entry
    // in the cache.
    v::ShaderResource* geometry = dx9test::RegisterShader("dx9.geometry", v::ShaderType::GEOMETRY,
                                                          "float4 main() : POSITION { return 0; }", {});
    EXPECT_EQ(mDevice->GetShader(geometry), nullptr);
    EXPECT_EQ(mDevice->GetCachedObjectCount(), 0u);

    v::TextureResource* a = MemoryTexture("dx9.release.a", v::TextureFormat::RGBA8, 2, 2, 4, {});
    v::TextureResource* faces[6];
    for (int i = 0; i < 6; ++i) {
        faces[i] =
            MemoryTexture("dx9.release.face" + std::to_string(i), v::TextureFormat::RGBA8, 2, 2, 4, {});
    }
    v::TextureCube cube(faces);
    mDevice->GetTexture2D(a);
    mDevice->GetTextureCube(&cube);
    // One 2D texture and one cube: the six faces of the cube do not count on their own.
    EXPECT_EQ(mDevice->GetCachedObjectCount(), 2u);
    // A face resource of a cube owns no 2D texture: the cube stays.
    mDevice->ReleaseTexture(faces[0]);
    EXPECT_EQ(mDevice->GetCachedObjectCount(), 2u);
    mDevice->ReleaseTexture(a);
    EXPECT_EQ(mDevice->GetCachedObjectCount(), 1u);
    mDevice->ReleaseAll();
    EXPECT_EQ(mDevice->GetCachedObjectCount(), 0u);
    // The next use makes it again.
    EXPECT_NE(mDevice->GetTexture2D(a)->GetTexture(), nullptr);
}

// Direct3D 9 answers Reset with D3DERR_INVALIDCALL until the last default-pool resource is gone.
// The resources are let go in two steps to show that both the test's own buffer and those of the
// window block it.
TEST_F(DX9Fixture, ResetIsRefusedWhileADefaultPoolResourceLives) {
    IDirect3DDevice9* device = v::dx9::ProcessDevice();
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(16, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer, nullptr),
              D3D_OK);
    // The window's swap chain and depth-stencil surface are default-pool resources too.
    D3DPRESENT_PARAMETERS parameters = mDevice->GetNativeContext()->GetPresentParameters();
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
    buffer->Release();
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
    // Destroying the context releases its swap chain and depth-stencil surface, the last things in
    // the way of the reset.
    mContext.reset();
    EXPECT_EQ(device->Reset(&parameters), D3D_OK);
}
