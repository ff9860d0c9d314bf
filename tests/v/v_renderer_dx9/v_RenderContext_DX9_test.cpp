// The Direct3D 9 render context: clears, read-back, texture uploads, the viewport and scissor on
// windows and render targets, draws as the Direct3D layer sees them, and the mapping tables.

#include "v_DX9_testutil.h"

#include <v_base/v_File.h>
#include <v_renderer_dx9/v_Shader_DX9.h>
#include <v_renderer_dx9/v_Texture_DX9.h>

#include <Poco/TemporaryFile.h>

#include <bit>

using dx9test::DX9Fixture;

namespace {

// Checks a Direct3D 9 render context from both sides: the pixels that come back from it, and the
// Direct3D calls it makes, as recorded by d3d9trace. Tests on the DX9Fixture put a target or the
// window in place, start the trace, run one framework call, then compare recorded arguments or
// locked bytes with a table of cases. The trace has to start after the setup, or calls made by the
// setup would be counted too. The helpers build expected pixels, write small PNG files and copy
// locked surfaces out row by row. The last two tests need no device and check plain lookup
// functions.
std::vector<std::uint8_t> Repeat(std::vector<std::uint8_t> pixel, int count) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < count; ++i) {
        out.insert(out.end(), pixel.begin(), pixel.end());
    }
    return out;
}

// Writes an RGB image file of width x height pixels, each from pixelAt(x, y).
template <typename F>
void WriteImage(const std::string& path, int width, int height, F pixelAt) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::vector<std::uint8_t> pixel = pixelAt(x, y);
            pixels.insert(pixels.end(), pixel.begin(), pixel.end());
        }
    }
    const std::unique_ptr<v::ByteBuffer> png = v::EncodePNG(pixels.data(), width, height, 3);
    // ASSERT leaves only this helper, not the test that called it, so after a failed encode the
    // caller goes on without a file and its own assertions must notice.
    ASSERT_NE(png, nullptr);
    v::WriteFileData(png->begin(), png->size(), path);
}

// Square image in a single colour, made through the template above. The lambda may hold rgb by
// reference because it is used up before this call returns.
void WriteImage(const std::string& path, int size, std::vector<std::uint8_t> rgb) {
    WriteImage(path, size, size, [&rgb](int, int) { return rgb; });
}

// The bytes a locked surface holds, rows of width 4-byte pixels.
std::vector<std::uint8_t> Stored(IDirect3DSurface9* surface, int width, int height) {
    D3DLOCKED_RECT locked{};
    if (surface == nullptr || surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        return {};
    }
    std::vector<std::uint8_t> bytes;
    for (int row = 0; row < height; ++row) {
        // Rows are stepped by Pitch, which may be larger than width * 4, and only the pixel bytes
        // are copied, so padding never reaches the result.
        const auto* from = static_cast<const std::uint8_t*>(locked.pBits) + row * locked.Pitch;
        bytes.insert(bytes.end(), from, from + width * 4);
    }
    surface->UnlockRect();
    return bytes;
}

// Reads level 0 of a square texture with 4-byte pixels. The wrapper itself must not be null; a
// wrapper without a Direct3D texture gives an empty vector.
std::vector<std::uint8_t> Stored(v::dx9::PdrTexture2D* texture, int size) {
    IDirect3DSurface9* surface = nullptr;
    if (texture->GetTexture2D() == nullptr ||
        texture->GetTexture2D()->GetSurfaceLevel(0, &surface) != D3D_OK) {
        return {};
    }
    std::vector<std::uint8_t> bytes = Stored(surface, size, size);
    // GetSurfaceLevel added a reference to the surface, which is given back here once the bytes
    // have been copied.
    surface->Release();
    return bytes;
}

} // namespace

// Each case clears a fresh target and expects the whole read-back to be one repeated pixel. The
// size is checked along with the content: BGR8 must give kSize * kSize * 3 bytes, the other
// formats four bytes per pixel.
TEST_F(DX9Fixture, ClearedTargetsReadBackInTheFrameworksLayout) {
    struct Case {
        v::TextureFormat::Type format;
        float color[4];
        std::vector<std::uint8_t> pixel;
    };
    const Case cases[] = {
        {v::TextureFormat::RGBA8, {1.0f, 0.0f, 0.0f, 1.0f}, {0xFF, 0x00, 0x00, 0xFF}},
        {v::TextureFormat::RGBA8, {0.0f, 0.0f, 1.0f, 0.0f}, {0x00, 0x00, 0xFF, 0x00}},
        // X8R8G8B8 has no alpha: it reads as 255.
        {v::TextureFormat::RGBX8, {0.0f, 1.0f, 0.0f, 0.0f}, {0x00, 0xFF, 0x00, 0xFF}},
        // The three-byte BGR8 comes back as three bytes in its own order.
        {v::TextureFormat::BGR8, {1.0f, 0.0f, 0.0f, 1.0f}, {0x00, 0x00, 0xFF}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each target gets its own name from n. The increment happens here, so a failure message
        // prints the case index plus one.
        v::TextureResource* target = PushTarget("dx9.clear." + std::to_string(n++), c.format);
        mContext->Clear(ClearOf(c.color[0], c.color[1], c.color[2], c.color[3]));
        EXPECT_EQ(Read(target), Repeat(c.pixel, kSize * kSize)) << n;
    }
}

TEST_F(DX9Fixture, ClearColoursPackAsARGBClampedFirst) {
    struct Case {
        float color[4];
        // Held in 64 bits so that a colour with its top bit set, such as 0xFFFF7F00, stays
        // positive when it is compared with the recorded argument.
        std::int64_t packed;
    };
    const Case cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00},
        {{1.01f, -0.5f, 0.25f, 2.0f}, 0xFFFF003F},
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0x00000000},
    };
    PushTarget("dx9.pack");
    for (const Case& c : cases) {
        d3d9trace::Start();
        mContext->Clear(ClearOf(c.color[0], c.color[1], c.color[2], c.color[3]));
        const auto clears = d3d9trace::CallsOf("IDirect3DDevice9::Clear");
        ASSERT_EQ(clears.size(), 1u);
        EXPECT_EQ(clears[0].args[2], c.packed) << std::hex << c.packed;
    }
}

// The flags that reach Direct3D are the requested ones cut down to what the current target has.
// Direct3D 9 fails a Clear that names a depth or stencil buffer which is not attached, so asking
// for too much would lose the colour clear as well.
TEST_F(DX9Fixture, ClearFlagsFollowWhatTheTargetHas) {
    struct Case {
        const char* name;
        int targetKind; // 0 colour-only target, 1 target with depth, 2 window with depth, 3 window without
        int flags;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"target ignores depth without a depth texture", 0, v::CLEAR_COLOR | v::CLEAR_DEPTH, D3DCLEAR_TARGET},
        {"target never clears stencil", 1, v::CLEAR_COLOR | v::CLEAR_DEPTH | v::CLEAR_STENCIL,
         D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER},
        {"window clears all three", 2, v::CLEAR_COLOR | v::CLEAR_DEPTH | v::CLEAR_STENCIL,
         D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL},
        {"window without depth-stencil", 3, v::CLEAR_COLOR | v::CLEAR_DEPTH | v::CLEAR_STENCIL,
         D3DCLEAR_TARGET},
    };
    for (const Case& c : cases) {
        // Owns the extra context of kind 3 for one round of the loop only; the other kinds use the
        // fixture's context, and context points at whichever is in use.
        std::unique_ptr<v::dx9::PdrRenderContext> own;
        v::dx9::PdrRenderContext* context = mContext.get();
        if (c.targetKind == 3) {
            v::VarMap parameters;
            parameters["depth"] = 0;
            parameters["stencil"] = 0;
            own.reset(static_cast<v::dx9::PdrRenderContext*>(mDevice->CreateRenderContext(parameters)));
            context = own.get();
            EXPECT_EQ(context->GetNativeContext()->GetDepthStencilSurface(), nullptr);
        }
        if (c.targetKind <= 1) {
            PushTarget(std::string("dx9.flags.") + c.name, v::TextureFormat::RGBA8, c.targetKind == 1);
        } else {
            // Takes off the target that an earlier case pushed, so that the clear goes to the
            // window.
            mContext->SetRenderTarget(nullptr);
            context->SetViewport(0, 0, 32, 32);
        }
        ASSERT_TRUE(context->Begin());
        // Started after Begin, so only what Clear and End cause is recorded.
        d3d9trace::Start();
        context->Clear(ClearOf(0, 0, 0, 1, c.flags));
        context->End();
        const auto clears = d3d9trace::CallsOf("IDirect3DDevice9::Clear");
        ASSERT_EQ(clears.size(), 1u) << c.name;
        // The recorded call has the flags at index 1 and the colour at index 2.
        EXPECT_EQ(clears[0].args[1], c.expected) << c.name;
        d3d9trace::Stop();
    }
}

// Either a depth or a stencil size above zero is enough to get the surface; only when both are
// zero is none made. The table keeps to parameters whose outcome is fixed, and the trace counts
// the creations while the context is being made.
TEST_F(DX9Fixture, DepthParametersDecideTheDepthStencilSurface) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> parameters;
        bool surface;
    };
    const Case cases[] = {
        {"zero depth and stencil", {{"depth", 0}, {"stencil", 0}}, false},
        {"depth 16", {{"depth", 16}}, true},
        {"stencil only", {{"depth", 0}, {"stencil", 8}}, true},
    };
    for (const Case& c : cases) {
        v::VarMap parameters;
        for (const auto& [key, value] : c.parameters) {
            parameters[key] = value;
        }
        d3d9trace::Start();
        std::unique_ptr<v::RenderContext> context(mDevice->CreateRenderContext(parameters));
        const auto made = d3d9trace::CallsOf("IDirect3DDevice9::CreateDepthStencilSurface");
        EXPECT_EQ(made.size(), c.surface ? 1u : 0u) << c.name;
        if (c.surface && !made.empty()) {
            // D24S8 whatever was asked for.
            EXPECT_EQ(made[0].args[2], static_cast<std::int64_t>(D3DFMT_D24S8)) << c.name;
        }
        d3d9trace::Stop();
    }
}

// With a scale of 2 the window viewport 10, 20, 100, 50 reaches Direct3D as 20, 40, 200, 100,
// while a render target keeps its numbers, since its size is already in pixels. The scaled display
// stays in place for both halves, so the target alone makes the difference.
TEST_F(DX9Fixture, ContentScaleMapsTheWindowViewportOnly) {
    dx9test::ScaledDisplay display(2.0f);
    mContext->SetViewport(10, 20, 100, 50);
    d3d9trace::Start();
    // The viewport was set before the trace began, yet one device call is recorded here: the
    // context hands the viewport on when it clears.
    mContext->Clear(ClearOf(0, 0, 0, 1));
    auto viewports = d3d9trace::CallsOf("IDirect3DDevice9::SetViewport");
    ASSERT_EQ(viewports.size(), 1u);
    // Only x, y, width and height are compared; the depth range that follows them is left out.
    EXPECT_EQ(std::vector<std::int64_t>(viewports[0].args.begin(), viewports[0].args.begin() + 4),
              (std::vector<std::int64_t>{20, 40, 200, 100}));

    PushTarget("dx9.scale");
    mContext->SetViewport(10, 20, 100, 50);
    d3d9trace::Start();
    mContext->Clear(ClearOf(0, 0, 0, 1));
    viewports = d3d9trace::CallsOf("IDirect3DDevice9::SetViewport");
    ASSERT_EQ(viewports.size(), 1u);
    EXPECT_EQ(std::vector<std::int64_t>(viewports[0].args.begin(), viewports[0].args.begin() + 4),
              (std::vector<std::int64_t>{10, 20, 100, 50}));
}

// The scissor is x 4, y 2, width 8, height 3, so columns 4 to 11 and rows 2 to 4 turn white over
// the black first clear. An origin at the bottom left would put the white rows at the other end of
// the image.
TEST_F(DX9Fixture, ScissorCutsTheClearWithTopLeftOrigin) {
    v::TextureResource* target = PushTarget("dx9.scissor");
    mContext->Clear(ClearOf(0, 0, 0, 1));
    v::ClearState clear = ClearOf(1, 1, 1, 1);
    clear.scissor = {true, 4, 2, 8, 3};
    mContext->Clear(clear);
    const std::vector<std::uint8_t> pixels = Read(target);
    // The size must hold before the loop, which indexes the vector without a bounds check.
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kSize * kSize * 4));
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const bool inside = x >= 4 && x < 12 && y >= 2 && y < 5;
            // The red byte is enough to tell white from black, so one byte per pixel is compared.
            ASSERT_EQ(pixels[static_cast<std::size_t>((y * kSize + x) * 4)], inside ? 255 : 0)
                << x << "," << y;
        }
    }
}

// Direct3D's A8R8G8B8 lies in memory as B, G, R, A, so RGBA 1, 2, 3, 4 is stored as 3, 2, 1, 4,
// while BGRA8 passes through unchanged. For RGBX8 the fourth source byte, 9, is dropped and 255 is
// stored in its place.
TEST_F(DX9Fixture, TexturesStoreDirect3DBytes) {
    struct Case {
        v::TextureFormat::Type format;
        int channels;
        std::vector<std::uint8_t> source;
        std::int64_t d3dFormat;
        std::vector<std::uint8_t> stored;
    };
    const Case cases[] = {
        {v::TextureFormat::RGBA8, 4, {1, 2, 3, 4}, D3DFMT_A8R8G8B8, {3, 2, 1, 4}},
        {v::TextureFormat::RGBX8, 3, {1, 2, 3, 9}, D3DFMT_X8R8G8B8, {3, 2, 1, 255}},
        {v::TextureFormat::BGRA8, 4, {1, 2, 3, 4}, D3DFMT_A8R8G8B8, {1, 2, 3, 4}},
        {v::TextureFormat::A8, 1, {7}, D3DFMT_A8, {7}},
        {v::TextureFormat::RG8, 2, {5, 6}, D3DFMT_A8L8, {5, 6}},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> image;
        // Four copies of the source pixel fill the 2 x 2 image.
        for (int i = 0; i < 4; ++i) {
            image.insert(image.end(), c.source.begin(), c.source.end());
        }
        v::TextureResource* resource =
            MemoryTexture("dx9.bytes." + std::to_string(n++), c.format, 2, 2, c.channels, image);
        d3d9trace::Start();
        v::dx9::PdrTexture2D* texture = mDevice->GetTexture2D(resource);
        ASSERT_NE(texture->GetTexture2D(), nullptr) << n;
        // The trace was started just before the lookup, so a single creation shows that the
        // texture is made on first use and only once.
        const auto created = d3d9trace::CallsOf("IDirect3DDevice9::CreateTexture");
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0].args[4], c.d3dFormat) << n;
        EXPECT_EQ(created[0].args[5], static_cast<std::int64_t>(D3DPOOL_MANAGED)) << n;
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->GetTexture2D()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const auto* bytes = static_cast<const std::uint8_t*>(locked.pBits);
        // Compares the first pixel only: stored holds one pixel's bytes, and all four are alike.
        EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + c.stored.size()), c.stored) << n;
        texture->GetTexture2D()->UnlockRect(0);
    }
}

// Face 3 is left out on purpose, and the others carry 40 * face in red so that a swapped face
// shows up: face 2 has red 80 and is stored as 2, 1, 80, 0. The missing face must neither stop the
// upload nor shift the faces after it.
TEST_F(DX9Fixture, ACubeWithoutAFaceFillsTheFacesItHas) {
    Poco::TemporaryFile folder;
    folder.createDirectories();
    v::Resources& resources = v::Resources::GetInstance();
    v::TextureResource* faces[6] = {};
    for (int face = 0; face < 6; ++face) {
        if (face == 3) {
            continue;
        }
        const std::string path = folder.path() + "/face" + std::to_string(face) + ".png";
        const auto base = static_cast<std::uint8_t>(40 * face);
        if (face == 5) {
            // Larger than face 0, which gives the cube its size: its top left part is taken.
            WriteImage(path, 4, 4, [base](int x, int y) {
                return x < 2 && y < 2 ? std::vector<std::uint8_t>{base, 1, 2}
                                      : std::vector<std::uint8_t>{9, 9, 9};
            });
        } else {
            WriteImage(path, 2, {base, 1, 2});
        }
        faces[face] = resources.GetTextureResource(path);
        mTextureIds.push_back(path);
        ASSERT_NE(faces[face], nullptr);
        ASSERT_TRUE(faces[face]->IsFromFile());
    }
    v::TextureCube cube(faces);
    d3d9trace::Start();
    v::dx9::PdrTextureCube* texture = mDevice->GetTextureCube(&cube);
    std::vector<std::int64_t> filled;
    // Collected before the loop below makes its own GetCubeMapSurface calls, which would otherwise
    // be counted as uploads.
    for (const d3d9trace::Call& call : d3d9trace::CallsOf("IDirect3DCubeTexture9::GetCubeMapSurface")) {
        filled.push_back(call.args[1]);
    }
    EXPECT_EQ(filled, (std::vector<std::int64_t>{0, 1, 2, 4, 5}));
    ASSERT_NE(texture->GetCubeTexture(), nullptr);
    for (int face = 0; face < 6; ++face) {
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(
            texture->GetCubeTexture()->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &surface),
            D3D_OK);
        // Three-component faces are stored B, G, R, 0; the absent face is left as it was made.
        const auto base = static_cast<std::uint8_t>(40 * face);
        const std::vector<std::uint8_t> expected =
            face == 3 ? Repeat({0, 0, 0, 0}, 4) : Repeat({2, 1, base, 0}, 4);
        EXPECT_EQ(Stored(surface, 2, 2), expected) << face;
        surface->Release();
        // The absent face has no resource to ask. The others must have dropped their decoded
        // pixels after the upload.
        if (faces[face] != nullptr) {
            EXPECT_FALSE(faces[face]->IsLoaded()) << face;
        }
    }

    // Once face 0's resource is gone the cube has no size or format: nothing is made.
    v::TextureCube orphan(faces);
    v::Resources::GetInstance().RemoveResource(folder.path() + "/face0.png");
    ASSERT_EQ(orphan.GetFace(0), nullptr);
    testsupport::LogCapture log("v");
    // The device still returns a wrapper, whose texture is null, so callers have to check the
    // inner pointer and not the wrapper.
    EXPECT_EQ(mDevice->GetTextureCube(&orphan)->GetTexture(), nullptr);
    EXPECT_TRUE(log.Contains("v.dx9.PdrTextureCube: CreateCubeTexture failed!"));
}

// Follows a file texture through upload, a change on disk and a device reset. The pixels are not
// kept in memory after the upload, so the rebuild has to read the file again, which is seen by the
// new colour arriving.
TEST_F(DX9Fixture, AFileTextureIsReadFromItsFileAgainAfterTheDeviceReset) {
    Poco::TemporaryFile folder;
    folder.createDirectories();
    const std::string path = folder.path() + "/image.png";
    WriteImage(path, 2, {10, 20, 30});
    v::TextureResource* resource = v::Resources::GetInstance().GetTextureResource(path);
    mTextureIds.push_back(path);
    ASSERT_NE(resource, nullptr);
    ASSERT_TRUE(resource->IsFromFile());
    EXPECT_EQ(Stored(mDevice->GetTexture2D(resource), 2), Repeat({30, 20, 10, 255}, 4));
    // The decoded pixels are dropped once uploaded.
    EXPECT_FALSE(resource->IsLoaded());

    // The file changes; the texture keeps what it was made from until the device is reset.
    WriteImage(path, 2, {40, 50, 60});
    EXPECT_EQ(Stored(mDevice->GetTexture2D(resource), 2), Repeat({30, 20, 10, 255}, 4));
    // The first frame meets the loss at present and the second ends with the reset, so two frames
    // are needed before the cache is empty.
    d3d9trace::FailNext("IDirect3DSwapChain9::Present", D3DERR_DEVICELOST);
    Frame(ClearOf(0, 0, 0, 1));
    Frame(ClearOf(0, 0, 0, 1));
    ASSERT_EQ(mDevice->GetLostFrameCount(), 0);
    ASSERT_EQ(mDevice->GetCachedObjectCount(), 0u);

    d3d9trace::Start();
    // The texture is looked up anew, because the reset emptied the cache that held the earlier
    // wrapper.
    v::dx9::PdrTexture2D* again = mDevice->GetTexture2D(resource);
    EXPECT_EQ(d3d9trace::CallsOf("IDirect3DDevice9::CreateTexture").size(), 1u);
    EXPECT_EQ(Stored(again, 2), Repeat({60, 50, 40, 255}, 4));
    EXPECT_FALSE(resource->IsLoaded());
}

// Pushing the target makes no Direct3D texture yet; the first clear does, colour first and then
// depth. Direct3D 9 allows render-target and depth-stencil usage only in the default pool, unlike
// the managed pool used for sampled textures.
TEST_F(DX9Fixture, RenderAndDepthTexturesAreMadeForTheirUse) {
    v::TextureResource* colour = PushTarget("dx9.use.colour", v::TextureFormat::RGBA8, true);
    d3d9trace::Start();
    mContext->Clear(ClearOf(0, 0, 0, 1));
    const auto created = d3d9trace::CallsOf("IDirect3DDevice9::CreateTexture");
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0].args[3], static_cast<std::int64_t>(D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(created[0].args[5], static_cast<std::int64_t>(D3DPOOL_DEFAULT));
    EXPECT_EQ(created[1].args[3], static_cast<std::int64_t>(D3DUSAGE_DEPTHSTENCIL));
    EXPECT_EQ(created[1].args[4], static_cast<std::int64_t>(D3DFMT_D24S8));
    // A render target is never locked.
    EXPECT_TRUE(d3d9trace::CallsOf("IDirect3DTexture9::LockRect").empty());
    EXPECT_NE(colour, nullptr);
}

// UpdateTextureRegion takes a pointer to the whole image and picks the block out of it, while
// UpdateTexture takes the block alone. Mixing up the two would read with the wrong row length.
TEST_F(DX9Fixture, RegionUpdatesCopyTheirBlockOfTheWholeImage) {
    constexpr int w = 64;
    constexpr int h = 16;
    std::vector<std::uint8_t> image(w * h);
    for (std::size_t i = 0; i < image.size(); ++i) {
        // Makes the source differ from texel to texel. Texel (5, 7) comes from index 7 * 64 + 5 =
        // 453, and 453 * 7 modulo 256 is 99, so neither the zero background nor the start of the
        // image could pass for it.
        image[i] = static_cast<std::uint8_t>(i * 7);
    }
    v::TextureResource* resource =
        MemoryTexture("dx9.region", v::TextureFormat::A8, w, h, 1, std::vector<std::uint8_t>(w * h, 0));
    mContext->UpdateTextureRegion(resource, 0, 5, 7, 3, 2, v::TextureFormat::A8, image.data());
    v::dx9::PdrTexture2D* texture = mDevice->GetTexture2D(resource);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->GetTexture2D()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* bytes = static_cast<const std::uint8_t*>(locked.pBits);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= 5 && x < 8 && y >= 7 && y < 9;
            const std::uint8_t expected = inside ? image[static_cast<std::size_t>(y * w + x)] : 0;
            // Also checks the texels outside the block, so a write that runs past its edge is
            // caught.
            ASSERT_EQ(bytes[y * locked.Pitch + x], expected) << x << "," << y;
        }
    }
    texture->GetTexture2D()->UnlockRect(0);

    // The whole-image form takes rows of the block's own width.
    const std::uint8_t block[6] = {10, 20, 30, 40, 50, 60};
    d3d9trace::Start();
    mContext->UpdateTexture(resource, 0, 1, 1, 3, 2, v::TextureFormat::A8, block);
    const auto locks = d3d9trace::CallsOf("IDirect3DTexture9::LockRect");
    ASSERT_EQ(locks.size(), 1u);
    // The lock rectangle is left, top, right, bottom with the last two exclusive: a 3 x 2 block at
    // (1, 1) ends at 4, 3.
    EXPECT_EQ(std::vector<std::int64_t>(locks[0].args.begin() + 2, locks[0].args.begin() + 6),
              (std::vector<std::int64_t>{1, 1, 4, 3}));
    ASSERT_EQ(texture->GetTexture2D()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The pointer from the earlier lock is no longer valid after its unlock, so it is taken again.
    bytes = static_cast<const std::uint8_t*>(locked.pBits);
    EXPECT_EQ(bytes[1 * locked.Pitch + 1], 10);
    // The last byte of the block lands at x 3, y 2, which proves that the second row began at
    // block[3].
    EXPECT_EQ(bytes[2 * locked.Pitch + 3], 60);
    texture->GetTexture2D()->UnlockRect(0);

    // A block outside the image is refused without a write.
    d3d9trace::Start();
    // 62 + 3 is 65, one column past the width of 64.
    mContext->UpdateTexture(resource, 0, 62, 0, 3, 1, v::TextureFormat::A8, block);
    EXPECT_TRUE(d3d9trace::CallsOf("IDirect3DTexture9::LockRect").empty());
}

// Each failing step must log its own message and return no pixels. The first failure comes from
// the kind of texture, the other two are injected on a valid target.
TEST_F(DX9Fixture, ReadBackFailuresAreLoggedAndGiveNothing) {
    testsupport::LogCapture log("v.dx9.PdrRenderContext");
    // A sampled texture is no render target: Direct3D refuses to copy it.
    v::TextureResource* sampled = MemoryTexture("dx9.read.sampled", v::TextureFormat::RGBA8, 2, 2, 4, {});
    EXPECT_TRUE(Read(sampled).empty());
    EXPECT_TRUE(log.Contains("GetRenderTargetData failed!"));
    v::TextureResource* target = PushTarget("dx9.read.target");
    d3d9trace::FailNext("IDirect3DDevice9::CreateOffscreenPlainSurface", E_OUTOFMEMORY);
    EXPECT_TRUE(Read(target).empty());
    EXPECT_TRUE(log.Contains("CreateOffscreenPlainSurface failed!"));
    d3d9trace::FailNext("IDirect3DTexture9::GetSurfaceLevel", E_FAIL);
    EXPECT_TRUE(Read(target).empty());
    EXPECT_TRUE(log.Contains("GetSurfaceLevel failed!"));
}

// The two blend tables differ at codes 2 and 3: a source factor gives the destination-colour
// values 9 and 10, a destination factor the source-colour values 3 and 4. They cannot be
// exchanged, even though most other codes agree.
TEST(DX9Tables, MapFrameworkCodesToDirect3D) {
    struct Case {
        const char* table;
        DWORD (*map)(int);
        std::vector<DWORD> expected; // by code 0, 1, ...; a trailing 0 is the first code without a value
    };
    const Case cases[] = {
        {"primitive", v::dx9::PrimitiveToD3D, {1, 2, 3, 4, 5, 6, 0}},
        {"source blend", v::dx9::SourceBlendToD3D, {1, 2, 9, 10, 5, 6, 7, 8, 11, 0}},
        {"destination blend", v::dx9::DestinationBlendToD3D, {1, 2, 3, 4, 5, 6, 7, 8, 0}},
        {"compare", v::dx9::CompareToD3D, {1, 8, 2, 4, 3, 7, 5, 6, 0}},
        {"min filter", v::dx9::MinFilterToD3D, {1, 2, 1, 1, 2, 2, 0}},
        {"mag filter", v::dx9::MagFilterToD3D, {1, 2, 0}},
        {"wrap", v::dx9::WrapToD3D, {1, 3, 0}},
    };
    for (const Case& c : cases) {
        // Runs over the trailing 0 as well, so the first code past each table is checked and not
        // only the valid ones.
        for (std::size_t code = 0; code < c.expected.size(); ++code) {
            EXPECT_EQ(c.map(static_cast<int>(code)), c.expected[code]) << c.table << " " << code;
        }
        EXPECT_EQ(c.map(-1), 0u) << c.table;
    }
    // The first argument switches culling on, and the second picks the winding once it is on.
    EXPECT_EQ(v::dx9::CullToD3D(false, true), static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(v::dx9::CullToD3D(true, false), static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(v::dx9::CullToD3D(true, true), static_cast<DWORD>(D3DCULL_CW));
}

// Lists divide and drop the rest, so 7 vertices make 2 triangles and 5 make 2 lines. Strips and
// fans subtract: 5 vertices in a triangle strip make 3, 6 in a fan make 4. Too few vertices give
// 0, and so does code 6, which has no Direct3D primitive.
TEST(DX9Tables, PrimitiveCountsUseIntegerDivision) {
    struct Case {
        int primitive;
        int count;
        UINT primitives;
    };
    const Case cases[] = {{3, 7, 2}, {4, 2, 0}, {4, 5, 3}, {0, 5, 5},
                          {1, 5, 2}, {2, 1, 0}, {5, 6, 4}, {6, 3, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(v::dx9::PrimitiveCount(c.primitive, c.count), c.primitives)
            << c.primitive << "/" << c.count;
    }
}
