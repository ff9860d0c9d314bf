/*
 * Keeps a list of recorded calls and a table of failures to inject, both in one process-wide state
 * without locking. Record appends while tracing is on; TakeFailure works whether tracing is on or
 * off.
 */
#include "v_renderer_dx9/d3d9/v_D3D9Trace.h"

#include <map>
#include <utility>

namespace d3d9trace {

namespace {

struct Failure {
    HRESULT code = D3D_OK;
    int count = 0;
};

struct State {
    bool tracing = false;
    std::vector<Call> calls;
    std::map<std::string, Failure, std::less<>> failures;
};

State& GetState() {
    static State state;
    return state;
}

} // namespace

void Start() {
    GetState().calls.clear();
    GetState().tracing = true;
}

std::vector<Call> Stop() {
    GetState().tracing = false;
    // Moves the list out and leaves an empty one, so a second Stop returns nothing.
    return std::exchange(GetState().calls, {});
}

const std::vector<Call>& Calls() {
    return GetState().calls;
}

std::vector<Call> CallsOf(const std::string& name) {
    std::vector<Call> out;
    for (const Call& call : GetState().calls) {
        if (call.name == name) {
            out.push_back(call);
        }
    }
    return out;
}

void FailNext(const std::string& name, HRESULT code, int count) {
    if (count <= 0) {
        GetState().failures.erase(name);
        return;
    }
    // Replaces an earlier entry for the name; counts do not add up.
    GetState().failures[name] = {code, count};
}

void ClearFailures() {
    GetState().failures.clear();
}

bool IsTracing() {
    return GetState().tracing;
}

void Record(const char* name, std::vector<std::int64_t> args) {
    if (GetState().tracing) {
        GetState().calls.push_back({name, std::move(args)});
    }
}

HRESULT TakeFailure(const char* name) {
    auto& failures = GetState().failures;
    if (failures.empty()) {
        return D3D_OK;
    }
    // The map's transparent comparison allows a lookup by string_view without building a string.
    const auto found = failures.find(std::string_view(name));
    if (found == failures.end()) {
        return D3D_OK;
    }
    const HRESULT code = found->second.code;
    // With a count of 2, two calls get the code, and the second erases the entry.
    if (--found->second.count <= 0) {
        failures.erase(found);
    }
    return code;
}

} // namespace d3d9trace
