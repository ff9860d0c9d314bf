// The MCP endpoint's HTTP layer takes connections from any local program: any bytes sent on one
// connection (one request or several after each other, whole or cut short) are answered with
// well-formed HTTP responses of the statuses the endpoint gives, or the connection is closed, and
// the server closes every connection in time: never a crash, a hang or a stalled handler thread.
//
// The connection runs on loopback to a port picked at start-up, against the tests' small tool table.
// This thread stands in for the main loop and answers the queue while it sends and reads. The
// client closes its sending side once all is sent, so that the server sees the end of the input at
// once; an input starting with 0xFF keeps it open instead, and the server's read time-out (short
// here) has to end the connection.
#include "FuzzSupport.h"
#include "mcp/ZBMCP_testutil.h"

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds kReadTimeout{100};
// Far beyond what any input needs, even on a loaded machine: only a connection the server never
// ends reaches it.
constexpr std::chrono::seconds kDeadline{60};

int PickPort() {
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    const int port = socket.address().port();
    socket.close();
    return port;
}

// Whether the bytes are a run of well-formed responses, each with a status the endpoint gives (or
// the library's own refusal of a malformed request, or its interim answer to a client that waits
// before sending a body). A response without a length runs to the end. The version in the status
// line is the request's as the library read it, whatever the client sent there.
bool WellFormed(const std::string& answer) {
    size_t at = 0;
    while (at < answer.size()) {
        const size_t space = answer.find(' ', at);
        if (space == std::string::npos || space + 4 > answer.size() ||
            answer.find_first_of("\r\n", at) < space)
            return false;
        const std::string status = answer.substr(space + 1, 3);
        static const char* const kStatuses[] = {"100", "200", "202", "400", "403",
                                                "404", "405", "408", "413"};
        bool known = false;
        for (const char* s : kStatuses)
            known = known || status == s;
        if (!known)
            return false;
        const size_t end = answer.find("\r\n\r\n", at);
        if (end == std::string::npos)
            return false;
        const std::string head = answer.substr(at, end - at);
        const size_t length = head.find("\r\nContent-Length: ");
        if (length == std::string::npos) {
            if (status != "100")
                return true;
            at = end + 4;
            continue;
        }
        const size_t bytes = std::stoul(head.substr(length + 18));
        at = end + 4 + bytes;
        if (at > answer.size())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A refusal closes the connection before the input is all sent; the send then fails and the
    // run goes on.
    std::signal(SIGPIPE, SIG_IGN);
    FuzzQuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TestMCPHost host;
    static ZBMCPServer server(host, kTestTools);
    static const int port = [] {
        server.SetReadTimeout(kReadTimeout);
        const int picked = PickPort();
        server.Start(picked);
        FuzzCheck(server.IsRunning());
        return picked;
    }();

    const bool keepOpen = size > 0 && data[0] == 0xFF;
    const char* bytes = reinterpret_cast<const char*>(data) + (keepOpen ? 1 : 0);
    size_t left = keepOpen ? size - 1 : size;

    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    FuzzCheck(socket >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    FuzzCheck(::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);

    // Sends, reads and answers the queue in turns: the server may wait for the main thread before it
    // reads the rest of the input.
    std::string answer;
    bool sending = true;
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    for (;;) {
        if (sending && left == 0) {
            sending = false;
            if (!keepOpen)
                ::shutdown(socket, SHUT_WR);
        }
        pollfd events{socket, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
        ::poll(&events, 1, 1);
        if (sending && (events.revents & POLLOUT) != 0) {
            const ssize_t sent = ::send(socket, bytes, left, MSG_NOSIGNAL);
            if (sent > 0) {
                bytes += sent;
                left -= static_cast<size_t>(sent);
            } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
                sending = false;
            }
        }
        if ((events.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char buffer[16384];
            const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            if (got > 0)
                answer.append(buffer, static_cast<size_t>(got));
            else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                break;
        }
        server.ProcessRequests();
        FuzzCheck(std::chrono::steady_clock::now() < deadline);
    }
    ::close(socket);
    if (!WellFormed(answer))
        std::fprintf(stderr, "not an answer of the endpoint: %s\n", answer.c_str());
    FuzzCheck(WellFormed(answer));
    return 0;
}
