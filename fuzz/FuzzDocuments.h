#pragma once

// The check every reader of documents shares: whatever it made saves as a document file that
// reads back into as many documents and, once read, saves to the same text again, with either
// separator.

#include "FuzzSupport.h"
#include "files/ZBDocumentLoader.h"

#include <string>

// Documents another reader made may hold texts the document reader settles when it reads them (a
// routing text shorter than the matrix, say): their first saved text may differ from the second,
// which must then stay. Documents the document reader made are settled already.
enum class FuzzDocumentOrigin { DOCUMENT_READER, OTHER_READER };

inline void FuzzSavesAndReopens(const ZBDocumentLoader::DocumentList& documents,
                                FuzzDocumentOrigin origin = FuzzDocumentOrigin::OTHER_READER) {
    if (documents.empty())
        return;
    const std::string first = ZBDocumentLoader::WriteXML(documents, "");
    ZBDocumentLoader::DocumentList again = ZBDocumentLoader::ParseXML(first);
    FuzzCheck(again.size() == documents.size());
    std::string settled = first;
    if (origin == FuzzDocumentOrigin::OTHER_READER) {
        settled = ZBDocumentLoader::WriteXML(again, "");
        again = ZBDocumentLoader::ParseXML(settled);
        FuzzCheck(again.size() == documents.size());
    }
    FuzzCheck(ZBDocumentLoader::WriteXML(again, "") == settled);
    FuzzCheck(ZBDocumentLoader::ParseXML(ZBDocumentLoader::WriteXML(again, "\n")).size() == documents.size());
}
