#include "editor/ZBEditorHost.h"

#include "editor/ZBNotifications.h"
#include "v_settings/v_Notification.h"
#include "v_settings/v_NotificationQueue.h"
#include "v_system/v_Platform.h"

void ZBEditorHost::ShowErrorDialog(const std::string& text) {
    v::ShowMessageBox("Error", text);
}

namespace {

// Hands the notification to the queue (posted or delivered), or releases it without one.
void HandTo(v::NotificationQueue* queue, v::Notification* notification,
            void (v::NotificationQueue::*hand)(v::Notification*)) {
    if (notification == nullptr)
        return;
    if (queue != nullptr)
        (queue->*hand)(notification);
    else
        v::RefCounted::ReleaseRef(notification);
}

} // namespace

void ZBEditorHost::PostNotification(v::Notification* notification) {
    HandTo(GetEnvironmentQueue(), notification, &v::NotificationQueue::Post);
}

void ZBEditorHost::DeliverNotification(v::Notification* notification) {
    HandTo(GetEnvironmentQueue(), notification, &v::NotificationQueue::Deliver);
}

void ZBEditorHost::LoadStock(const std::string& fileName) {
    PostNotification(new ZBStockMenuNotification(fileName));
}

namespace {

// An empty dark view standing in for a side view of a later layer.
v::GUIView::Ptr MakeEmptySideView(const char* name) {
    v::GUIView::Ptr view(new v::GUIView(), false);
    view->SetName(name);
    view->SetBackgroundColor(v::ColorRGBA(0.15f, 0.15f, 0.15f, 1.0f));
    return view;
}

} // namespace

v::GUIView::Ptr ZBEditorHost::MakeSidePanel(ZBEditorView& /*shell*/) {
    return MakeEmptySideView("side_panel");
}

v::GUIView::Ptr ZBEditorHost::MakeFileBrowser(ZBEditorView& /*shell*/) {
    return MakeEmptySideView("file_browser");
}

v::GUIView::Ptr ZBEditorHost::MakeStockBrowser(ZBEditorView& /*shell*/) {
    return MakeEmptySideView("stock_browser");
}
