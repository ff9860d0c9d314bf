#pragma once

// The text forms of the two script-runtime settings a user chooses: "script.access.invalid" (what
// a script's wrong use of the API does) and "script.runtime.timeout" (the time limit in play mode).
// Both readers upper-case their input first. Any thread; nothing fails.

#include <string>

/// Invalid script access action: "ERROR" 0, "WARN" 1, "IGNORE" 2; any other text 1.
int ScriptAccessInvalidFromString(const std::string& text);
/// 0 "ERROR", 2 "IGNORE", any other value "WARN".
std::string ScriptAccessInvalidToString(int action);
/// Script time limit in milliseconds: "SHORT" 200, "LONG" 2000; any other text 200.
int ScriptRuntimeTimeoutFromString(const std::string& text);
/// 2000 "LONG", 4000 "EDITOR" (the editor's own limit), any other value "SHORT".
std::string ScriptRuntimeTimeoutToString(int timeoutMs);
