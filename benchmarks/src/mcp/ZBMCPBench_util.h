#pragma once

// The MCP benchmarks' application: one document of its own, made in the environment it is handed
// (as without an application by default), always in EDITOR mode.

#include "mcp/ZBMCPHost.h"

#include <string>

class BenchHost : public ZBMCPHost {
public:
    explicit BenchHost(const ZBDocumentEnvironment& environment = ZBDocumentEnvironment::NoApplication())
        : document(new ZBDocument(environment)) {}
    ZBDocument::Ptr GetActiveDocument() override { return document; }
    bool IsEditorMode() const override { return true; }
    std::string GetAppName() const override { return "Sondrell"; }
    std::string GetAppVersionString() const override { return "1.0.0.0"; }

    ZBDocument::Ptr document;
};
