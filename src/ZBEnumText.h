#pragma once

#include <string>

/// A copy of the text with the ASCII letters a-z turned into A-Z; every other byte, UTF-8
/// sequences included, stays as it is. The enumeration readers compare names against it.
std::string ZBUpperCaseASCII(const std::string& text);
