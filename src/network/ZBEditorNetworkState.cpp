/*
 * Switches an instance between off, client and server and passes on what the client reports. Both
 * ends exist from construction on: SetState stops both before it starts the one asked for, and
 * Update polls both in every state. The client reports through the two callbacks handed over in
 * Build, which lead to SetConnected and ReportError and from there to the events.
 */
#include "network/ZBEditorNetworkState.h"

#include "network/ZBEditorClient.h"
#include "network/ZBEditorServer.h"

#include <algorithm>

// mOwnHost is declared before mHost, so the host exists when the reference is bound, and it
// outlives the server and the client declared after it.
ZBEditorNetworkState::ZBEditorNetworkState()
    : mOwnHost(std::make_unique<ZBEditorNetworkHost>()), mHost(*mOwnHost) {
    Build();
}

ZBEditorNetworkState::ZBEditorNetworkState(ZBEditorNetworkHost& host) : mHost(host) {
    Build();
}

void ZBEditorNetworkState::Build() {
    ConnectionChanged.SetQueue(mHost.GetEventQueue());
    ErrorOccurred.SetQueue(mHost.GetEventQueue());
    mServer = std::make_unique<ZBEditorServer>(mHost);
    mClient = std::make_unique<ZBEditorClient>(
        mHost, [this](bool connected) { SetConnected(connected); },
        [this](const std::string& text) { ReportError(text); });
}

ZBEditorNetworkState::~ZBEditorNetworkState() {
    // Left to the members, the client would be destroyed first; here the server goes first, and
    // the events are still there for a last report of the client.
    mServer.reset();
    mClient.reset();
}

void ZBEditorNetworkState::SetState(Type state) {
    const bool wasConnected = mConnected;
    mState = state;
    // The client's own report of the lost connection comes after the state event.
    mConnected = false;
    // mConnected is already false, so a report of false from here ends early in SetConnected and
    // listeners hear of the loss once, below.
    mClient->Disconnect();
    mServer->Stop();
    if (state == CLIENT)
        mClient->Connect();
    else if (state == SERVER)
        mServer->Start();
    StateChanged.Notify(this, state);
    if (wasConnected) {
        bool connected = false;
        ConnectionChanged.Notify(this, connected);
    }
}

bool ZBEditorNetworkState::HasClients() const {
    return mServer->IsStarted() && mServer->GetClientCount() > 0;
}

void ZBEditorNetworkState::SetClientAddress(const std::string& host, int port) {
    mClient->SetAddress(host, port);
}

void ZBEditorNetworkState::Update() {
    mServer->Update();
    mClient->Update();
}

std::vector<int> ZBEditorNetworkState::GetDescriptors() {
    std::vector<int> descriptors;
    for (const int descriptor : {mServer->GetDescriptor(), mClient->GetDescriptor()}) {
        if (descriptor >= 0)
            descriptors.push_back(descriptor);
    }
    return descriptors;
}

double ZBEditorNetworkState::GetMillisUntilUpdate() {
    return std::min(mServer->GetMillisUntilUpdate(), mClient->GetMillisUntilUpdate());
}

void ZBEditorNetworkState::SetConnected(bool connected) {
    if (connected == mConnected)
        return;
    mConnected = connected;
    ConnectionChanged.Notify(this, connected);
}

void ZBEditorNetworkState::ReportError(const std::string& text) {
    // Handlers receive a reference they can write to, so they get a copy and not the caller's
    // text.
    std::string copy = text;
    ErrorOccurred.Notify(this, copy);
}

std::string ZBEditorNetworkState::GetServerError() const {
    // The error counts only while the state still asks for a server, so it disappears once the
    // state is OFF or CLIENT.
    return mState == SERVER && !mServer->IsStarted() ? mServer->GetStartError() : std::string();
}

std::string ZBEditorNetworkState::GetClientError() const {
    return mState == CLIENT && !mClient->IsStarted() ? mClient->GetConnectError() : std::string();
}
