// Routing incoming OSC and MIDI in a document of 1000 faders (10 groups of 100, each fader with
// one OSC message "/groupG/faderF/x" and one control change), beside a floor: one
// std::unordered_map lookup of the whole address, the least any router has to do to find its
// target. The address tree lookups alone (literal and with a wildcard segment) and the complete
// receive path (lookup, flags, argument conversion, value change with its event) are measured,
// the latter also with an onValueChanged script on the receiving control.

#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"
#include "editor/ZBControlFactory.h"
#include "model/ZBControlEnvironment.h"
#include "routing/ZBRouter.h"
#include "v_net/v_OSC.h"

#include <Poco/Logger.h>
#include <Poco/Net/SocketAddress.h>

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

using S = ZBMessagePartSource;
using T = ValueType;

struct Document {
    Document() {
        Poco::Logger::root().setLevel(Poco::Message::PRIO_ERROR);
        for (int g = 0; g < 10; ++g) {
            ZBControl::Ptr group = ZBControlFactory::CreateControl(ZBControlType::GROUP);
            group->SetName("group" + std::to_string(g));
            for (int f = 0; f < 100; ++f) {
                ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER);
                fader->SetName("fader" + std::to_string(f));
                v::RefPtr<ZBOSCMessageDesc> osc(new ZBOSCMessageDesc());
                osc->SetPath({ZBOSCMessagePart(S::CONSTANT, "/"),
                              ZBOSCMessagePart(S::PROPERTY, "parent.name"),
                              ZBOSCMessagePart(S::CONSTANT, "/"), ZBOSCMessagePart(S::PROPERTY, "name"),
                              ZBOSCMessagePart(S::CONSTANT, "/x")});
                osc->SetArguments({ZBOSCMessagePart(S::VALUE, "x", T::FLOAT, 0.0f, 1.0f)});
                fader->GetOSCMessages().push_back(osc);
                v::RefPtr<ZBMIDIMessageDesc> midi(new ZBMIDIMessageDesc(v::MIDIMessage::CONTROLCHANGE));
                midi->GetMessage().SetChannel(g);
                midi->GetMessage().SetData1(f);
                midi->GetValues()[ZBMIDIMessageDesc::DATA2] = ZBMIDIMessageValue{S::VALUE, "x", 0, 127};
                fader->GetMIDIMessages().push_back(midi);
                floor.emplace("/group" + std::to_string(g) + "/fader" + std::to_string(f) + "/x",
                              fader.get());
                group->AddChild(fader);
            }
            document->GetRoot()->AddChild(group);
        }
        document->RebuildRoutes();
    }

    TestEnvironment environment;
    ZBDocument::Ptr document{environment.MakeDocument()};
    std::unordered_map<std::string, ZBControl*> floor;
};

Document& GetDocument() {
    static Document document;
    return document;
}

Poco::SharedPtr<v::OSCReceivedMessage> Message(const std::string& address, float value) {
    v::OSCOutboundPacket packet(256);
    packet.GetStream() << osc::BeginMessage(address.c_str()) << value << osc::EndMessage;
    return new v::OSCReceivedMessage(packet.GetData(), packet.GetSize(), Poco::Net::SocketAddress());
}

const char* const kAddress = "/group7/fader42/x";

void BM_Floor_UnorderedMapLookup(benchmark::State& state) {
    Document& document = GetDocument();
    // The address is read out of a received message as text, as the router does.
    auto message = Message(kAddress, 0.5f);
    for (auto _ : state) {
        auto it = document.floor.find(message->GetMessage().AddressPattern());
        benchmark::DoNotOptimize(it);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Floor_UnorderedMapLookup);

void BM_OSCTreeFind_Literal(benchmark::State& state) {
    const ZBOSCTree& tree = GetDocument().document->GetRouter().GetOSCTree();
    for (auto _ : state) {
        ZBOSCTree::Result result = tree.Find(kAddress);
        benchmark::DoNotOptimize(result.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OSCTreeFind_Literal);

void BM_OSCTreeFind_WildcardOverHundred(benchmark::State& state) {
    const ZBOSCTree& tree = GetDocument().document->GetRouter().GetOSCTree();
    for (auto _ : state) {
        ZBOSCTree::Result result = tree.Find("/group7/*/x");
        benchmark::DoNotOptimize(result.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OSCTreeFind_WildcardOverHundred);

// Routes kAddress with two alternating values, so that every route changes the value.
void RouteAlternately(benchmark::State& state, ZBRouter& router) {
    auto low = Message(kAddress, 0.25f);
    auto high = Message(kAddress, 0.75f);
    const ZBConnectionBits<10> arrival = ZBConnectionBits<10>::FromString("1");
    bool flip = false;
    for (auto _ : state) {
        router.OnReceiveOSC(flip ? high : low, arrival);
        flip = !flip;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RouteOSC(benchmark::State& state) {
    RouteAlternately(state, GetDocument().document->GetRouter());
}
BENCHMARK(BM_RouteOSC);

void BM_RouteMIDI(benchmark::State& state) {
    ZBRouter& router = GetDocument().document->GetRouter();
    Poco::SharedPtr<v::MIDIMessage> low = new v::MIDIMessage(7, v::MIDIMessage::CONTROLCHANGE, 42, 10);
    Poco::SharedPtr<v::MIDIMessage> high = new v::MIDIMessage(7, v::MIDIMessage::CONTROLCHANGE, 42, 100);
    const ZBConnectionBits<10> arrival = ZBConnectionBits<10>::FromString("1");
    bool flip = false;
    for (auto _ : state) {
        router.OnReceiveMIDI(flip ? high : low, arrival);
        flip = !flip;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RouteMIDI);

// The same receive path into a fader whose script has onValueChanged, which runs on every change.
// Registered last: its own document replaces the shared one as the active document.
void BM_RouteOSC_WithOnValueChangedScript(benchmark::State& state) {
    TestEnvironment environment;
    ZBDocument::Ptr document = environment.MakeDocument();
    ZBControl::Ptr fader = ZBControlFactory::CreateControl(ZBControlType::FADER, document.get());
    fader->SetName("fader");
    v::RefPtr<ZBOSCMessageDesc> osc(new ZBOSCMessageDesc());
    osc->SetPath({ZBOSCMessagePart(S::CONSTANT, kAddress)});
    osc->SetArguments({ZBOSCMessagePart(S::VALUE, "x", T::FLOAT, 0.0f, 1.0f)});
    fader->GetOSCMessages().push_back(osc);
    fader->GetScriptRuntime().SetSource(
        "local n = 0\nfunction onValueChanged(key) if key == 'x' then n = n + 1 end end\n");
    fader->GetScriptRuntime().Compile(true);
    document->GetRoot()->AddChild(fader);
    document->RebuildRoutes();
    if (!fader->GetScriptRuntime().GetErrorText().empty())
        state.SkipWithError(fader->GetScriptRuntime().GetErrorText().c_str());
    RouteAlternately(state, document->GetRouter());
    if (fader->GetValueFloat("x") != 0.25f && fader->GetValueFloat("x") != 0.75f)
        state.SkipWithError("the value did not follow");
}
BENCHMARK(BM_RouteOSC_WithOnValueChangedScript);

} // namespace
