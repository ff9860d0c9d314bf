// Fuzzes the shader resource reader: any bytes, plain or zlib-compressed, go through the loader; every
// shader it registers is written back out, and the registry is emptied again for the next input.

#include "FuzzSupport.h"
#include "v_base/v_File.h"
#include "v_render/v_Resource.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace {

// Every quoted value after "id=" in the text: a superset of the shader ids the loader can have seen.
void CollectIds(const std::string& text, std::set<std::string>& ids) {
    for (size_t pos = text.find("id="); pos != std::string::npos; pos = text.find("id=", pos + 3)) {
        if (pos + 3 >= text.size()) {
            break;
        }
        const char quote = text[pos + 3];
        if (quote != '\'' && quote != '"') {
            continue;
        }
        const size_t end = text.find(quote, pos + 4);
        if (end == std::string::npos) {
            break;
        }
        ids.insert(text.substr(pos + 4, end - pos - 4));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuietLogs();
    v::Resources& resources = v::Resources::GetInstance();
    resources.LoadFromMemory(data, size);

    std::set<std::string> ids;
    std::string text(reinterpret_cast<const char*>(data), size);
    for (int level = 0; level < 8; ++level) {
        CollectIds(text, ids);
        if (text.empty() || text[0] != 'x') {
            break;
        }
        try {
            text = v::Inflate(text);
        } catch (...) {
            break;
        }
    }
    for (const std::string& id : ids) {
        resources.WriteShaderNode(id);
        resources.GetShaderProfiles(id);
        // Registering and removing drops the texts of an id even when no resource holds it.
        resources.AddShaderResource(id, 0);
        resources.RemoveResource(id);
    }
    resources.ReleaseAll();
    return 0;
}
