// One value change of a fader that sends one MIDI and one OSC message through the router and the
// connection set, beside a floor in the same run: the same MIDI message and OSC packet built and
// sent directly through the same MIDI back end and the same kind of socket. The OSC datagrams go to
// a loopback socket that nobody reads; the MIDI output drops what it gets.

#include "ZBNullConnectionsHost.h"
#include "connections/ZBConnections.h"
#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "model/ZBControlEnvironment.h"
#include "routing/ZBRouter.h"
#include "v_events/v_Event.h"
#include "v_midi/native/v_MIDI_JUCE.h"
#include "v_midi/native/v_MIDI_LOOPBACK.h"
#include "v_midi/native/v_VirtualMIDI_LOOPBACK.h"
#include "v_midi/v_MIDI.h"
#include "v_net/v_OSC.h"

#include <Poco/Logger.h>
#include <Poco/Net/DatagramSocket.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// One output, "Out", that drops every message.
class DroppingDevices : public v::MIDIDevices {
public:
    std::string GetName() const override { return "Dropping"; }
    std::vector<v::MIDIDeviceInfo> GetInputDevices() override { return {}; }
    std::vector<v::MIDIDeviceInfo> GetOutputDevices() override { return {{"Out", "out"}}; }
    std::unique_ptr<v::MIDIInputDevice> OpenInput(const std::string&, v::MIDIInputCallback*) override {
        return nullptr;
    }
    std::unique_ptr<v::MIDIOutputDevice> OpenOutput(const std::string&) override {
        class Output : public v::MIDIOutputDevice {
        public:
            void Send(const uint8_t* bytes, size_t length) override {
                benchmark::DoNotOptimize(bytes[length - 1]);
            }
        };
        return std::make_unique<Output>();
    }
};

Poco::Net::SocketAddress Sink() {
    static Poco::Net::DatagramSocket sink(Poco::Net::SocketAddress("127.0.0.1", 0));
    return sink.address();
}

// The MIDI back end, the set with OSC connection 1 to the sink and MIDI connection 1 to "Out".
struct Rig {
    Rig() {
        Poco::Logger::get("zb.Connections").setLevel(Poco::Message::PRIO_WARNING);
        Poco::Logger::get("v.juce.PdrMIDI").setLevel(Poco::Message::PRIO_WARNING);
        v::PdrMIDI::Options options;
        options.devices = std::make_unique<DroppingDevices>();
        options.virtualLibrary = std::make_unique<v::LoopbackVirtualMIDILibrary>();
        options.queue = nullptr;
        options.audio = false;
        options.thread = false;
        midi = std::make_unique<v::PdrMIDI>(std::move(options));
        set = std::make_unique<ZBConnections>(std::make_unique<ZBNullConnectionsHost>(midi.get()));
        ZBConnections::OSCList osc(ZBConnections::kOSCCount);
        const Poco::Net::SocketAddress to = Sink();
        osc[0].enabled = true;
        osc[0].host = to.host().toString();
        osc[0].portOut = to.port();
        osc[0].zeroConfPreset = ZBZeroConfPreset::DISABLED;
        set->AssignOSCConnections(osc);
        ZBConnections::MIDIList list(ZBConnections::kMIDICount);
        list[0] = {true, "Out", ""};
        set->AssignMIDIConnections(list);
        set->AssignBridgeConnections(ZBConnections::BridgeList(ZBConnections::kBridgeCount));
        set->Start();
    }
    ~Rig() {
        set->Stop();
        set.reset();
        midi.reset();
    }

    std::unique_ptr<v::PdrMIDI> midi;
    std::unique_ptr<ZBConnections> set;
};

void BuildOSC(v::OSCOutboundPacket& packet, float value) {
    packet.Clear();
    packet << osc::BeginMessage("/page1/fader3") << value << osc::EndMessage;
}

// Floor: the control-change message and the packet built and sent directly.
void BM_BuildAndSendDirectly(benchmark::State& state) {
    Rig rig;
    v::OSCOutboundPacket packet(ZBRouter::kPacketSize);
    v::OSCUDPSocket socket(0, 1, nullptr);
    const Poco::Net::SocketAddress to = Sink();
    v::MIDIEndpoint* output = rig.midi->FindOutput("Out");
    float value = 0.0f;
    for (auto _ : state) {
        value = value >= 1.0f ? 0.0f : value + 0.001f;
        const v::MIDIMessage message(0, v::MIDIMessage::CONTROLCHANGE, 3,
                                     static_cast<int32_t>(std::lround(value * 127.0f)));
        rig.midi->Send(output, message);
        BuildOSC(packet, value);
        socket.Send(to, packet);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildAndSendDirectly);

// A touch change of the fader's value: the router tests the matrix and the triggers, builds both
// messages from their descriptions and hands them to the set.
void BM_ValueChangeSendsMIDIAndOSC(benchmark::State& state) {
    Rig rig;
    TestEnvironment environment; // control-surface mode, the document active
    ZBDocument::Ptr document = environment.MakeDocument();
    document->GetRouter().SetConnections(rig.set.get());
    ZBControl::Ptr page = ZBControlFactory::CreateControl(ZBControlType::GROUP, document.get());
    page->SetName("page1");
    ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER, document.get());
    fader->SetName("fader3");
    page->AddChild(fader);
    document->GetRoot()->AddChild(page);

    v::RefPtr<ZBMIDIMessageDesc> midi(new ZBMIDIMessageDesc(v::MIDIMessage::CONTROLCHANGE));
    midi->GetMessage().SetData1(3);
    midi->GetValues()[ZBMIDIMessageDesc::DATA2] = ZBMIDIMessageValue{ZBMessagePartSource::VALUE, "x", 0, 127};
    midi->GetTriggers()["x"] = ZBTriggerCondition::ANY;
    fader->GetMIDIMessages().push_back(midi);
    v::RefPtr<ZBOSCMessageDesc> osc(new ZBOSCMessageDesc());
    osc->SetPath({ZBOSCMessagePart(ZBMessagePartSource::CONSTANT, "/"),
                  ZBOSCMessagePart(ZBMessagePartSource::PROPERTY, "parent.name"),
                  ZBOSCMessagePart(ZBMessagePartSource::CONSTANT, "/"),
                  ZBOSCMessagePart(ZBMessagePartSource::PROPERTY, "name")});
    osc->SetArguments({ZBOSCMessagePart(ZBMessagePartSource::VALUE, "x", ValueType::FLOAT)});
    osc->GetTriggers()["x"] = ZBTriggerCondition::ANY;
    fader->GetOSCMessages().push_back(osc);
    document->RebuildRoutes();

    float value = 0.0f;
    for (auto _ : state) {
        value = value >= 1.0f ? 0.0f : value + 0.001f;
        fader->SetValue<float>("x", value, ZBValueSource::TOUCH);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValueChangeSendsMIDIAndOSC);

} // namespace
