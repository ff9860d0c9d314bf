/*
 * Passes a document path between program instances on one machine as a single UDP datagram. Both
 * ends derive the same port from the product name unless a valid one is requested. The receiver
 * must be bound first; each Receive call then takes at most one datagram and hands over its text
 * only after the sender, length and path checks pass. Socket errors are logged and turned into a
 * false result.
 */
#include "v/v_HandOff.h"

#include "v/v_Log.h"
#include "v/v_Text.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Net/SocketAddress.h>

#include <poll.h>
#include <sys/socket.h>

namespace v {

// The remainder is 0 to 55499, so the port lies between 10035 and 65534 and fits 16 bits. A hash
// of 55501, for example, gives 1 + 10035 = 10036.
std::uint16_t GetHandOffPort(const std::string& productName) {
    return static_cast<std::uint16_t>(HashDJB2(productName.c_str()) % 55500u + 10035u);
}

std::uint16_t ChooseHandOffPort(const std::string& productName, const char* requested) {
    if (requested == nullptr)
        return GetHandOffPort(productName);
    const std::string text(requested);
    // Allowing digits only shuts out the signs and spaces std::stoul would accept, and the length
    // limit keeps it from throwing on overflow. "70000" passes this test but fails the range check
    // below; "00080" gives port 80.
    if (!text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos) {
        const unsigned long port = std::stoul(text);
        if (port >= 1 && port <= 65535)
            return static_cast<std::uint16_t>(port);
    }
    poco_warning_f1(GetLogger("v"), "Ignoring hand-off port '%s': not a port number", text);
    return GetHandOffPort(productName);
}

bool SendHandOff(std::uint16_t port, const std::string& text) {
    try {
        Poco::Net::DatagramSocket socket(Poco::Net::SocketAddress::IPv4);
        const Poco::Net::SocketAddress target(Poco::Net::SocketAddress::IPv4, "localhost", port);
        return socket.sendTo(text.data(), static_cast<int>(text.size()), target) ==
               static_cast<int>(text.size());
    } catch (const Poco::Exception& e) {
        poco_warning_f(GetLogger("v"), "Cannot send to port %?d: %s", port, e.displayText());
        return false;
    }
}

bool IsAcceptableHandOffPath(const std::string& bytes) {
    if (bytes.empty() || !IsValidUTF8(bytes)) {
        return false;
    }
    // The bytes are read as unsigned: as signed char, those from 0x80 up would be negative and
    // every non-ASCII path would be refused.
    for (unsigned char c : bytes) {
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    try {
        Poco::File file(bytes);
        // exists() comes first because isFile() throws for a missing path. A directory gives
        // false.
        return file.exists() && file.isFile();
    } catch (const Poco::Exception&) {
        return false;
    }
}

HandOffReceiver::HandOffReceiver() : mLogger(GetLogger("v")) {}

bool HandOffReceiver::Bind(std::uint16_t port) {
    try {
        mSocket = Poco::Net::DatagramSocket(Poco::Net::SocketAddress::IPv4);
        // Neither address nor port reuse: a second process must fail to bind here instead of
        // sharing the port and taking half of the hand-offs.
        mSocket.bind(Poco::Net::SocketAddress("127.0.0.1", port), false, false);
        mBound = true;
    } catch (const Poco::Exception& e) {
        poco_error_f(mLogger, "Cannot bind hand-off socket to port %?d: %s", port, e.displayText());
        mBound = false;
    }
    return mBound;
}

std::uint16_t HandOffReceiver::GetPort() const {
    // Asks the socket, so after binding to port 0 this is the port the system picked.
    return mBound ? mSocket.address().port() : 0;
}

bool HandOffReceiver::Receive(std::string& path) {
    if (!mBound) {
        return false;
    }
    try {
        // Asked every loop turn and nearly always empty: one poll call on the descriptor (the
        // socket's own poll makes and closes an epoll set each time).
        pollfd entry = {mSocket.impl()->sockfd(), POLLIN, 0};
        if (::poll(&entry, 1, 0) <= 0 || (entry.revents & POLLIN) == 0) {
            return false;
        }
        char buffer[kBufferSize];
        Poco::Net::SocketAddress sender;
        // MSG_TRUNC makes the call answer the datagram's real length.
        const int length = mSocket.receiveFrom(buffer, static_cast<int>(sizeof(buffer)), sender, MSG_TRUNC);
        if (length < 0) {
            return false;
        }
        if (!sender.host().isLoopback()) {
            poco_warning_f(mLogger, "Dropping hand-off from '%s'", sender.toString());
            return false;
        }
        // A 300-byte datagram reports 300 although only 255 bytes were stored. This check must
        // come before the string is built, or it would read past the buffer.
        if (static_cast<std::size_t>(length) > kBufferSize) {
            poco_warning_f(mLogger, "Dropping hand-off of %d bytes", length);
            return false;
        }
        const std::string text(buffer, static_cast<std::size_t>(length));
        if (!IsAcceptableHandOffPath(text)) {
            poco_warning_f(mLogger, "Dropping hand-off that names no file: %s", QuoteString(text));
            return false;
        }
        // The caller's string is written only here, so it keeps its old value whenever the result
        // is false.
        path = text;
        return true;
    } catch (const Poco::Exception& e) {
        poco_warning_f(mLogger, "Hand-off receive failed: %s", e.displayText());
        return false;
    }
}

} // namespace v
