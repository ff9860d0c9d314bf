#include "mcp/ZBUIText.h"

namespace {

int gLanguage = 0;

} // namespace

namespace ZBUIText {

void SetLanguage(int64_t index) {
    // Compared unsigned: negative values are out of range too.
    gLanguage = static_cast<uint64_t>(index) <= 1 ? static_cast<int>(index) : 0;
}

int GetLanguage() {
    return gLanguage;
}

} // namespace ZBUIText
