#include "shell/ZBMCPAppHost.h"

#include "shell/Zub.h"

ZBDocument::Ptr ZBMCPAppHost::GetActiveDocument() {
    return mApp.GetActiveDocument();
}

std::vector<ZBDocument::Ptr> ZBMCPAppHost::GetDocuments() {
    return mApp.GetDocuments();
}

size_t ZBMCPAppHost::GetActiveIndex() {
    return mApp.GetActiveIndex();
}

bool ZBMCPAppHost::IsEditorMode() const {
    return mApp.IsEditorMode();
}

std::string ZBMCPAppHost::GetAppName() const {
    return mApp.GetAppName();
}

std::string ZBMCPAppHost::GetAppVersionString() const {
    return mApp.GetAppVersionString();
}
