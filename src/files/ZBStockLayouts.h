#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

/// The ready-made documents carried inside the program: each a zlib-compressed document in the
/// plain XML form of the document format, found by its file name (ending in ".sndr"). The bytes
/// stay in the program's read-only data; nothing is copied. Read-only, usable from any thread.
class ZBStockLayouts {
public:
    /// The compressed bytes of one layout; null and 0 when there is none.
    struct Data {
        const uint8_t* data = nullptr;
        uint64_t size = 0;
    };

    /// One embedded layout, as the build step writes them (sorted by file name).
    struct Record {
        const char* fileName;
        const uint8_t* data;
        uint64_t size;
    };

    /// The layout with exactly that file name (letter case counts); {null, 0} when there is none.
    static Data Find(const std::string& fileName);
    /// The layouts the menus offer, as (display name, file name) pairs in menu order. One layout
    /// of the table ("Starter.sndr", a single fader to begin from) is not offered there: it is
    /// reached only through Find by its file name.
    static std::vector<std::pair<std::string, std::string>> List();
    /// Every file name of the table, in file name order.
    static std::vector<std::string> GetFileNames();

private:
    /// The records by file name, built once from the generated records.
    static const std::unordered_map<std::string, Data>& GetTable();

    static const Record kRecords[];
    static const size_t kRecordCount;
};
