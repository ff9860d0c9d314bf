// Fuzzes the zlib, Base64 and Base32 decoders with arbitrary bytes: each either decodes or throws the
// library's exception, and what the encoders make always decodes to the same bytes.

#include "FuzzSupport.h"
#include "v_base/v_File.h"

#include <Poco/Exception.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    try {
        v::InflateBuffer(data, size);
    } catch (const Poco::IOException&) {
    }
    try {
        v::Base64Decode(input);
    } catch (const Poco::DataFormatException&) {
    }
    try {
        v::Base32Decode(input);
    } catch (const Poco::DataFormatException&) {
    }

    FuzzCheck(v::Inflate(v::Deflate(input)) == input);
    FuzzCheck(v::Base64Decode(v::Base64Encode(input)) == input);
    FuzzCheck(v::Base32Decode(v::Base32Encode(input)) == input);
    return 0;
}
