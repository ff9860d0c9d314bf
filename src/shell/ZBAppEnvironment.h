#pragma once

#include "document/ZBDocumentEnvironment.h"

class Zub;

/// The application's answers to the document model: its mode, its loading flag, the editor
/// network link and its active document. The application installs it for its lifetime.
class ZBAppEnvironment : public ZBDocumentEnvironment {
public:
    explicit ZBAppEnvironment(Zub& app) : mApp(app) {}

    bool IsEditorShown() const override;
    bool IsLoading() const override;
    bool IsEditorNetworkClient() const override;
    ZBDocument* GetActiveDocument() const override;

private:
    Zub& mApp;
};
