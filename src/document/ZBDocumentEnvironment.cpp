/*
 * Derives environment answers from the active document, and supplies a fallback environment that
 * works with no document at all. The two base answers, the live route index and the resolved
 * script, both start at GetActiveDocument, so an environment that supplies that call gets them for
 * its document. The fallback overrides both again and forwards them, with its other answers, to
 * the shared no-application environment, since its own active document is null.
 */
#include "document/ZBDocumentEnvironment.h"

#include "document/ZBDocument.h"

namespace {

// The answers of working without an application.
const ZBControlEnvironment& None() {
    return ZBNoApplicationEnvironment::Shared();
}

// The shared no-application answers, with no document and no connection set.
class NoApplicationEnvironment final : public ZBDocumentEnvironment {
public:
    bool IsEditorShown() const override { return None().IsEditorShown(); }
    bool IsLoading() const override { return None().IsLoading(); }
    bool IsEditorNetworkClient() const override { return None().IsEditorNetworkClient(); }
    ZBRouteIndex* GetLiveRouteIndex() const override { return None().GetLiveRouteIndex(); }
    std::optional<std::string> ResolveRequire(const std::string& name,
                                              const std::string& requester) const override {
        return None().ResolveRequire(name, requester);
    }
    v::Config* GetConfig() const override { return None().GetConfig(); }
    v::NotificationQueue* GetNotificationQueue() const override { return None().GetNotificationQueue(); }
    v::Version GetAppVersion() const override { return None().GetAppVersion(); }
    ZBDocument* GetActiveDocument() const override { return nullptr; }
};

} // namespace

ZBRouteIndex* ZBDocumentEnvironment::GetLiveRouteIndex() const {
    ZBDocument* document = GetActiveDocument();
    // Asked for at each call and not kept, so a switch of the active document shows in the next
    // answer.
    return document != nullptr ? &document->GetRouter() : nullptr;
}

std::optional<std::string> ZBDocumentEnvironment::ResolveRequire(const std::string& name,
                                                                 const std::string& requester) const {
    ZBDocument* document = GetActiveDocument();
    if (document == nullptr)
        return std::nullopt;
    return document->AddRequire(name, requester);
}

const ZBDocumentEnvironment& ZBDocumentEnvironment::NoApplication() {
    // Built on the first call, once even when first calls coincide; callers borrow the reference
    // and own nothing.
    static const NoApplicationEnvironment none;
    return none;
}

// Defined here, out of line, as the one virtual function of the interface that has a body.
ZBDocumentAlerts::~ZBDocumentAlerts() = default;
