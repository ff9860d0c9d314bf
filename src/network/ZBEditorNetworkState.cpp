#include "network/ZBEditorNetworkState.h"

ZBEditorNetworkState::ZBEditorNetworkState() = default;

ZBEditorNetworkState::~ZBEditorNetworkState() = default;

void ZBEditorNetworkState::SetState(Type state) {
    mState = state;
    mConnected = false;
    StateChanged.Notify(this, state);
}

void ZBEditorNetworkState::Update() {}

void ZBEditorNetworkState::SetConnected(bool connected) {
    if (connected == mConnected)
        return;
    mConnected = connected;
    ConnectionChanged.Notify(this, connected);
}

void ZBEditorNetworkState::ReportError(const std::string& text) {
    std::string copy = text;
    ErrorOccurred.Notify(this, copy);
}
