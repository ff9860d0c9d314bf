#include "mcp/ZBMCPServer.h"

ZBMCPServer::ZBMCPServer() = default;

ZBMCPServer::~ZBMCPServer() {
    Stop();
}

void ZBMCPServer::Start(int32_t port) {
    mCalls.push_back("Start " + std::to_string(port));
    mRunning = true;
    mPort = port;
}

void ZBMCPServer::Stop() {
    mCalls.push_back("Stop");
    mRunning = false;
}

void ZBMCPServer::ProcessRequests() {}
