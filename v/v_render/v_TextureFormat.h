#pragma once

#include <cstdint>

namespace v {

/// Pixel formats of textures, shared by the front end and every render back end. The
/// values index the back ends' constant format tables.
struct TextureFormat {
    enum Type : std::int32_t {
        UNKNOWN = 0,
        RGB5_A1 = 1,
        RGBA4 = 2,
        A8 = 3,
        R8 = 4,
        RG8 = 5,
        RGBX8 = 6,
        RGBA8 = 7,
        SRGB8_ALPHA8 = 8,
        BGR8 = 9,
        BGRA8 = 10,
        RG16UI = 11,
        R16F = 12,
        RG16F = 13,
        RGBA16F = 14,
        R32F = 15,
        RG32F = 16,
        RGBA32F = 17,
        DXT1 = 18,
        DXT3 = 19,
        DXT5 = 20,
        DEPTH16 = 21,
        DEPTH24 = 22,
        DEPTH32 = 23,
        DEPTH24_STENCIL8 = 24,
    };
};

} // namespace v
