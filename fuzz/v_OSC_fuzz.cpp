// OSC packets as they arrive in datagrams: size test, bundle walk (nested bundles too) and message
// parse. Every message raised is read back completely, so that an argument reaching past the
// packet would be caught by the address sanitizer.

#include "FuzzSupport.h"
#include "v_net/v_OSC.h"

#include <Poco/Logger.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

class FuzzSocket : public v::OSCSocket {
public:
    FuzzSocket() : v::OSCSocket(nullptr) {
        mMessage.AddHandler(v::EventHandler<FuzzSocket, Poco::SharedPtr<v::OSCReceivedMessage>>(
            this, &FuzzSocket::OnMessage));
    }

    bool OnMessage(void*, Poco::SharedPtr<v::OSCReceivedMessage>& message) {
        const osc::ReceivedMessage& m = message->GetMessage();
        mSum += std::strlen(m.AddressPattern());
        for (auto it = m.ArgumentsBegin(); it != m.ArgumentsEnd(); ++it) {
            switch (it->TypeTag()) {
            case osc::STRING_TYPE_TAG:
                mSum += std::strlen(it->AsStringUnchecked());
                break;
            case osc::SYMBOL_TYPE_TAG:
                mSum += std::strlen(it->AsSymbolUnchecked());
                break;
            case osc::BLOB_TYPE_TAG: {
                const void* data = nullptr;
                osc::osc_bundle_element_size_t size = 0;
                it->AsBlobUnchecked(data, size);
                const auto* bytes = static_cast<const unsigned char*>(data);
                for (osc::osc_bundle_element_size_t i = 0; i < size; ++i) {
                    mSum += bytes[i];
                }
                break;
            }
            case osc::INT32_TYPE_TAG:
                mSum += static_cast<std::size_t>(it->AsInt32Unchecked());
                break;
            case osc::DOUBLE_TYPE_TAG:
                mSum += static_cast<std::size_t>(it->AsDoubleUnchecked() != 0.0);
                break;
            case osc::INT64_TYPE_TAG:
                mSum += static_cast<std::size_t>(it->AsInt64Unchecked());
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    std::size_t mSum = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzQuietLogs();
    // The receive thread hands over a copy of exactly the datagram's bytes.
    std::vector<char> packet(data, data + size);
    FuzzSocket socket;
    try {
        socket.DispatchPacket(packet.data(), packet.size(), Poco::Net::SocketAddress(), Poco::Timestamp());
    } catch (const osc::Exception&) {
    }
    return 0;
}
