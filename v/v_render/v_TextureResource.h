#pragma once

// Texture resources: the registry's description of one image (format, size, components, role) and,
// where the image has a CPU side, its pixels. Made only by the registry (v_Resource.h).

#include "v_events/v_Link.h"
#include "v_render/v_Resource.h"
#include "v_render/v_TextureFormat.h"

#include <cstdint>

namespace v {

/// A byte count and the bytes (null when there are none).
struct PixelBlock {
    std::uint64_t size = 0;
    void* data = nullptr;
};

class TextureResource : public Resource, public LinkTarget<TextureResource> {
public:
    /// Bit of the flags that asks for immutable storage of the device texture.
    static constexpr std::uint32_t kFlagImmutableStorage = 4;

    /// A memory texture (hasMemory: a zero-filled CPU copy), a device-only texture, an image file
    /// (fromFile: the id is the path; pixels are decoded on demand) or an external texture (the back
    /// end makes no device texture for it).
    TextureResource(const std::string& id, std::int32_t tag, TextureFormat::Type format, std::int32_t width,
                    std::int32_t height, std::int32_t channels, bool fromFile, std::uint32_t usage,
                    bool hasMemory, bool external, std::uint32_t flags);
    ~TextureResource() override;

    /// The pixels for an upload. An image-file resource decodes its file the first time after
    /// construction or ReleasePixels; expand asks for four components from a three-component file.
    /// Other resources return their CPU copy, or the empty block.
    const PixelBlock& LoadData(bool expand);
    /// Frees the decoded pixels of an image-file resource; does nothing for any other resource.
    void ReleasePixels();
    /// Copies the pixels to the start of the CPU copy (at most its size), then either asks the
    /// device to make its texture again (deferred) or uploads the whole image through the calling
    /// thread's current render context. Nothing happens without a CPU copy.
    void SetData(const PixelBlock& pixels, bool deferred);
    /// Writes w x h pixels of the resource's format (rows of w pixels, no gap) into the CPU copy at
    /// (x, y) and uploads the rectangle through the current render context. Nothing happens without a
    /// CPU copy; the part of the rectangle outside the image is neither written nor uploaded. A negative
    /// or overflowing size is refused with a log line.
    void UpdateRegion(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const void* source);
    /// Asks the device to make its texture again from the resource at the next bind.
    void Invalidate();

    const PixelBlock& GetPixels() const { return mPixels; }
    bool IsLoaded() const { return mLoaded; }
    bool IsFromFile() const { return mFromFile; }
    bool IsExternal() const { return mExternal; }
    std::int32_t GetTag() const { return mTag; }
    TextureFormat::Type GetFormat() const { return mFormat; }
    std::int32_t GetWidth() const { return mWidth; }
    std::int32_t GetHeight() const { return mHeight; }
    std::int32_t GetChannels() const { return mChannels; }
    /// 1 colour render target, 0 sampled texture.
    std::uint32_t GetUsage() const { return mUsage; }
    bool HasMemory() const { return mHasMemory; }
    std::uint32_t GetFlags() const { return mFlags; }

private:
    void FreePixels();

    PixelBlock mPixels;
    bool mLoaded = false;
    bool mFromFile;
    bool mExternal;
    std::int32_t mTag;
    TextureFormat::Type mFormat;
    std::int32_t mWidth;
    std::int32_t mHeight;
    std::int32_t mChannels;
    std::uint32_t mUsage;
    bool mHasMemory;
    std::uint32_t mFlags;
};

/// Width, height and components of an image file from its header alone; false when the file cannot
/// be opened (cannotOpen is then set) or is not an image the decoder knows.
bool ProbeImageFile(const std::string& path, std::int32_t& width, std::int32_t& height,
                    std::int32_t& components, bool& cannotOpen);

} // namespace v
