#pragma once

// The MCP server: an endpoint on the local host whose requests the main thread answers each
// frame. Main thread only.

#include <cstdint>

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
};
