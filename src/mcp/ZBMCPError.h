#pragma once

// The failure of an MCP argument reader or tool, in words meant for the calling assistant: its one
// message reaches the client unchanged (as a tool result marked as an error, or as a JSON-RPC error
// outside a tool).

#include <stdexcept>
#include <string>

class ZBMCPError : public std::runtime_error {
public:
    explicit ZBMCPError(const std::string& message) : std::runtime_error(message) {}
};
