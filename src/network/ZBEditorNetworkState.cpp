#include "network/ZBEditorNetworkState.h"

ZBEditorNetworkState::ZBEditorNetworkState() = default;

ZBEditorNetworkState::~ZBEditorNetworkState() = default;

void ZBEditorNetworkState::SetState(Type state) {
    mState = state;
    mConnected = false;
    StateChanged.Notify(this, state);
}

void ZBEditorNetworkState::Update() {}
