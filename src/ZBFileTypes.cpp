/*
 * Maps a file kind to a file dialog's filters, each an extension paired with a description. The
 * table is built on first use and then shared unchanged; Get copies the matching list into new
 * options.
 */
#include "ZBFileTypes.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using FilterList = std::vector<std::pair<std::string, std::string>>;

// Gives each extension an empty description, so "png" becomes the pair "png" and "".
FilterList Undescribed(std::initializer_list<const char*> extensions) {
    FilterList list;
    for (const char* extension : extensions)
        list.emplace_back(extension, std::string());
    return list;
}

const std::map<int32_t, FilterList>& GetTable() {
    static const std::map<int32_t, FilterList> table = {
        {ZBFileTypes::TEXT,
         Undescribed({"txt", "glsl", "fs", "fsh", "fragment", "frag", "vs", "vsh", "vertex", "vert"})},
        {ZBFileTypes::LAYOUT,
         {{"sndr", "Sondrell Layout"}, {"sondrell", "Sondrell Layout"}, {"xml", "Sondrell XML Layout"}}},
        {ZBFileTypes::IMAGE, Undescribed({"jpg", "jpeg", "png", "tga", "bmp", "psd", "gif", "hdr", "pic"})},
        {ZBFileTypes::VIDEO, Undescribed({"avi", "mp4", "m4v", "mov", "mpg", "mpeg"})},
        {ZBFileTypes::MODEL, Undescribed({"fbx", "dae", "gltf", "glb", "obj", "ply", "x"})},
    };
    return table;
}

} // namespace

v::FileDialogOptions ZBFileTypes::Get(int32_t fileKind) {
    v::FileDialogOptions options;
    const auto& table = GetTable();
    auto it = table.find(fileKind);
    // A kind missing from the table is no error: the options go back with their filters as
    // default-constructed.
    if (it != table.end())
        options.filters = it->second;
    return options;
}
