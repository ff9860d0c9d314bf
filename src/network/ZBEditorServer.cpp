/*
 * Mirrors the host's active document to the clients connected over one ROUTER socket. Update is
 * the per-frame turn: it sends a heartbeat when one is due, reads what the clients sent and drops
 * those gone silent. Edits take another path: an undo event reaches OnUndoAction, which finds the
 * step that moved, and SendUndoAction chooses the payload for it. The payload builders share one
 * output buffer, so a payload has to be sent before the next is begun. A payload without an
 * identity goes to the clients in the table at that moment.
 */
#include "network/ZBEditorServer.h"

#include "editor/undo/ZBUAControlGroup.h"
#include "editor/undo/ZBUAControlValues.h"
#include "editor/undo/ZBUAStep.h"
#include "network/ZBEditorNetworkProtocol.h"
#include "v_base/v_Text.h"

#include <Poco/Format.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>

namespace {

// The output buffer's first size in bytes; msgpack's sbuffer grows past it when a payload is
// larger.
constexpr size_t kOutputCapacity = 8192;

// Client identities on a ROUTER socket are raw bytes, not text, so the log shows them in
// hexadecimal.
std::string Hex(const std::string& bytes) {
    return v::BytesToHexString(bytes);
}

} // namespace

ZBEditorServer::ZBEditorServer(ZBEditorNetworkHost& host)
    : mHost(host), mFirstPort(ZBEditorNetwork::kFirstPort), mEndPort(ZBEditorNetwork::kEndPort),
      mLastHeartbeat(host.Now()), mOutput(kOutputCapacity), mLogger(Poco::Logger::get("zb.ZBEditorServer")) {
    poco_notice_f1(mLogger, "CONSTRUCT: ID[%?d]", reinterpret_cast<uintptr_t>(this));
    mActiveDocumentSubscription =
        mHost.GetActiveDocumentChanged().Connect(this, &ZBEditorServer::OnDocumentChanged);
    // A document made active before the server existed is followed too.
    Follow(mHost.GetActiveDocument());
}

ZBEditorServer::~ZBEditorServer() {
    // The handlers are disconnected before the socket goes, so no document or undo event can reach
    // the server while it is being taken down.
    mActiveDocumentSubscription.Disconnect();
    Follow(nullptr);
    Stop();
}

// --- Starting and stopping

void ZBEditorServer::Start() {
    // Success is read from mPort alone: it is 0 on entry, because Stop resets it, and becomes
    // non-zero once a bind has worked.
    if (mStarted)
        return;
    poco_notice(mLogger, "Starting...");
    mStartError.clear();
    try {
        mContext = std::make_unique<zmq::context_t>();
        mSocket = std::make_unique<zmq::socket_t>();
        ZBEditorNetwork::OpenSocket(*mContext, *mSocket, zmq::socket_type::router);
        // The end is not tried itself: a range of 7000 to 7002 tries 7000 and 7001. A bind that
        // throws leaves mPort at 0 and the loop goes on.
        for (int port = mFirstPort; port < mEndPort; ++port) {
            try {
                // Every interface: the clients are other computers of the network.
                mSocket->bind("tcp://*:" + std::to_string(port));
                mPort = port;
                break;
            } catch (const zmq::error_t&) {
                // Taken: the next one is tried.
            }
        }
    } catch (const zmq::error_t& error) {
        poco_error_f1(mLogger, "Cannot open the socket: %s", std::string(error.what()));
    }
    // Reached with 0 both when the socket could not be opened and when no port was free; either
    // way the half-made socket and context are released, so a later Start begins afresh.
    if (mPort == 0) {
        mStartError = Poco::format("No free port from %d below %d", mFirstPort, mEndPort);
        mSocket.reset();
        mContext.reset();
        poco_error(mLogger, "Starting... FAILED!");
        return;
    }
    poco_notice_f1(mLogger, "Started on port [%?d]", mPort);
    // Advertised after the bind, since the announcement carries the port that was found.
    mAdvertiser = std::make_unique<v::ZeroConfAdvertiser>(
        ZBEditorNetwork::kServiceType, mPort, std::string(), std::string(),
        std::map<std::string, std::string>{
            {ZBEditorNetwork::kVersionKey, std::string(ZBEditorNetwork::kVersion)}});
    mAdvertiser->Start();
    mStarted = true;
    poco_notice(mLogger, "Starting... DONE!");
}

void ZBEditorServer::Stop() {
    if (!mStarted)
        return;
    mStarted = false;
    mAdvertiser.reset();
    // The socket closes before its context: ending a ZeroMQ context waits until its sockets are
    // closed.
    mSocket.reset();
    mContext.reset();
    mClients.clear();
    mPort = 0;
}

// --- The per-frame turn

void ZBEditorServer::Update() {
    if (!mStarted)
        return;
    const Poco::Timestamp now = mHost.Now();
    try {
        // Poco timestamps differ in microseconds while the period counts milliseconds, hence the
        // factor: a period of 1000 ms would be compared as 1000000.
        if (now - mLastHeartbeat > ZBEditorNetwork::kHeartbeatPeriod.count() * 1000) {
            // Set before the send, so that a failing send is tried again after a full period and
            // not on the next frame.
            mLastHeartbeat = now;
            SendKind(ZBEditorNetwork::HEARTBEAT, std::string());
        }
    } catch (const std::exception& error) {
        poco_warning_f1(mLogger, "Heartbeat not sent: %s", std::string(error.what()));
    }

    try {
        std::string peer;
        bool surplus = false;
        // A heartbeat is exactly identity, prefix and version; anything else is dropped whole.
        while (ZBEditorNetwork::ReadMessage(*mSocket, mFrame, 3, mFrames, surplus, &peer)) {
            if (mFrames.size() < 3 || surplus || !ZBEditorNetwork::Is(mFrames[1], ZBEditorNetwork::kPrefix))
                continue;
            const std::string& identity = mFrames[0];
            const std::string& version = mFrames[2];
            if (mLogger.debug()) {
                poco_debug(mLogger, Poco::format("Receive Router: ClientID[%s] Prefix[%s] Version[%s]",
                                                 Hex(identity), mFrames[1], version));
            }
            // A client of another version is answered with a heartbeat, which carries this side's
            // version, but is not entered in the table and so gets no document or edits. The
            // answer is addressed to it directly, because a general send would pass it by.
            if (!ZBEditorNetwork::Is(version, ZBEditorNetwork::kVersion)) {
                SendKind(ZBEditorNetwork::HEARTBEAT, identity);
                continue;
            }
            if (mClients.find(identity) == mClients.end()) {
                poco_notice(mLogger, Poco::format("Client [%s] joins from %s", Hex(identity),
                                                  peer.empty() ? std::string("an unknown address") : peer));
                // The snapshot goes out before the client enters the table. If sending throws, the
                // client stays unknown and its next heartbeat makes it join again.
                SendSnapshot(identity);
            }
            // Adds a new client or renews the time a known one was last heard.
            mClients[identity] = mHost.Now();
        }
    } catch (const std::exception& error) {
        poco_warning_f1(mLogger, "Receiving ended for this turn: %s", std::string(error.what()));
    }

    // Runs after the reading, so a heartbeat that was already waiting renews its client before the
    // time-out is judged. A client dropped here that speaks again joins as new and gets a fresh
    // snapshot.
    for (auto it = mClients.begin(); it != mClients.end();) {
        if (mHost.Now() - it->second > ZBEditorNetwork::kTimeout.count() * 1000) {
            poco_notice_f1(mLogger, "Disconnect [%s]", Hex(it->first));
            it = mClients.erase(it);
        } else {
            ++it;
        }
    }
}

int ZBEditorServer::GetDescriptor() {
    return mStarted ? ZBEditorNetwork::Descriptor(*mSocket) : -1;
}

double ZBEditorServer::GetMillisUntilUpdate() {
    if (!mStarted)
        return std::numeric_limits<double>::infinity();
    if (ZBEditorNetwork::Readable(*mSocket))
        return 0.0;
    const Poco::Timestamp now = mHost.Now();
    double millis = ZBEditorNetwork::MillisUntilPast(mLastHeartbeat, ZBEditorNetwork::kHeartbeatPeriod, now);
    // The earliest deadline wins: a heartbeat due in 400 ms and a client timing out in 250 ms give
    // 250.
    for (const auto& [identity, heard] : mClients)
        millis = std::min(millis, ZBEditorNetwork::MillisUntilPast(heard, ZBEditorNetwork::kTimeout, now));
    return millis;
}

// --- Following the active document

void ZBEditorServer::Follow(ZBDocument* document) {
    mDocument.Set(document);
    mTooDeepLogged = false;
    // The assignment replaces the subscription to the previous document, so undo steps come from
    // one document at a time.
    mDocumentSubscriptions =
        document == nullptr
            ? v::Subscriptions()
            : v::Subscriptions(document->GetUndoManager().Connect(this, &ZBEditorServer::OnUndoAction));
}

bool ZBEditorServer::OnDocumentChanged(void* /*sender*/, v::VoidEventArg& /*argument*/) {
    ZBDocument* active = mHost.GetActiveDocument();
    // The event can arrive while the same document is still active; the clients then keep what
    // they have.
    if (mDocument.Get() == active)
        return false;
    Follow(active);
    if (!mStarted)
        return false;
    try {
        // The reset precedes the new document. With no active document it goes out alone, since
        // SendSnapshot then returns without sending.
        SendKind(ZBEditorNetwork::RESET, std::string());
        SendSnapshot(std::string());
    } catch (const std::exception& error) {
        poco_warning_f1(mLogger, "Document switch not sent: %s", std::string(error.what()));
    }
    return false;
}

bool ZBEditorServer::OnUndoAction(void* /*sender*/, ZBUndoAction::Type& type) {
    if (!mStarted || mDocument.IsEmpty() || type == ZBUndoAction::CLEAR)
        return false;
    // Every payload reads the control after the step, so doing, undoing and redoing map alike.
    const ZBUndoManager& history = mDocument->GetUndoManager();
    // An undone step now lies on top of the redo side, a done or redone one on top of the undo
    // side. After steps A and B, undoing B finds B through GetRedoAction, and redoing it finds B
    // through GetUndoAction.
    const v::UndoableAction::Ptr action =
        type == ZBUndoAction::UNDO ? history.GetRedoAction() : history.GetUndoAction();
    try {
        SendUndoAction(action);
    } catch (const std::exception& error) {
        poco_warning_f1(mLogger, "Edit not sent: %s", std::string(error.what()));
    }
    return false;
}

// --- Payloads

void ZBEditorServer::SendUndoAction(const v::UndoableAction::Ptr& action) {
    if (!mStarted)
        return;
    // A null step fails this cast and ends at the snapshot below, the answer for whatever has no
    // smaller payload.
    if (const auto* group = dynamic_cast<const ZBUAControlGroup*>(action.get())) {
        SendControlPayloads(*group);
        return;
    }
    if (ZBUAStep::KindOf(action.get()) == ZBUAStep::StepKind::INCLUDE) {
        SendScriptIncludes();
        return;
    }
    SendSnapshot(std::string());
}

void ZBEditorServer::SendControlPayloads(const v::UndoableActionGroup& group) {
    for (const v::UndoableAction::Ptr& step : group.GetActions()) {
        // A step on one control sends its value or the control; any other step (a change of
        // structure, a plain group, a document step) a whole document.
        const ZBUAStep::StepKind kind = ZBUAStep::KindOf(step.get());
        if (kind != ZBUAStep::StepKind::VALUE && kind != ZBUAStep::StepKind::CONTROL) {
            // What the steps before it sent stays sent.
            SendSnapshot(std::string());
            // The snapshot shows the document after the whole group, so the remaining steps are
            // already in it.
            return;
        }
        // Only a step on one control answers VALUE or CONTROL, and only a value's step VALUE.
        const ZBUARoot& control = static_cast<const ZBUARoot&>(*step);
        const ZBControl& target = *control.GetTarget();
        mOutput.clear();
        if (kind == ZBUAStep::StepKind::VALUE) {
            const std::string& name = static_cast<const ZBUAControlValueRoot&>(control).GetValueName();
            const auto found = target.GetValueMap().find(name);
            // A value the control does not hold has no text to send; the loop goes on with the
            // next step.
            if (found == target.GetValueMap().end())
                continue;
            ZBEditorNetwork::AppendValuePayload(mOutput, target.GetID(), name,
                                                found->second.ToString(ValueField::CURRENT));
        } else {
            const char kind = ZBEditorNetwork::CONTROL_UPDATE;
            mOutput.write(&kind, 1);
            ZBControlCodec::PackControl(mOutput, target, false, true);
        }
        Send(std::string());
    }
}

void ZBEditorServer::SendSnapshot(const std::string& identity) {
    if (!mStarted)
        return;
    ZBDocument* document = mHost.GetActiveDocument();
    if (document == nullptr)
        return;
    poco_debug(mLogger, "SendSnapshot");
    const bool tooDeep = document->IsTooDeepForSnapshot();
    // Logged on the change to too deep: snapshots that are deep, deep, shallow and deep again log
    // twice.
    if (tooDeep && !mTooDeepLogged) {
        poco_warning_f1(mLogger,
                        "The document's controls are nested deeper than %?d containers: clients "
                        "cannot receive it",
                        ZBDocument::kSnapshotNestingLimit);
    }
    mTooDeepLogged = tooDeep;
    mOutput.clear();
    const char kind = ZBEditorNetwork::SNAPSHOT;
    mOutput.write(&kind, 1);
    document->WriteSnapshot(mOutput, true, true);
    Send(identity);
}

void ZBEditorServer::SendScriptIncludes() {
    if (!mStarted || mDocument.IsEmpty())
        return;
    poco_debug(mLogger, "SendScriptIncludes");
    mOutput.clear();
    const char kind = ZBEditorNetwork::SCRIPT_INCLUDES;
    mOutput.write(&kind, 1);
    ZBControlCodec::Packer packer(mOutput);
    const ZBDocument::IncludeList& includes = mDocument->GetIncludes();
    // After the kind byte comes an array of pairs: two scripts make [[name, source], [name,
    // source]].
    packer.pack_array(static_cast<uint32_t>(includes.size()));
    for (const auto& include : includes) {
        packer.pack_array(2);
        packer.pack_text(include->GetName());
        packer.pack_text(include->GetSource());
    }
    Send(std::string());
}

// Overwrites the shared output buffer, so it must not be called while another payload is being
// built.
void ZBEditorServer::SendKind(char kind, const std::string& identity) {
    mOutput.clear();
    mOutput.write(&kind, 1);
    Send(identity);
}

void ZBEditorServer::Send(const std::string& identity) {
    // A view into the output buffer, not a copy; the buffer must stay unchanged until the sends
    // below are done.
    const std::string_view payload(mOutput.data(), mOutput.size());
    if (!identity.empty()) {
        // The ROUTER socket uses up the first frame to choose the connection; prefix, version and
        // payload are what travels to the client.
        ZBEditorNetwork::SendMessage(
            *mSocket, {identity, ZBEditorNetwork::kPrefix, ZBEditorNetwork::kVersion, payload});
        return;
    }
    for (const auto& client : mClients)
        ZBEditorNetwork::SendMessage(
            *mSocket, {client.first, ZBEditorNetwork::kPrefix, ZBEditorNetwork::kVersion, payload});
}
