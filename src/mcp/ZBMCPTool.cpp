#include "mcp/ZBMCPTool.h"

std::span<const ZBMCPTool> ZBMCPTool::Catalogue() {
    return {};
}
