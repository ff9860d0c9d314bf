// OSC over TCP: the first input byte picks the framing and the read sizes, the rest is the byte
// stream, appended to a 65536-byte receive buffer in reads as a receive thread makes them and
// decoded after every read. Decoded packets go through the same dispatch as the sockets'.

#include "FuzzSupport.h"
#include "v_net/v_OSC.h"

#include <Poco/FIFOBuffer.h>
#include <Poco/Logger.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

class FuzzSocket : public v::OSCSocket, public v::OSCPacketSink {
public:
    FuzzSocket() : v::OSCSocket(nullptr) {}
    void OnPacket(const char* data, std::size_t size) override {
        try {
            DispatchPacket(data, size, Poco::Net::SocketAddress(), Poco::Timestamp());
        } catch (const osc::Exception&) {
        }
    }
    void OnPacketError(const std::string&) override {}
    void OnStreamBroken(const std::string&) override { broken = true; }
    bool broken = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzQuietLogs();
    if (size == 0) {
        return 0;
    }
    const int framing = data[0] % 3;
    const std::size_t chunk = 1 + (data[0] >> 2) * 37;
    Poco::FIFOBuffer buffer(v::kTCPReceiveBufferSize);
    v::OSCStreamDecoder decoder(framing);
    FuzzSocket socket;
    const char* p = reinterpret_cast<const char*>(data + 1);
    std::size_t left = size - 1;
    while (left > 0 && !socket.broken) {
        const std::size_t n = std::min({chunk, left, buffer.available()});
        if (n == 0) {
            break; // a full buffer ends the connection
        }
        buffer.write(p, n);
        p += n;
        left -= n;
        decoder.Decode(buffer, socket);
    }
    // A broken stream has dropped everything it held; the connection would end here.
    FuzzCheck(!socket.broken || buffer.used() == 0);
    return 0;
}
