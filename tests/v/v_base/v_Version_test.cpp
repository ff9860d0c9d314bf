/*
 * Checks that text parses into four version numbers and that they are written back joined by dots.
 * A part that is absent or unreadable takes its default: 0 for the first three, 1 for the last.
 */
#include "v_base/v_Version.h"

#include <gtest/gtest.h>

namespace {

struct VersionCase {
    const char* text;
    v::Version expected;
};

TEST(Version, ParsesTextIntoFourNumbersWithDefaults) {
    // A comma inside digits is skipped, so "1,000" reads as 1000. A number too large, like a
    // negative one, reads as 0 while the parts after it still count, and a fifth part is ignored.
    const VersionCase cases[] = {
        {"1.2.3.45", {1, 2, 3, 45}}, {"2.1", {2, 1, 0, 1}},           {"x.3", {0, 3, 0, 1}},
        {"", {0, 0, 0, 1}},          {"  7.8.9.10  ", {7, 8, 9, 10}}, {"1.2.3 beta", {1, 2, 3, 1}},
        {"+4.5", {4, 5, 0, 1}},      {"1,000.2", {1000, 2, 0, 1}},    {"-1.2", {0, 2, 0, 1}},
        {"1.2.3.4.5", {1, 2, 3, 4}}, {"99999999999.1", {0, 1, 0, 1}}, {"1..3", {1, 0, 3, 1}},
    };
    for (const VersionCase& c : cases) {
        EXPECT_EQ(v::Version::Parse(c.text), c.expected) << "'" << c.text << "'";
    }
}

TEST(Version, TextFormJoinsTheFourNumbers) {
    EXPECT_EQ(v::Version(1, 2, 3, 45).ToString(), "1.2.3.45");
    EXPECT_EQ(v::Version().ToString(), "0.0.0.1");
    EXPECT_EQ(v::Version("2.1").ToString(), "2.1.0.1");
    EXPECT_EQ(v::Version::Parse(v::Version(4294967295u, 0, 7, 0).ToString()),
              v::Version(4294967295u, 0, 7, 0));
}

} // namespace
