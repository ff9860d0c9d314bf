#pragma once

// The MCP server's view of the running application (Zub): its active document, its mode and the
// product's name and version. Main thread only.

#include "mcp/ZBMCPHost.h"

class Zub;

class ZBMCPAppHost : public ZBMCPHost {
public:
    explicit ZBMCPAppHost(Zub& app) : mApp(app) {}

    ZBDocument::Ptr GetActiveDocument() override;
    std::vector<ZBDocument::Ptr> GetDocuments() override;
    size_t GetActiveIndex() override;
    bool IsEditorMode() const override;
    std::string GetAppName() const override;
    std::string GetAppVersionString() const override;

private:
    Zub& mApp;
};
