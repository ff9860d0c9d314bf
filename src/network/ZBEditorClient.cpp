/*
 * Applies what an editor server sends to the host's active document. Update drains the waiting
 * messages, checks their frames and passes the payload to Receive, which picks a reader by the
 * first byte. A snapshot is decoded into a separate document that then replaces the active one;
 * deletes, updates and values find a control by id and work in place. The readers share
 * mTakeCurrentValues, raised by joining or a reset and lowered once a snapshot has loaded.
 * Decoding faults travel as exceptions to Update, which ends that turn's reading and keeps the
 * socket open.
 */
#include "network/ZBEditorClient.h"

#include "document/ZBControlCodec.h"
#include "document/ZBDocument.h"
#include "document/ZBDocumentLimits.h"
#include "files/ZBDocumentLoader.h"
#include "network/ZBEditorNetworkProtocol.h"
#include "v_base/v_Scope.h"

#include <Poco/Format.h>

#include <cstdint>
#include <exception>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// The control of that ID below the root, or the root itself when the ID is the root's.
ZBControl::Ptr FindOrRoot(const ZBDocument& document, const std::string& id) {
    const ZBControl::Ptr& root = document.GetRoot();
    ZBControl::Ptr control = root->FindByID(id, true);
    // The search result wins over the root when both carry the id. Null comes back when neither
    // matches, so callers test for it.
    if (!control && root->GetID() == id)
        control = root;
    return control;
}

// Carries the current values of the old root's direct children over to the new root's children of
// the same IDs: what was touched on this surface stays as it was.
void KeepCurrentValues(const ZBControl& oldRoot, const ZBControl& newRoot) {
    // The new children by id; of children sharing an id, the first.
    std::unordered_map<std::string, ZBControl::Ptr> newChildren;
    // The index makes each match one hash lookup instead of a scan over the new siblings for every
    // old child.
    newChildren.reserve(newRoot.GetChildren().size());
    for (const auto& newChild : newRoot.GetChildren())
        newChildren.emplace(newChild->GetID(), newChild);
    for (const auto& oldChild : oldRoot.GetChildren()) {
        const auto match = newChildren.find(oldChild->GetID());
        if (match == newChildren.end())
            continue;
        ZBControl::Ptr newChild = match->second;
        // Runs over the old names: a value that stands in the new child alone keeps what the
        // snapshot gave it, and a name the new child lacks is added as a FLOAT first.
        for (const auto& entry : oldChild->GetValueMap()) {
            ZBControl::ValueMap& values = newChild->GetValueMap();
            auto found = values.find(entry.first);
            if (found == values.end())
                found = values.emplace(entry.first, ZBControlValue(ValueType::FLOAT)).first;
            ZBControlValue& value = found->second;
            // The lock is lifted for the copy and then put back, so the new child ends with the
            // lock state of the snapshot, not that of the old child.
            const bool locked = value.IsLocked();
            value.SetLocked(false);
            value.SetFrom(entry.second, ValueField::CURRENT);
            value.SetLocked(locked);
        }
    }
}

// Both callers run this straight after compiling or reloading, so the call meets the new script.
void RunInit(ZBControl& control) {
    control.GetScriptRuntime().Call(0);
}

} // namespace

// The host is held by reference and has to outlive the client. mLastHeard starts from the host's
// clock because Update compares it with that same clock.
ZBEditorClient::ZBEditorClient(ZBEditorNetworkHost& host, ConnectedCallback connected, ErrorCallback error)
    : mNetworkHost(host), mConnectedCallback(std::move(connected)), mErrorCallback(std::move(error)),
      mLastHeard(host.Now()), mLogger(Poco::Logger::get("zb.ZBEditorClient")) {
    poco_notice_f1(mLogger, "CONSTRUCT: ID[%?d]", reinterpret_cast<uintptr_t>(this));
}

// May fire the connected callback with false, so whatever the callback captures must still exist
// when the client is destroyed.
ZBEditorClient::~ZBEditorClient() {
    Disconnect();
}

// --- Connecting

void ZBEditorClient::Connect() {
    // An address set while started therefore takes effect only after a Disconnect and another
    // Connect.
    if (mStarted)
        return;
    mConnectError.clear();
    try {
        mContext = std::make_unique<zmq::context_t>();
        mSocket = std::make_unique<zmq::socket_t>();
        ZBEditorNetwork::OpenSocket(*mContext, *mSocket, zmq::socket_type::dealer);
        mSocket->connect(ZBEditorNetwork::ClientEndpoint(mHost, mPort));
    } catch (const std::exception& error) {
        mConnectError = error.what();
        poco_error(mLogger, mConnectError);
        // The socket goes before its context: ending a ZeroMQ context waits for its open sockets,
        // so the reverse order could block.
        mSocket.reset();
        mContext.reset();
        return;
    }
    // Set before the heartbeat, which SendHeartbeat would otherwise skip.
    mStarted = true;
    mDocumentRefused = false;
    // The first snapshot after joining takes every current value from the server.
    mTakeCurrentValues = true;
    // A heartbeat that cannot be sent does not undo the start: the client stays started and
    // mConnectError stays empty.
    try {
        SendHeartbeat();
    } catch (const std::exception& error) {
        poco_warning_f1(mLogger, "Heartbeat not sent: %s", std::string(error.what()));
    }
}

void ZBEditorClient::Disconnect() {
    if (!mStarted)
        return;
    // Lowered before the callback runs, so code called from there sees a stopped client and a
    // nested Disconnect returns at once.
    mStarted = false;
    SetConnected(false);
    mSocket.reset();
    mContext.reset();
}

void ZBEditorClient::SetConnected(bool connected) {
    if (connected == mConnected)
        return;
    // Stored before the callback, so IsConnected already gives the new state inside it. Repeated
    // calls with the same state stop above and fire nothing.
    mConnected = connected;
    if (mConnectedCallback)
        mConnectedCallback(connected);
}

void ZBEditorClient::SendHeartbeat() {
    // While stopped there is no socket to dereference, so a late call has to end here.
    if (!mStarted)
        return;
    poco_debug(mLogger, "SendHeartbeat");
    ZBEditorNetwork::SendMessage(*mSocket, {ZBEditorNetwork::kPrefix, ZBEditorNetwork::kVersion});
}

// --- The per-frame turn

void ZBEditorClient::Update() {
    if (!mStarted)
        return;
    try {
        // Poco time differences are in microseconds, hence the factor: a count of 5000 would give
        // 5,000,000. Silence of exactly the time-out still counts as connected.
        if (mConnected && mNetworkHost.Now() - mLastHeard > ZBEditorNetwork::kTimeout.count() * 1000) {
            poco_notice(mLogger, "Disconnect!");
            SetConnected(false);
            // Announces the client again over the same socket. With mConnected now false the test
            // above fails on later turns, so one loss sends one heartbeat.
            SendHeartbeat();
        }
        // The loop tests mStarted before each read because a callback may call Disconnect, which
        // destroys the socket.
        bool surplus = false;
        // prefix, version, payload
        while (mStarted && ZBEditorNetwork::ReadMessage(*mSocket, mFrame, 3, mFrames, surplus)) {
            if (!ZBEditorNetwork::Is(mFrames[0], ZBEditorNetwork::kPrefix) || mFrames.size() < 2)
                continue;
            if (!ZBEditorNetwork::Is(mFrames[1], ZBEditorNetwork::kVersion)) {
                // Reported for each such message, without touching the connected state or
                // mLastHeard.
                const std::string text =
                    ZBEditorNetwork::VersionMismatchText(mFrames[1], std::string(ZBEditorNetwork::kVersion));
                poco_debug(mLogger, text);
                if (mErrorCallback)
                    mErrorCallback(text);
                continue;
            }
            // A message without its payload, or with frames after it, is not one the server sends.
            if (mFrames.size() < 3 || surplus)
                continue;
            // Reached only after the frame checks, so messages of another version or frame count
            // do not hold off the time-out.
            mLastHeard = mNetworkHost.Now();
            if (!mConnected) {
                // Raised before Receive, so that if this first message is itself a snapshot, its
                // current values are taken rather than those on the surface.
                mTakeCurrentValues = true;
                SetConnected(true);
            }
            Receive(mFrames[2].data(), mFrames[2].size());
        }
    } catch (const std::exception& error) {
        // A payload that does not decode is dropped; the link stays up.
        poco_debug_f1(mLogger, "Receiving ended for this turn: %s", std::string(error.what()));
    }
}

int ZBEditorClient::GetDescriptor() {
    return mStarted ? ZBEditorNetwork::Descriptor(*mSocket) : -1;
}

double ZBEditorClient::GetMillisUntilUpdate() {
    if (!mStarted)
        return std::numeric_limits<double>::infinity();
    // Asked before the connected test, because it is a first message that makes the client
    // connected.
    if (ZBEditorNetwork::Readable(*mSocket))
        return 0.0;
    if (!mConnected)
        return std::numeric_limits<double>::infinity();
    return ZBEditorNetwork::MillisUntilPast(mLastHeard, ZBEditorNetwork::kTimeout, mNetworkHost.Now());
}

// --- Payloads

void ZBEditorClient::Receive(const char* data, size_t length) {
    // Guards the read of data[0] and the subtraction below, where a length of 0 would wrap round
    // to a huge size.
    if (length == 0)
        return;
    const char kind = data[0];
    const char* body = data + 1;
    const size_t bodyLength = length - 1;
    // The kinds whose body is one msgpack object, each with its reader.
    static const struct {
        char kind;
        const char* log;
        // A new kind with a msgpack body needs one more row and a reader of this signature.
        void (ZBEditorClient::*read)(const msgpack::object& body);
    } kDecoded[] = {
        {ZBEditorNetwork::CONTROL_DELETE, "Receive: control delete", &ZBEditorClient::ReceiveDelete},
        {ZBEditorNetwork::CONTROL_UPDATE, "Receive: control update", &ZBEditorClient::ReceiveUpdate},
        {ZBEditorNetwork::CONTROL_VALUE, "Receive: control value", &ZBEditorClient::ReceiveValue},
        {ZBEditorNetwork::SCRIPT_INCLUDES, "Receive: script includes",
         &ZBEditorClient::ReceiveScriptIncludes},
    };
    for (const auto& decoded : kDecoded) {
        if (decoded.kind == kind) {
            poco_debug(mLogger, decoded.log);
            // The handle owns the memory the decoded object points into, so it must live until the
            // reader returns.
            const msgpack::object_handle handle = ZBControlCodec::Unpack(body, bodyLength);
            (this->*decoded.read)(handle.get());
            return;
        }
    }
    switch (kind) {
    case ZBEditorNetwork::HEARTBEAT:
        poco_debug(mLogger, "Receive: heartbeat");
        SendHeartbeat();
        return;
    case ZBEditorNetwork::RESET:
        poco_debug(mLogger, "Receive: reset");
        mNetworkHost.ResetPointers();
        // The active document stays in place; the flag alone makes the next snapshot bring the
        // server's current values.
        mTakeCurrentValues = true;
        return;
    case ZBEditorNetwork::SNAPSHOT:
        poco_debug(mLogger, "Receive: snapshot");
        mNetworkHost.ResetPointers();
        LoadSnapshot(body, bodyLength);
        // Skipped when LoadSnapshot throws, so after a refused snapshot the next one still takes
        // the server's current values.
        mTakeCurrentValues = false;
        return;
    default:
        poco_error(mLogger, Poco::format("Receive: Unknown: '%c'", kind));
        return;
    }
}

void ZBEditorClient::LoadSnapshot(const char* body, size_t length) {
    // Decoding goes into a document of its own, so a fault halfway leaves the active one
    // untouched.
    ZBDocument::Ptr document(new ZBDocument(mNetworkHost.GetDocumentEnvironment()));
    bool read = false;
    bool tooDeep = false;
    {
        // Current values are read from the wire regardless of mTakeCurrentValues;
        // KeepCurrentValues writes the surface's own over them afterwards where they are to stay.
        const auto apply = ZBControlCodec::ApplyCurrentValues(true);
        read = document->ReadSnapshot(body, length, &tooDeep, &ZBDocumentLoader::CheckTree);
    }
    // A body that is no snapshot leaves the surface in use as it is. A document nested deeper
    // than a snapshot may be is the server's own: the surface no longer shows it, and the edits
    // that follow must not land on the old tree.
    if (!read && tooDeep && !mDocumentRefused) {
        // A second snapshot that is too deep skips this block, so the user is not told again until
        // one has loaded or the client has connected anew.
        mDocumentRefused = true;
        poco_warning(mLogger, kTooDeepText);
        mNetworkHost.ReplaceActiveDocument(
            ZBDocument::Ptr(new ZBDocument(mNetworkHost.GetDocumentEnvironment())));
        mNetworkHost.ShowReceiveError(kTooDeepText);
    }
    // Thrown even after the empty document went in, so that Receive does not lower
    // mTakeCurrentValues.
    if (!read)
        throw msgpack::type_error();
    mDocumentRefused = false;
    // The old document is read here, before ReplaceActiveDocument lets go of it. With no active
    // document the server's values stand.
    ZBDocument* current = mNetworkHost.GetActiveDocument();
    if (!mTakeCurrentValues && current != nullptr)
        KeepCurrentValues(*current->GetRoot(), *document->GetRoot());
    document->RebuildRoutes();
    mNetworkHost.ReplaceActiveDocument(document);
    document->PreFlight();
}

void ZBEditorClient::ReceiveDelete(const msgpack::object& body) {
    // Both ids are decoded before the document is touched, so a malformed body changes nothing.
    const msgpack::object* fields = ZBControlCodec::ReadArray(body, 2);
    const std::string parentID = ZBControlCodec::ReadText(fields[0]);
    const std::string id = ZBControlCodec::ReadText(fields[1]);
    ZBDocument* document = mNetworkHost.GetActiveDocument();
    if (document == nullptr)
        return;
    ZBControl::Ptr parent = FindOrRoot(*document, parentID);
    // No fallback to the root here, unlike for the parent.
    ZBControl::Ptr control = document->GetRoot()->FindByID(id, true);
    if (!parent || !control)
        return;
    // Done while the control is still in the tree; the local pointer keeps it alive through the
    // removal.
    mNetworkHost.ReleaseControlPointers(control.get());
    parent->RemoveChild(control.get());
}

namespace {

// The four message lists of a control.
struct MessageLists {
    // TakeMessages fills these by position, so the order here must match the order there.
    ZBControl::MIDIMessageList midi;
    ZBControl::OSCMessageList osc;
    ZBControl::LocalMessageList local;
    ZBControl::GamePadMessageList gamePad;
};

// Takes the control's message lists, which it is left without.
MessageLists TakeMessages(ZBControl& control) {
    MessageLists lists{std::move(control.GetMIDIMessages()), std::move(control.GetOSCMessages()),
                       std::move(control.GetLocalMessages()), std::move(control.GetGamePadMessages())};
    // A moved-from container holds unspecified contents; clearing makes the lists empty for
    // certain.
    control.ClearMessages();
    return lists;
}

// Gives the control the message lists in place of its own.
void GiveMessages(ZBControl& control, MessageLists lists) {
    control.ClearMessages();
    control.GetMIDIMessages() = std::move(lists.midi);
    control.GetOSCMessages() = std::move(lists.osc);
    control.GetLocalMessages() = std::move(lists.local);
    control.GetGamePadMessages() = std::move(lists.gamePad);
}

// Sets the properties and values of the control's own record again and drops the properties an
// update created, so that the control holds what it held when the record was made.
void Restore(ZBControl& control, const msgpack::sbuffer& record, const std::set<std::string>& names) {
    const msgpack::object_handle handle = ZBControlCodec::Unpack(record.data(), record.size());
    const msgpack::object* fields = ZBControlCodec::ReadArray(handle.get(), 6);
    // The record's current values are wanted back even when the update itself was told not to take
    // any.
    const auto apply = ZBControlCodec::ApplyCurrentValues(true);
    ZBControlCodec::UnpackProperties(fields[2], control);
    ZBControlCodec::UnpackValues(fields[3], control);
    ZBControl::PropertyMap& properties = control.GetProperties();
    // erase returns the next iterator, so the loop header does not advance. With names a and b
    // recorded and a, b, c present, c goes.
    for (auto it = properties.begin(); it != properties.end();)
        it = names.count(it->first) != 0 ? std::next(it) : properties.erase(it);
}

} // namespace

void ZBEditorClient::ReceiveUpdate(const msgpack::object& body) {
    // Of the six fields this reads 0 (id), 2 (properties), 3 (values) and 4 (messages).
    const msgpack::object* fields = ZBControlCodec::ReadArray(body, 6);
    const std::string id = ZBControlCodec::ReadText(fields[0]);
    ZBDocument* document = mNetworkHost.GetActiveDocument();
    if (document == nullptr)
        return;
    ZBControl::Ptr control = FindOrRoot(*document, id);
    if (!control)
        return;
    // The routes follow the control's messages whatever the payload held.
    const v::ScopeExit rebuild([document] { document->RebuildRoutes(); });
    // What the control holds, to take back an update that would pass the document's limits: its
    // own record, set again through the codec, and the names of its properties.
    const ZBDocumentLimits::Tally ownBefore = ZBDocumentLimits::CountOwn(*control);
    msgpack::sbuffer held;
    // Packed before the first field is decoded, since Restore can only return to the state
    // recorded here.
    ZBControlCodec::PackControl(held, *control, false, true);
    std::set<std::string> names;
    for (const auto& [name, property] : control->GetProperties())
        names.insert(name);
    {
        const auto apply = ZBControlCodec::ApplyCurrentValues(mTakeCurrentValues);
        ZBControlCodec::UnpackProperties(fields[2], *control);
        ZBControlCodec::UnpackValues(fields[3], *control);
    }
    // The messages are read into a scratch control first: a fault keeps the lists the control has.
    ZBControl::Ptr scratch(new ZBControl(control->GetType(), v::Rectangle<float>(), v::ColorRGBA()));
    // Drops whatever messages the constructor may have supplied, leaving those of the payload.
    scratch->ClearMessages();
    ZBControlCodec::UnpackMessages(fields[4], *scratch);
    MessageLists previous = TakeMessages(*control);
    GiveMessages(*control, TakeMessages(*scratch));
    const ZBDocumentLimits::Tally ownAfter = ZBDocumentLimits::CountOwn(*control);
    if (ownAfter.messages > ownBefore.messages || ownAfter.textBytes > ownBefore.textBytes ||
        ownAfter.textElements > ownBefore.textElements) {
        // The document as it was: as it is now, less what the update added to this control.
        ZBDocumentLimits::Tally before = ZBDocumentLimits::Count(*document);
        // With 100 messages in the document now and this control grown from 3 to 5, the count
        // before was 100 - 5 + 3 = 98.
        before.messages = before.messages - ownAfter.messages + ownBefore.messages;
        before.textBytes = before.textBytes - ownAfter.textBytes + ownBefore.textBytes;
        before.textElements = before.textElements - ownAfter.textElements + ownBefore.textElements;
        // Counting the whole document is left to updates that made the control grow; an empty text
        // means the step is accepted.
        const std::string refusal = ZBDocumentLoader::CheckStep(*document, before);
        if (!refusal.empty()) {
            poco_warning_f1(mLogger, "Receive: the control stays as it was: %s", refusal);
            Restore(*control, held, names);
            // Restore leaves the messages alone, so they are handed back separately. The return
            // skips the compile, but the routes are still rebuilt on leaving.
            GiveMessages(*control, std::move(previous));
            return;
        }
    }
    // An update that leaves the script clean does not start it over.
    if (control->GetScriptRuntime().IsDirty()) {
        control->GetScriptRuntime().Compile(true);
        RunInit(*control);
    }
}

void ZBEditorClient::ReceiveValue(const msgpack::object& body) {
    const msgpack::object* fields = ZBControlCodec::ReadArray(body, 3);
    const std::string id = ZBControlCodec::ReadText(fields[0]);
    const std::string name = ZBControlCodec::ReadText(fields[1]);
    const std::string text = ZBControlCodec::ReadText(fields[2]);
    ZBDocument* document = mNetworkHost.GetActiveDocument();
    if (document == nullptr)
        return;
    // The root's own values come as 'v' too.
    ZBControl::Ptr control = FindOrRoot(*document, id);
    if (!control)
        return;
    ZBControl::ValueMap& values = control->GetValueMap();
    auto found = values.find(name);
    if (found == values.end())
        found = values.emplace(name, ZBControlValue(ValueType::FLOAT)).first;
    // Written whatever mTakeCurrentValues says, since this payload is about the current value
    // itself.
    found->second.Set(text, ValueField::CURRENT);
    // The root has no parent, hence the null test.
    if (ZBControl* parent = control->GetParent();
        parent != nullptr && parent->GetType() == ZBControlType::GRID)
        control->SetChanged(true);
}

void ZBEditorClient::ReceiveScriptIncludes(const msgpack::object& body) {
    // Checked by hand because the number of includes is open, while ReadArray is given a fixed
    // count, as for the pairs below.
    if (body.type != msgpack::type::ARRAY)
        throw msgpack::type_error();
    // The whole list is decoded first, so one bad entry throws while the document still has its
    // old includes.
    ZBDocument::IncludeList includes;
    for (uint32_t i = 0; i < body.via.array.size; ++i) {
        const msgpack::object* fields = ZBControlCodec::ReadArray(body.via.array.ptr[i], 2);
        includes.emplace_back(
            new ZBScriptInclude(ZBControlCodec::ReadText(fields[0]), ZBControlCodec::ReadText(fields[1])));
    }
    ZBDocument* document = mNetworkHost.GetActiveDocument();
    if (document == nullptr)
        return;

    // Names whose scripts need a reload: with old includes a, b and new ones a (other source), c,
    // this becomes a, c, b.
    std::vector<std::string> changed;
    auto addName = [&changed](const std::string& name) {
        if (changed.empty() || changed.back() != name)
            changed.push_back(name);
    };
    for (const auto& include : includes) {
        const ZBScriptInclude::Ptr old =
            ZBDocument::FindScriptInclude(document->GetIncludes(), include->GetName());
        if (!old || old->GetSource() != include->GetSource())
            addName(include->GetName());
    }
    // Finds the removed includes, which needs the old list and so must come before the move below.
    for (const auto& include : document->GetIncludes()) {
        if (!ZBDocument::FindScriptInclude(includes, include->GetName()))
            addName(include->GetName());
    }
    // Replaced before the reloads, so that scripts are reloaded against the new sources.
    document->GetIncludes() = std::move(includes);

    // The ids are copied out first, so no reload happens while the require table is being walked.
    std::vector<std::string> ids;
    for (const std::string& name : changed) {
        const auto found = document->GetRequireTable().find(name);
        if (found == document->GetRequireTable().end())
            continue;
        for (const std::string& id : found->second) {
            if (ids.empty() || ids.back() != id)
                ids.push_back(id);
        }
    }
    for (const std::string& id : ids) {
        // An id that no longer leads to a control is passed over.
        if (ZBControl::Ptr control = document->FindControlByID(id)) {
            control->ReloadScript(true);
            RunInit(*control);
        }
    }
}
