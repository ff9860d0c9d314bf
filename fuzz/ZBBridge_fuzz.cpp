// Bridge messages: any datagram that parses as an OSC message and is a bridge MIDI message is
// read as MIDI; a message that reads is written the bridge's way and reads back the same.

#include "connections/ZBBridge.h"

#include "v_net/v_OSC.h"

#include <Poco/Net/SocketAddress.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Poco::Net::SocketAddress sender("127.0.0.1", 12101);
    std::unique_ptr<v::OSCReceivedMessage> received;
    try {
        received = std::make_unique<v::OSCReceivedMessage>(reinterpret_cast<const char*>(data), size, sender);
    } catch (const std::exception&) {
        return 0;
    }
    const v::MIDIMessage message = ZBBridge::ReadMIDI(received->GetMessage());
    if (!ZBBridge::IsMIDIMessage(received->GetMessage()) || message.GetSize() <= 0)
        return 0;

    static v::OSCOutboundPacket packet(70000);
    ZBBridge::WriteMIDI(packet, message);
    const v::OSCReceivedMessage again(packet.GetData(), packet.GetSize(), sender);
    if (!ZBBridge::IsMIDIMessage(again.GetMessage()))
        std::abort();
    if (!ZBBridge::ReadMIDI(again.GetMessage()).Equals(message))
        std::abort();
    return 0;
}
