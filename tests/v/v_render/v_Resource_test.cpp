// The resource registry and texture resources: registration, lookup, removal, bulk release, image
// files, the dummy texture, CPU copies and their uploads.

#include "v/v_render/v_Resource_testutil.h"

#include <v_base/v_File.h>
#include <v_render/v_Shader.h>
#include <v_render/v_ShaderResource.h>
#include <v_render/v_Texture.h>
#include <v_render/v_TextureResource.h>

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using restest::DefaultDeviceScope;
using restest::LogCapture;

// The registry is one object that outlives every test, and registration keeps the first resource
// of an id. Ids such as "tex" and "shader" recur across the tests, so the registry is reset on
// both sides of each one; a leftover would otherwise be returned in place of the resource a test
// registers.
class ResourceTest : public ::testing::Test {
protected:
    // "shader" is the id under which these tests set shader texts, and such texts outlive
    // ReleaseAll, so it is named explicitly here and in TearDown.
    void SetUp() override { restest::ResetRegistry({"shader"}); }
    void TearDown() override { restest::ResetRegistry({"shader"}); }

    // A PNG file of width x height pixels with the given components; byte i of the pixels is i.
    std::string WritePNG(int width, int height, int components) {
        std::vector<unsigned char> pixels(static_cast<size_t>(width * height * components));
        for (size_t i = 0; i < pixels.size(); ++i) {
            // The value wraps after 255, but the largest image written here is 5 x 3 x 4 = 60
            // bytes, so each byte still equals its index. ImageFilesAreProbedAndDecodedOnDemand
            // relies on byte 1 being 1.
            pixels[i] = static_cast<unsigned char>(i);
        }
        auto png = v::EncodePNG(pixels.data(), width, height, components);
        // The path doubles as the resource id. The counter, shared with WriteBytes, makes each
        // path new within a test, so its first lookup has to go to the file.
        const std::string path = mFolder.path() + "/image" + std::to_string(mFiles++) + ".png";
        // Poco::TemporaryFile only reserves a name, which is used here as a directory. Creating it
        // again for a later file is harmless.
        Poco::File(mFolder.path()).createDirectories();
        v::WriteFileData(png->begin(), png->size(), path);
        return path;
    }
    std::string WriteBytes(const std::string& bytes) {
        const std::string path = mFolder.path() + "/file" + std::to_string(mFiles++) + ".bin";
        Poco::File(mFolder.path()).createDirectories();
        v::WriteFile(bytes, path);
        return path;
    }

    v::Resources& mResources = v::Resources::GetInstance();
    // Its destructor deletes the directory together with the files the test wrote.
    Poco::TemporaryFile mFolder;
    int mFiles = 0;
};

TEST_F(ResourceTest, RegistryIsOneObject) {
    EXPECT_EQ(&v::Resources::GetInstance(), &v::Resources::GetInstance());
}

TEST_F(ResourceTest, AddFindAndRemoveByExactId) {
    // The arguments after the id are tag, format, width, height, channels, usage, whether a CPU
    // copy is kept, and flags.
    mResources.AddTextureResource("atlas", 0, v::TextureFormat::A8, 512, 512, 1, 0, true, 0);
    mResources.AddShaderResource("shader", v::ShaderType::VERTEX);

    ASSERT_TRUE(mResources.HasResource("atlas"));
    // Ids are compared byte for byte: neither case nor a trailing space is normalised.
    EXPECT_FALSE(mResources.HasResource("Atlas"));
    EXPECT_FALSE(mResources.HasResource("atlas "));
    EXPECT_EQ(mResources.GetResource("atlas")->GetKind(), v::ResourceType::TEXTURE);
    EXPECT_EQ(mResources.GetResource("shader")->GetKind(), v::ResourceType::SHADER);
    EXPECT_EQ(mResources.GetResource("missing"), nullptr);

    mResources.RemoveResource("atlas");
    EXPECT_FALSE(mResources.HasResource("atlas"));
    EXPECT_TRUE(mResources.HasResource("shader"));
}

TEST_F(ResourceTest, RegistrationKeepsTheFirstResourceOfAnId) {
    mResources.AddShaderResource("taken", v::ShaderType::FRAGMENT);
    v::Resource* first = mResources.GetResource("taken");
    // The id is taken whatever the kind of the newcomer. This texture, the external texture and
    // the second shader are all ignored without an error, and the fragment shader stays.
    mResources.AddTextureResource("taken", 0, v::TextureFormat::RGBA8, 4, 4, 4, 0, true, 0);
    mResources.AddExternalTextureResource("taken", 7, v::TextureFormat::RGBA8, 4, 4, 4);
    mResources.AddShaderResource("taken", v::ShaderType::VERTEX);
    EXPECT_EQ(mResources.GetResource("taken"), first);
    EXPECT_EQ(mResources.GetShaderResource("taken")->GetStage(), v::ShaderType::FRAGMENT);

    mResources.AddTextureResource("tex", 0, v::TextureFormat::A8, 8, 8, 1, 0, true, 0);
    v::TextureResource* texture = mResources.GetTextureResource("tex");
    mResources.AddTextureResource("tex", 0, v::TextureFormat::RGBA8, 16, 16, 4, 0, true, 0);
    EXPECT_EQ(mResources.GetTextureResource("tex"), texture);
    // The pointer alone would not show that the second call left the object untouched. The width
    // still being 8 rules out a resize in place.
    EXPECT_EQ(texture->GetWidth(), 8);
}

TEST_F(ResourceTest, RemoveTellsTheDeviceBeforeDestroying) {
    DefaultDeviceScope scope;
    mResources.AddTextureResource("tex", 0, v::TextureFormat::RGBA8, 2, 2, 4, 0, false, 0);
    mResources.AddShaderResource("shader", v::ShaderType::FRAGMENT);
    // The addresses are taken before the removal. Afterwards both pointers dangle and may only be
    // compared with what the device recorded, not dereferenced.
    v::Resource* texture = mResources.GetResource("tex");
    v::Resource* shader = mResources.GetResource("shader");

    // Removing an id that is not registered does nothing, and the device hears nothing of it.
    mResources.RemoveResource("unknown");
    EXPECT_TRUE(scope.log.textures.empty());
    EXPECT_TRUE(scope.log.shaders.empty());

    mResources.RemoveResource("tex");
    mResources.RemoveResource("shader");
    EXPECT_EQ(scope.log.textures, std::vector<const void*>{texture});
    EXPECT_EQ(scope.log.shaders, std::vector<const void*>{shader});
}

TEST_F(ResourceTest, RemovingAShaderDropsItsTexts) {
    mResources.AddShaderResource("shader", v::ShaderType::FRAGMENT);
    // Texts are stored per id and profile, so these two calls give two entries and neither
    // replaces the other.
    mResources.SetShaderSource("shader", "text", "GL2");
    mResources.SetShaderSource("shader", "spv", "SPV");
    ASSERT_EQ(mResources.GetShaderProfiles("shader").size(), 2u);
    mResources.RemoveResource("shader");
    EXPECT_TRUE(mResources.GetShaderProfiles("shader").empty());
}

TEST_F(ResourceTest, ReleaseAllDestroysResourcesButKeepsTexts) {
    DefaultDeviceScope scope;
    LogCapture log("v.Resources");
    // The device is told and both log lines are written even though the test has registered
    // nothing yet.
    mResources.ReleaseAll();
    EXPECT_EQ(scope.log.releaseAll, 1);
    EXPECT_TRUE(log.Contains("ReleaseAll..."));
    EXPECT_TRUE(log.Contains("ReleaseAll... DONE!"));

    mResources.AddShaderResource("shader", v::ShaderType::VERTEX);
    mResources.SetShaderSource("shader", "text", "GL3");
    mResources.AddTextureResource("tex", 0, v::TextureFormat::RGBA8, 2, 2, 4, 0, true, 0);
    mResources.ReleaseAll();
    EXPECT_EQ(scope.log.releaseAll, 2);
    EXPECT_FALSE(mResources.HasResource("shader"));
    EXPECT_FALSE(mResources.HasResource("tex"));
    // Texts belong to the id and not to the resource object, so bulk release leaves them, whereas
    // RemoveResource drops them with the shader.
    EXPECT_EQ(mResources.GetShaderProfiles("shader"), std::vector<std::string>{"GL3"});
}

TEST_F(ResourceTest, RemovingWithoutDeviceStillDestroysAndEmptiesHandles) {
    // This precondition gives the test its meaning: with no device to notify, removal must still
    // destroy the resource.
    ASSERT_EQ(v::RenderDevice::GetDefaultRenderDevice(false), nullptr);
    mResources.AddTextureResource("tex", 0, v::TextureFormat::RGBA8, 32, 16, 4, 0, true, 0);
    // The caller owns the handle, while the resource behind it belongs to the registry. The two
    // lifetimes are independent, so a handle can outlast its resource.
    std::unique_ptr<v::Texture2D> handle(mResources.GetTexture2D("tex"));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->GetWidth(), 32);
    EXPECT_EQ(handle->GetHeight(), 16);
    mResources.RemoveResource("tex");
    // Removal resets the resource pointer of live handles to null, and the getters then answer 0
    // instead of reading a destroyed object.
    EXPECT_EQ(handle->GetResource(), nullptr);
    EXPECT_EQ(handle->GetWidth(), 0);
    EXPECT_EQ(handle->GetHeight(), 0);
    EXPECT_EQ(handle->GetChannels(), 0);
}

TEST_F(ResourceTest, MemoryTextureHasZeroFilledCopy) {
    struct Case {
        v::TextureFormat::Type format;
        int channels, width, height;
        // Size of the CPU copy: width x height x bytes per pixel of the format, so 3 x 5 RGBA32F
        // gives 15 x 16 = 240. The block-compressed DXT1 gets no copy, hence 0.
        std::uint64_t bytes;
    };
    const Case cases[] = {
        {v::TextureFormat::A8, 1, 512, 512, 262144},
        {v::TextureFormat::RGBA8, 4, 64, 64, 16384},
        {v::TextureFormat::RGBA32F, 4, 3, 5, 240},
        {v::TextureFormat::DXT1, 4, 64, 64, 0},
    };
    for (const Case& c : cases) {
        // The numeric format value keeps the ids apart; with a shared id the later cases would get
        // the first texture back.
        const std::string id = "mem" + std::to_string(c.format);
        mResources.AddTextureResource(id, 0, c.format, c.width, c.height, c.channels, 0, true, 0);
        v::TextureResource* texture = mResources.GetTextureResource(id);
        ASSERT_NE(texture, nullptr);
        const v::PixelBlock& pixels = texture->LoadData(true);
        EXPECT_EQ(pixels.size, c.bytes) << id;
        const auto* bytes = static_cast<const unsigned char*>(pixels.data);
        // For DXT1 the size is 0, so the loop does not run and the data pointer is not read.
        for (std::uint64_t i = 0; i < pixels.size; ++i) {
            ASSERT_EQ(bytes[i], 0) << id;
        }
        texture->ReleasePixels();
        // A file texture can be decoded again after a release, but a memory texture has no other
        // source for its pixels, so ReleasePixels must leave them alone.
        EXPECT_EQ(texture->GetPixels().data, pixels.data) << "a memory texture keeps its copy";
    }
}

TEST_F(ResourceTest, ExternalAndDeviceOnlyTexturesHaveNoPixels) {
    mResources.AddExternalTextureResource("ext", 42, v::TextureFormat::RGBA8, 10, 10, 4);
    // The tag 99 is deliberately not 0: a texture registered this way does not keep the tag it is
    // given and reports 0, while the external texture above keeps its 42.
    mResources.AddTextureResource("target", 99, v::TextureFormat::RGBA8, 10, 10, 4, 1, false, 4);
    v::TextureResource* external = mResources.GetTextureResource("ext");
    v::TextureResource* target = mResources.GetTextureResource("target");
    EXPECT_TRUE(external->IsExternal());
    // An external texture counts as loaded although it has no pixels on the CPU side.
    EXPECT_TRUE(external->IsLoaded());
    EXPECT_FALSE(external->HasMemory());
    EXPECT_EQ(external->GetTag(), 42);
    EXPECT_EQ(target->GetTag(), 0);
    EXPECT_EQ(target->GetUsage(), 1u);
    EXPECT_EQ(target->GetFlags(), 4u);
    // Loading a texture without a CPU copy is not an error; it yields an empty block, with null
    // data and size 0.
    EXPECT_EQ(target->LoadData(true).data, nullptr);
    EXPECT_EQ(external->LoadData(true).size, 0u);
}

TEST_F(ResourceTest, ImageFilesAreProbedAndDecodedOnDemand) {
    struct Case {
        int components;
        v::TextureFormat::Type format;
        // The image has 5 x 3 = 15 pixels. With three components that makes 15 x 4 = 60 bytes
        // expanded and 15 x 3 = 45 plain. One component stays at one byte either way.
        std::uint64_t expanded, plain; // bytes per pixel with LoadData(true) and (false)
    };
    const Case cases[] = {
        {1, v::TextureFormat::A8, 1, 1},
        {2, v::TextureFormat::RGBX8, 4, 2},
        {3, v::TextureFormat::RGBX8, 4, 3},
        {4, v::TextureFormat::RGBA8, 4, 4},
    };
    for (const Case& c : cases) {
        const std::string path = WritePNG(5, 3, c.components);
        // The path is not registered yet, so this lookup registers it: the file is probed for
        // format, components and size, and the pixels are left for LoadData.
        v::TextureResource* texture = mResources.GetTextureResource(path);
        ASSERT_NE(texture, nullptr) << path;
        EXPECT_EQ(texture->GetId(), path);
        EXPECT_EQ(texture->GetFormat(), c.format);
        // The channel count is that of the file, not of the format: a two-component image reports
        // 2 although its format is RGBX8.
        EXPECT_EQ(texture->GetChannels(), c.components);
        EXPECT_EQ(texture->GetWidth(), 5);
        EXPECT_EQ(texture->GetHeight(), 3);
        EXPECT_TRUE(texture->IsFromFile());
        EXPECT_FALSE(texture->IsLoaded()) << "registration decodes nothing";
        EXPECT_EQ(texture->GetPixels().data, nullptr);

        const v::PixelBlock& expanded = texture->LoadData(true);
        EXPECT_EQ(expanded.size, 15 * c.expanded);
        const void* first = expanded.data;
        EXPECT_EQ(texture->LoadData(true).data, first) << "a second load decodes nothing";
        // The release is needed before the next load: while pixels are held, a load hands back the
        // existing ones.
        texture->ReleasePixels();
        EXPECT_FALSE(texture->IsLoaded());
        EXPECT_EQ(texture->GetPixels().size, 0u);

        const v::PixelBlock& plain = texture->LoadData(false);
        // A fatal check, because the next check indexes into the data.
        ASSERT_EQ(plain.size, 15 * c.plain);
        // The first row of the file is the first row of the pixels.
        EXPECT_EQ(static_cast<const unsigned char*>(plain.data)[1], 1);
        texture->ReleasePixels();
    }
}

TEST_F(ResourceTest, ImageFileRegistrationFailures) {
    const std::string notImage = WriteBytes("this is not an image");
    LogCapture log("v.Resources");

    EXPECT_EQ(mResources.GetTextureResource(notImage), nullptr);
    EXPECT_TRUE(log.Contains("GetTextureResource: File corrupt!"));
    // A failed probe registers nothing, so the failure is not remembered and the next lookup reads
    // the file again, giving the second log entry.
    EXPECT_FALSE(mResources.HasResource(notImage));
    EXPECT_EQ(mResources.GetTextureResource(notImage), nullptr);
    EXPECT_EQ(log.Count("GetTextureResource: File corrupt!"), 2) << "probed again";

    const std::string missing = mFolder.path() + "/missing.png";
    EXPECT_EQ(mResources.GetTextureResource(missing), nullptr);
    EXPECT_TRUE(log.Contains("GetTextureResource: Cannot open file!"));

    mResources.AddShaderResource("shader", v::ShaderType::VERTEX);
    // The id is found in the registry, so it is not tried as a file name; the kind mismatch gives
    // null and its own message.
    EXPECT_EQ(mResources.GetTextureResource("shader"), nullptr);
    EXPECT_TRUE(log.Contains("GetTextureResource: Wrong resource type!"));
}

TEST_F(ResourceTest, SecondLookupOfAFileDoesNotTouchIt) {
    const std::string path = WritePNG(2, 2, 4);
    v::TextureResource* texture = mResources.GetTextureResource(path);
    // With the file gone, a lookup that probed it again would fail. Getting the same pointer back
    // shows that the registry is consulted first.
    Poco::File(path).remove();
    EXPECT_EQ(mResources.GetTextureResource(path), texture);

    LogCapture log("v");
    // Registration only probed the file, so the missing file shows up here, at the first decode.
    // The result is an empty block, and the resource stays registered.
    const v::PixelBlock& pixels = texture->LoadData(true);
    EXPECT_EQ(pixels.data, nullptr);
    EXPECT_TRUE(log.Contains("v::TextureResource::LoadData: Cannot open file!"));
    EXPECT_FALSE(texture->IsLoaded()) << "the next upload tries the file again";
}

TEST_F(ResourceTest, DummyTextureForAnIdThatNamesNothing) {
    LogCapture log("v.Resources");
    // No file is written in this test, so the directory does not exist either and the path cannot
    // be opened.
    const std::string id = mFolder.path() + "/nothing.png";
    // The lookup first tries the id as a file, which logs the open error, then registers a 2 x 2
    // RGBA8 texture under that same id. The caller therefore gets a usable handle instead of null.
    std::unique_ptr<v::Texture2D> first(mResources.GetTexture2D(id));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(log.Contains("GetTextureResource: Cannot open file!"));
    EXPECT_TRUE(log.Contains("Creating dummy texture resource for invalid ID: '" + id));
    EXPECT_EQ(first->GetWidth(), 2);
    EXPECT_EQ(first->GetHeight(), 2);
    EXPECT_EQ(first->GetFormat(), v::TextureFormat::RGBA8);
    // The dummy is a device-only texture: it has a size but no CPU pixels.
    EXPECT_EQ(first->GetResource()->LoadData(true).data, nullptr);

    log.Clear();
    // The id now names the dummy, so this lookup finds it without trying the file. The two handles
    // are separate objects sharing one resource.
    std::unique_ptr<v::Texture2D> second(mResources.GetTexture2D(id));
    EXPECT_EQ(second->GetResource(), first->GetResource());
    EXPECT_FALSE(log.ContainsPrefix("Creating dummy")) << "no warning for a registered dummy";

    // An id held by a shader yields no handle at all.
    mResources.AddShaderResource("shader", v::ShaderType::VERTEX);
    EXPECT_EQ(mResources.GetTexture2D("shader"), nullptr);
    EXPECT_NE(mResources.GetShaderResource("shader"), nullptr);
}

TEST_F(ResourceTest, CubeFromSixIds) {
    std::vector<std::string> ids;
    for (int i = 0; i < 6; ++i) {
        ids.push_back("face" + std::to_string(i));
        // Faces without a CPU copy are enough here, since the cube is only asked which resources
        // it holds.
        mResources.AddTextureResource(ids.back(), 0, v::TextureFormat::RGBA8, 4, 4, 4, 0, false, 0);
    }
    std::unique_ptr<v::TextureCube> cube(
        mResources.GetTextureCube(ids[0], ids[1], ids[2], ids[3], ids[4], ids[5]));
    ASSERT_NE(cube, nullptr);
    for (int i = 0; i < 6; ++i) {
        // Face i is the i-th argument; swapping two ids would swap two faces.
        EXPECT_EQ(cube->GetFace(i), mResources.GetTextureResource(ids[i]));
    }
    EXPECT_EQ(cube->GetKind(), v::TextureKind::TEXTURE_CUBE);

    // The third id names nothing: null, the first two stay, nothing further is resolved.
    const std::string a = WritePNG(2, 2, 4);
    const std::string b = WritePNG(2, 2, 4);
    const std::string f = WritePNG(2, 2, 4);
    EXPECT_EQ(mResources.GetTextureCube(a, b, mFolder.path() + "/none.png", ids[3], ids[4], f), nullptr);
    EXPECT_TRUE(mResources.HasResource(a));
    EXPECT_TRUE(mResources.HasResource(b));
    EXPECT_FALSE(mResources.HasResource(f));
}

TEST_F(ResourceTest, SetDataUploadsOrDefers) {
    DefaultDeviceScope scope;
    mResources.AddTextureResource("tex", 0, v::TextureFormat::RGBA8, 2, 2, 4, 0, true, 0);
    mResources.AddTextureResource("gpu", 0, v::TextureFormat::RGBA8, 2, 2, 4, 0, false, 0);
    v::TextureResource* texture = mResources.GetTextureResource("tex");
    v::TextureResource* deviceOnly = mResources.GetTextureResource("gpu");
    // The context is current while it lives, so uploads go to it and are recorded instead of
    // falling back to the device.
    restest::RecordingContext context(scope.device);

    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i) {
        // Values start at 1 so that copied bytes differ from the zero-filled copy.
        bytes[i] = static_cast<unsigned char>(i + 1);
    }
    // With false as the second argument the data is copied and uploaded at once through the
    // current context; with true it is copied and only the device is told.
    texture->SetData({16, bytes}, false);
    ASSERT_EQ(context.uploads.size(), 1u);
    const restest::Upload& upload = context.uploads[0];
    EXPECT_FALSE(upload.region);
    EXPECT_EQ(upload.resource, texture);
    EXPECT_EQ(upload.width, 2);
    EXPECT_EQ(upload.height, 2);
    EXPECT_EQ(upload.format, v::TextureFormat::RGBA8);
    // The upload points at the texture's own copy and not at the caller's buffer.
    EXPECT_EQ(upload.pixels, texture->GetPixels().data);
    EXPECT_EQ(std::memcmp(texture->GetPixels().data, bytes, 16), 0);

    // The four bytes land at the start of the copy, whatever their offset in the source: bytes[12]
    // is 13 and becomes byte 0.
    texture->SetData({4, bytes + 12}, true);
    EXPECT_EQ(context.uploads.size(), 1u);
    EXPECT_EQ(scope.log.textures, std::vector<const void*>{texture});
    EXPECT_EQ(static_cast<unsigned char*>(texture->GetPixels().data)[0], 13);

    // More bytes than the copy holds are cut to its size.
    unsigned char big[64] = {};
    texture->SetData({64, big}, true);
    EXPECT_EQ(texture->GetPixels().size, 16u);

    // Without a CPU copy both calls are ignored: no upload and no notice to the device. The two
    // entries in the log come from the two deferred SetData calls above.
    deviceOnly->SetData({16, bytes}, false);
    deviceOnly->UpdateRegion(0, 0, 1, 1, bytes);
    EXPECT_EQ(context.uploads.size(), 1u);
    EXPECT_EQ(scope.log.textures.size(), 2u);

    // Invalidate tells the device about the texture without any new data.
    texture->Invalidate();
    EXPECT_EQ(scope.log.textures.size(), 3u);
}

TEST_F(ResourceTest, UpdateRegionWritesRowsAndUploadsTheRectangle) {
    DefaultDeviceScope scope;
    mResources.AddTextureResource("atlas", 0, v::TextureFormat::A8, 4, 3, 1, 0, true, 0);
    v::TextureResource* atlas = mResources.GetTextureResource("atlas");
    restest::RecordingContext context(scope.device);

    // The source is packed tightly: its rows are 3 bytes long, the width of the rectangle, not the
    // 4 of the image.
    const unsigned char glyph[] = {1, 2, 3, 4, 5, 6};
    atlas->UpdateRegion(1, 1, 3, 2, glyph);
    const auto* pixels = static_cast<const unsigned char*>(atlas->GetPixels().data);
    // Source byte 0 goes to row 1, column 1, which is 1 x 4 + 1 = 5; the second source row starts
    // at 2 x 4 + 1 = 9. Index 8, left of the rectangle, stays 0.
    const unsigned char expected[] = {0, 0, 0, 0, 0, 1, 2, 3, 0, 4, 5, 6};
    EXPECT_EQ(std::memcmp(pixels, expected, sizeof(expected)), 0);
    ASSERT_EQ(context.uploads.size(), 1u);
    EXPECT_TRUE(context.uploads[0].region);
    EXPECT_EQ(context.uploads[0].x, 1);
    EXPECT_EQ(context.uploads[0].y, 1);
    EXPECT_EQ(context.uploads[0].width, 3);
    EXPECT_EQ(context.uploads[0].height, 2);
    EXPECT_EQ(context.uploads[0].pixels, atlas->GetPixels().data) << "the whole image goes to the context";

    // An empty rectangle writes nothing but still reaches the context, as an upload of width 0.
    atlas->UpdateRegion(2, 2, 0, 0, glyph);
    ASSERT_EQ(context.uploads.size(), 2u);
    EXPECT_EQ(context.uploads[1].width, 0);
    EXPECT_EQ(std::memcmp(pixels, expected, sizeof(expected)), 0);

    // A rectangle reaching past the image writes and uploads only its part inside.
    const unsigned char wide[] = {9, 9, 9, 9};
    atlas->UpdateRegion(3, 2, 2, 2, wide);
    // Only source pixel (0, 0) lies inside, at 2 x 4 + 3 = 11, the last byte of the image. The
    // other three must not be written anywhere.
    EXPECT_EQ(pixels[11], 9);
    ASSERT_EQ(context.uploads.size(), 3u);
    EXPECT_EQ(context.uploads[2].width, 1);
    EXPECT_EQ(context.uploads[2].height, 1);
}

// Regions address whole pixels of the format, are clipped to the image on every side (nothing wraps
// into the next row) and refuse sizes whose byte count overflows.
TEST_F(ResourceTest, UpdateRegionAddressesWholePixelsAndClipsToTheImage) {
    DefaultDeviceScope scope;
    restest::RecordingContext context(scope.device);
    struct Case {
        const char* name;
        v::TextureFormat::Type format;
        std::int32_t x, y, w, h;
        // Expected rectangle of the upload, and whether anything is uploaded at all.
        std::int32_t upX, upY, upW, upH;
        bool uploaded;
    };
    // Clipping clamps both edges of the rectangle. From -1 with width 2 the right edge is 1, so
    // columns 0 to 1 leave a width of 1. From 9 both edges clamp to the image size, which gives an
    // empty upload at (4, 3). A negative or overflowing size is refused instead, without an
    // upload.
    const Case cases[] = {
        {"RGBA8 inside", v::TextureFormat::RGBA8, 1, 1, 2, 2, 1, 1, 2, 2, true},
        {"RG8 past the right edge", v::TextureFormat::RG8, 3, 0, 3, 2, 3, 0, 1, 2, true},
        {"RGBA32F past the left and top", v::TextureFormat::RGBA32F, -1, -1, 2, 2, 0, 0, 1, 1, true},
        {"A8 past the bottom right", v::TextureFormat::A8, 2, 2, 4, 4, 2, 2, 2, 1, true},
        {"RGBA16F beyond the image", v::TextureFormat::RGBA16F, 9, 9, 2, 2, 4, 3, 0, 0, true},
        {"negative width", v::TextureFormat::RGBA8, 0, 0, -2, 1, 0, 0, 0, 0, false},
        {"overflowing size", v::TextureFormat::RGBA32F, 0, 0, 0x7fffffff, 0x7fffffff, 0, 0, 0, 0, false},
    };
    constexpr std::int32_t kWidth = 4;
    constexpr std::int32_t kHeight = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses the id "region", and registration keeps the first resource, so without
        // this reset later cases would run on the format of the first.
        restest::ResetRegistry();
        mResources.AddTextureResource("region", 0, c.format, kWidth, kHeight, 1, 0, true, 0);
        v::TextureResource* texture = mResources.GetTextureResource("region");
        const std::int64_t bpp = v::GetTextureFormatBytesPerPixel(c.format);
        // The copy is sized by the format and not by the channel count, which is 1 in all cases:
        // RGBA32F takes 4 x 3 x 16 = 192 bytes.
        ASSERT_EQ(texture->GetPixels().size, static_cast<std::uint64_t>(kWidth * kHeight * bpp));
        // Source pixel (i, j) holds bytes 1 + j * w + i, so each copied pixel is recognisable. The
        // overflowing case gets a small buffer: it must be refused before a byte is read.
        const std::int64_t sourcePixels = c.w > 0 && c.h > 0 && c.w < 100 ? std::int64_t{c.w} * c.h : 1;
        std::vector<unsigned char> source(static_cast<std::size_t>(sourcePixels * bpp));
        for (std::int64_t p = 0; p < sourcePixels; ++p) {
            std::fill_n(source.begin() + p * bpp, bpp, static_cast<unsigned char>(1 + p));
        }
        // The context is shared by all cases, so uploads are counted relative to this value.
        const std::size_t uploadsBefore = context.uploads.size();
        texture->UpdateRegion(c.x, c.y, c.w, c.h, source.data());

        const auto* pixels = static_cast<const unsigned char*>(texture->GetPixels().data);
        for (std::int32_t row = 0; row < kHeight; ++row) {
            for (std::int32_t col = 0; col < kWidth; ++col) {
                // Testing the flag first makes a refused case expect an untouched, all-zero image.
                const bool inside =
                    c.uploaded && col >= c.x && col < c.x + c.w && row >= c.y && row < c.y + c.h;
                const unsigned char want =
                    inside ? static_cast<unsigned char>(1 + (row - c.y) * c.w + (col - c.x)) : 0;
                for (std::int64_t b = 0; b < bpp; ++b) {
                    ASSERT_EQ(pixels[(row * kWidth + col) * bpp + b], want) << "pixel " << col << "," << row;
                }
            }
        }
        if (!c.uploaded) {
            EXPECT_EQ(context.uploads.size(), uploadsBefore);
            continue;
        }
        ASSERT_EQ(context.uploads.size(), uploadsBefore + 1);
        const auto& upload = context.uploads.back();
        EXPECT_EQ(upload.x, c.upX);
        EXPECT_EQ(upload.y, c.upY);
        EXPECT_EQ(upload.width, c.upW);
        EXPECT_EQ(upload.height, c.upH);
        EXPECT_EQ(upload.format, c.format);
    }
    // Here the device and context of this test still exist; by the time TearDown runs, both are
    // gone.
    restest::ResetRegistry();
}

TEST_F(ResourceTest, UpdatesWithoutCurrentContextFallBackToTheDevice) {
    DefaultDeviceScope scope;
    mResources.AddTextureResource("tex", 0, v::TextureFormat::A8, 2, 2, 1, 0, true, 0);
    v::TextureResource* texture = mResources.GetTextureResource("tex");
    ASSERT_EQ(v::RenderContext::GetCurrent(), nullptr);
    const unsigned char bytes[] = {7, 7, 7, 7};
    // The pixel block takes a non-const pointer, hence the cast.
    texture->SetData({4, const_cast<unsigned char*>(bytes)}, false);
    texture->UpdateRegion(0, 0, 1, 1, bytes);
    // One entry for each call: without a current context even an immediate update only tells the
    // device.
    EXPECT_EQ(scope.log.textures.size(), 2u);
    // Index 3 lies outside the 1 x 1 region, so its 7 comes from SetData: the CPU copy is updated
    // with or without a context.
    EXPECT_EQ(static_cast<unsigned char*>(texture->GetPixels().data)[3], 7);
}

} // namespace
