// MIDI bytes arrive from devices, virtual ports, OSC arguments and documents: splitting any buffer
// stays inside it, and every message found keeps its byte and text forms.
#include "FuzzSupport.h"
#include "v_midi/v_MIDIMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<v::MIDIMessage> messages = v::MIDIMessage::ParseAll(data, size);
    size_t consumed = 0;
    v::MIDIRPNDetector detector;
    for (const v::MIDIMessage& message : messages) {
        FuzzCheck(message.GetType() != 0);
        FuzzCheck(message.GetSize() > 0);
        consumed += static_cast<size_t>(message.GetSize());
        FuzzCheck(consumed <= size);
        // The bytes and the hex text give the same message back.
        const std::vector<uint8_t> bytes = message.GetBytes();
        FuzzCheck(bytes.size() == static_cast<size_t>(message.GetSize()));
        FuzzCheck(v::MIDIMessage(bytes.data(), bytes.size()).Equals(message));
        FuzzCheck(v::MIDIMessage::FromHexString(message.ToHexString()).Equals(message));
        if (message.GetType() != v::MIDIMessage::SYSTEMEXCLUSIVE)
            FuzzCheck(v::MIDIMessage(message.Pack()).Equals(message));
        v::MIDIRPNMessage rpn;
        if (detector.Process(message, rpn)) {
            FuzzCheck(rpn.GetParameter() >= 0 && rpn.GetParameter() < 16384);
            FuzzCheck(rpn.GetValue() >= 0 && rpn.GetValue() < 16384);
            FuzzCheck(rpn.ToMessages().size() == 6);
        }
    }

    const std::string text(reinterpret_cast<const char*>(data), size);
    const v::MIDIMessage fromText = v::MIDIMessage::FromHexString(text);
    fromText.ToHexString();
    if (size >= 4) {
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i)
            word |= static_cast<uint32_t>(data[i]) << (8 * i);
        v::MIDIMessage packed(word);
        packed.GetSize();
    }
    return 0;
}
