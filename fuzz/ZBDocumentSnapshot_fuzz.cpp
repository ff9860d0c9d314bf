// Snapshots arrive from the network: any bytes read into a document either fill it or are refused
// with the document left exactly as it was, never crash, hang or run out of memory. Whatever was
// read writes out as a snapshot that reads back and writes out to the same bytes again, and saves as
// a document file that reads back: a document received can always be kept.
#include "FuzzDocuments.h"
#include "document/ZBControlCodec.h"
#include "document/ZBDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuietLogs();
    const auto apply = ZBControlCodec::ApplyCurrentValues();
    ZBDocument::Ptr document(new ZBDocument());
    msgpack::sbuffer untouched;
    document->WriteSnapshot(untouched, true, true);
    const bool read = document->ReadSnapshot(reinterpret_cast<const char*>(data), size);
    msgpack::sbuffer first;
    document->WriteSnapshot(first, true, true);
    if (!read)
        FuzzCheck(first.size() == untouched.size() &&
                  std::memcmp(first.data(), untouched.data(), first.size()) == 0);
    document->HasChanges();

    ZBDocument::Ptr copy(new ZBDocument());
    FuzzCheck(copy->ReadSnapshot(first.data(), first.size()));
    msgpack::sbuffer second;
    copy->WriteSnapshot(second, true, true);
    FuzzCheck(first.size() == second.size() && std::memcmp(first.data(), second.data(), first.size()) == 0);
    if (read)
        FuzzSavesAndReopens({document});
    return 0;
}
