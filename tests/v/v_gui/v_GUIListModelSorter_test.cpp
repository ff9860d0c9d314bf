#include <v_gui/v_GUILabel.h>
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
        for (const char* text : {"row10", "row2", "alpha", "row1"}) {
            auto* row = new v::GUIView();
            auto* first = new v::GUILabel();
            first->SetText("x");
            row->AddView(first);
            first->Release();
            auto* second = new v::GUILabel();
            second->SetText(text);
            row->AddView(second);
            second->Release();
            rows.push_back(row);
        }
    }
    void TearDown() override {
        for (v::GUIView* row : rows)
            row->Release();
    }
    std::vector<std::string> Order(const std::vector<v::GUIView*>& sequence) const {
        std::vector<std::string> out;
        for (v::GUIView* row : sequence)
            out.push_back(static_cast<v::GUILabel*>(row->GetChild(1))->GetText());
        return out;
    }
    std::vector<v::GUIView*> rows;
};

TEST_F(SorterTest, TextSorterOrdersByTheColumnAndReversesForDescending) {
    v::GUIListModelSorterText<v::GUILabel> sorter;
    std::vector<v::GUIView*> sequence = rows;
    sorter.Sort(sequence, 1, true);
    EXPECT_EQ(Order(sequence), (std::vector<std::string>{"alpha", "row1", "row2", "row10"}));
    sorter.Sort(sequence, 1, false);
    EXPECT_EQ(Order(sequence), (std::vector<std::string>{"row10", "row2", "row1", "alpha"}));
    // A column no row has sorts every row as an empty text: nothing is lost or duplicated.
    sorter.Sort(sequence, 7, true);
    std::vector<v::GUIView*> a = sequence;
    std::vector<v::GUIView*> b = rows;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
}

} // namespace
