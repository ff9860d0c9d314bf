#pragma once

#include <cstddef>
#include <string>

struct lua_State;

/// The script table json: json.toTable turns JSON text into nested Lua tables, json.fromTable a
/// Lua table into compact JSON text, and json.null stands for JSON null inside Lua tables. Its type,
/// JSON_null, is a global of its own whose new() makes a null equal to no other.
class ZBScriptJSON {
public:
    /// The object every null read from JSON refers to (and json.null itself).
    struct Null {};

    /// Deepest nesting of arrays and objects read or written.
    static constexpr size_t kMaxDepth = 128;
    /// Most values one json.fromTable writes (a table that shares sub-tables many times over
    /// would otherwise take exponential time) and one json.toTable reads.
    static constexpr size_t kMaxValues = 1000000;
    /// Longest text read, and most bytes of text (strings and member names) one json.fromTable
    /// writes: beyond it a text reads as nil, and a table is refused.
    static constexpr size_t kMaxTextSize = size_t(16) * 1024 * 1024;

    /// Sets the globals json and JSON_null.
    static void Register(lua_State* L);

    /// Parses the text and pushes its table; pushes nil when the text is not JSON, is longer than
    /// kMaxTextSize, holds more than kMaxValues values, or its top-level value is no object or array.
    static void PushTable(lua_State* L, const std::string& text);
    /// The compact JSON text of the value at the index (a table); the empty text for any other
    /// value. Throws std::runtime_error (saying why) for a table nested deeper than kMaxDepth, one
    /// that contains itself, one with more than kMaxValues values or more than kMaxTextSize bytes
    /// of text; json.fromTable turns that into a script-log warning and nil.
    static std::string FromTable(lua_State* L, int index);

    /// The process-wide null.
    static Null& GetNull();
};
