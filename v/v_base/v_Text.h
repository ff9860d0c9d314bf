#pragma once

// The framework's text toolbox. Text inside the program is UTF-8 in byte strings with LF line ends.
// All functions are stateless and may be called from any thread.

#include <Poco/UTFString.h>

#include <cstdint>
#include <string>
#include <vector>

namespace v {

/// UTF-16 text as the platform's wide-character interfaces take it.
using WideString = Poco::UTF16String;

// The platform's line end for text files and the clipboard.
#ifdef _WIN32
inline constexpr const char* kPlatformLineEnd = "\r\n";
#else
inline constexpr const char* kPlatformLineEnd = "\n";
#endif

/// Conversions.
WideString ToWide(const std::string& utf8);
std::string FromWide(const WideString& wide);
std::string ConvertLineEndingsToLF(const std::string& text);
std::string ConvertLineEndingsToPlatform(const std::string& text);

/// Code-point operations: positions and counts are in code points. Bad input gives 0, the empty text or
/// an unchanged text instead of a failure (UTF8Reverse excepted).
size_t UTF8Length(const std::string& text);
bool IsValidUTF8(const std::string& text);
std::string UTF8Substring(const std::string& text, int start, int count = -1);
void UTF8Insert(std::string& text, const std::string& insert, int position);
void UTF8Erase(std::string& text, int position, int count = -1);
std::string UTF8Reverse(const std::string& text); // throws the UTF-8 library's exception on invalid text
std::string ReplaceInvalidUTF8(const std::string& text);
std::string StripNonASCII(const std::string& text);
/// A copy with only the ASCII letters a-z turned into A-Z (or A-Z into a-z); every other byte, UTF-8
/// sequences included, stays as it is, whatever the locale.
std::string ToUpperASCII(std::string text);
std::string ToLowerASCII(std::string text);

/// Formatting.
std::string ExpandTabs(const std::string& text, int tabWidth, int startColumn = 0);
size_t CountLeading(const std::string& text, char c);
std::string PadString(const std::string& text, char fill, size_t width, bool right);
void PadStringInPlace(std::string& text, char fill, size_t width, bool right);
std::vector<std::string> SplitBySize(const std::string& text, size_t size);
std::string BytesToHexString(const std::string& bytes);
std::string QuoteString(const std::string& bytes);
uint32_t HashDJB2(const char* text);
uint32_t HashSDBM(const char* text);

/// Text files: read with CR LF, CR and LF turned into LF; written with the platform line end.
/// File errors are the file library's exceptions (see ReadFile and WriteFile).
std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& text, const std::string& path);

} // namespace v
