#pragma once

// What crosses the wire of the editor network: ZeroMQ over TCP, a ROUTER socket on the editing
// instance (the server) and a DEALER socket on each control-surface instance (a client). Every
// message starts with the prefix frame "zb" and the protocol version frame; the server's messages
// carry one more frame, the payload: a kind letter and a msgpack body.
//
// The helpers here never block: frames are read only while ZMQ_RCVMORE says one follows (a
// multi-part message arrives whole), frames past the ones a message kind has are drained, and
// every send uses ZMQ_DONTWAIT with EAGAIN passed over. Other transport failures raise
// zmq::error_t. Main thread only; nothing here logs.

#include <zmq.hpp>

#include <msgpack.hpp>

#include <Poco/Timestamp.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ZBEditorNetwork {

/// The first frame of every message after the ROUTER identity.
inline constexpr std::string_view kPrefix = "zb";
/// The frame after the prefix; also the "NPV" entry of the zero-conf text record.
inline constexpr std::string_view kVersion = "17";
inline constexpr const char* kServiceType = "_zbeditor._tcp";
inline constexpr const char* kVersionKey = "NPV";

/// The server tries each port from the first while it is below the end.
inline constexpr int kFirstPort = 6666;
inline constexpr int kEndPort = 13333;

/// The server's heartbeat period; either end counts the other lost after twice that of silence.
inline constexpr std::chrono::milliseconds kHeartbeatPeriod{1000};
inline constexpr std::chrono::milliseconds kTimeout{2000};

/// The payload kinds, the first byte of a payload.
enum Kind : char {
    HEARTBEAT = 'h',
    SNAPSHOT = 's',
    CONTROL_DELETE = 'd',
    CONTROL_UPDATE = 'u',
    CONTROL_VALUE = 'v',
    RESET = 'r',
    SCRIPT_INCLUDES = 'i',
};

/// The text a client reports when a server of another version answers: the server's version
/// first, then its own.
std::string VersionMismatchText(const std::string& serverVersion, const std::string& clientVersion);

/// A context with one I/O thread and at most 1023 sockets, and a socket of that type in it with
/// linger 0 and IPv6 on.
void OpenSocket(zmq::context_t& context, zmq::socket_t& socket, zmq::socket_type type);

/// The endpoint a client connects to: "tcp://host:port", an IPv6 host in brackets.
std::string ClientEndpoint(const std::string& host, int port);

/// Reads one message without waiting: false when no frame is waiting. Frames after the first are
/// read only while the one before says more follow, so a short message never makes the read wait
/// for a frame that is not coming; at most `wanted` are kept and the rest are drained (and
/// `surplus` set), so that the next read starts at a message boundary. `peerAddress` receives the
/// "Peer-Address" of the first frame when asked for (empty when the transport gives none).
bool ReadMessage(zmq::socket_t& socket, zmq::message_t& frame, size_t wanted,
                 std::vector<std::string>& frames, bool& surplus, std::string* peerAddress = nullptr);

/// Sends the frames of one message, all but the last with ZMQ_SNDMORE, each with ZMQ_DONTWAIT; a
/// frame the socket cannot take now (EAGAIN) is passed over.
void SendMessage(zmq::socket_t& socket, const std::vector<std::string_view>& frames);

/// The descriptor that becomes readable when the socket's state changes (a message arrived), for
/// a wait on it; -1 when the socket cannot tell. The descriptor signals a change once: after it,
/// Readable tells whether a message waits, and reading until none is left lets it signal the
/// next one.
int Descriptor(zmq::socket_t& socket);
/// Whether a message waits to be read, looked at now (also true when the socket cannot tell, so
/// that a reader tries).
bool Readable(zmq::socket_t& socket);

/// Milliseconds from `now` until a time of `period` after `since` has passed (the moment the
/// checks of "more than the period since" first hold); 0 when it has.
double MillisUntilPast(const Poco::Timestamp& since, std::chrono::milliseconds period,
                       const Poco::Timestamp& now);

/// Whether a frame is exactly the text.
inline bool Is(const std::string& frame, std::string_view text) {
    return frame.size() == text.size() && frame.compare(0, frame.size(), text.data(), text.size()) == 0;
}

/// Appends the 'v' payload: the letter, then [control ID, value name, current text].
void AppendValuePayload(msgpack::sbuffer& out, const std::string& controlID, const std::string& name,
                        const std::string& text);

} // namespace ZBEditorNetwork
