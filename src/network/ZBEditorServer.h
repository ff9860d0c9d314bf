#pragma once

// The editing side of the editor network. It follows the host's active document, started or not, and
// while started listens on a ROUTER socket (the first free port from 6666), advertises itself by
// zero-conf, keeps a table of the clients it hears from, sends a joining client the whole document
// and turns every step of the followed document's undo history into the smallest payload that
// carries it, chosen by what the step says it changes (ZBUAStep): 'v' for a value's current text,
// 'u' for one control without its children, 'i' for the shared scripts, and 's' (the whole
// document) for structural and document-level steps.
//
// Main thread only: the handlers run inside the calls that change the active document or the undo
// history, Update in the per-frame update. Failures never leave Update or a handler: a failed start
// is logged and leaves the server stopped, a failed send ends that turn's receiving or sending. A
// document whose controls nest deeper than a snapshot may is still sent (its clients then show
// that they could not receive it) and logged once, until a snapshot of it can be read again or
// another document is followed.

#include "network/ZBEditorNetworkHost.h"

#include "document/ZBDocument.h"
#include "document/ZBUndoManager.h"
#include "v_base/v_UndoableAction.h"
#include "v_events/v_Event.h"
#include "v_events/v_Link.h"
#include "v_zeroconf/v_ZeroConf.h"

#include <zmq.hpp>

#include <Poco/Logger.h>
#include <Poco/Timestamp.h>
#include <msgpack.hpp>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class ZBEditorServer {
public:
    explicit ZBEditorServer(ZBEditorNetworkHost& host);
    ~ZBEditorServer();
    ZBEditorServer(const ZBEditorServer&) = delete;
    ZBEditorServer& operator=(const ZBEditorServer&) = delete;

    /// Binds the first free port of the range and advertises it; nothing when started. Without a
    /// free port logs "Starting... FAILED!" and stays stopped.
    void Start();
    /// Withdraws the advertisement, closes the socket and forgets the clients; sends nothing.
    void Stop();
    /// Heartbeats, reads the clients' heartbeats (a new client gets a snapshot), drops the silent.
    void Update();
    /// The socket's descriptor while started (see ZBEditorNetwork::Descriptor), else -1: a wait
    /// on it ends when a client's message arrives.
    int GetDescriptor();
    /// Milliseconds until Update has work: 0 while a message waits, else until the next heartbeat
    /// or the earliest time-out of a client; infinity while stopped. Asked just before a wait on
    /// the descriptor, so that a message arriving later ends the wait.
    double GetMillisUntilUpdate();

    bool IsStarted() const { return mStarted; }
    /// The bound port, 0 while stopped.
    int GetPort() const { return mPort; }
    size_t GetClientCount() const { return mClients.size(); }
    /// Why the last Start failed; empty when it did not.
    const std::string& GetStartError() const { return mStartError; }
    /// The ports Start tries: from the first while below the end (6666 to 13333 unless set).
    void SetPortRange(int first, int end) {
        mFirstPort = first;
        mEndPort = end;
    }

    /// Turns one undo step into payloads for every client (a snapshot when the step is null).
    void SendUndoAction(const v::UndoableAction::Ptr& action);
    /// 's' to one client, or to every client when the identity is empty.
    void SendSnapshot(const std::string& identity);
    /// 'i' to every client.
    void SendScriptIncludes();

private:
    bool OnDocumentChanged(void* sender, v::VoidEventArg& argument);
    bool OnUndoAction(void* sender, ZBUndoAction::Type& type);
    void Follow(ZBDocument* document);
    /// The payload in the output buffer to one client, or to every client when the identity is empty.
    void Send(const std::string& identity);
    void SendKind(char kind, const std::string& identity);
    void SendControlPayloads(const v::UndoableActionGroup& group);

    ZBEditorNetworkHost& mHost;
    v::Link<ZBDocument> mDocument;
    bool mStarted = false;
    /// Whether the followed document was logged as nested too deeply for its clients.
    bool mTooDeepLogged = false;
    int mPort = 0;
    std::string mStartError;
    int mFirstPort;
    int mEndPort;
    std::unordered_map<std::string, Poco::Timestamp> mClients;
    Poco::Timestamp mLastHeartbeat;
    std::unique_ptr<zmq::context_t> mContext;
    std::unique_ptr<zmq::socket_t> mSocket;
    zmq::message_t mFrame;
    std::vector<std::string> mFrames;
    msgpack::sbuffer mOutput;
    std::unique_ptr<v::ZeroConfAdvertiser> mAdvertiser;
    Poco::Logger& mLogger;
    v::Subscription mActiveDocumentSubscription;
    /// The followed document's undo steps; re-assigned when another document is followed.
    v::Subscriptions mDocumentSubscriptions;
};
