#pragma once

// The control-surface side of the editor network: a DEALER socket connected to one server, which
// announces itself with a heartbeat and then applies what the server sends to the host's active
// document: a snapshot replaces the document, the smaller payloads change one control, one value or
// the shared scripts in place. It never sends edits back.
//
// Main thread only. Nothing leaves Update: a payload that fails to decode is dropped (the document
// keeps what it had: a malformed snapshot never blanks a surface in use), a failed connect is
// logged and leaves the client stopped, a server of another protocol version is reported through
// the error callback. The connected callback runs from Update, Disconnect and the destructor.
// One snapshot is not malformed yet cannot be received: a document whose controls nest deeper
// than a snapshot may. The client then drops the tree it shows for an empty document, so that
// later edits reach nothing stale, and the host tells the user once, until a snapshot loads.

#include "network/ZBEditorNetworkHost.h"

#include <zmq.hpp>

#include <msgpack.hpp>

#include <Poco/Logger.h>
#include <Poco/Timestamp.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ZBEditorClient {
public:
    using ConnectedCallback = std::function<void(bool connected)>;
    using ErrorCallback = std::function<void(const std::string& text)>;

    ZBEditorClient(ZBEditorNetworkHost& host, ConnectedCallback connected, ErrorCallback error);
    ~ZBEditorClient();
    ZBEditorClient(const ZBEditorClient&) = delete;
    ZBEditorClient& operator=(const ZBEditorClient&) = delete;

    /// The address the next Connect uses (port 6666 and no host at first).
    void SetAddress(const std::string& host, int port) {
        mHost = host;
        mPort = port;
    }
    const std::string& GetHost() const { return mHost; }
    int GetPort() const { return mPort; }

    /// Opens the socket towards the address and sends a heartbeat; nothing when started. The
    /// transport reaches the server in the background; a refused address is logged.
    void Connect();
    /// Closes the socket; fires the connected event with false when connected. Sends nothing.
    void Disconnect();
    void SendHeartbeat();
    /// Declares a silent server lost, reads the waiting messages and applies their payloads.
    void Update();
    /// The socket's descriptor while started (see ZBEditorNetwork::Descriptor), else -1: a wait
    /// on it ends when the server's message arrives.
    int GetDescriptor();
    /// Milliseconds until Update has work: 0 while a message waits, else until a connected
    /// server's time-out; infinity while stopped or not yet connected. Asked just before a wait on
    /// the descriptor, so that a message arriving later ends the wait.
    double GetMillisUntilUpdate();

    bool IsStarted() const { return mStarted; }
    bool IsConnected() const { return mConnected; }
    /// Why the last Connect failed; empty when it did not.
    const std::string& GetConnectError() const { return mConnectError; }

    /// Applies one payload: a kind letter and its body. Raises the decoder's errors for a body it
    /// cannot read, after putting back everything the decode had changed of its own state.
    void Receive(const char* data, size_t length);

private:
    void LoadSnapshot(const char* body, size_t length);
    void ReceiveDelete(const msgpack::object& body);
    void ReceiveUpdate(const msgpack::object& body);
    void ReceiveValue(const msgpack::object& body);
    void ReceiveScriptIncludes(const msgpack::object& body);
    void SetConnected(bool connected);

    static constexpr const char* kTooDeepText =
        "The document of the editor could not be received: its controls are nested deeper than 64 "
        "containers.";

    ZBEditorNetworkHost& mNetworkHost;
    ConnectedCallback mConnectedCallback;
    ErrorCallback mErrorCallback;
    std::string mConnectError;
    std::string mHost;
    int mPort = 6666;
    bool mStarted = false;
    bool mConnected = false;
    /// Whether decoded values take their current slot from the wire: from joining (or a reset) to
    /// the snapshot that follows.
    bool mTakeCurrentValues = false;
    /// Whether the server's document was refused as nested too deeply since the last snapshot that
    /// loaded (the surface then shows an empty document).
    bool mDocumentRefused = false;
    Poco::Timestamp mLastHeard;
    std::unique_ptr<zmq::context_t> mContext;
    std::unique_ptr<zmq::socket_t> mSocket;
    zmq::message_t mFrame;
    std::vector<std::string> mFrames;
    Poco::Logger& mLogger;
};
