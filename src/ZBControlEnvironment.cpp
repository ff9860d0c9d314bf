/*
 * Answers the document model's questions about application state by asking the Zub instance anew
 * on each call, with a fixed answer when there is none. Get() returns the installed environment if
 * one is set, else a shared default object.
 */
#include "ZBControlEnvironment.h"

#include "ZBDocument.h"
#include "Zub.h"

namespace {

const ZBControlEnvironment* gInstalled = nullptr;

// The application object answers these once it offers them; until then there is no active
// document and no editor network link.
template <typename App>
ZBDocument* ActiveDocumentOf(App& app) {
    // The check depends on the template parameter, so an App without this member compiles to the
    // null branch instead of failing the build.
    if constexpr (requires(App & a) { a.GetActiveDocument().get(); })
        return app.GetActiveDocument().get();
    else
        return nullptr;
}

template <typename App>
bool EditorNetworkClientOf(const App& app) {
    if constexpr (requires(const App& a) { a.IsEditorNetworkClient(); })
        return app.IsEditorNetworkClient();
    else
        return false;
}

} // namespace

bool ZBControlEnvironment::IsEditorShown() const {
    const Zub* app = Zub::GetInstance();
    // Without an application the editor counts as shown, while the other three queries answer
    // false or null.
    return app == nullptr || app->IsEditorShown();
}

bool ZBControlEnvironment::IsLoading() const {
    const Zub* app = Zub::GetInstance();
    return app != nullptr && app->IsLoading();
}

bool ZBControlEnvironment::IsEditorNetworkClient() const {
    Zub* app = Zub::GetInstance();
    return app != nullptr && EditorNetworkClientOf(*app);
}

ZBDocument* ZBControlEnvironment::GetActiveDocument() const {
    Zub* app = Zub::GetInstance();
    return app != nullptr ? ActiveDocumentOf(*app) : nullptr;
}

const ZBControlEnvironment& ZBControlEnvironment::Get() {
    static const ZBControlEnvironment application;
    return gInstalled != nullptr ? *gInstalled : application;
}

void ZBControlEnvironment::Install(const ZBControlEnvironment* environment) {
    // Only the pointer is stored, so the environment must outlive its installation.
    gInstalled = environment;
}
