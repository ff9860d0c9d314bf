#include <v_base/v_VarMap.h>

#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

namespace {

TEST(VarMap, GetBoolOfAPlainMapConvertsOrDefaults) {
    std::unordered_map<std::string, Poco::Dynamic::Var> map;
    map["on"] = true;
    map["off"] = false;
    map["one"] = 1;
    map["text"] = std::string("true");
    map["empty"] = Poco::Dynamic::Var();
    EXPECT_TRUE(v::VarMap::GetBool(map, "on", false));
    EXPECT_FALSE(v::VarMap::GetBool(map, "off", true));
    EXPECT_TRUE(v::VarMap::GetBool(map, "one", false));
    EXPECT_TRUE(v::VarMap::GetBool(map, "text", false));
    // Absent keys answer the default, whichever it is.
    EXPECT_FALSE(v::VarMap::GetBool(map, "missing", false));
    EXPECT_TRUE(v::VarMap::GetBool(map, "missing", true));
    // A present but empty value is an error, as for the member readers.
    EXPECT_THROW(v::VarMap::GetBool(map, "empty", true), Poco::InvalidAccessException);

    v::VarMap own;
    own.Set("on", true);
    EXPECT_TRUE(own.GetBool("on"));
    EXPECT_TRUE(v::VarMap::GetBool(own, "on", false));
}

} // namespace
