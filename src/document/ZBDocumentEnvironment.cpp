#include "document/ZBDocumentEnvironment.h"

#include "document/ZBDocument.h"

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
    const ZBDocumentEnvironment* environment = From(ZBControlEnvironment::Get());
    return environment != nullptr ? environment->GetActiveDocument() : nullptr;
}

const ZBDocumentEnvironment* ZBDocumentEnvironment::From(const ZBControlEnvironment& environment) {
    return dynamic_cast<const ZBDocumentEnvironment*>(&environment);
}
