#pragma once

// The MCP server: an endpoint on the local host whose requests the main thread answers each
// frame. Until the endpoint itself exists it keeps the calls that start and stop it, so that its
// owner's reactions can be followed. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

class ZBMCPServer {
public:
    ZBMCPServer();
    /// Stops the endpoint.
    ~ZBMCPServer();

    /// Starts the endpoint on the local host at the port.
    void Start(int32_t port);
    /// Stops the endpoint; harmless when stopped.
    void Stop();
    /// Answers the queued requests.
    void ProcessRequests();

    bool IsRunning() const { return mRunning; }
    /// The port of the running endpoint, or 0.
    int32_t GetPort() const { return mRunning ? mPort : 0; }
    /// The start and stop calls in order: "Stop" and "Start <port>".
    const std::vector<std::string>& GetCalls() const { return mCalls; }
    void ClearCalls() { mCalls.clear(); }

private:
    bool mRunning = false;
    int32_t mPort = 0;
    std::vector<std::string> mCalls;
};
