#include "document/ZBDocumentEnvironment.h"

#include "document/ZBDocument.h"

namespace {

// The environment installed at the time of asking.
const ZBControlEnvironment& Now() {
    return ZBControlEnvironment::Get();
}

// Each answer from the environment installed when asked.
class InstalledEnvironment final : public ZBDocumentEnvironment {
public:
    bool IsEditorShown() const override { return Now().IsEditorShown(); }
    bool IsLoading() const override { return Now().IsLoading(); }
    bool IsEditorNetworkClient() const override { return Now().IsEditorNetworkClient(); }
    ZBRouteIndex* GetLiveRouteIndex() const override { return Now().GetLiveRouteIndex(); }
    std::optional<std::string> ResolveRequire(const std::string& name,
                                              const std::string& requester) const override {
        return Now().ResolveRequire(name, requester);
    }
    v::Config* GetConfig() const override { return Now().GetConfig(); }
    v::NotificationQueue* GetNotificationQueue() const override { return Now().GetNotificationQueue(); }
    v::Version GetAppVersion() const override { return Now().GetAppVersion(); }
    ZBDocument* GetActiveDocument() const override {
        const ZBDocumentEnvironment* installed = From(Now());
        return installed != nullptr ? installed->GetActiveDocument() : nullptr;
    }
    ZBConnections* GetConnections() const override {
        const ZBDocumentEnvironment* installed = From(Now());
        return installed != nullptr ? installed->GetConnections() : nullptr;
    }
};

} // namespace

ZBRouteIndex* ZBDocumentEnvironment::GetLiveRouteIndex() const {
    ZBDocument* document = GetActiveDocument();
    return document != nullptr ? &document->GetRouter() : nullptr;
}

std::optional<std::string> ZBDocumentEnvironment::ResolveRequire(const std::string& name,
                                                                 const std::string& requester) const {
    ZBDocument* document = GetActiveDocument();
    if (document == nullptr)
        return std::nullopt;
    return document->AddRequire(name, requester);
}

ZBDocument* ZBDocumentEnvironment::GetActive() {
    const ZBDocumentEnvironment* environment = From(Now());
    return environment != nullptr ? environment->GetActiveDocument() : nullptr;
}

const ZBDocumentEnvironment* ZBDocumentEnvironment::From(const ZBControlEnvironment& environment) {
    return dynamic_cast<const ZBDocumentEnvironment*>(&environment);
}

const ZBDocumentEnvironment& ZBDocumentEnvironment::Installed() {
    static const InstalledEnvironment installed;
    return installed;
}
