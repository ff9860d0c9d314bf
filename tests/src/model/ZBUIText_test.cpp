#include "model/ZBUIText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Restores English after each test: the language is process-wide.
class UIText : public ::testing::Test {
protected:
    void TearDown() override { ZBUIText::SetLanguage(0); }
};

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

TEST_F(UIText, OnlyTheValueOneChoosesJapanese) {
    const struct {
        int value;
        ZBUILanguage::Type language;
    } cases[] = {{0, ZBUILanguage::ENGLISH},  {1, ZBUILanguage::JAPANESE}, {2, ZBUILanguage::ENGLISH},
                 {-1, ZBUILanguage::ENGLISH}, {1, ZBUILanguage::JAPANESE}, {256, ZBUILanguage::ENGLISH}};
    for (const auto& c : cases) {
        ZBUIText::SetLanguage(c.value);
        EXPECT_EQ(ZBUIText::GetLanguage(), c.language) << c.value;
        EXPECT_EQ(ZBUIText::Get(1), c.language == ZBUILanguage::JAPANESE ? "ファイル" : "File") << c.value;
        EXPECT_EQ(ZBUIText::Get(13),
                  c.language == ZBUILanguage::JAPANESE ? "Sondrellを終了" : "Quit Sondrell")
            << c.value;
    }
}

TEST_F(UIText, TheGivenRowsReadAsListed) {
    const struct {
        size_t row;
        const char* english;
        const char* japanese;
    } rows[] = {
        {0, "Language", "言語"},
        {1, "File", "ファイル"},
        {2, "New", "新規プロジェクト"},
        {5, "Clear Menu", "メニューをクリア"},
        {13, "Quit Sondrell", "Sondrellを終了"},
        {60, "Name", "タイトル"},
        {92, "Connections", "接続"},
        {93, "Connections", "接続設定"},
        {111, "Enabled", "オン"},
        {112, "Disabled", "オフ"},
        {117, "Output", "最終画像"},
        {159, "Always", "表示"},
        {160, "Never", "隠す"},
        {172, "MIDI", "MIDI"},
        {173, "OSC", "OSC"},
        {182, "<< none >>", "<< なし >>"},
        {184, "%s samples (%s ms)", "%s サンプル (%s ミリ秒)"},
        {195, "Update available", "アップデートがあります"},
        {199, "The project has been modified!\nDo you want to save your changes?",
         "プロジェクトが変更されました。\nこのプロジェクトを保存しますか？"},
        {203, "Close", "閉じる"},
        {206, "OK", "OK"},
        {238, "Previous", "前へ"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(ZBUIText::Get(r.row, ZBUILanguage::ENGLISH), r.english) << r.row;
        EXPECT_EQ(ZBUIText::Get(r.row, ZBUILanguage::JAPANESE), r.japanese) << r.row;
    }
    // One English text, two translations.
    EXPECT_EQ(ZBUIText::Get(92, ZBUILanguage::ENGLISH), ZBUIText::Get(93, ZBUILanguage::ENGLISH));
    EXPECT_NE(ZBUIText::Get(92, ZBUILanguage::JAPANESE), ZBUIText::Get(93, ZBUILanguage::JAPANESE));
}

TEST_F(UIText, EveryRowHasBothTextsWithTheSamePlaceholdersAndLineFeeds) {
    size_t translated = 0;
    for (size_t row = 0; row < ZBUIText::kRowCount; ++row) {
        const std::string& english = ZBUIText::Get(row, ZBUILanguage::ENGLISH);
        const std::string& japanese = ZBUIText::Get(row, ZBUILanguage::JAPANESE);
        EXPECT_FALSE(english.empty()) << row;
        EXPECT_FALSE(japanese.empty()) << row;
        EXPECT_EQ(Count(english, "%s"), Count(japanese, "%s")) << row;
        EXPECT_EQ(Count(english, "\n"), Count(japanese, "\n")) << row;
        if (english != japanese)
            ++translated;
    }
    // Only names of formats and the like stay as they are.
    EXPECT_GT(translated, ZBUIText::kRowCount - 5);
    EXPECT_EQ(Count(ZBUIText::Get(184, ZBUILanguage::JAPANESE), "%s"), 2u);
    EXPECT_EQ(Count(ZBUIText::Get(101, ZBUILanguage::JAPANESE), "%s"), 3u);
    EXPECT_EQ(Count(ZBUIText::Get(100, ZBUILanguage::JAPANESE), "\n"), 1u);
}

TEST_F(UIText, ARowPastTheEndReadsEmpty) {
    EXPECT_EQ(ZBUIText::Get(ZBUIText::kRowCount - 1), "Previous");
    EXPECT_EQ(ZBUIText::Get(ZBUIText::kRowCount), "");
    ZBUIText::SetLanguage(1);
    EXPECT_EQ(ZBUIText::Get(100000), "");
}

} // namespace
