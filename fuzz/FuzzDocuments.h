#pragma once

// The check every reader of documents shares: whatever it made saves as a document file that
// reads back into as many documents and saves to the same text again, with either separator.

#include "FuzzSupport.h"
#include "files/ZBDocumentLoader.h"

#include <string>

inline void FuzzSavesAndReopens(const ZBDocumentLoader::DocumentList& documents) {
    if (documents.empty())
        return;
    const std::string first = ZBDocumentLoader::WriteXML(documents, "");
    const ZBDocumentLoader::DocumentList again = ZBDocumentLoader::ParseXML(first);
    FuzzCheck(again.size() == documents.size());
    FuzzCheck(ZBDocumentLoader::WriteXML(again, "") == first);
    FuzzCheck(ZBDocumentLoader::ParseXML(ZBDocumentLoader::WriteXML(again, "\n")).size() == documents.size());
}
