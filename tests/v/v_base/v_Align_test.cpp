/*
 * Checks the conversions between alignment names and their integer codes. Names match in either
 * case, and unknown or empty text gives 0.
 */
#include "v_base/v_Align.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Align, TextForms) {
    const std::vector<std::pair<std::string, int>> horizontal = {{"LEFT", 1}, {"center", 2}, {"Right", 3},
                                                                 {"NONE", 0}, {"", 0},       {"middle", 0}};
    for (const auto& [text, code] : horizontal) {
        EXPECT_EQ(v::AlignH::FromString(text), code) << text;
    }
    const std::vector<std::pair<std::string, int>> vertical = {
        {"TOP", 1}, {"middle", 2}, {"Bottom", 3}, {"center", 0}, {"", 0}};
    for (const auto& [text, code] : vertical) {
        EXPECT_EQ(v::AlignV::FromString(text), code) << text;
    }
    // Here 0 is also the code of NORTH, so the unknown "up" cannot be told from it.
    const std::vector<std::pair<std::string, int>> orientation = {
        {"NORTH", 0}, {"east", 1}, {"South", 2}, {"WEST", 3}, {"up", 0}};
    for (const auto& [text, code] : orientation) {
        EXPECT_EQ(v::Orientation::FromString(text), code) << text;
    }
    // Runs one step past both ends of the codes 1 to 3. Those survive the trip to text and back;
    // -1, 0 and 4 become "NONE", which reads back as 0.
    for (int code = -1; code <= 4; ++code) {
        const std::string h = v::AlignH::ToString(code);
        const std::string vt = v::AlignV::ToString(code);
        EXPECT_EQ(v::AlignH::FromString(h), code >= 1 && code <= 3 ? code : 0);
        EXPECT_EQ(v::AlignV::FromString(vt), code >= 1 && code <= 3 ? code : 0);
        if (code < 1 || code > 3) {
            EXPECT_EQ(h, "NONE");
            EXPECT_EQ(vt, "NONE");
        }
    }
}

} // namespace
