#pragma once

#include "v_system/v_Platform.h"

#include <cstdint>
#include <string>

/// The extensions of the five file kinds the application asks for, as file-dialog filters.
class ZBFileTypes {
public:
    enum Kind : int32_t { NONE = 0, TEXT = 1, LAYOUT = 2, IMAGE = 3, VIDEO = 4, MODEL = 5 };

    /// A fresh options record whose filters are those of the kind; any kind other than 1 to 5 gives
    /// no filters (all files).
    static v::FileDialogOptions Get(int32_t fileKind);

    /// Whether a file passes the filters: every file when there are none, else a file whose
    /// extension (the text after the last dot of its name), lower-cased, is one of the filters'.
    static bool Accepts(const v::FileDialogOptions& options, const std::string& fileName);

    /// The path of a document file: the path itself when it ends in ".sndr" in any letter case,
    /// else the path with ".sndr" appended.
    static std::string WithDocumentExtension(const std::string& path);
};
