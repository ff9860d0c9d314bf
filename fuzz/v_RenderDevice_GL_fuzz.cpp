// The driver's version strings as the OpenGL-family back ends read them: any text gives
// numbers (0 where it does not parse) and never reads outside the string.

#include "v_renderer_gl/v_GL_Backend.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int major = 0;
    int minor = 0;
    v::ParseGLVersionString(text, major, minor);
    v::ParseGLESVersionString(text, major, minor);
    v::ParseShadingLanguageVersion(text, 0);
    v::ParseShadingLanguageVersion(text, 18);
    return 0;
}
