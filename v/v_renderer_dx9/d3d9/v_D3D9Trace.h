#pragma once

// The call trace and injected failures of the Direct3D-9-shaped layer, for tests.
//
// While tracing is on, every call of the layer that the back end makes is recorded by name with
// its integer and handle arguments in order (floats as their bit patterns, pointers as addresses,
// structures member by member). A failure set for a call name makes the next calls of that name
// return the code without doing anything ("Direct3DCreate9" returns null, "Present" with
// D3DERR_DEVICELOST loses the device). Main thread only.

#include "v_renderer_dx9/d3d9/v_D3D9.h"

#include <cstdint>
#include <string>
#include <vector>

namespace d3d9trace {

struct Call {
    std::string name;
    std::vector<std::int64_t> args;
};

/// Starts recording, dropping what was recorded before.
void Start();
/// Stops recording and hands over the calls recorded since Start.
std::vector<Call> Stop();
/// The calls recorded so far, recording going on.
const std::vector<Call>& Calls();
/// The recorded calls of one name, in order.
std::vector<Call> CallsOf(const std::string& name);
/// Makes the next count calls of name fail with code; count 0 removes the failure.
void FailNext(const std::string& name, HRESULT code, int count = 1);
/// Removes every injected failure.
void ClearFailures();

// Used by the layer itself.
bool IsTracing();
void Record(const char* name, std::vector<std::int64_t> args);
/// The injected code for this call (consuming one count), or D3D_OK when none is set.
HRESULT TakeFailure(const char* name);

} // namespace d3d9trace
