// Version texts: any bytes parse into a version whose text form parses back to it.

#include "v_base/v_Version.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const v::Version version = v::Version::Parse(text);
    if (v::Version::Parse(version.ToString()) != version) {
        std::abort();
    }
    return 0;
}
