// Fan-out of one OSC packet to ten UDP connections through the connection set, beside floors in the
// same run: building the packet alone, and building it and making the ten datagram sends directly.
// Every datagram goes to a loopback socket that nobody reads.

#include "ZBNullConnectionsHost.h"
#include "connections/ZBConnections.h"
#include "v_net/v_OSC.h"

#include <Poco/Logger.h>
#include <Poco/Net/DatagramSocket.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

void Build(v::OSCOutboundPacket& packet, float value) {
    packet.Clear();
    packet << osc::BeginMessage("/page1/fader3") << value << osc::EndMessage;
}

// The sink of every datagram.
Poco::Net::SocketAddress Sink() {
    static Poco::Net::DatagramSocket sink(Poco::Net::SocketAddress("127.0.0.1", 0));
    return sink.address();
}

void BM_BuildPacket(benchmark::State& state) {
    v::OSCOutboundPacket packet(ZBConnections::kPacketSize);
    float value = 0.0f;
    for (auto _ : state) {
        Build(packet, value += 0.001f);
        benchmark::DoNotOptimize(packet.GetData());
    }
}
BENCHMARK(BM_BuildPacket);

// Floor of the fan-out: the same ten sends made directly through an OSC socket like the set's
// (dual stack, ephemeral port).
void BM_BuildAndSendTenDirectly(benchmark::State& state) {
    v::OSCOutboundPacket packet(ZBConnections::kPacketSize);
    v::OSCUDPSocket socket(0, 1, nullptr);
    const Poco::Net::SocketAddress to = Sink();
    float value = 0.0f;
    for (auto _ : state) {
        Build(packet, value += 0.001f);
        for (int i = 0; i < 10; ++i)
            socket.Send(to, packet);
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_BuildAndSendTenDirectly);

// The packet built once and handed to the set, which sends it over each of ten enabled UDP
// connections whose bit is set.
void BM_BuildAndSendOSCToTenConnections(benchmark::State& state) {
    Poco::Logger::get("zb.Connections").setLevel(Poco::Message::PRIO_WARNING);
    ZBConnections set(std::make_unique<ZBNullConnectionsHost>());
    ZBConnections::OSCList list(ZBConnections::kOSCCount);
    const Poco::Net::SocketAddress to = Sink();
    for (ZBOSCConnectionDescription& connection : list) {
        connection.enabled = true;
        connection.host = to.host().toString();
        connection.portOut = to.port();
        connection.zeroConfPreset = ZBZeroConfPreset::DISABLED;
    }
    set.AssignOSCConnections(list);
    set.AssignBridgeConnections(ZBConnections::BridgeList(ZBConnections::kBridgeCount));
    set.Start();
    v::OSCOutboundPacket packet(ZBConnections::kPacketSize);
    const ZBConnectionBits<10>& all = ZBConnectionBits<10>::All();
    float value = 0.0f;
    for (auto _ : state) {
        Build(packet, value += 0.001f);
        set.SendOSC(packet, all);
    }
    state.SetItemsProcessed(state.iterations() * 10);
    set.Stop();
}
BENCHMARK(BM_BuildAndSendOSCToTenConnections);

} // namespace
