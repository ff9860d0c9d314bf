#include "model/ZBControlEnvironment.h"

namespace {

// Without an application: the editor is shown, so no script runs and no route follows changes.
class NoApplication final : public ZBControlEnvironment {
public:
    bool IsEditorShown() const override { return true; }
    bool IsLoading() const override { return false; }
    bool IsEditorNetworkClient() const override { return false; }
    ZBRouteIndex* GetLiveRouteIndex() const override { return nullptr; }
    std::optional<std::string> ResolveRequire(const std::string&, const std::string&) const override {
        return std::nullopt;
    }
};

const ZBControlEnvironment* gInstalled = nullptr;

} // namespace

const ZBControlEnvironment& ZBControlEnvironment::Get() {
    static const NoApplication none;
    return gInstalled != nullptr ? *gInstalled : none;
}

void ZBControlEnvironment::Install(const ZBControlEnvironment* environment) {
    gInstalled = environment;
}
