#include "shell/ZBEditorLinkAppHost.h"

#include "shell/Zub.h"
#include "surface/ZBControlSurfaceView.h"

ZBDocument* ZBEditorLinkAppHost::GetActiveDocument() {
    return mApp.GetActiveDocument().get();
}

v::Event<v::VoidEventArg>& ZBEditorLinkAppHost::GetActiveDocumentChanged() {
    return mApp.ActiveDocumentChanged;
}

void ZBEditorLinkAppHost::ReplaceActiveDocument(const ZBDocument::Ptr& document) {
    mApp.ReplaceActiveDocument(document);
}

void ZBEditorLinkAppHost::ResetPointers() {
    if (ZBControlSurfaceView* view = mApp.GetControlSurfaceView())
        view->ResetPointers();
}

void ZBEditorLinkAppHost::ReleaseControlPointers(const ZBControl* control) {
    if (ZBControlSurfaceView* view = mApp.GetControlSurfaceView())
        view->ReleaseControlPointers(control);
}
