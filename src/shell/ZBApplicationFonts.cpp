/*
 * Builds one table of faces from byte ranges linked into the program and a font file mapped into
 * memory, then serves lookups by name from it. No font bytes are copied: entries point straight
 * into the program image or the mapping, which is why both have to stay in place for the whole
 * run.
 */
#include "shell/ZBApplicationFonts.h"

#include "v_settings/v_Log.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/SharedMemory.h>

#include <memory>

// Bounds of the embedded faces (ZBApplicationFonts_data.cpp, made by the build).
extern "C" const unsigned char zb_font_dejavu_sans_mono[];
// An end symbol marks the position one past the last byte of its face. It is declared as an array
// so that its name yields that address directly.
extern "C" const unsigned char zb_font_dejavu_sans_mono_end[];
extern "C" const unsigned char zb_font_ubuntu_regular[];
extern "C" const unsigned char zb_font_ubuntu_regular_end[];
extern "C" const unsigned char zb_font_noto_emoji[];
extern "C" const unsigned char zb_font_noto_emoji_end[];
extern "C" const unsigned char zb_font_icomoon_free[];
extern "C" const unsigned char zb_font_icomoon_free_end[];

namespace ZB {

namespace {

// The size is the distance between the bounds: 0x1000 to 0x1400 gives 1024 bytes. Both pointers
// must belong to the same face.
ApplicationFont Embedded(const char* name, const unsigned char* begin, const unsigned char* end) {
    return {name, begin, static_cast<std::size_t>(end - begin)};
}

} // namespace

ApplicationFont MapFontFile(const std::string& name, const std::string& path) {
    try {
        const Poco::File file(path);
        // Kept for the life of the process, never unmapped: faces opened from it read it until
        // the end, also while static objects are destroyed.
        static auto* const kept = new std::vector<std::unique_ptr<Poco::SharedMemory>>();
        // A mapping that throws never reaches the list. When the list grows only the owning
        // pointers move, so addresses handed out earlier stay valid. Each successful call adds
        // another mapping, even for a path already mapped.
        kept->push_back(std::make_unique<Poco::SharedMemory>(file, Poco::SharedMemory::AM_READ));
        const Poco::SharedMemory* mapping = kept->back().get();
        return {name, reinterpret_cast<const unsigned char*>(mapping->begin()),
                static_cast<std::size_t>(mapping->end() - mapping->begin())};
    } catch (const Poco::Exception& error) {
        poco_error_f(v::GetLogger("zb"), "Could not map font file '%s' for '%s': %s", path, name,
                     error.displayText());
    }
    // A failed entry keeps its name but has null data and size 0, so the table still holds it in
    // its place.
    return {name, nullptr, 0};
}

const std::vector<ApplicationFont>& GetApplicationFonts() {
    // Filled once, on the first call, so a CJK file that appears later is not picked up. The
    // vector is const, which keeps the entry pointers given out by FindApplicationFont stable.
    static const std::vector<ApplicationFont> fonts = {
        Embedded("DejaVuSansMono", zb_font_dejavu_sans_mono, zb_font_dejavu_sans_mono_end),
        Embedded("UbuntuRegular", zb_font_ubuntu_regular, zb_font_ubuntu_regular_end),
        Embedded("NotoEmoji", zb_font_noto_emoji, zb_font_noto_emoji_end),
        Embedded("IcoMoonFree", zb_font_icomoon_free, zb_font_icomoon_free_end),
        MapFontFile("NotoSansCJKjp", kCJKFontPath),
    };
    return fonts;
}

// The match is exact and case-sensitive. A non-null result may still have null data, as when the
// CJK file could not be mapped.
const ApplicationFont* FindApplicationFont(const std::string& name) {
    for (const ApplicationFont& font : GetApplicationFonts()) {
        if (font.name == name) {
            return &font;
        }
    }
    return nullptr;
}

} // namespace ZB
