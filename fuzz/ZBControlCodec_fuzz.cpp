// Control records arrive from the network: any bytes either decode to a control or raise one of the
// library's errors, never crash, hang or run out of memory, and never nest controls deeper than the
// decoder's cap. Whatever was decoded packs to a record that decodes and packs to the same bytes.
#include "FuzzControls.h"
#include "FuzzSupport.h"
#include "document/ZBControlCodec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>

namespace {

msgpack::sbuffer Pack(const ZBControl& control) {
    msgpack::sbuffer buffer;
    ZBControlCodec::PackControl(buffer, control, true, true);
    return buffer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuietLogs();
    const auto apply = ZBControlCodec::ApplyCurrentValues();
    ZBControl::Ptr control;
    try {
        const msgpack::object_handle handle =
            ZBControlCodec::Unpack(reinterpret_cast<const char*>(data), size);
        control = ZBControlCodec::UnpackControl(handle.get(), nullptr);
    } catch (const std::exception&) {
        return 0;
    }
    if (!control)
        return 0;
    FuzzCheck(FuzzControlDepth(*control) <= 64);

    const msgpack::sbuffer first = Pack(*control);
    const msgpack::object_handle again = ZBControlCodec::Unpack(first.data(), first.size());
    const ZBControl::Ptr copy = ZBControlCodec::UnpackControl(again.get(), nullptr);
    FuzzCheck(copy != nullptr);
    const msgpack::sbuffer second = Pack(*copy);
    FuzzCheck(first.size() == second.size() && std::memcmp(first.data(), second.data(), first.size()) == 0);
    return 0;
}
