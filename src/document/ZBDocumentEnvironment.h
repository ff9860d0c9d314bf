#pragma once

#include "model/ZBControlEnvironment.h"

/// An environment whose route index and shared scripts are those of its active document: the
/// application's and the tests' environments answer the rest.
class ZBDocumentEnvironment : public ZBControlEnvironment {
public:
    /// The active document's router, or null.
    ZBRouteIndex* GetLiveRouteIndex() const override;
    /// The active document's shared script, recorded as the requester's dependency.
    std::optional<std::string> ResolveRequire(const std::string& name,
                                              const std::string& requester) const override;
};
