/*
 * Moves editor network messages between ZeroMQ sockets and plain strings. OpenSocket prepares a
 * socket, ReadMessage and SendMessage pass multi-part messages through it without waiting, and
 * Descriptor, Readable and MillisUntilPast tell a main loop how long it may sleep. Nothing is kept
 * between calls: the caller owns the context, the socket and the frame buffer that is reused from
 * read to read.
 */
#include "network/ZBEditorNetworkProtocol.h"

#include "document/ZBControlCodec.h"

#include <Poco/Format.h>

#include <cerrno>

namespace ZBEditorNetwork {

std::string VersionMismatchText(const std::string& serverVersion, const std::string& clientVersion) {
    return Poco::format("Network protocol version mismatch: Server is %s, Client is %s. Please use the same "
                        "version on both to connect.",
                        serverVersion, clientVersion);
}

void OpenSocket(zmq::context_t& context, zmq::socket_t& socket, zmq::socket_type type) {
    // ZeroMQ applies both context options only before the first socket is made, so they come ahead
    // of the constructor below.
    context.set(zmq::ctxopt::io_threads, 1);
    context.set(zmq::ctxopt::max_sockets, 1023);
    socket = zmq::socket_t(context, type);
    // With linger 0 a closing socket drops what it has not sent, so closing the context does not
    // wait for a peer that has gone.
    socket.set(zmq::sockopt::linger, 0);
    socket.set(zmq::sockopt::ipv6, 1);
}

std::string ClientEndpoint(const std::string& host, int port) {
    // "::1" becomes "[::1]", while "[::1]" and "localhost" stay as they are. front() is reached
    // only after a colon was found, so an empty host is no problem.
    const bool ipv6 = host.find(':') != std::string::npos && host.front() != '[';
    return "tcp://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool ReadMessage(zmq::socket_t& socket, zmq::message_t& frame, size_t wanted,
                 std::vector<std::string>& frames, bool& surplus, std::string* peerAddress) {
    frames.clear();
    surplus = false;
    if (!socket.recv(frame, zmq::recv_flags::dontwait))
        return false;
    if (peerAddress != nullptr) {
        try {
            *peerAddress = frame.gets("Peer-Address");
        } catch (const zmq::error_t&) {
            // Without this the caller would keep the address of an earlier message.
            peerAddress->clear();
        }
    }
    frames.emplace_back(frame.data<char>(), frame.size());
    // The parts of one message arrive together, so a part announced by ZMQ_RCVMORE is waiting.
    while (frame.more()) {
        if (!socket.recv(frame, zmq::recv_flags::dontwait))
            break;
        // With `wanted` 2, a message of four parts keeps two and drains two. The first frame is
        // kept whatever `wanted` is.
        if (frames.size() < wanted)
            frames.emplace_back(frame.data<char>(), frame.size());
        else
            surplus = true;
    }
    return true;
}

void SendMessage(zmq::socket_t& socket, const std::vector<std::string_view>& frames) {
    for (size_t i = 0; i < frames.size(); ++i) {
        const zmq::send_flags flags = i + 1 < frames.size()
                                          ? zmq::send_flags::sndmore | zmq::send_flags::dontwait
                                          : zmq::send_flags::dontwait;
        // An empty result is EAGAIN: the frame is passed over.
        (void)socket.send(zmq::const_buffer(frames[i].data(), frames[i].size()), flags);
    }
}

void AppendValuePayload(msgpack::sbuffer& out, const std::string& controlID, const std::string& name,
                        const std::string& text) {
    // The letter stands raw before the msgpack body, so a reader can tell the kind before
    // unpacking.
    const char kind = CONTROL_VALUE;
    out.write(&kind, 1);
    ZBControlCodec::Packer packer(out);
    packer.pack_array(3);
    packer.pack_text(controlID);
    packer.pack_text(name);
    packer.pack_text(text);
}

int Descriptor(zmq::socket_t& socket) {
    try {
        return static_cast<int>(socket.get(zmq::sockopt::fd));
    } catch (const zmq::error_t&) {
        return -1;
    }
}

bool Readable(zmq::socket_t& socket) {
    try {
        return (socket.get(zmq::sockopt::events) & ZMQ_POLLIN) != 0;
    } catch (const zmq::error_t&) {
        return true;
    }
}

double MillisUntilPast(const Poco::Timestamp& since, std::chrono::milliseconds period,
                       const Poco::Timestamp& now) {
    // One microsecond past the period: the checks ask for more than it.
    const Poco::Timestamp::TimeDiff left = since + period.count() * 1000 + 1 - now;
    // In microseconds: a period of 1000 ms with 400 ms gone leaves 600001, returned as 600.001 ms.
    return left > 0 ? static_cast<double>(left) / 1000.0 : 0.0;
}

} // namespace ZBEditorNetwork
