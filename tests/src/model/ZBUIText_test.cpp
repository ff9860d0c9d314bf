/*
 * Checks the table of interface texts: which integer settings pick which language, what selected
 * rows read in English and Japanese, and what holds for the whole table. Lookups come in two
 * forms: one names the language explicitly, the other follows the process-wide choice made through
 * SetLanguage. Tests of the second form must set the language first or rely on the English that
 * the fixture puts back. Literal expectations cover chosen rows, while a loop up to kRowCount
 * compares the two languages for every row.
 */
#include "model/ZBUIText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Restores English after each test: the language is process-wide.
class UIText : public ::testing::Test {
protected:
    void TearDown() override { ZBUIText::SetLanguage(0); }
};

// Counts non-overlapping matches, since each search resumes behind the last match. In "%s samples
// (%s ms)" the part "%s" is found at 0 and, searching from 2, at 12, which gives 2. The part must
// not be empty: the position would then never advance and the loop would not end.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The order of the cases matters, because each starts from the language the previous one left. The
// 2 after a 1 shows that an unknown value goes back to English instead of keeping Japanese, and
// the second 1 that Japanese can be chosen again. 2, -1 and 256 would fail if any nonzero value
// meant Japanese.
TEST_F(UIText, OnlyTheValueOneChoosesJapanese) {
    const struct {
        int value;
        ZBUILanguage::Type language;
    } cases[] = {{0, ZBUILanguage::ENGLISH},  {1, ZBUILanguage::JAPANESE}, {2, ZBUILanguage::ENGLISH},
                 {-1, ZBUILanguage::ENGLISH}, {1, ZBUILanguage::JAPANESE}, {256, ZBUILanguage::ENGLISH}};
    for (const auto& c : cases) {
        ZBUIText::SetLanguage(c.value);
        EXPECT_EQ(ZBUIText::GetLanguage(), c.language) << c.value;
        EXPECT_EQ(ZBUIText::Get(ZBUITextRow::FILE),
                  c.language == ZBUILanguage::JAPANESE ? "ファイル" : "File")
            << c.value;
        EXPECT_EQ(ZBUIText::Get(ZBUITextRow::QUIT),
                  c.language == ZBUILanguage::JAPANESE ? "Sondrellを終了" : "Quit Sondrell")
            << c.value;
    }
}

TEST_F(UIText, TheNamedRowsReadAsListed) {
    const struct {
        ZBUITextRow::Type row;
        const char* english;
        const char* japanese;
    } rows[] = {
        {ZBUITextRow::LANGUAGE, "Language", "言語"},
        {ZBUITextRow::FILE, "File", "ファイル"},
        {ZBUITextRow::NEW, "New", "新規プロジェクト"},
        {ZBUITextRow::CLEAR_MENU, "Clear Menu", "メニューをクリア"},
        {ZBUITextRow::QUIT, "Quit Sondrell", "Sondrellを終了"},
        {ZBUITextRow::NAME, "Name", "タイトル"},
        {ZBUITextRow::CONNECTIONS, "Connections", "接続"},
        {ZBUITextRow::CONNECTIONS_DIALOG, "Connections", "接続設定"},
        {ZBUITextRow::ENABLED, "Enabled", "オン"},
        {ZBUITextRow::DISABLED, "Disabled", "オフ"},
        {ZBUITextRow::DISPLAY_OUTPUT, "Output", "最終画像"},
        {ZBUITextRow::ALWAYS, "Always", "表示"},
        {ZBUITextRow::NEVER, "Never", "隠す"},
        {ZBUITextRow::MIDI, "MIDI", "MIDI"},
        {ZBUITextRow::OSC, "OSC", "OSC"},
        {ZBUITextRow::NONE, "<< none >>", "<< なし >>"},
        {ZBUITextRow::SAMPLES_AND_MILLISECONDS, "%s samples (%s ms)", "%s サンプル (%s ミリ秒)"},
        {ZBUITextRow::UPDATE_AVAILABLE, "Update available", "アップデートがあります"},
        {ZBUITextRow::UNSAVED_CHANGES, "The project has been modified!\nDo you want to save your changes?",
         "プロジェクトが変更されました。\nこのプロジェクトを保存しますか？"},
        {ZBUITextRow::CLOSE_BUTTON, "Close", "閉じる"},
        {ZBUITextRow::OK, "OK", "OK"},
        {ZBUITextRow::PREVIOUS, "Previous", "前へ"},
    };
    for (const auto& r : rows) {
        // The language is passed explicitly, so these results do not depend on SetLanguage.
        EXPECT_EQ(ZBUIText::Get(r.row, ZBUILanguage::ENGLISH), r.english) << r.row;
        EXPECT_EQ(ZBUIText::Get(r.row, ZBUILanguage::JAPANESE), r.japanese) << r.row;
    }
    // One English text, two translations.
    EXPECT_EQ(ZBUIText::Get(ZBUITextRow::CONNECTIONS, ZBUILanguage::ENGLISH),
              ZBUIText::Get(ZBUITextRow::CONNECTIONS_DIALOG, ZBUILanguage::ENGLISH));
    // The differing translations are why the two rows cannot be merged, though their English is
    // equal.
    EXPECT_NE(ZBUIText::Get(ZBUITextRow::CONNECTIONS, ZBUILanguage::JAPANESE),
              ZBUIText::Get(ZBUITextRow::CONNECTIONS_DIALOG, ZBUILanguage::JAPANESE));
}

TEST_F(UIText, EveryRowHasBothTextsWithTheSamePlaceholdersAndLineFeeds) {
    size_t translated = 0;
    for (size_t row = 0; row < ZBUIText::kRowCount; ++row) {
        const std::string& english = ZBUIText::Get(row, ZBUILanguage::ENGLISH);
        const std::string& japanese = ZBUIText::Get(row, ZBUILanguage::JAPANESE);
        EXPECT_FALSE(english.empty()) << row;
        EXPECT_FALSE(japanese.empty()) << row;
        // Only the number of placeholders is compared, so a translation may move them within the
        // sentence.
        EXPECT_EQ(Count(english, "%s"), Count(japanese, "%s")) << row;
        EXPECT_EQ(Count(english, "\n"), Count(japanese, "\n")) << row;
        // Identical texts are allowed for at most four rows, as the strict comparison after the
        // loop demands. MIDI, OSC and OK are three such rows.
        if (english != japanese)
            ++translated;
    }
    // Only names of formats and the like stay as they are.
    EXPECT_GT(translated, ZBUIText::kRowCount - 5);
    // Fixed counts are needed beside the loop, which would still pass if both languages lost the
    // same placeholder or line feed.
    EXPECT_EQ(Count(ZBUIText::Get(ZBUITextRow::SAMPLES_AND_MILLISECONDS, ZBUILanguage::JAPANESE), "%s"), 2u);
    EXPECT_EQ(Count(ZBUIText::Get(ZBUITextRow::NEWER_VERSION_DETAILS, ZBUILanguage::JAPANESE), "%s"), 3u);
    EXPECT_EQ(Count(ZBUIText::Get(ZBUITextRow::UPDATE_INFORMATION_FAILED, ZBUILanguage::JAPANESE), "\n"), 1u);
}

TEST_F(UIText, ARowPastTheEndReadsEmpty) {
    // Pins the last row, so appending a row to the table means changing this text too.
    EXPECT_EQ(ZBUIText::Get(ZBUIText::kRowCount - 1), "Previous");
    EXPECT_EQ(ZBUIText::Get(ZBUIText::kRowCount), "");
    // Repeats the out-of-range lookup in Japanese, far beyond the end rather than just one past
    // it.
    ZBUIText::SetLanguage(1);
    EXPECT_EQ(ZBUIText::Get(100000), "");
}

} // namespace
