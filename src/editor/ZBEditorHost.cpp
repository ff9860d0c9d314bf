#include "editor/ZBEditorHost.h"

#include "v/v_App.h"
#include "v/v_Notification.h"
#include "v/v_NotificationQueue.h"
#include "v/v_Platform.h"

namespace {

ZBEditorHost* gInstalled = nullptr;

} // namespace

void ZBEditorHost::ShowErrorDialog(const std::string& text) {
    v::ShowMessageBox("Error", text);
}

void ZBEditorHost::PostNotification(v::Notification* notification) {
    if (notification == nullptr)
        return;
    v::App* app = v::App::GetInstance();
    v::NotificationQueue* queue = app != nullptr ? app->GetNotificationQueue() : nullptr;
    if (queue != nullptr)
        queue->Post(notification);
    else
        notification->Release();
}

v::GUIView::Ptr ZBEditorHost::MakeSidePanel(ZBEditorView& /*shell*/) {
    v::GUIView::Ptr panel(new v::GUIView(), false);
    panel->SetName("side_panel");
    return panel;
}

v::GUIView::Ptr ZBEditorHost::MakeFileBrowser(ZBEditorView& /*shell*/) {
    v::GUIView::Ptr browser(new v::GUIView(), false);
    browser->SetName("file_browser");
    return browser;
}

v::GUIView::Ptr ZBEditorHost::MakeStockBrowser(ZBEditorView& /*shell*/) {
    v::GUIView::Ptr browser(new v::GUIView(), false);
    browser->SetName("stock_browser");
    return browser;
}

ZBEditorHost& ZBEditorHost::Get() {
    static ZBEditorHost fallback;
    return gInstalled != nullptr ? *gInstalled : fallback;
}

void ZBEditorHost::Install(ZBEditorHost* host) {
    gInstalled = host;
}
