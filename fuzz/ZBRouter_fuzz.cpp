// Incoming input routed into a small document in CONTROL_SURFACE mode. The bytes are taken as
// an OSC packet (bundles are taken apart) whose messages go through the router's OSC path, and
// the first bytes also as MIDI (parsed from the bytes and as raw numbers, in range or not) and as
// one gamepad input with an arbitrary float. Controls listen under literal addresses, with values
// and properties of every type as targets, every argument conversion, empty scale ranges and a
// script that reads the whole message table.

#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "model/ZBControlEnvironment.h"
#include "routing/ZBRouter.h"
#include "scriptapi/ZBScriptAPI_testutil.h"
#include "v_net/v_OSC.h"

#include <Poco/Logger.h>
#include <Poco/Net/SocketAddress.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using S = ZBMessagePartSource;
using T = ValueType;

// Built once and kept for all inputs. Values and properties written by one input are still there
// for the next, so a result can depend on the inputs before it.
struct Fixture {
    Fixture() {
        Poco::Logger::root().setLevel(Poco::Message::PRIO_FATAL);
        const int32_t conversions[] = {T::BOOLEAN, T::INTEGER, T::FLOAT, T::STRING, T::COLOR, T::RECTANGLE};
        // The third name holds the characters OSC patterns use for alternatives, the fourth a
        // two-byte UTF-8 character. The number of names must not exceed the length of the kinds
        // table below, which is read with the same index.
        const char* names[] = {"a", "b", "{c,d}", "e\xC3\xA9"};
        int index = 0;
        for (const char* name : names) {
            ZBControl::Ptr control = ZBControlFactory::CreateControl(ZBControlType::FADER);
            control->SetName(name);
            ZBControlValue text(T::STRING);
            control->GetValueMap().emplace("s", text);
            control->GetValueMap().emplace("b", ZBControlValue(T::BOOLEAN));
            ZBControlValue whole(T::INTEGER);
            whole.SetUnbounded();
            control->GetValueMap().emplace("n", whole);

            v::RefPtr<ZBOSCMessageDesc> osc(new ZBOSCMessageDesc());
            // The parts join to addresses such as /a/x and /b/x.
            osc->SetPath({ZBOSCMessagePart(S::CONSTANT, "/"), ZBOSCMessagePart(S::PROPERTY, "name"),
                          ZBOSCMessagePart(S::CONSTANT, "/x")});
            // The order counts: the first four are values of the control, the rest are properties,
            // some of them reaching a component or the parent through a dot.
            const char* targets[] = {"x", "s", "b", "n", "color", "color.g", "frame.x", "name", "parent.tag"};
            int k = 0;
            for (const char* target : targets) {
                const bool property = k >= 4;
                // Targets 0, 3 and 6 (x, n and frame.x) get the range 1 to 1, whose width of zero
                // the scaling has to cope with.
                const float low = (k % 3 == 0) ? 1.0f : 0.0f; // some empty ranges
                // Shifting by the control's index gives each target a different conversion on each
                // of the four controls. For the second control, color.g has k = 5, and (5 + 1) % 6
                // picks BOOLEAN.
                osc->GetArguments().emplace_back(property ? S::PROPERTY : S::VALUE, target,
                                                 static_cast<T::Type>(conversions[(k + index) % 6]), low,
                                                 1.0f);
                ++k;
            }
            control->GetOSCMessages().push_back(osc);

            const int32_t kinds[] = {v::MIDIMessage::NOTE_ON, v::MIDIMessage::CONTROLCHANGE,
                                     v::MIDIMessage::PROGRAMCHANGE, v::MIDIMessage::PITCHBEND};
            v::RefPtr<ZBMIDIMessageDesc> midi(new ZBMIDIMessageDesc(kinds[index]));
            midi->GetMessage().SetData1(7 * index);
            // The slot that carries the value depends on the kind of message, so it is asked for
            // and not fixed.
            const int slot = ZBMIDIMessageDesc::GetValueSlot(kinds[index]);
            midi->GetValues()[slot] =
                ZBMIDIMessageValue{index == 2 ? S::PROPERTY : S::VALUE, index == 2 ? "color.b" : "x", 0u,
                                   index == 3 ? 0u : 127u};
            control->GetMIDIMessages().push_back(midi);

            v::RefPtr<ZBGamePadMessageDesc> pad(new ZBGamePadMessageDesc());
            pad->SetType(static_cast<v::GamePadInput::Type>(index));
            pad->SetConversion(static_cast<T::Type>(conversions[index]));
            // Controls 0 and 2 write the value x, controls 1 and 3 the property frame.w, with the
            // first four conversions in turn.
            pad->SetTargetType(index % 2 == 0 ? S::VALUE : S::PROPERTY);
            pad->SetTargetVar(index % 2 == 0 ? "x" : "frame.w");
            control->GetGamePadMessages().push_back(pad);

            if (index == 1) {
                control->GetScriptRuntime().SetSource(
                    "function onReceiveOSC(m, c)\n"
                    "  local n = 0\n"
                    "  for i, a in ipairs(m[2]) do if a.value ~= nil then n = n + 1 end end\n"
                    "  return m[1] == '/b/x/stop'\n"
                    "end\n"
                    "function onReceiveMIDI(m, c) return #m == 3 and m[3] == 1 end\n");
                // Passing true runs the text, which defines the two callbacks; a mere syntax check
                // would leave them undefined.
                control->GetScriptRuntime().Compile(true);
            }
            document->GetRoot()->AddChild(control);
            ++index;
        }
        // Done once, after the last control is attached with all its messages, so that the routes
        // cover all four.
        document->RebuildRoutes();
    }

    // CONTROL_SURFACE mode, the document active.
    // Its scripts run with the application's script API, as in the program's documents.
    zbtest::WithScriptAPI<TestEnvironment> environment;
    // Members are initialised in the order they are declared, so the environment has to stay above
    // the document made from it. Both are ready when the constructor's body runs.
    ZBDocument::Ptr document{environment.MakeDocument()};
};

// Borrows the socket class's own packet parsing without any network traffic: the run calls
// DispatchPacket, and each message it reports comes back through the handler to the router.
class FuzzSocket : public v::OSCSocket {
public:
    explicit FuzzSocket(ZBRouter& router) : v::OSCSocket(nullptr), mRouter(router) {
        mMessage.AddHandler(v::EventHandler<FuzzSocket, Poco::SharedPtr<v::OSCReceivedMessage>>(
            this, &FuzzSocket::OnMessage));
    }

    bool OnMessage(void*, Poco::SharedPtr<v::OSCReceivedMessage>& message) {
        // OSC messages count as arriving on all ten connections, whereas the MIDI calls below use
        // a mask that varies with the input.
        mRouter.OnReceiveOSC(message, ZBConnectionBits<10>::All());
        return false;
    }

private:
    ZBRouter& mRouter;
};

// Reads four bytes, highest first, and counts bytes past the end as 0: with only 01 02 left the
// result is 0x01020000. Four FF bytes give -1, so negative numbers occur too.
int32_t ReadInt(const std::uint8_t* data, std::size_t size, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | (offset + i < size ? data[offset + i] : 0u);
    return static_cast<int32_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    ZBRouter& router = fixture.document->GetRouter();

    std::vector<char> packet(data, data + size);
    FuzzSocket socket(router);
    // A malformed packet is an expected outcome, and the MIDI and gamepad parts still run after
    // it. Other exceptions are not caught and end the run.
    try {
        socket.DispatchPacket(packet.data(), packet.size(), Poco::Net::SocketAddress(), Poco::Timestamp());
    } catch (const osc::Exception&) {
    }

    // An even size gives the text 01, an odd one 11.
    const ZBConnectionBits<10> arrival = ZBConnectionBits<10>::FromString(std::to_string(size % 2) + "1");
    router.OnReceiveMIDI(new v::MIDIMessage(data, size), arrival);
    // The lines below read the first four bytes directly, and copy as many into the float.
    if (size >= 4) {
        // The masks keep a channel of 0 to 15 and a status without its channel bits (0x93 becomes
        // 0x90), but the two data bytes may exceed MIDI's limit of 127.
        router.OnReceiveMIDI(new v::MIDIMessage(data[1] & 0x0F, data[0] & 0xF0, data[2], data[3]), arrival);
        // Here nothing is masked. An input of just four bytes fills only the second argument, and
        // the other three are 0.
        router.OnReceiveMIDI(new v::MIDIMessage(ReadInt(data, size, 4), ReadInt(data, size, 0),
                                                ReadInt(data, size, 8), ReadInt(data, size, 12)),
                             arrival);
        float value = 0.0f;
        // Copying the bytes allows any bit pattern, including infinities and NaN.
        std::memcpy(&value, data, sizeof(value));
        // The input number is 0 to 23, while the controls listen for types 0 to 3: a last byte of
        // 50 gives 2, the third control's type.
        router.OnReceiveGamePad(0, data[size - 1] % 24, value, ZBConnectionBits<4>::FromString("1"));
    }
    return 0;
}
