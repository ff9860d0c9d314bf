#include <v_gui/v_GUIListModelSorter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using v::CompareNatural;

TEST(CompareNatural, OrdersNumbersByValueAndDigitsFirst) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"a2", "a10", -1},
        {"a10", "b1", -1},
        {"9", "a", -1},
        {"a", "9", 1},
        {"abc", "ab", 1},
        {"ab", "abc", -1},
        {"same", "same", 0},
        {"", "", 0},
        {"", "x", -1},
        {"x", "", 1},
        {"B", "a", -1},
        {"item007", "item7", 0},
        {"item007x", "item7y", -1},
        {"0", "00", 0},
        {"x10y2", "x10y10", -1},
        // Runs longer than any machine integer compare by length, then digit by digit.
        {"n99999999999999999999", "n100000000000000000000", -1},
        {"n12345678901234567890", "n12345678901234567891", -1},
        {"n4294967296", "n1", 1},
        {"n00000000000000000000000001", "n2", -1},
        // Bytes of 0x80 and above count as negative and sort before ASCII letters.
        {"\xc3\xa9", "e", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareNatural(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareNatural(std::string(c.a), std::string(c.b)), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareNatural(std::string(c.a), c.b), c.expected);
        EXPECT_EQ(CompareNatural(c.a, std::string(c.b)), c.expected);
    }
}

TEST(CompareNatural, IsAntisymmetricAndTransitiveOverRandomTexts) {
    std::mt19937 random(29);
    const std::string alphabet = "0012999ab";
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i) {
        std::string t;
        const int length = static_cast<int>(random() % 25);
        for (int j = 0; j < length; ++j)
            t += alphabet[random() % alphabet.size()];
        texts.push_back(t);
    }
    for (const auto& a : texts) {
        for (const auto& b : texts)
            ASSERT_EQ(CompareNatural(a, b), -CompareNatural(b, a)) << a << " vs " << b;
    }
    // A sort by the comparison must leave every neighbour pair in order, and any three texts
    // in order must be in order at both ends.
    std::vector<std::string> sorted = texts;
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& x, const std::string& y) { return CompareNatural(x, y) < 0; });
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i)
        ASSERT_LE(CompareNatural(sorted[i], sorted[i + 1]), 0) << sorted[i] << " vs " << sorted[i + 1];
    for (std::size_t i = 0; i < 60; ++i) {
        for (std::size_t j = 0; j < 60; ++j) {
            for (std::size_t k = 0; k < 60; ++k) {
                const auto& a = texts[i];
                const auto& b = texts[j];
                const auto& c = texts[k];
                if (CompareNatural(a, b) <= 0 && CompareNatural(b, c) <= 0) {
                    ASSERT_LE(CompareNatural(a, c), 0) << a << " " << b << " " << c;
                }
            }
        }
    }
}

class SorterTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* text : {"row10", "row2", "alpha", "row1"})
            rows.push_back({{"x", text}, {}});
    }
    // The second cell of each row, in the order given.
    std::vector<std::string> Order(const std::vector<std::size_t>& order) const {
        std::vector<std::string> out;
        for (std::size_t i : order)
            out.push_back(rows[i].texts[1]);
        return out;
    }
    static std::vector<std::size_t> Identity(std::size_t n) {
        std::vector<std::size_t> order(n);
        for (std::size_t i = 0; i < n; ++i)
            order[i] = i;
        return order;
    }
    std::vector<v::GUIListRow> rows;
};

TEST_F(SorterTest, TextSorterOrdersByTheColumnAndReversesForDescending) {
    v::GUIListModelSorterText sorter;
    std::vector<std::size_t> order = Identity(rows.size());
    sorter.Sort(order, rows, 1, true);
    EXPECT_EQ(Order(order), (std::vector<std::string>{"alpha", "row1", "row2", "row10"}));
    order = Identity(rows.size());
    sorter.Sort(order, rows, 1, false);
    EXPECT_EQ(Order(order), (std::vector<std::string>{"row10", "row2", "row1", "alpha"}));
    // A column no row has sorts every row as an empty text: nothing is lost or duplicated, and rows
    // of equal texts keep their order.
    order = {2, 0, 3, 1};
    sorter.Sort(order, rows, 7, true);
    EXPECT_EQ(order, (std::vector<std::size_t>{2, 0, 3, 1}));
    EXPECT_EQ(rows[0].GetText(7), "");
    EXPECT_EQ(rows[0].GetText(0), "x");
}

} // namespace
