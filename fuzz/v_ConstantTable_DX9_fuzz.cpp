// Constant tables of Direct3D 9 token streams: any bytes are read without a read outside them,
// and a table that is found names each constant with text inside the bytes.

#include "v_renderer_dx9/v_Shader_DX9.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's size, so that any read past it is caught.
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size == 0 ? 1 : size]);
    if (size > 0) {
        std::memcpy(bytes.get(), data, size);
    }
    v::dx9::ConstantTable table;
    if (v::dx9::ReadConstantTable(bytes.get(), size, table)) {
        for (const v::dx9::ConstantEntry& entry : table.entries) {
            if (entry.name.size() > size) {
                std::abort();
            }
        }
    }
    return 0;
}
