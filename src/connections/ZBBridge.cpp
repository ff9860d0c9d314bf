/*
 * Turns MIDI messages into OSC packets for the bridge program and back, and maps between bridge
 * indexes and interface names. The functions are static and keep no state: a writer replaces the
 * content of the caller's packet, while a receiver asks IsMIDIMessage first and then hands the
 * same message to ReadMIDI, which answers a failed read with an empty message instead of an OSC
 * exception.
 */
#include "connections/ZBBridge.h"

#include "v_base/v_Text.h"
#include "v_net/v_OSC.h"

#include <cstring>

namespace {

constexpr const char* kMIDIAddress = "/midi";
constexpr const char* kSysexAddress = "/sysex";
constexpr const char* kInterfacePrefix = "<Bridge ";

} // namespace

std::string ZBBridge::GetInterfaceName(int index) {
    return kInterfacePrefix + std::to_string(index + 1) + ">";
}

int ZBBridge::FindInterface(const std::string& name) {
    // The first character rules out ordinary port names before any bridge name is built.
    if (name.empty() || name[0] != '<')
        return -1;
    for (int i = 0; i < kCount; ++i) {
        // Whole names are compared, so "<Bridge 3>" gives 2, while "<Bridge 6>" and "<Bridge 1"
        // give -1.
        if (name == GetInterfaceName(i))
            return i;
    }
    return -1;
}

void ZBBridge::WriteGreeting(v::OSCOutboundPacket& packet) {
    packet.Clear();
    packet << osc::BeginMessage("/ping") << osc::EndMessage;
}

void ZBBridge::WriteFarewell(v::OSCOutboundPacket& packet) {
    packet.Clear();
    packet << osc::BeginMessage("/pong") << osc::EndMessage;
}

void ZBBridge::WriteMIDI(v::OSCOutboundPacket& packet, const v::MIDIMessage& message) {
    packet.Clear();
    if (message.GetType() == v::MIDIMessage::SYSTEMEXCLUSIVE) {
        const std::string text = v::BytesToHexString(message.GetSysex());
        packet << osc::BeginMessage(kSysexAddress) << text.c_str() << osc::EndMessage;
    } else {
        packet << osc::BeginMessage(kMIDIAddress) << osc::MidiMessage(message.Pack()) << osc::EndMessage;
    }
}

bool ZBBridge::IsMIDIMessage(const osc::ReceivedMessage& message) {
    const char* address = message.AddressPattern();
    if (address == nullptr)
        return false;
    if (std::strcmp(address, kMIDIAddress) != 0 && std::strcmp(address, kSysexAddress) != 0)
        return false;
    return message.ArgumentCount() == 1;
}

v::MIDIMessage ZBBridge::ReadMIDI(const osc::ReceivedMessage& message) {
    try {
        if (message.ArgumentCount() != 1)
            return v::MIDIMessage();
        const osc::ReceivedMessageArgument argument = *message.ArgumentsBegin();
        // The tag alone decides, not the address: a "/midi" message that carries hex text is read
        // as well.
        switch (argument.TypeTag()) {
        case osc::MIDI_MESSAGE_TYPE_TAG:
            return v::MIDIMessage(static_cast<uint32_t>(argument.AsMidiMessage()));
        case osc::STRING_TYPE_TAG:
            return v::MIDIMessage::FromHexString(argument.AsString());
        default:
            return v::MIDIMessage();
        }
    } catch (const osc::Exception&) {
        return v::MIDIMessage();
    }
}
