#include "mcp/ZBMCPServer.h"

ZBMCPServer::ZBMCPServer() = default;

ZBMCPServer::~ZBMCPServer() {
    Stop();
}

void ZBMCPServer::Start(int32_t /*port*/) {}

void ZBMCPServer::Stop() {}

void ZBMCPServer::ProcessRequests() {}
