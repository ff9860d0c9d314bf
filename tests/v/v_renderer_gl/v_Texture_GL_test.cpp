/*
 * Checks textures of the OpenGL back ends against a real driver, by reading pixels back and by
 * counting the GL calls that an operation makes. Tests create a resource from memory, let a read,
 * an update or a draw turn it into a device texture, and then compare the result with the uploaded
 * bytes. The fixture supplies the two shared steps, reading a resource back and drawing it over
 * the target. Device textures are made lazily, so where a call log is opened or cleared decides
 * which calls a test sees. The tests run once per back end type, and expectations branch on
 * desktop OpenGL against OpenGL ES.
 */
#include "v/v_renderer_gl/v_RenderContext_GL_testutil.h"

#include <v_render/v_ShaderBuiltins.h>

namespace {

// The initialiser of this constant registers the environment during static initialisation, before
// the tests run. GoogleTest takes ownership of the object, so it must not be deleted here.
testing::Environment* const kTextureWindowSystem =
    testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

using gltest::GLCallLog;
using gltest::ScopedGLCallLog;

// Byte i is seed + 37 * i, wrapped to eight bits: seed 3 gives 3, 40, 77, 114 and so on. Because
// 37 is odd, a value comes back only after 256 bytes, so swapped rows, channels or pixels show up
// as a mismatch in the small images used here.
std::vector<std::uint8_t> Pattern(std::size_t size, int seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + 37 * static_cast<int>(i));
    }
    return bytes;
}

// Rows of an image in reverse order (what read-back gives for the rows as uploaded).
std::vector<std::uint8_t> Flipped(const std::vector<std::uint8_t>& image, int width, int height,
                                  int channels) {
    // The image must hold at least width * height * channels bytes, tightly packed, since rows are
    // found by multiplication alone. For 4 x 3 pixels of 4 channels a row is 16 bytes, and output
    // row 0 comes from bytes 32 to 47.
    std::vector<std::uint8_t> out(image.size());
    const std::size_t row = static_cast<std::size_t>(width * channels);
    for (int r = 0; r < height; ++r) {
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>((height - 1 - r) * row), row,
                    out.begin() + static_cast<std::ptrdiff_t>(r * row));
    }
    return out;
}

// The base class depends on B, so inherited members have to be reached through this-> or they are
// not found when the template is compiled.
template <typename B>
class GLTextures : public gltest::GLDrawFixture<B> {
protected:
    // A compile-time constant, but the tests branch on it with a plain if, so both branches must
    // compile for every back end.
    static constexpr bool kDesktop = !v::IsGLES(B::kind);

    // The texture's pixels as the driver holds them, rows reversed, channels of the format's
    // pixel format as bytes; desktop back ends read through ReadTexture, OpenGL ES through a
    // framebuffer (only colour-renderable formats; the rest give an empty result).
    std::vector<std::uint8_t> Read(v::TextureResource* resource) {
        // ReadTexture hands over a buffer that the caller owns, hence the unique_ptr. A null
        // buffer becomes an empty vector, which callers treat as "cannot be read here".
        if (kDesktop) {
            std::unique_ptr<Poco::Buffer<unsigned char>> read(this->mContext->ReadTexture(resource));
            return read != nullptr ? std::vector<std::uint8_t>(read->begin(), read->end())
                                   : std::vector<std::uint8_t>();
        }
        const v::TextureFormat::Type format = resource->GetFormat();
        const int channels = resource->GetChannels();
        // On the ES back ends RGBA8 and RGBX8 can be read, and R8 and RG8 on ES3 as well. Adding a
        // format to this list makes the tests compare its pixels instead of skipping them.
        const bool readable = format == v::TextureFormat::RGBA8 || format == v::TextureFormat::RGBX8 ||
                              (B::kind == v::GLBackend::ES3 &&
                               (format == v::TextureFormat::R8 || format == v::TextureFormat::RG8));
        if (!readable) {
            return {};
        }
        const std::vector<std::uint8_t> rgba = this->ReadRGBA(resource);
        std::vector<std::uint8_t> out;
        // The framebuffer read gives four bytes per pixel whatever the format, so the leading
        // channels are kept and the rest dropped. For RG8, bytes 0 and 1 of each group of four are
        // copied and bytes 2 and 3 skipped, which makes the result comparable with the tightly
        // packed source.
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            out.insert(out.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i),
                       rgba.begin() + static_cast<std::ptrdiff_t>(i) + channels);
        }
        return out;
    }

    // Draws the whole target with the texture sampled through the test's texture shader.
    void DrawTextured(v::Texture* handle) {
        // The quad spans -1 to 1 on both axes, so it covers the whole target, and its white
        // vertices leave the texture's own values to be checked. Drawing also binds the texture
        // and sends its sampler state, which several tests rely on.
        v::Shader* fragment = this->MakeShader(gltest::TextureShader());
        fragment->SetParameterTexture("u_texture", handle);
        this->mContext->Draw(
            v::PrimitiveType::TRIANGLE_STRIP, 0, 4,
            this->State(this->Vertices(gltest::Quad(-1, -1, 1, 1, {255, 255, 255, 255})), fragment), 1);
    }
};

TYPED_TEST_SUITE(GLTextures, gltest::Backends, gltest::BackendNames);

// Covers both ways pixels reach the driver: creation from the resource's data, then replacement of
// the data while the texture exists.
TYPED_TEST(GLTextures, PixelsRoundTripPerFormat) {
    struct Case {
        v::TextureFormat::Type format;
        int channels;
        bool desktopOnly;
    };
    const Case cases[] = {
        {v::TextureFormat::RGBA8, 4, false}, {v::TextureFormat::RGBX8, 4, false},
        {v::TextureFormat::R8, 1, false},    {v::TextureFormat::A8, 1, false},
        {v::TextureFormat::RG8, 2, false},   {v::TextureFormat::BGRA8, 4, true},
        {v::TextureFormat::BGR8, 3, true},
    };
    constexpr int w = 4;
    constexpr int h = 3;
    // Numbers the resources so that each format gets a name of its own; formats skipped on OpenGL
    // ES use up no number.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        if (c.desktopOnly && !TestFixture::kDesktop) {
            continue;
        }
        const std::size_t size = static_cast<std::size_t>(w * h * c.channels);
        const std::vector<std::uint8_t> first = Pattern(size, 3);
        v::TextureResource* resource =
            this->MemoryTexture("gltest.tex.format" + std::to_string(n++), c.format, w, h, c.channels, first);
        // The first read makes the texture from the resource.
        std::vector<std::uint8_t> read = this->Read(resource);
        // An empty result means this back end cannot read the format back, so the update below is
        // left out for it too.
        if (read.empty()) {
            continue;
        }
        EXPECT_EQ(read, Flipped(first, w, h, c.channels));
        // A new image goes up through the current context.
        const std::vector<std::uint8_t> second = Pattern(size, 101);
        // The false asks for the upload to happen now, rather than the texture being dropped and
        // made again later. Seeds 3 and 101 differ by 98 at every byte, so pixels left over from
        // the first image cannot pass. The const_cast is there because the pixel block takes a
        // non-const pointer.
        resource->SetData({size, const_cast<std::uint8_t*>(second.data())}, false);
        EXPECT_EQ(this->Read(resource), Flipped(second, w, h, c.channels));
    }
}

TYPED_TEST(GLTextures, ReadTextureGivesRowsTopDownOrNothingOnES) {
    const std::vector<std::uint8_t> image = Pattern(32, 0);
    v::TextureResource* resource =
        this->MemoryTexture("gltest.tex.read", v::TextureFormat::RGBA8, 4, 2, 4, image);
    std::unique_ptr<Poco::Buffer<unsigned char>> read(this->mContext->ReadTexture(resource));
    if (!TestFixture::kDesktop) {
        EXPECT_EQ(read, nullptr);
        return;
    }
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->size(), 32u);
    // A row is 4 pixels of 4 bytes, so the first 16 output bytes must equal the second half of the
    // image and the last 16 the first half.
    EXPECT_TRUE(std::equal(read->begin(), read->begin() + 16, image.begin() + 16));
    EXPECT_TRUE(std::equal(read->begin() + 16, read->end(), image.begin()));

    // A resource that claims fewer channels than its format holds gets its own share of each pixel.
    v::TextureResource* narrow =
        this->MemoryTexture("gltest.tex.read3", v::TextureFormat::RGBA8, 2, 2, 3, Pattern(16, 9));
    read.reset(this->mContext->ReadTexture(narrow));
    ASSERT_NE(read, nullptr);
    // 2 x 2 pixels at the claimed 3 channels give 12 bytes, although the RGBA8 source has 16.
    ASSERT_EQ(read->size(), 12u);
    // Source rows are 2 * 4 = 8 bytes, so the second row starts at byte 8 with 49, 86, 123 (9 + 37
    // * 8 = 305, which wraps to 49). Stepping by the claimed 3 channels would start at byte 6
    // instead.
    const std::vector<std::uint8_t> source = Pattern(16, 9);
    // The first output pixel is the first pixel of the second row.
    EXPECT_TRUE(std::equal(read->begin(), read->begin() + 3, source.begin() + 8));
}

TYPED_TEST(GLTextures, RegionUpdatesReadFromTheWholeImage) {
    constexpr int w = 64;
    constexpr int h = 16;
    v::TextureResource* resource = this->MemoryTexture("gltest.tex.region", v::TextureFormat::R8, w, h, 1,
                                                       std::vector<std::uint8_t>(w * h, 0));
    // An empty update makes the texture first.
    this->mContext->UpdateTexture(resource, 0, 0, 0, 0, 0, v::TextureFormat::R8, nullptr);
    // Two rows of three pixels: 10, 20, 30 go to texture row 7 and 40, 50, 60 to row 8, starting
    // at column 5.
    const std::uint8_t block[6] = {10, 20, 30, 40, 50, 60};
    {
        ScopedGLCallLog calls;
        resource->UpdateRegion(5, 7, 3, 2, block);
        const auto uploads = GLCallLog::Of("glTexSubImage2D");
        // Desktop back ends upload the rectangle in one call and let the unpack state pick it out
        // of the 64 pixel wide image. The three values must go back to 0 afterwards, because they
        // are context state and would shift the source of later uploads. The order of the six
        // calls is checked as well.
        if (TestFixture::kDesktop) {
            const auto stores = GLCallLog::Of("glPixelStorei");
            ASSERT_EQ(stores.size(), 6u);
            const std::int64_t expected[6][2] = {{GL_UNPACK_SKIP_ROWS, 7},   {GL_UNPACK_SKIP_PIXELS, 5},
                                                 {GL_UNPACK_ROW_LENGTH, 64}, {GL_UNPACK_SKIP_ROWS, 0},
                                                 {GL_UNPACK_SKIP_PIXELS, 0}, {GL_UNPACK_ROW_LENGTH, 0}};
            for (int i = 0; i < 6; ++i) {
                EXPECT_EQ(stores[i].arg0, expected[i][0]);
                EXPECT_EQ(stores[i].arg1, expected[i][1]);
            }
            ASSERT_EQ(uploads.size(), 1u);
            // In glTexSubImage2D argument 3 is the y offset, argument 5 the height and argument 8
            // the pixel pointer.
            EXPECT_EQ(uploads[0].args[3], 7);
            EXPECT_EQ(uploads[0].args[5], 2);
        } else {
            // Without the unpack state, the rows of the rectangle are not adjacent in memory as
            // far as GL knows, so each row needs its own upload of height 1.
            EXPECT_EQ(GLCallLog::Count("glPixelStorei"), 0u);
            ASSERT_EQ(uploads.size(), 2u);
            EXPECT_EQ(uploads[0].args[3], 7);
            EXPECT_EQ(uploads[1].args[3], 8);
            EXPECT_EQ(uploads[1].args[5], 1);
        }
    }
    const std::vector<std::uint8_t> read = this->Read(resource);
    // Where R8 cannot be read back, the call checks above are the whole test.
    if (read.empty()) {
        return;
    }
    // Read-back rows are reversed: texture row y is output row h - 1 - y.
    const auto at = [&](int x, int y) { return read[static_cast<std::size_t>((h - 1 - y) * w + x)]; };
    EXPECT_EQ(at(5, 7), 10);
    EXPECT_EQ(at(7, 7), 30);
    EXPECT_EQ(at(5, 8), 40);
    EXPECT_EQ(at(7, 8), 60);
    // These three pixels lie just left of, right of and below the rectangle in texture rows, and
    // must keep the initial 0.
    EXPECT_EQ(at(4, 7), 0);
    EXPECT_EQ(at(8, 8), 0);
    EXPECT_EQ(at(5, 9), 0);
}

// Region uploads of every format read whole pixels of the format inside the resource's copy: rows
// are stepped by the format's pixel size (not the resource's channel count), and a rectangle the
// copy cannot hold is not uploaded.
TYPED_TEST(GLTextures, RegionUploadsOfEveryFormatStayInsideTheCopy) {
    constexpr int w = 8;
    constexpr int h = 4;
    // Walks the format values as consecutive integers, so the two named formats must remain the
    // ends of the range for new formats to be covered.
    for (int f = v::TextureFormat::RGB5_A1; f <= v::TextureFormat::DEPTH24_STENCIL8; ++f) {
        const auto format = static_cast<v::TextureFormat::Type>(f);
        SCOPED_TRACE(f);
        // Four channels whatever the format: the channel count must not decide the row step.
        v::TextureResource* resource =
            this->MemoryTexture("gltest.tex.regionformat" + std::to_string(f), format, w, h, 4,
                                std::vector<std::uint8_t>(w * h * 16, 7));
        const v::PixelBlock& copy = resource->GetPixels();
        if (copy.data == nullptr) {
            continue; // formats without a front-end copy
        }
        // The call log holds arguments as integers, so the copy's address is turned into one to
        // compare upload pointers with it.
        const auto base = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(copy.data));
        const std::int64_t pixel = TypeParam::PixelBytes(format);
        // The bottom right corner: the last row read ends at the copy's end for a matching pixel size.
        ScopedGLCallLog calls;
        // Columns 5 to 7 and rows 2 to 3 touch the right and bottom edges of the 8 x 4 image. The
        // pointer passed is the start of the whole copy, not of the rectangle; finding the
        // rectangle is the job of the code under test.
        this->mContext->UpdateTextureRegion(resource, 0, 5, 2, 3, 2, format, copy.data);
        const auto uploads = GLCallLog::Of("glTexSubImage2D");
        // A pixel size of 0 or a copy smaller than the full image at that size means no upload may
        // happen. At 4 bytes per pixel the copy has to hold 8 * 4 * 4 = 128 bytes.
        const bool fits = pixel > 0 && static_cast<std::uint64_t>(w * h * pixel) <= copy.size;
        if (!fits) {
            EXPECT_TRUE(uploads.empty()) << "a rectangle the copy cannot hold is refused";
            continue;
        }
        if (TestFixture::kDesktop) {
            ASSERT_EQ(uploads.size(), 1u);
            // On desktop the pointer stays at the base of the copy, since the skip values move the
            // start. Counting ROW_LENGTH with the value w leaves out the later reset to 0.
            EXPECT_EQ(uploads[0].args[8], base);
            EXPECT_EQ(GLCallLog::Count("glPixelStorei", GL_UNPACK_ROW_LENGTH, w), 1u);
            continue;
        }
        ASSERT_EQ(uploads.size(), 2u);
        for (std::size_t r = 0; r < uploads.size(); ++r) {
            // With 4 byte pixels the rows start at (2 * 8 + 5) * 4 = 84 and (3 * 8 + 5) * 4 = 116.
            // The second one reads 3 * 4 = 12 bytes and so ends at 128, exactly the size of a
            // tightly packed copy.
            const std::int64_t start = base + ((2 + static_cast<std::int64_t>(r)) * w + 5) * pixel;
            EXPECT_EQ(uploads[r].args[8], start) << "row " << r;
            EXPECT_LE(start + 3 * pixel, base + static_cast<std::int64_t>(copy.size)) << "row " << r;
        }
    }
}

TYPED_TEST(GLTextures, PixelUpdatesUseTheUnitATextureIsBoundOn) {
    auto& context = *this->mContext;
    this->PushTarget("gltest.tex.units.target");
    v::TextureResource* resource = this->MemoryTexture("gltest.tex.units", v::TextureFormat::RGBA8, 2, 2, 4,
                                                       std::vector<std::uint8_t>(16, 255));
    std::unique_ptr<v::Texture2D> handle(v::Resources::GetInstance().GetTexture2D(resource->GetId()));
    // The draw makes the device texture and leaves it bound on some unit. The loop below looks
    // that unit up instead of assuming a number.
    this->DrawTextured(handle.get());
    auto* platform = this->mDevice->FindTexture2D(resource);
    ASSERT_NE(platform, nullptr);
    int unit = -1;
    for (int i = 0; i < context.GetUnitCount(); ++i) {
        if (context.GetUnitTexture(i) == platform) {
            unit = i;
            break;
        }
    }
    ASSERT_GE(unit, 0);
    // Another unit is made active so that the update has to switch back. It should reuse the
    // existing binding: one glActiveTexture for the texture's unit and no glBindTexture.
    context.SelectTextureUnit(unit + 1);
    const std::vector<std::uint8_t> black(16, 0);
    {
        ScopedGLCallLog calls;
        resource->SetData({16, const_cast<std::uint8_t*>(black.data())}, false);
        EXPECT_EQ(GLCallLog::Count("glActiveTexture", GL_TEXTURE0 + unit), 1u);
        EXPECT_EQ(GLCallLog::Count("glBindTexture"), 0u);
        EXPECT_EQ(GLCallLog::Count("glTexSubImage2D"), 1u);
    }
    // A texture bound nowhere goes to the last unit.
    v::TextureResource* other = this->MemoryTexture("gltest.tex.units.other", v::TextureFormat::RGBA8, 2, 2,
                                                    4, std::vector<std::uint8_t>(16, 7));
    {
        ScopedGLCallLog calls;
        // No draw or read came before this, so the update itself has to make the device texture
        // and bind it, which accounts for the single bind.
        other->SetData({16, const_cast<std::uint8_t*>(black.data())}, false);
        const int last = context.GetUnitCount() - 1;
        EXPECT_EQ(context.GetActiveUnit(), last);
        EXPECT_EQ(context.GetUnitTexture(last), this->mDevice->FindTexture2D(other));
        EXPECT_EQ(GLCallLog::Count("glBindTexture"), 1u);
    }
}

TYPED_TEST(GLTextures, SamplerStateReachesTheDriverOnlyWhenItChanges) {
    auto& context = *this->mContext;
    v::TextureResource* target = this->PushTarget("gltest.tex.sampler.target");
    v::TextureResource* resource = this->MemoryTexture("gltest.tex.sampler", v::TextureFormat::RGBA8, 4, 4, 4,
                                                       std::vector<std::uint8_t>(64, 90));
    std::unique_ptr<v::Texture2D> handle(v::Resources::GetInstance().GetTexture2D(resource->GetId()));
    handle->SetGenerateMipmaps(true);
    // Decides where filter and wrap state lives: in a sampler object bound with glBindSampler, or
    // in the texture's own parameters set with glTexParameteri.
    const bool samplers = context.GetCapabilities().textureSampler;
    // Adds up the core and the EXT name of the function, since which one is called depends on the
    // back end.
    const auto mipmaps = [] {
        return GLCallLog::Count("glGenerateMipmap") + GLCallLog::Count("glGenerateMipmapEXT");
    };
    {
        ScopedGLCallLog calls;
        this->DrawTextured(handle.get());
        EXPECT_EQ(mipmaps(), 1u);
        const auto parameters = GLCallLog::Of("glTexParameteri");
        if (samplers) {
            EXPECT_TRUE(parameters.empty()) << GLCallLog::Names();
            EXPECT_EQ(GLCallLog::Count("glBindSampler"), 1u);
        } else {
            // The new texture's own parameters at its first bind, then the handle's (all sent
            // once while the texture is dirty).
            ASSERT_GE(parameters.size(), 6u);
            const std::int64_t expected[6][2] = {
                {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}, {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE},
                {GL_TEXTURE_MIN_FILTER, GL_LINEAR},    {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                {GL_TEXTURE_COMPARE_FUNC, GL_NEVER},   {GL_TEXTURE_COMPARE_MODE, GL_NONE}};
            for (int i = 0; i < 6; ++i) {
                EXPECT_EQ(parameters[i].args[1], expected[i][0]);
                EXPECT_EQ(parameters[i].args[2], expected[i][1]);
            }
        }
        // Nothing has changed since the first draw, so the second must send no parameters, bind no
        // sampler and build no mipmaps.
        GLCallLog::Clear();
        this->DrawTextured(handle.get());
        EXPECT_EQ(GLCallLog::Count("glTexParameteri") + GLCallLog::Count("glBindSampler") + mipmaps(), 0u)
            << GLCallLog::Names();

        // The state is edited in place through the returned reference, with no setter involved, so
        // the next draw has to notice the difference by itself. Mipmaps depend on the pixels and
        // not on the filter, so they are not built again, and without sampler objects just the one
        // changed parameter is sent.
        handle->GetSamplerState().minFilter = v::TextureMinFilter::LINEAR_MIPMAP_LINEAR;
        GLCallLog::Clear();
        this->DrawTextured(handle.get());
        EXPECT_EQ(mipmaps(), 0u);
        if (samplers) {
            EXPECT_EQ(GLCallLog::Count("glBindSampler"), 1u);
        } else {
            ASSERT_EQ(GLCallLog::Count("glTexParameteri"), 1u);
            EXPECT_EQ(GLCallLog::Of("glTexParameteri")[0].args[2], GL_LINEAR_MIPMAP_LINEAR);
        }
    }
    // The texture is 90 everywhere, so neither filter nor mipmap level can alter the expected
    // colour.
    GLTEST_EXPECT_RGBA(this->At(this->ReadRGBA(target), 8, 8), 90, 90, 90, 90);

    // Handles with equal sampler states share one sampler.
    std::unique_ptr<v::Texture2D> twin(v::Resources::GetInstance().GetTexture2D(resource->GetId()));
    twin->SetSamplerState(handle->GetSamplerState());
    const std::size_t before = this->mDevice->GetSamplerCount();
    this->DrawTextured(twin.get());
    EXPECT_EQ(this->mDevice->GetSamplerCount(), before);
}

TYPED_TEST(GLTextures, ImmutableStorageWhenAskedAndAvailable) {
    // The flag is a request: it takes effect on GL3 and ES3, and there only if the context reports
    // texture storage. Elsewhere the texture must still work through glTexImage2D.
    const bool immutable = (TypeParam::kind == v::GLBackend::GL3 || TypeParam::kind == v::GLBackend::ES3) &&
                           this->mContext->GetCapabilities().textureStorage;
    for (std::uint32_t flags : {0u, v::TextureResource::kFlagImmutableStorage}) {
        SCOPED_TRACE(flags);
        const std::vector<std::uint8_t> image = Pattern(16, static_cast<int>(flags));
        v::TextureResource* resource = this->MemoryTexture("gltest.tex.storage" + std::to_string(flags),
                                                           v::TextureFormat::RGBA8, 2, 2, 4, image, flags);
        // The log opens before the read because the read is what makes the device texture.
        ScopedGLCallLog calls;
        const std::vector<std::uint8_t> read = this->Read(resource);
        const bool storage = immutable && flags != 0;
        // glTexStorage2D allocates without pixels, so a glTexSubImage2D must follow to fill the
        // texture, whereas glTexImage2D does both. With the empty update on OpenGL ES, the
        // expected glTexSubImage2D counts are 2 on ES and 1 on desktop with storage, and 1 and 0
        // without it.
        EXPECT_EQ(GLCallLog::Count("glTexStorage2D"), storage ? 1u : 0u);
        // OpenGL ES makes the texture for reading with an empty update.
        EXPECT_EQ(GLCallLog::Count("glTexSubImage2D"),
                  (storage ? 1u : 0u) + (TestFixture::kDesktop ? 0u : 1u));
        EXPECT_EQ(GLCallLog::Count("glTexImage2D"), storage ? 0u : 1u);
        EXPECT_EQ(read, Flipped(image, 2, 2, 4));
    }
}

TYPED_TEST(GLTextures, ChangedTexturesAreMadeAgainAtTheNextDraw) {
    v::TextureResource* target = this->PushTarget("gltest.tex.again.target");
    v::TextureResource* resource = this->MemoryTexture("gltest.tex.again", v::TextureFormat::RGBA8, 2, 2, 4,
                                                       std::vector<std::uint8_t>(16, 40));
    std::unique_ptr<v::Texture2D> handle(v::Resources::GetInstance().GetTexture2D(resource->GetId()));
    this->DrawTextured(handle.get());
    GLTEST_EXPECT_RGBA(this->At(this->ReadRGBA(target), 8, 8), 40, 40, 40, 40);
    // A deferred change drops the device texture; the next draw makes it from the new pixels.
    const std::vector<std::uint8_t> brighter(16, 160);
    // The true defers the change. FindTexture2D looks up without creating, so null shows that the
    // old device texture is gone before the draw.
    resource->SetData({16, const_cast<std::uint8_t*>(brighter.data())}, true);
    EXPECT_EQ(this->mDevice->FindTexture2D(resource), nullptr);
    this->DrawTextured(handle.get());
    GLTEST_EXPECT_RGBA(this->At(this->ReadRGBA(target), 8, 8), 160, 160, 160, 160);
}

TYPED_TEST(GLTextures, GlyphAtlasReadsItsByteInEveryComponentThroughTheBuiltInShaders) {
    v::Resources& resources = v::Resources::GetInstance();
    // The resources are a singleton shared by the test runs of all back ends in the process, so
    // the shader document is loaded only if the shader is not there yet.
    if (resources.GetShaderResource("v.Internal.G2D.Shader.Vertex") == nullptr) {
        const v::EmbeddedDocument framework = v::GetFrameworkShaderDocument();
        resources.LoadFromMemory(framework.data, framework.size);
    }
    std::unique_ptr<v::Shader> vertex(resources.CreateShader("v.Internal.G2D.Shader.Vertex"));
    std::unique_ptr<v::Shader> fragment(resources.CreateShader("v.Internal.G2D.Shader.Fragment"));
    ASSERT_NE(vertex, nullptr);
    ASSERT_NE(fragment, nullptr);

    v::TextureResource* target = this->PushTarget("gltest.tex.atlas.target");
    this->ClearTo(0, 0, 0, 0);
    v::TextureResource* atlas = this->MemoryTexture("gltest.tex.atlas", v::TextureFormat::A8, 2, 2, 1,
                                                    std::vector<std::uint8_t>(4, 128));
    std::unique_ptr<v::Texture2D> handle(resources.GetTexture2D(atlas->GetId()));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_TRUE(vertex->SetParameterMat44("vs_pcs.mvp", identity));
    ASSERT_TRUE(fragment->SetParameterTexture("texture0", handle.get()));

    // The 2D layer's layout: colours as bytes 0..255, not normalised.
    v::VertexFormat format;
    // The attributes must follow the order in which gltest::Quad lays out its vertices: position,
    // colour, texture coordinate.
    format.AddAttribute("a_position", v::VertexAttributeType::FLOAT2, v::VertexAttributeSemantic::POSITION, 0,
                        false);
    format.AddAttribute("a_color", v::VertexAttributeType::UBYTE4, v::VertexAttributeSemantic::COLOR, 0,
                        false);
    format.AddAttribute("a_texcoord", v::VertexAttributeType::FLOAT2, v::VertexAttributeSemantic::TEXCOORD, 0,
                        false);
    v::DrawState state;
    // The draw state keeps the address of the local format, so the format has to outlive both
    // draws.
    state.vertexFormat = &format;
    state.vertexBuffers[0] = this->Vertices(gltest::Quad(-1, -1, 1, 1, {255, 0, 0, 255}));
    state.shaders[0] = vertex.get();
    state.shaders[4] = fragment.get();
    {
        ScopedGLCallLog calls;
        this->mContext->Draw(v::PrimitiveType::TRIANGLE_STRIP, 0, 4, state, 1);
        // The matrix goes up with the first draw; the second finds it unchanged and must not send
        // it again.
        EXPECT_EQ(GLCallLog::Count("glUniformMatrix4fv"), 1u);
        GLCallLog::Clear();
        this->mContext->Draw(v::PrimitiveType::TRIANGLE_STRIP, 0, 4, state, 1);
        EXPECT_EQ(GLCallLog::Count("glUniformMatrix4fv"), 0u);
    }
    // Red stays at the vertex colour's 255, while alpha takes the atlas byte 128, which shows that
    // the single channel reaches the shader's output.
    GLTEST_EXPECT_RGBA(this->At(this->ReadRGBA(target), 8, 8), 255, 0, 0, 128);
}

TYPED_TEST(GLTextures, ArrayAndCubeTexturesAreKeptPerHandle) {
    if (!TestFixture::kDesktop) {
        GTEST_SKIP() << "reads texture images back, which OpenGL ES cannot";
    }
    auto& context = *this->mContext;
    std::vector<v::TextureResource*> faces;
    for (int i = 0; i < 6; ++i) {
        // Faces are filled with 10, 20, 30, 40, 50 and 60, so a pixel value tells which resource
        // it came from.
        faces.push_back(
            this->MemoryTexture("gltest.tex.face" + std::to_string(i), v::TextureFormat::RGBA8, 2, 2, 4,
                                std::vector<std::uint8_t>(16, static_cast<std::uint8_t>(10 * (i + 1)))));
    }
    auto cube = std::make_unique<v::TextureCube>(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]);
    auto* platformCube = this->mDevice->GetTexture(cube.get());
    ASSERT_NE(platformCube, nullptr);
    EXPECT_EQ(platformCube->GetKind(), v::TextureKind::TEXTURE_CUBE);
    // Bind acts on the active unit and glGetTexImage reads what is bound there, so a unit is
    // chosen first. The last one is used.
    context.SelectTextureUnit(context.GetUnitCount() - 1);
    platformCube->Bind();
    std::vector<std::uint8_t> pixels(16);
    glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The value 30 belongs to faces[2], which ties the third constructor argument to the positive
    // Y face.
    EXPECT_EQ(pixels, std::vector<std::uint8_t>(16, 30));
    // Releasing a face resource concerns 2D textures only.
    this->mDevice->ReleaseTexture(faces[2]);
    EXPECT_EQ(this->mDevice->GetTexture(cube.get()), platformCube);

    auto array = std::make_unique<v::Texture2DArray>(2, 2, 2, v::TextureFormat::RGBA8);
    array->SetLayer(0, faces[0]);
    array->SetLayer(1, faces[5]);
    auto* platformArray = this->mDevice->GetTexture(array.get());
    ASSERT_NE(platformArray, nullptr);
    // The array goes on the same unit as the cube. The two have different targets, so both stay
    // bound until they are unbound below.
    platformArray->Bind();
    // Two layers of 2 * 2 * 4 = 16 bytes, one after the other: the first half must come from
    // faces[0] and the second from faces[5].
    std::vector<std::uint8_t> layers(32);
    glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, layers.data());
    EXPECT_EQ(std::vector<std::uint8_t>(layers.begin(), layers.begin() + 16),
              std::vector<std::uint8_t>(16, 10));
    EXPECT_EQ(std::vector<std::uint8_t>(layers.begin() + 16, layers.end()),
              std::vector<std::uint8_t>(16, 60));
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);

    // A handle made where a dead one was does not inherit its texture.
    array.reset();
    auto next = std::make_unique<v::Texture2DArray>(1, 2, 2, v::TextureFormat::RGBA8);
    auto* platformNext = this->mDevice->GetTexture2DArray(next.get());
    EXPECT_EQ(platformNext->GetHandle(), next.get());
}

// Array and cube textures are deleted when their handles die, not at the next full release.
TYPED_TEST(GLTextures, ArrayAndCubeTexturesGoWithTheirHandles) {
    auto& context = *this->mContext;
    std::vector<v::TextureResource*> faces;
    for (int i = 0; i < 6; ++i) {
        faces.push_back(this->MemoryTexture("gltest.tex.handleface" + std::to_string(i),
                                            v::TextureFormat::RGBA8, 2, 2, 4,
                                            std::vector<std::uint8_t>(16, 40)));
    }
    std::vector<std::pair<std::string, std::unique_ptr<v::Texture>>> handles;
    handles.emplace_back(
        "cube", std::make_unique<v::TextureCube>(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]));
    // Contexts without array textures run the test with the cube alone.
    if (this->mDevice->GetCapabilities().textureArray) {
        auto array = std::make_unique<v::Texture2DArray>(2, 2, 2, v::TextureFormat::RGBA8);
        array->SetLayer(0, faces[0]);
        array->SetLayer(1, faces[1]);
        handles.emplace_back("array", std::move(array));
    }
    for (auto& [name, handle] : handles) {
        SCOPED_TRACE(name);
        auto* platform = this->mDevice->GetTexture(handle.get());
        ASSERT_NE(platform, nullptr);
        context.SelectTextureUnit(context.GetUnitCount() - 1);
        // A generated name counts as a texture for glIsTexture only once it has been bound, so
        // without this step the check for GL_TRUE could fail.
        platform->Bind();
        const GLuint texture = platform->GetName();
        ASSERT_NE(texture, 0u);
        EXPECT_EQ(glIsTexture(texture), GL_TRUE);
        glBindTexture(platform->GetTarget(), 0);

        handle.reset();
        EXPECT_EQ(glIsTexture(texture), GL_FALSE) << "the GL texture goes with the handle";
        // The context must not keep the dead texture in its record of bound units, or a later bind
        // could be skipped by mistake. The pointer is only compared here, not followed, as its
        // object may have gone with the handle.
        for (int unit = 0; unit < context.GetUnitCount(); ++unit) {
            EXPECT_NE(context.GetUnitTexture(unit), platform);
        }
    }
}

} // namespace
