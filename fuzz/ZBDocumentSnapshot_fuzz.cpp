// Snapshots arrive from the network: any bytes read into a document either fill it or raise the
// MessagePack library's errors, never crash, hang or run out of memory. Whatever was read writes
// out as a snapshot that reads back without error and writes out to the same bytes again.
#include "FuzzSupport.h"
#include "ZBControlCodec.h"
#include "ZBDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZBControlCodec::SetApplyCurrentValues(true);
    ZBDocument::Ptr document(new ZBDocument());
    try {
        document->ReadSnapshot(reinterpret_cast<const char*>(data), size);
    } catch (const std::exception&) {
        // Rejected input; what was read before the error stays and must write out.
    }
    msgpack::sbuffer first;
    document->WriteSnapshot(first, true, true);
    document->HasChanges();

    ZBDocument::Ptr copy(new ZBDocument());
    try {
        copy->ReadSnapshot(first.data(), first.size());
    } catch (const std::exception&) {
        FuzzCheck(false);
    }
    msgpack::sbuffer second;
    copy->WriteSnapshot(second, true, true);
    FuzzCheck(first.size() == second.size() && std::memcmp(first.data(), second.data(), first.size()) == 0);
    ZBControlCodec::SetApplyCurrentValues(false);
    return 0;
}
