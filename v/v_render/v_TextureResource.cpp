/*
 * Manages the CPU pixels of a texture resource and passes changes on to the device. The pixel
 * block is either a zero-filled copy allocated by the constructor, which SetData and UpdateRegion
 * write, or the result of decoding an image file, which LoadData produces and ReleasePixels frees
 * until it is needed again. After a write, the upload goes through the current render context;
 * without one, Invalidate makes the default device drop its texture. ProbeImageFile stands apart
 * and reads an image's dimensions without decoding its pixels.
 */
#include "v_render/v_TextureResource.h"

#include "v_render/v_RenderContext.h"
#include "v_render/v_RenderDevice.h"
#include "v_render/v_Texture.h"
#include "v_settings/v_Log.h"

#include <Poco/Format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <stb_image.h>

namespace v {

namespace {

// Image files are named by UTF-8 paths, which the C library opens as they are on this platform.
std::FILE* OpenImageFile(const std::string& path) {
    return std::fopen(path.c_str(), "rb");
}

} // namespace

bool ProbeImageFile(const std::string& path, std::int32_t& width, std::int32_t& height,
                    std::int32_t& components, bool& cannotOpen) {
    width = height = components = 0;
    std::FILE* file = OpenImageFile(path);
    cannotOpen = file == nullptr;
    if (file == nullptr) {
        return false;
    }
    int w = 0;
    int h = 0;
    int c = 0;
    if (stbi_info_from_file(file, &w, &h, &c) == 0) {
        // Resetting all three makes the final size test fail, whatever the decoder wrote before it
        // gave up.
        w = h = c = 0;
    }
    std::fclose(file);
    width = w;
    height = h;
    components = c;
    return w > 0 && h > 0 && c > 0;
}

TextureResource::TextureResource(const std::string& id, std::int32_t tag, TextureFormat::Type format,
                                 std::int32_t width, std::int32_t height, std::int32_t channels,
                                 bool fromFile, std::uint32_t usage, bool hasMemory, bool external,
                                 std::uint32_t flags)
    : Resource(ResourceType::TEXTURE, id), mFromFile(fromFile), mExternal(external), mTag(tag),
      mFormat(format), mWidth(width), mHeight(height), mChannels(channels), mUsage(usage),
      mHasMemory(hasMemory), mFlags(flags) {
    // External overrides the other arguments: with mLoaded set and mFromFile cleared, LoadData
    // returns the empty block and never treats the id as a path.
    if (mExternal) {
        mHasMemory = false;
        mLoaded = true;
        mFromFile = false;
    }
    if (mHasMemory) {
        // A negative side counts as 0 and the product is formed in 64 bits. A 256 x 128 RGBA8
        // image has 32768 pixels and gets 131072 bytes; a format of 0 bytes per pixel gets no
        // copy, although mHasMemory stays true.
        const std::int64_t pixels = std::max<std::int64_t>(0, width) * std::max<std::int64_t>(0, height);
        const std::int64_t bytes = pixels * GetTextureFormatBytesPerPixel(format);
        if (bytes > 0) {
            mPixels.data = std::calloc(static_cast<size_t>(bytes), 1);
            // The size is recorded only for a successful allocation, so a failed one leaves the
            // empty block that SetData and UpdateRegion test for.
            if (mPixels.data != nullptr) {
                mPixels.size = static_cast<std::uint64_t>(bytes);
            }
        }
    }
}

TextureResource::~TextureResource() {
    FreePixels();
}

void TextureResource::FreePixels() {
    // One call serves both origins: the constructor's calloc block and the stb_image buffer, which
    // comes from malloc unless STBI_MALLOC is redefined. Freeing null does nothing.
    std::free(mPixels.data);
    mPixels.data = nullptr;
    mPixels.size = 0;
    // Clearing the mark lets the next LoadData decode the file again.
    if (mFromFile) {
        mLoaded = false;
    }
}

const PixelBlock& TextureResource::LoadData(bool expand) {
    if (!mFromFile || mLoaded) {
        return mPixels;
    }
    std::FILE* file = OpenImageFile(GetId());
    if (file == nullptr) {
        Poco::Logger& logger = GetLogger("v");
        if (logger.information()) {
            poco_information(logger, "v::TextureResource::LoadData: Cannot open file!");
        }
        // mLoaded stays false here, so a file that could not be opened is tried again at the next
        // call.
        return mPixels;
    }
    // 0 tells stb_image to keep the file's own component count.
    const int requested = expand && mFormat == TextureFormat::RGBX8 ? 4 : 0;
    int width = 0;
    int height = 0;
    int components = 0;
    unsigned char* decoded = stbi_load_from_file(file, &width, &height, &components, requested);
    std::fclose(file);
    if (decoded != nullptr) {
        // stb_image reports the file's count in components even when it converts. A 64 x 64 RGB
        // file expanded to four components takes 16384 bytes, though components says 3.
        const int delivered = requested != 0 ? requested : components;
        mPixels.data = decoded;
        mPixels.size = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
                       static_cast<std::uint64_t>(delivered);
    } else {
        mPixels.data = nullptr;
        mPixels.size = 0;
    }
    // Set after a failed decode as well, so a broken file is not decoded at every call;
    // ReleasePixels clears it.
    mLoaded = true;
    return mPixels;
}

void TextureResource::ReleasePixels() {
    if (mFromFile && mLoaded) {
        FreePixels();
    }
}

void TextureResource::SetData(const PixelBlock& pixels, bool deferred) {
    if (!mHasMemory || mPixels.data == nullptr) {
        return;
    }
    if (pixels.data != nullptr) {
        // A shorter block leaves the rest of the copy as it was, and a longer one is cut off. With
        // null data the existing copy is uploaded unchanged.
        std::memcpy(mPixels.data, pixels.data, static_cast<size_t>(std::min(pixels.size, mPixels.size)));
    }
    RenderContext* context = deferred ? nullptr : RenderContext::GetCurrent();
    if (context == nullptr) {
        // Without a context to upload through, the device makes its texture again from the copy.
        Invalidate();
        return;
    }
    context->UpdateTexture(this, 0, 0, 0, mWidth, mHeight, mFormat, mPixels.data);
}

void TextureResource::UpdateRegion(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                   const void* source) {
    if (!mHasMemory || mPixels.data == nullptr) {
        return;
    }
    // The source holds w x h whole pixels of the format, rows of w pixels with no gap.
    const std::int64_t pixelBytes = GetTextureFormatBytesPerPixel(mFormat);
    std::int64_t sourceBytes = 0;
    // Two 32-bit sizes multiplied in 64 bits cannot overflow; the further factor of pixelBytes
    // can, hence the checked multiplication.
    if (w < 0 || h < 0 || pixelBytes <= 0 ||
        __builtin_mul_overflow(static_cast<std::int64_t>(w) * h, pixelBytes, &sourceBytes)) {
        Poco::Logger& logger = GetLogger("v");
        if (logger.error()) {
            poco_error_f(logger, "v.TextureResource: region %dx%d of RES['%s'] refused", w, h, GetId());
        }
        return;
    }
    // Only the part inside the image is written and uploaded, so nothing wraps into the next row
    // and the back end never reads past the copy.
    const std::int32_t left = std::clamp(x, 0, mWidth);
    const std::int32_t top = std::clamp(y, 0, mHeight);
    // The sum is formed in 64 bits so that x + w cannot wrap, and left as lower bound keeps the
    // width from going negative. With mWidth 10, x = -2 and w = 5 give left 0 and right 3; a
    // region wholly outside gives a width of 0.
    const auto right =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(x) + w, left, mWidth));
    const auto bottom =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(y) + h, top, mHeight));
    const std::int64_t stride = static_cast<std::int64_t>(mWidth) * pixelBytes;
    const std::int64_t rowBytes = static_cast<std::int64_t>(right - left) * pixelBytes;
    if (source != nullptr && rowBytes > 0 &&
        static_cast<std::uint64_t>(static_cast<std::int64_t>(bottom) * stride) <= mPixels.size) {
        const auto* from = static_cast<const unsigned char*>(source);
        auto* to = static_cast<unsigned char*>(mPixels.data);
        for (std::int64_t row = top; row < bottom; ++row) {
            // Skips the source rows and pixels that were clipped away. With x = -2, y = -1 and w =
            // 5, image row 0 starts at source pixel (0 + 1) * 5 + 2 = 7, the third pixel of the
            // second source row.
            const std::int64_t sourcePixel = (row - y) * w + (left - x);
            std::memcpy(to + row * stride + static_cast<std::int64_t>(left) * pixelBytes,
                        from + sourcePixel * pixelBytes, static_cast<std::size_t>(rowBytes));
        }
    }
    RenderContext* context = RenderContext::GetCurrent();
    if (context == nullptr) {
        Invalidate();
        return;
    }
    // The pointer is the start of the whole copy, not of the rectangle, so the receiver has to
    // find the region by left, top and the image's row length.
    context->UpdateTextureRegion(this, 0, left, top, right - left, bottom - top, mFormat, mPixels.data);
}

void TextureResource::Invalidate() {
    if (RenderDevice* device = RenderDevice::GetDefaultRenderDevice(false)) {
        device->ReleaseTexture(this);
    }
}

} // namespace v
