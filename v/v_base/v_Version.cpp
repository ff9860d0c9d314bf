/*
 * Reads a version by trimming the text, cutting it at the first blank, splitting it at dots and
 * parsing the pieces in order; printing gives all four numbers.
 */
#include "v_base/v_Version.h"

#include <Poco/Format.h>
#include <Poco/NumberParser.h>
#include <Poco/String.h>

#include <vector>

namespace v {

namespace {

// Keeps empty pieces so that positions hold: "1..3" gives "1", "" and "3". Text without a dot
// gives one piece, and a trailing dot gives an empty last one.
std::vector<std::string> SplitAtDots(const std::string& text) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    for (;;) {
        const auto dot = text.find('.', start);
        if (dot == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

} // namespace

Version Version::Parse(const std::string& input) {
    Version version;
    std::string text = Poco::trim(input);
    // A blank after the first character ends the version ("1.2.3 beta" reads as "1.2.3").
    const auto blank = text.find_first_of(" \t", 1);
    if (blank != std::string::npos) {
        text = Poco::trimRight(text.substr(0, blank));
    }
    if (text.empty()) {
        return version;
    }
    const std::vector<std::string> pieces = SplitAtDots(text);
    unsigned int* fields[4] = {&version.mMajor, &version.mMinor, &version.mPatch, &version.mBuild};
    for (std::size_t i = 0; i < pieces.size() && i < 4; ++i) {
        unsigned int value = 0;
        // Leading white space and "+" are accepted, "," works as a thousands separator.
        if (Poco::NumberParser::tryParseUnsigned(pieces[i], value, ',')) {
            *fields[i] = value;
        }
    }
    return version;
}

std::string Version::ToString() const {
    return Poco::format("%?d.%?d.%?d.%?d", mMajor, mMinor, mPatch, mBuild);
}

} // namespace v
