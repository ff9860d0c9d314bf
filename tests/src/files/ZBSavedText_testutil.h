#pragma once

// Documents whose saved text is a given number of bytes short of the reader's size limit: the
// room is made by the script of one control, whose every added byte adds one byte to the text.

#include "files/ZBDocumentLoader.h"

#include <gtest/gtest.h>

#include <string>

namespace savedtext {

/// The bytes of the plain text the writer makes of the document.
inline size_t Measure(const ZBDocument::Ptr& document) {
    return ZBDocumentLoader::MeasureXML({document}).bytes;
}

/// Sets the filler's script so that the document's saved text is `room` bytes short of the limit.
inline void LeaveRoom(const ZBDocument::Ptr& document, ZBControl& filler, size_t room) {
    filler.SetProperty<std::string>("tag", "a", -1);
    const size_t now = Measure(document);
    ASSERT_LE(now + room, ZBDocumentLoader::kMaxTextSize);
    // The tag is nearly the whole limit, over a hundred megabytes: one buffer of it serves every
    // call, cut or grown to the length, instead of a new one filled each time.
    static std::string tag;
    tag.resize(1 + ZBDocumentLoader::kMaxTextSize - room - now, 'a');
    filler.SetProperty<std::string>("tag", tag, -1);
    ASSERT_EQ(Measure(document), ZBDocumentLoader::kMaxTextSize - room);
}

} // namespace savedtext
