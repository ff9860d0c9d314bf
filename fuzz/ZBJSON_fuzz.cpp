// JSON text comes from scripts that read it from the network or from documents: any text turns into
// Lua tables or nil without crashing, and what json.fromTable writes of those tables reads back
// into the same text.
#include "FuzzSupport.h"
#include "lua/ZBLua.h"
#include "scriptapi/ZBScriptJSON.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// text -> table -> text; false when the text gives no table.
bool RoundTrip(lua_State* L, const std::string& text, std::string& out) {
    bool table = false;
    const int status = ZBLua::Protect(L, [&](lua_State* S) {
        ZBScriptJSON::PushTable(S, text);
        table = lua_istable(S, -1);
        if (table)
            out = ZBScriptJSON::FromTable(S, -1);
        lua_pop(S, 1);
    });
    // Within the memory budget the conversions never fail.
    FuzzCheck(status == 0 || status == LUA_ERRMEM);
    return status == 0 && table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ZBLua::Budget budget;
    budget.limit = size_t(64) * 1024 * 1024;
    lua_State* L = ZBLua::NewState(&budget);
    FuzzCheck(L != nullptr);
    FuzzCheck(ZBLua::Protect(L, [](lua_State* S) {
                  luaL_openlibs(S);
                  ZBScriptJSON::Register(S);
              }) == 0);

    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string first;
    if (RoundTrip(L, text, first)) {
        // What was written reads back as a table and is written again unchanged.
        std::string second;
        FuzzCheck(RoundTrip(L, first, second));
        FuzzCheck(second == first);
    }
    lua_close(L);
    return 0;
}
