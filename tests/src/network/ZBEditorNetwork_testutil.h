#pragma once

// The editor network's test ground: a host whose clock the test sets, a scripted ZeroMQ peer (a
// python3-zmq DEALER or ROUTER driven over pipes, started by the test) and small helpers.

#include "BuildPaths.h"
#include "network/ZBEditorNetworkHost.h"

#include <Poco/Net/ServerSocket.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// A host with a document of its own and a clock that moves only when told; the documents received
// are made in the environment it is given (kept by the caller), else as without an application.
class TestNetworkHost : public ZBEditorNetworkHost {
public:
    explicit TestNetworkHost(const ZBDocumentEnvironment* environment = nullptr)
        : mEnvironment(environment) {}
    Poco::Timestamp Now() override { return mNow; }
    const ZBDocumentEnvironment& GetDocumentEnvironment() override {
        return mEnvironment != nullptr ? *mEnvironment : ZBEditorNetworkHost::GetDocumentEnvironment();
    }
    /// Moves the clock on by the milliseconds.
    void Advance(int milliseconds) { mNow += static_cast<Poco::Timestamp::TimeDiff>(milliseconds) * 1000; }
    void ResetPointers() override { ++resets; }
    void ReleaseControlPointers(const ZBControl* /*control*/) override { ++releases; }
    void ShowReceiveError(const std::string& text) override { receiveErrors.push_back(text); }

    int resets = 0;
    int releases = 0;
    std::vector<std::string> receiveErrors;

private:
    const ZBDocumentEnvironment* mEnvironment;
    Poco::Timestamp mNow;
};

// A chain of that many groups, each inside the one before, below the control, with the IDs prefix0,
// prefix1, ...; the deepest group.
inline ZBControl::Ptr NestGroups(const ZBControl::Ptr& below, int count, const std::string& prefix = "nest") {
    ZBControl::Ptr parent = below;
    for (int i = 0; i < count; ++i) {
        ZBControl::Ptr group(new ZBControl(ZBControlType::GROUP, v::Rectangle<float>(0, 0, 10, 10),
                                           v::ColorRGBA(0, 0, 0, 1), prefix + std::to_string(i)));
        parent->AddChild(group);
        parent = group;
    }
    return parent;
}

// A loopback port that was free a moment ago.
inline int FreePort() {
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("0.0.0.0", 0));
    const int port = socket.address().port();
    socket.close();
    return port;
}

inline std::string HexOf(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text.empty() ? "-" : text;
}

inline std::string BytesOf(const std::string& hex) {
    if (hex == "-")
        return std::string();
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// A python3-zmq peer (tests/src/network/editor_network_peer.py) run by Debian's own interpreter.
class ScriptedPeer {
public:
    ScriptedPeer()
        : mInput(new Poco::Pipe), mOutput(new Poco::Pipe),
          mProcess(Poco::Process::launch("/usr/bin/python3", {buildpaths::EditorNetworkPeer()}, mInput.get(),
                                         mOutput.get(), nullptr)),
          mWriter(*mInput), mReader(*mOutput) {}
    ~ScriptedPeer() {
        mWriter << "quit" << std::endl;
        mInput->close(Poco::Pipe::CLOSE_WRITE);
        Poco::Process::wait(mProcess);
    }

    /// A DEALER connected to the port on loopback.
    void Dealer(int port) { EXPECT_EQ(Command("dealer tcp://127.0.0.1:" + std::to_string(port)), "ok"); }
    /// A ROUTER on a free loopback port; returns the port.
    int Router() {
        const std::string reply = Command("router");
        return reply.rfind("port ", 0) == 0 ? std::stoi(reply.substr(5)) : 0;
    }
    /// Sends one message; "@" stands for the identity last received (a ROUTER's).
    void Send(const std::vector<std::string>& frames) {
        std::string line = "send";
        for (const std::string& frame : frames)
            line += " " + (frame == "@" ? frame : HexOf(frame));
        EXPECT_EQ(Command(line), "ok");
    }
    /// The next message within the milliseconds, frame by frame.
    std::optional<std::vector<std::string>> Receive(int milliseconds) {
        const std::string reply = Command("recv " + std::to_string(milliseconds));
        if (reply.rfind("msg ", 0) != 0)
            return std::nullopt;
        std::istringstream words(reply.substr(4));
        std::vector<std::string> frames;
        for (std::string word; words >> word;)
            frames.push_back(BytesOf(word));
        return frames;
    }

private:
    std::string Command(const std::string& line) {
        mWriter << line << std::endl;
        std::string reply;
        std::getline(mReader, reply);
        return reply;
    }

    std::unique_ptr<Poco::Pipe> mInput;
    std::unique_ptr<Poco::Pipe> mOutput;
    Poco::ProcessHandle mProcess;
    Poco::PipeOutputStream mWriter;
    Poco::PipeInputStream mReader;
};
