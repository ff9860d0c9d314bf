#include "editor/ZBEditorHost.h"

#include "v/v_Platform.h"

namespace {

ZBEditorHost* gInstalled = nullptr;

} // namespace

void ZBEditorHost::ShowErrorDialog(const std::string& text) {
    v::ShowMessageBox("Error", text);
}

ZBEditorHost& ZBEditorHost::Get() {
    static ZBEditorHost fallback;
    return gInstalled != nullptr ? *gInstalled : fallback;
}

void ZBEditorHost::Install(ZBEditorHost* host) {
    gInstalled = host;
}
