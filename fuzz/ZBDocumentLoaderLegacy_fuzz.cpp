// Legacy layouts come from anywhere: any bytes, taken as a ".sondrell" archive when they start
// like one ("PK") and as the bare legacy XML otherwise, either give a document or nothing, never
// a crash, hang or runaway memory. The XML is imported with every import setting on, so that all
// optional messages and scripts are made. A layout that imports saves in the current format, and
// the saved text reads back into one document that saves to the same text again.
#include "FuzzDocuments.h"
#include "files/ZBDocumentLoaderLegacy.h"

#include <Poco/Logger.h>
#include <Poco/TemporaryFile.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

namespace {

std::string& ArchivePath() {
    static std::string path = Poco::TemporaryFile::tempName() + ".sondrell";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Poco::Logger::get("zb.DocumentLoaderLegacy").setLevel("none");
    Poco::Logger::get("zb.Document").setLevel("none");
    Poco::Logger::get("v").setLevel("none");
    Poco::Logger::get("zb.DocumentLoader").setLevel("none");
    std::atexit([] { std::remove(ArchivePath().c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // A loader of its own per input, as the application keeps one of its own.
    ZBDocumentLoaderLegacy loader(ZBDocumentEnvironment::NoApplication());
    if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K') {
        {
            std::ofstream out(ArchivePath(), std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        // The archive loader reports every failure as a null document.
        if (ZBDocument::Ptr document = loader.LoadFromZipFile(ArchivePath()))
            FuzzSavesAndReopens({document});
        return 0;
    }
    ZBDocumentLoaderLegacy::Settings settings;
    settings.styleClassic = settings.oscPing = settings.oscAccelerometer = settings.oscVibrate = true;
    settings.oscTouch = settings.oscVisibility = settings.oscPosition = settings.oscSize = true;
    settings.oscColor = settings.keyOSC = true;
    ZBDocument::Ptr document;
    try {
        document = loader.Import(bytes, settings);
    } catch (const std::exception&) {
        // A malformed Base64 text ends the import with an exception by design.
    }
    if (document)
        FuzzSavesAndReopens({document});
    return 0;
}
