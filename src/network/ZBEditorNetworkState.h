#pragma once

// The state of the editor network link: off, a client of an editor, or the server for players.
// Events fire on the main thread, from SetState and from Update. Main thread only.

#include "v/v_Event.h"

#include <string>

class ZBEditorNetworkState {
public:
    enum Type { OFF = 0, CLIENT = 1, SERVER = 2 };

    ZBEditorNetworkState();
    ~ZBEditorNetworkState();

    Type GetState() const { return mState; }
    /// Stops the client and the server, then starts what the state asks for; fires StateChanged.
    void SetState(Type state);
    /// True while the client is connected to an editor.
    bool IsConnected() const { return mConnected; }
    /// The per-frame poll of the server, then the client.
    void Update();
    /// Records the client's connection and fires ConnectionChanged when it changes.
    void SetConnected(bool connected);
    /// Fires ErrorOccurred with the text of a client error.
    void ReportError(const std::string& text);

    /// Fired on every state change.
    v::Event<Type> StateChanged;
    /// Fired when the client connects (true) or loses the connection (false).
    v::Event<bool> ConnectionChanged;
    /// Fired with the text of a client error.
    v::Event<std::string> ErrorOccurred;

private:
    Type mState = OFF;
    bool mConnected = false;
};
