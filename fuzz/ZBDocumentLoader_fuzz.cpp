// Document files come from anywhere: any bytes, given as they are (plain XML, or a zlib stream when
// they start with 'x') and compressed, either give documents or nothing, never a crash, hang or
// runaway memory. Whatever was read writes out in both forms; the written text reads back into as
// many documents and writes out to the same text again.
#include "FuzzDocuments.h"
#include "v_base/v_File.h"

#include <Poco/Logger.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No message box may wait for a user, and the records would only slow the run down.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    Poco::Logger::get("zb.DocumentLoader").setLevel("none");
    Poco::Logger::get("zb.Document").setLevel("none");
    Poco::Logger::get("v").setLevel("none");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    FuzzSavesAndReopens(ZBDocumentLoader::LoadFromXMLData(bytes), FuzzDocumentOrigin::DOCUMENT_READER);
    if (bytes.empty() || bytes[0] != 'x')
        FuzzSavesAndReopens(ZBDocumentLoader::LoadFromXMLData(v::Deflate(bytes)),
                            FuzzDocumentOrigin::DOCUMENT_READER);
    return 0;
}
