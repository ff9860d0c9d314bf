/*
 * Maps a file kind to file-dialog filters and tests file names against such filters. One constant
 * table feeds Get, whose copied filters can be handed on to Accepts. The extensions in the table
 * are lower-case and have no dot, the form in which Accepts compares them.
 */
#include "files/ZBFileTypes.h"

#include "v_base/v_Text.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using FilterList = std::vector<std::pair<std::string, std::string>>;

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
    // An unknown kind leaves the filters empty, which Accepts takes as no restriction.
    if (it != table.end())
        options.filters = it->second;
    return options;
}

bool ZBFileTypes::Accepts(const v::FileDialogOptions& options, const std::string& fileName) {
    if (options.filters.empty())
        return true;
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.rfind('.');
    // A dot before the last slash belongs to a folder: in "shots.v2/readme" the dot is at 5 and
    // the slash at 8, so the name has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    const std::string extension = v::ToLowerASCII(fileName.substr(dot + 1));
    for (const auto& filter : options.filters) {
        if (filter.first == extension)
            return true;
    }
    return false;
}

std::string ZBFileTypes::WithDocumentExtension(const std::string& path) {
    static const std::string extension = ".sndr";
    // The size test comes first because the subtraction would wrap around for shorter paths.
    // "Live.SNDR" stays as it is, while "Live.xml" becomes "Live.xml.sndr".
    const bool has = path.size() >= extension.size() &&
                     v::ToLowerASCII(path.substr(path.size() - extension.size())) == extension;
    return has ? path : path + extension;
}
