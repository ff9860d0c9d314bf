// Heartbeats reach the editing instance from any computer of the network: whatever messages a
// client sends, the server's turn reads them all, never crashing or hanging, and answers exactly
// the heartbeats. A heartbeat is a message of the prefix and a version, nothing more or less: the
// current version joins the client (answered with the document, once), another version is answered
// with a heartbeat, anything else is dropped without an answer.
//
// The input is the client's messages: a 0x01 byte ends a frame with more to come, a 0x00 byte (or
// the end) ends a message. Each input runs on a new DEALER connected on loopback to a server started
// once on a port picked then; a heartbeat of another version sent last marks the end, and the
// answers, in order, must be those the rule gives. The server's clock stands still during an input
// (no heartbeat of its own) and moves on before the next, which makes the last input's client lost.
#include "FuzzSupport.h"
#include "editor/ZBControlFactory.h"
#include "network/ZBEditorNetworkHost.h"
#include "network/ZBEditorNetworkProtocol.h"
#include "network/ZBEditorServer.h"

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <zmq.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Far beyond what any input needs, even on a loaded machine: only answers that never come reach it.
constexpr std::chrono::seconds kDeadline{60};
// Enough messages to reach every rule several times; the rest of a longer input is not sent.
constexpr size_t kMostMessages = 64;

class ClockHost : public ZBEditorNetworkHost {
public:
    Poco::Timestamp Now() override { return mNow; }
    void Advance(std::chrono::milliseconds step) {
        mNow += static_cast<Poco::Timestamp::TimeDiff>(step.count()) * 1000;
    }

private:
    Poco::Timestamp mNow;
};

std::vector<std::vector<std::string>> SplitMessages(const uint8_t* data, size_t size) {
    std::vector<std::vector<std::string>> messages(1, std::vector<std::string>(1));
    for (size_t i = 0; i < size && messages.size() <= kMostMessages; ++i) {
        if (data[i] == 0x00)
            messages.emplace_back(1);
        else if (data[i] == 0x01)
            messages.back().emplace_back();
        else
            messages.back().back() += static_cast<char>(data[i]);
    }
    if (messages.size() > kMostMessages)
        messages.resize(kMostMessages);
    return messages;
}

// The payload kinds the server answers the messages with, in order.
std::string ExpectedAnswers(const std::vector<std::vector<std::string>>& messages) {
    std::string kinds;
    bool joined = false;
    for (const auto& frames : messages) {
        if (frames.size() != 2 || !ZBEditorNetwork::Is(frames[0], ZBEditorNetwork::kPrefix))
            continue;
        if (!ZBEditorNetwork::Is(frames[1], ZBEditorNetwork::kVersion))
            kinds += ZBEditorNetwork::HEARTBEAT;
        else if (!joined)
            kinds += ZBEditorNetwork::SNAPSHOT;
        joined = joined || ZBEditorNetwork::Is(frames[1], ZBEditorNetwork::kVersion);
    }
    return kinds;
}

} // namespace

// The server, started on a free port and following a document with a fader.
struct Ground {
    ClockHost host;
    ZBEditorServer server{host};
    zmq::context_t context;
    std::string endpoint;

    Ground() {
        ZBDocument::Ptr document(new ZBDocument());
        document->GetRoot()->AddChild(ZBControlFactory::CreateControl(ZBControlType::FADER));
        host.ReplaceActiveDocument(document);
        Poco::Net::ServerSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0));
        const int port = probe.address().port();
        probe.close();
        server.SetPortRange(port, port + 50);
        server.Start();
        FuzzCheck(server.IsStarted());
        endpoint = "tcp://127.0.0.1:" + std::to_string(server.GetPort());
    }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuietLogs();
    static Ground ground;
    // The last input's client is lost in this turn.
    ground.host.Advance(2 * ZBEditorNetwork::kTimeout);
    ground.server.Update();
    FuzzCheck(ground.server.GetClientCount() == 0);

    std::vector<std::vector<std::string>> messages = SplitMessages(data, size);
    messages.push_back({std::string(ZBEditorNetwork::kPrefix), "end"});
    const std::string expected = ExpectedAnswers(messages);

    zmq::socket_t client(ground.context, zmq::socket_type::dealer);
    client.set(zmq::sockopt::linger, 0);
    client.connect(ground.endpoint);
    for (const auto& frames : messages) {
        for (size_t i = 0; i < frames.size(); ++i)
            (void)client.send(zmq::buffer(frames[i]),
                              i + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none);
    }

    std::string answers;
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (answers.size() < expected.size()) {
        ground.server.Update();
        zmq::pollitem_t item{client.handle(), 0, ZMQ_POLLIN, 0};
        zmq::poll(&item, 1, std::chrono::milliseconds(1));
        zmq::message_t frame;
        std::vector<std::string> frames;
        bool surplus = false;
        while (ZBEditorNetwork::ReadMessage(client, frame, 3, frames, surplus)) {
            FuzzCheck(frames.size() == 3 && !surplus && frames[2].size() >= 1);
            answers += frames[2][0];
        }
        FuzzCheck(std::chrono::steady_clock::now() < deadline);
    }
    FuzzCheck(answers == expected);
    return 0;
}
