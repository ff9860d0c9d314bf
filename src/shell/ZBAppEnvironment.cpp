#include "shell/ZBAppEnvironment.h"

#include "connections/ZBConnections.h"
#include "document/ZBDocument.h"
#include "shell/Zub.h"
#include "surface/ZBControlPointerHandler.h"
#include "surface/ZBControlSurfaceView.h"

bool ZBAppEnvironment::IsEditorShown() const {
    return mApp.IsEditorShown();
}

bool ZBAppEnvironment::IsLoading() const {
    return mApp.IsLoading();
}

bool ZBAppEnvironment::IsEditorNetworkClient() const {
    return mApp.IsEditorNetworkClient();
}

ZBDocument* ZBAppEnvironment::GetActiveDocument() const {
    return mApp.GetActiveDocument().get();
}

v::Config* ZBAppEnvironment::GetConfig() const {
    return &mApp.GetConfig();
}

v::NotificationQueue* ZBAppEnvironment::GetNotificationQueue() const {
    return mApp.GetNotificationQueue();
}

v::Version ZBAppEnvironment::GetAppVersion() const {
    return mApp.GetAppVersion();
}

ZBControlFonts ZBAppEnvironment::GetControlFonts() const {
    return mApp.GetControlFonts();
}

ZBConnections* ZBAppEnvironment::GetConnections() const {
    return mApp.GetConnections();
}

const ZBPointerSource* ZBAppEnvironment::GetPointerSource() const {
    const ZBControlSurfaceView* view = mApp.GetControlSurfaceView();
    return view != nullptr ? &view->GetPointerHandler() : nullptr;
}
