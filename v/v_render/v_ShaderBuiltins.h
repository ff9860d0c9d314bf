#pragma once

// The shader resource documents built into the program, stored as zlib streams. Load them with
// v::Resources::LoadFromMemory. Their master sources are in resources/shaders; the build packs them.

#include <cstddef>

namespace v {

struct EmbeddedDocument {
    const unsigned char* data;
    std::size_t size;
};

/// The framework's shaders: the 2D layer, the texture utility and the video-frame conversion.
EmbeddedDocument GetFrameworkShaderDocument();
/// The application's display filters (invert, grayscale, high contrast).
EmbeddedDocument GetApplicationShaderDocument();

} // namespace v
