// Colour text parser: any bytes give a colour whose components lie in 0..1,
// and writing it then reading it back is stable.
#include <v_base/v_Color.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const v::ColorRGBA colour = v::ColorRGBA::FromHexString(text);
    for (float c : {colour.r, colour.g, colour.b, colour.a}) {
        if (!(c >= 0.0f && c <= 1.0f)) {
            std::abort();
        }
    }
    const std::string written = v::ColorRGBA::ToHexString(colour);
    if (written.size() != 8 || v::ColorRGBA::FromHexString(written) != colour) {
        std::abort();
    }
    return 0;
}
