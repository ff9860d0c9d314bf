#pragma once

// The MCP server's view of the running application (Zub): its active document, its mode, the
// product's name and version, and the state the application tools switch. Main thread only.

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
    void SetActiveDocument(size_t index) override;
    bool IsDialogShown() const override;
    void ToggleEditor() override;
    bool IsEditorNetworkClient() const override;
    bool IsEditorNetworkConnected() const override;
    void TurnEditorNetworkOff() override;
    void ToggleLogView() override;
    ZBLogView* GetLogView() override;
    ZBEditorDocumentView* GetEditorDocumentView() override;
    v::Config* GetConfig() const override;
    v::EventQueue* GetEventQueue() override;

private:
    Zub& mApp;
};
