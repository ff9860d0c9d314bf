#pragma once

// The document layer has no slot of its own: a document is handed its environment by its owner and
// sets it on its root, where its controls and scripts find it; a view finds the one its window
// carries (v::FindRole) or is handed it. A document made without one works as without an application
// (NoApplication).

#include "model/ZBControlEnvironment.h"

class ZBConnections;
class ZBDocument;

/// Where the document reader and writer show their messages for the user. The application shows
/// them in its own alerts, which never wait for the user; an environment without one (the
/// default) has them only logged.
class ZBDocumentAlerts {
public:
    virtual ~ZBDocumentAlerts();
    /// The document being read comes from a newer version; reading goes on at once.
    virtual void ShowWarning(const std::string& text) = 0;
    /// A document could not be saved.
    virtual void ShowError(const std::string& text) = 0;
};

/// The one answer to "which document is active" for every layer from this one up, and an
/// environment whose route index and shared scripts are those of that document: the application's
/// and the tests' environments answer the rest. Whoever needs the active document is handed one of
/// these (or finds it through its window); there is no process-wide one. Main thread only.
class ZBDocumentEnvironment : public ZBControlEnvironment {
public:
    /// The active document, or null when none is open.
    virtual ZBDocument* GetActiveDocument() const = 0;
    /// The active document's router, or null.
    ZBRouteIndex* GetLiveRouteIndex() const override;
    /// The active document's shared script, recorded as the requester's dependency.
    std::optional<std::string> ResolveRequire(const std::string& name,
                                              const std::string& requester) const override;

    /// The connection set the routers of the documents and their scripts send through; none by
    /// default, and then nothing is sent.
    virtual ZBConnections* GetConnections() const { return nullptr; }

    /// Where the messages of reading and saving the documents of this environment go (not owned);
    /// none by default, and then they are only logged.
    virtual ZBDocumentAlerts* GetDocumentAlerts() const { return nullptr; }

    /// The answers of working without an application (ZBNoApplicationEnvironment::Shared), with no
    /// active document and no connection set: what a document made without an environment
    /// reads. Lives as long as the process.
    static const ZBDocumentEnvironment& NoApplication();
};
