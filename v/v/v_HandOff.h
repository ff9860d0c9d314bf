#pragma once

// The single-instance hand-off: a later instance of the program sends its first
// argument (a document path) as one UDP datagram to the running instance, which
// polls for it once per main-loop turn.

#include <Poco/Logger.h>
#include <Poco/Net/DatagramSocket.h>

#include <cstdint>
#include <string>

namespace v {

/// The hand-off port of a product: djb2 hash of its name mod 55500, plus 10035.
std::uint16_t GetHandOffPort(const std::string& productName);

/// The port an instance uses: the requested one when the text is a whole number from 1 to 65535
/// (the program reads it from the environment variable SONDRELL_HANDOFF_PORT, so that instances
/// started by tests keep apart from a running program), else the product's port; other text is
/// logged and ignored.
std::uint16_t ChooseHandOffPort(const std::string& productName, const char* requested);

/// Sends the text as one datagram to the local host at the port; false when it
/// could not be sent.
bool SendHandOff(std::uint16_t port, const std::string& text);

/// True for a path that may be opened: valid UTF-8 without control bytes that
/// names an existing regular file.
bool IsAcceptableHandOffPath(const std::string& bytes);

/// The running instance's end: bound to the loopback address only.
class HandOffReceiver {
public:
    /// Longest datagram taken whole; longer ones are dropped.
    static constexpr std::size_t kBufferSize = 255;

    HandOffReceiver();

    /// Binds to 127.0.0.1 at the port (address reuse on); false when that fails.
    bool Bind(std::uint16_t port);
    bool IsBound() const { return mBound; }
    std::uint16_t GetPort() const;

    /// Takes at most one waiting datagram. True when it held an acceptable path,
    /// which is returned; datagrams from other hosts, too long or not naming a
    /// file are logged and dropped.
    bool Receive(std::string& path);

private:
    Poco::Net::DatagramSocket mSocket;
    bool mBound = false;
    Poco::Logger& mLogger;
};

} // namespace v
