/*
 * Looks up embedded layouts by file name in a table that holds only pointers into the records and
 * their sizes. The table is filled on first use and not changed afterwards. The lookup at the end
 * forces that first use.
 */
#include "files/ZBStockLayouts.h"

const std::unordered_map<std::string, ZBStockLayouts::Data>& ZBStockLayouts::GetTable() {
    static const std::unordered_map<std::string, Data> table = [] {
        std::unordered_map<std::string, Data> map;
        for (size_t i = 0; i < kRecordCount; ++i)
            map.emplace(kRecords[i].fileName, Data{kRecords[i].data, kRecords[i].size});
        return map;
    }();
    return table;
}

ZBStockLayouts::Data ZBStockLayouts::Find(const std::string& fileName) {
    const auto& table = GetTable();
    const auto it = table.find(fileName);
    return it == table.end() ? Data{} : it->second;
}

// Written by hand apart from the records, so a new record reaches the menus only once it is added
// here.
std::vector<std::pair<std::string, std::string>> ZBStockLayouts::List() {
    return {
        {"Mixer", "Mixer.sndr"},         {"Drum Pads", "Drum Pads.sndr"},         {"XY Pads", "XY Pads.sndr"},
        {"Transport", "Transport.sndr"}, {"Pages and Encoders", "Encoders.sndr"},
    };
}

// Reads the records themselves, since the unordered table would lose their order.
std::vector<std::string> ZBStockLayouts::GetFileNames() {
    std::vector<std::string> names;
    for (size_t i = 0; i < kRecordCount; ++i)
        names.emplace_back(kRecords[i].fileName);
    return names;
}

namespace {

// The table is built at program start, before anything can ask for it from two threads.
[[maybe_unused]] const bool kTableBuilt = ZBStockLayouts::Find(std::string()).data == nullptr;

} // namespace
