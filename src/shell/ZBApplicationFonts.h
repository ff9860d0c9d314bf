#pragma once

// The faces the application opens at start-up, by the names it opens them under. Four are
// embedded in the program; the CJK face is the system's file, mapped read-only once for the
// life of the process (it is too large to carry in every build). Main thread; the list is made
// on the first call and never changes afterwards. A missing CJK file is logged once as an
// error on "zb" and leaves that entry without data; opening it then fails and its id stays -1.

#include <cstddef>
#include <string>
#include <vector>

namespace ZB {

/// One face: its name for OpenFontMemory and its bytes (null when they could not be had).
struct ApplicationFont {
    std::string name;
    const unsigned char* data;
    std::size_t size;
};

/// Where the CJK face is read from.
inline constexpr const char* kCJKFontPath = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

/// "DejaVuSansMono", "UbuntuRegular", "NotoEmoji", "IcoMoonFree" and "NotoSansCJKjp", in that order.
const std::vector<ApplicationFont>& GetApplicationFonts();

/// The face of that name, or null.
const ApplicationFont* FindApplicationFont(const std::string& name);

/// The bytes of a file mapped read-only for the life of the process; null (logged as an error
/// on "zb") when it cannot be mapped. Used for the CJK face; exposed so tests can name a file.
ApplicationFont MapFontFile(const std::string& name, const std::string& path);

} // namespace ZB
