/*
 * Upper-cases by plain byte comparison, so the locale has no influence.
 */
#include "ZBEnumText.h"

std::string ZBUpperCaseASCII(const std::string& text) {
    std::string upper = text;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}
