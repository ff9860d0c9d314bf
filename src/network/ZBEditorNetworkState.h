#pragma once

// The state of the editor network: off, a client of an editor, or the server for players. It
// owns the server and the client for its whole life, starts and stops them when the state is set
// and pumps both from Update (server first). The state records what was asked, not whether it
// worked: a server without a free port or a client that cannot connect keeps SERVER or CLIENT, and
// the failure is logged and shown by the views (GetServerError, GetClientError).
//
// StateChanged fires inside SetState; ConnectionChanged and ErrorOccurred fire from Update,
// SetState and the destructor, on the host's event queue when it has one, else at once. Main
// thread only.

#include "network/ZBEditorNetworkHost.h"

#include "v_events/v_Event.h"

#include <memory>
#include <string>
#include <vector>

class ZBEditorClient;
class ZBEditorServer;

class ZBEditorNetworkState {
public:
    enum Type { OFF = 0, CLIENT = 1, SERVER = 2 };

    /// With a host of its own (a document of its own and no application around it).
    ZBEditorNetworkState();
    explicit ZBEditorNetworkState(ZBEditorNetworkHost& host);
    ~ZBEditorNetworkState();
    ZBEditorNetworkState(const ZBEditorNetworkState&) = delete;
    ZBEditorNetworkState& operator=(const ZBEditorNetworkState&) = delete;

    Type GetState() const { return mState; }
    /// Disconnects the client and stops the server, then connects or starts what the state asks
    /// for, then fires StateChanged; when the client was connected, ConnectionChanged follows with
    /// false. Setting the same state again starts anew.
    void SetState(Type state);
    /// True while the client is connected to an editor.
    bool IsConnected() const { return mConnected; }
    /// True while the server is started and has at least one client.
    bool HasClients() const;
    /// The host and port the next connect of the client uses; neither connects nor disconnects.
    void SetClientAddress(const std::string& host, int port);
    /// The per-frame poll of the server, then the client.
    void Update();
    /// The descriptors of the server's and the client's sockets while they run, for the main loop
    /// to wait on: a message for either ends the wait.
    std::vector<int> GetDescriptors();
    /// Milliseconds until Update has work: the sooner of the server's and the client's (infinity
    /// while both are stopped).
    double GetMillisUntilUpdate();
    /// Records the client's connection and fires ConnectionChanged when it changes.
    void SetConnected(bool connected);
    /// Fires ErrorOccurred with the text of a client error.
    void ReportError(const std::string& text);

    /// Why the last start of the server failed; empty while it runs or was not asked to.
    std::string GetServerError() const;
    /// Why the last connect of the client failed; empty when it did not.
    std::string GetClientError() const;

    ZBEditorNetworkHost& GetHost() { return mHost; }
    ZBEditorServer& GetServer() { return *mServer; }
    ZBEditorClient& GetClient() { return *mClient; }

    /// Fired on every state change.
    v::Event<Type> StateChanged;
    /// Fired when the client connects (true) or loses the connection (false).
    v::Event<bool> ConnectionChanged;
    /// Fired with the text of a client error.
    v::Event<std::string> ErrorOccurred;

private:
    /// Binds the events to the host's queue and makes the server and the client.
    void Build();

    std::unique_ptr<ZBEditorNetworkHost> mOwnHost;
    ZBEditorNetworkHost& mHost;
    Type mState = OFF;
    bool mConnected = false;
    std::unique_ptr<ZBEditorServer> mServer;
    std::unique_ptr<ZBEditorClient> mClient;
};
