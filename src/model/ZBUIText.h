#pragma once

// The interface texts of the application in English and Japanese: one fixed table of rows, each an
// English text and its Japanese form, read by row number in the language chosen at start. Rows are
// addressed by number only; one English text may stand in several rows. Texts keep their "%s"
// placeholders and line feeds for the caller to fill in. The language is set once during start-up
// and read from the main thread afterwards.

#include <cstddef>
#include <string>

/// The interface language.
struct ZBUILanguage {
    enum Type {
        ENGLISH = 0,
        JAPANESE = 1,
    };
};

class ZBUIText {
public:
    /// The number of rows of the table.
    static constexpr std::size_t kRowCount = 239;

    /// The row's text in the current language; the empty text for a row past the end.
    static const std::string& Get(std::size_t row);
    /// The row's text in the given language; the empty text for a row past the end.
    static const std::string& Get(std::size_t row, ZBUILanguage::Type language);

    /// Chooses the language from the value of "general.lang": 0 English, 1 Japanese; any other value
    /// (negative ones included) gives English.
    static void SetLanguage(int value);
    static ZBUILanguage::Type GetLanguage();
};
