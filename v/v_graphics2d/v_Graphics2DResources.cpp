/*
 * Opens fonts through FreeType and keeps their rendered glyphs, together with added images, in one
 * shared single-channel texture atlas. A name or path leads to a font id, the id to a font, and
 * the font to a record per pixel size whose glyphs are rendered and packed on first request. The
 * same atlas holds a small white block that is added first. When a glyph no longer fits, the atlas
 * and all size records are emptied and the generation number changes, so glyph and size pointers
 * last only until then. If FreeType or the atlas cannot be set up, the object still exists and the
 * calls that need them report failure.
 */
#include "v_graphics2d/v_Graphics2DResources.h"

#include "v_app/v_App.h"
#include "v_graphics2d/v_TextureAtlas.h"
#include "v_render/v_RenderDevice.h"
#include "v_settings/v_Log.h"

#include <Poco/Format.h>
#include <Poco/Logger.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace v {

namespace {

// Gives the log an object's address as an integer, so its construct and destruct lines can be
// matched.
Poco::Int64 Identity(const void* object) {
    return static_cast<Poco::Int64>(reinterpret_cast<std::uintptr_t>(object));
}

// The white block's texel row: nine opaque bytes.
constexpr unsigned char kWhiteBlock[9] = {255, 255, 255, 255, 255, 255, 255, 255, 255};

// Generations of size records, unique in the process (main thread only).
std::uint64_t NextGeneration() {
    // The first number handed out is 1, so 0 can stand for no generation seen yet.
    static std::uint64_t last = 0;
    return ++last;
}

} // namespace

// --- Font

Graphics2DFont::Graphics2DFont(FT_FaceRec_* face, std::int32_t id)
    : mFace(face), mId(id), mFixedWidth(FT_IS_FIXED_WIDTH(face)) {
    poco_debug_f(GetLogger("v"), "v.Graphics2DFont: CONSTRUCT: ID[%?d]", Identity(this));
}

// The font owns its face, and FreeType needs the library open to release it. Fonts must therefore
// be destroyed before the library is closed.
Graphics2DFont::~Graphics2DFont() {
    poco_debug_f(GetLogger("v"), "v.Graphics2DFont: DESTRUCT: ID[%?d]", Identity(this));
    FT_Done_Face(mFace);
}

// A face has one current size shared by all its users, so this must run before each load; the
// remembered value makes a repeat free. Width 0 tells FreeType to use the height for both, and
// negative sizes become 0 rather than huge unsigned numbers.
void Graphics2DFont::SetPixelSize(std::int32_t pixelSize) {
    if (pixelSize != mPixelSize) {
        mPixelSize = pixelSize;
        FT_Set_Pixel_Sizes(mFace, 0, static_cast<FT_UInt>(std::max(pixelSize, 0)));
    }
}

// --- Construction

Graphics2DResources& Graphics2DResources::GetInstance() {
    // Built on the first call and destroyed during static destruction, which is why the destructor
    // has to deal with a process that is already ending.
    static Graphics2DResources instance;
    return instance;
}

Graphics2DResources::Graphics2DResources()
    : mGeneration(NextGeneration()), mLogger(GetLogger("v.Graphics2DResources")) {
    poco_debug_f(mLogger, "CONSTRUCT: ID[%?d]", Identity(this));
    // The two steps stand alone: a failed font system does not stop the atlas from being made, and
    // fonts can be opened without an atlas.
    InitFontSystem();
    InitRenderResources();
}

Graphics2DResources::~Graphics2DResources() {
    const App* app = App::GetInstance();
    if (app != nullptr && app->IsExiting()) {
        // The process is ending: FreeType and the faces go with it. They stay reachable from a
        // global, so that a leak check at exit sees them as kept rather than lost.
        static auto* kept =
            new std::pair<std::vector<std::unique_ptr<Graphics2DFont>>, std::unique_ptr<TextureAtlas>>();
        // Moving the pointers out leaves null entries in mFonts, so destroying the map afterwards
        // closes no face.
        for (auto& [id, font] : mFonts) {
            kept->first.push_back(std::move(font));
        }
        kept->second = std::move(mAtlas);
        return;
    }
    poco_debug_f(mLogger, "DESTRUCT: ID[%?d]", Identity(this));
    // Faces go first, because closing the library also frees any face still open and the font
    // destructors would then release it a second time.
    mFonts.clear();
    if (mLibrary != nullptr) {
        FT_Done_FreeType(mLibrary);
    }
}

void Graphics2DResources::InitFontSystem() {
    poco_notice(mLogger, "InitFontSystem...");
    FT_Int major = 0;
    FT_Int minor = 0;
    FT_Int patch = 0;
    if (FT_Init_FreeType(&mLibrary) != 0) {
        // A null library is the mark that OpenFontMemory and OpenFontFile test before they call
        // FreeType.
        mLibrary = nullptr;
        poco_error(mLogger, "Could not init freetype library!\n");
        return;
    }
    FT_Library_Version(mLibrary, &major, &minor, &patch);
    poco_debug_f(mLogger, "Init FreeType: %i.%i.%i...", static_cast<int>(major), static_cast<int>(minor),
                 static_cast<int>(patch));
    poco_notice(mLogger, "Creating internal fonts...");
    const EmbeddedFont internal = GetInternalFont();
    OpenFontMemory("font-internal", internal.data, internal.size);
    poco_notice(mLogger, "Creating internal fonts... DONE!");
    poco_notice(mLogger, "InitFontSystem... DONE!");
}

void Graphics2DResources::InitRenderResources() {
    poco_notice(mLogger, "InitRenderResources...");
    RenderDevice* device = RenderDevice::GetDefaultRenderDevice(true);
    // A missing device counts as a limit of 0. The atlas is square and takes the device's limit up
    // to kMaxAtlasSize; below kMinAtlasSize none is made and mAtlas stays null.
    const std::int32_t reported = device != nullptr ? device->GetCapabilities().maxTextureSize : 0;
    const std::int32_t size = std::min(reported, kMaxAtlasSize);
    if (size < kMinAtlasSize) {
        poco_error_f(mLogger, "No texture atlas: the largest texture is %?d pixels, below %?d", reported,
                     kMinAtlasSize);
        return;
    }
    mAtlas = std::make_unique<TextureAtlas>(TextureAtlas::Size{size, size, 1}, TextureFormat::A8);
    poco_notice_f(mLogger, "Created texture atlas of size %?d", size);
    AddWhiteBlock();
    // The position is fixed instead of being read from the index Add returns, so it holds only
    // while the white block is the first region in an empty atlas. At size 1024 both coordinates
    // are 3/1024, about 0.0029.
    mWhiteTexel = {3.0f * (1.0f / static_cast<float>(size)), 3.0f * (1.0f / static_cast<float>(size))};
    poco_notice(mLogger, "InitRenderResources... DONE!");
}

std::int32_t Graphics2DResources::AddWhiteBlock() {
    return mAtlas != nullptr ? mAtlas->Add({3, 3}, kWhiteBlock) : -1;
}

Texture2D* Graphics2DResources::GetAtlasTexture() const {
    return mAtlas != nullptr ? mAtlas->GetTexture() : nullptr;
}

// --- Fonts

std::int32_t Graphics2DResources::RegisterFace(const std::string& name, FT_FaceRec_* face) {
    // This method takes over the face: it is closed here on failure and otherwise handed to the
    // new Graphics2DFont. A failed name is not recorded, so a later open tries again.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        poco_error(mLogger, "Could not set Unicode character map");
        FT_Done_Face(face);
        return -1;
    }
    const std::int32_t id = mNextFontId++;
    mFontNames[name] = id;
    mFonts[id] = std::make_unique<Graphics2DFont>(face, id);
    return id;
}

std::int32_t Graphics2DResources::OpenFontMemory(const std::string& name, const void* data,
                                                 std::size_t size) {
    // The name alone decides: a second call with a known name returns the first font's id and
    // ignores the new data.
    if (const auto known = mFontNames.find(name); known != mFontNames.end()) {
        return known->second;
    }
    // FreeType reads from the given memory without copying it, so the data must outlive the font.
    FT_Face face = nullptr;
    if (mLibrary == nullptr || data == nullptr ||
        FT_New_Memory_Face(mLibrary, static_cast<const FT_Byte*>(data), static_cast<FT_Long>(size), 0,
                           &face) != 0) {
        poco_error_f(mLogger, "Could not open font from memory: '%s'", name);
        return -1;
    }
    return RegisterFace(name, face);
}

std::int32_t Graphics2DResources::OpenFontFile(const std::string& path) {
    // Paths share one table with the names of memory fonts, so the same string in either call
    // yields the same font.
    if (const auto known = mFontNames.find(path); known != mFontNames.end()) {
        return known->second;
    }
    FT_Face face = nullptr;
    if (mLibrary == nullptr || FT_New_Face(mLibrary, path.c_str(), 0, &face) != 0) {
        poco_error_f(mLogger, "Could not open font file: '%s'", path);
        return -1;
    }
    return RegisterFace(path, face);
}

// Looks up fonts already opened and does not try to open one.
std::int32_t Graphics2DResources::FindFont(const std::string& name) const {
    const auto found = mFontNames.find(name);
    return found != mFontNames.end() ? found->second : -1;
}

Graphics2DFont* Graphics2DResources::GetFont(std::int32_t id) const {
    const auto found = mFonts.find(id);
    return found != mFonts.end() ? found->second.get() : nullptr;
}

Graphics2DFontSize* Graphics2DResources::GetFontSize(Graphics2DFont* font, std::int32_t pixelSize) {
    if (font == nullptr) {
        return nullptr;
    }
    auto& sizes = font->GetSizes();
    if (const auto found = sizes.find(pixelSize); found != sizes.end()) {
        return found->second.get();
    }
    font->SetPixelSize(pixelSize);
    const FT_Face face = font->GetFace();
    // Metrics are scaled from font units without rounding. With 2048 units per em and size 16 the
    // factor is 1/128, so height 2560, ascender 1920 and descender -512 become 20, 15 and -4.
    // Fonts without scalable outlines may report 0 units, and their metrics then become 0.
    const double k = face->units_per_EM != 0 ? static_cast<double>(pixelSize) / face->units_per_EM : 0.0;
    auto record = std::make_unique<Graphics2DFontSize>();
    record->lineHeight = static_cast<float>(face->height * k);
    record->ascender = static_cast<float>(face->ascender * k);
    record->descender = static_cast<float>(face->descender * k);
    // The descender is negative below the baseline, so adding it subtracts its depth: 20 - 15 - 4
    // leaves a gap of 1.
    record->lineGap = record->lineHeight - record->ascender + record->descender;
    // The address is taken before ownership moves into the map. It stays valid as more sizes are
    // added, until ClearGlyphCaches drops the records.
    Graphics2DFontSize* result = record.get();
    sizes[pixelSize] = std::move(record);
    return result;
}

// FreeType uses index 0 for a character the font does not have.
bool Graphics2DResources::HasGlyph(Graphics2DFont* font, std::uint32_t codePoint) const {
    return font != nullptr && FT_Get_Char_Index(font->GetFace(), codePoint) != 0;
}

std::vector<std::uint32_t> Graphics2DResources::GetCodePoints(Graphics2DFont* font) const {
    std::vector<std::uint32_t> codePoints;
    if (font == nullptr)
        return codePoints;
    const FT_Face face = font->GetFace();
    FT_UInt index = 0;
    // FreeType sets the index to 0 after the last character, which ends the walk; an empty charmap
    // ends it at once.
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index))
        codePoints.push_back(static_cast<std::uint32_t>(c));
    // A Unicode charmap is walked in ascending order; any other is sorted.
    if (!std::is_sorted(codePoints.begin(), codePoints.end()))
        std::sort(codePoints.begin(), codePoints.end());
    // Removing duplicates this way works only on neighbours, so it relies on the sorted order
    // ensured above.
    codePoints.erase(std::unique(codePoints.begin(), codePoints.end()), codePoints.end());
    return codePoints;
}

const Graphics2DGlyph* Graphics2DResources::GetGlyph(Graphics2DFont* font, std::int32_t pixelSize,
                                                     std::uint32_t codePoint) {
    if (font == nullptr) {
        return nullptr;
    }
    Graphics2DFontSize* record = GetFontSize(font, pixelSize);
    if (const auto found = record->glyphs.find(codePoint); found != record->glyphs.end()) {
        return &found->second;
    }
    // GetFontSize returns early for a known size without touching the face, which may still be set
    // to another size from an earlier call.
    font->SetPixelSize(pixelSize);
    const FT_Face face = font->GetFace();
    // A missing character gives null rather than the font's placeholder shape, and the miss is not
    // stored.
    if (FT_Get_Char_Index(face, codePoint) == 0) {
        return nullptr;
    }
    if (FT_Load_Char(face, codePoint, FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT) != 0) {
        poco_error(mLogger, "Could not load character\n");
        return nullptr;
    }
    if (mAtlas == nullptr) {
        return nullptr;
    }
    // The slot belongs to the face and is overwritten by the next load, so everything needed from
    // it is used within this call.
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    Graphics2DGlyph glyph;
    glyph.width = static_cast<std::int32_t>(bitmap.width);
    glyph.height = static_cast<std::int32_t>(bitmap.rows);
    glyph.bearingX = slot->bitmap_left;
    glyph.bearingY = slot->bitmap_top;
    // Advances come in 1/64 pixel, and the shift drops the fraction: both 640 and 650 become 10.
    glyph.advanceX = static_cast<float>(slot->advance.x >> 6);
    glyph.advanceY = static_cast<float>(slot->advance.y >> 6);

    // The atlas takes rows of exactly width bytes; FreeType's rows may be padded or stored
    // bottom up.
    const unsigned char* pixels = bitmap.buffer;
    std::vector<unsigned char> packed;
    // Blank characters such as a space may have no buffer, so there is nothing to repack.
    if (pixels != nullptr && bitmap.pitch != static_cast<int>(bitmap.width)) {
        packed.resize(static_cast<std::size_t>(bitmap.width) * bitmap.rows);
        for (unsigned int row = 0; row < bitmap.rows; ++row) {
            // A negative pitch means the bottom row is stored first. With 3 rows, width 5 and
            // pitch -8, output row 0 is read from stored row 2 at byte 16, and output row 1 is
            // written at byte 5.
            const int from =
                bitmap.pitch >= 0 ? static_cast<int>(row) : static_cast<int>(bitmap.rows - 1 - row);
            std::copy_n(bitmap.buffer + static_cast<std::ptrdiff_t>(from) * std::abs(bitmap.pitch),
                        bitmap.width, packed.begin() + static_cast<std::ptrdiff_t>(row) * bitmap.width);
        }
        pixels = packed.data();
    }
    // A bitmap no empty atlas can hold would otherwise empty every cache on each request.
    if (glyph.width > mAtlas->GetWidth() - 4 || glyph.height > mAtlas->GetHeight() - 4) {
        // One flag serves all fonts, so only the first oversized glyph is logged.
        if (!mOversizeLogged) {
            mOversizeLogged = true;
            poco_error_f(mLogger, "Glyph %?u of %?d x %?d pixels cannot fit the texture atlas",
                         static_cast<unsigned int>(codePoint), glyph.width, glyph.height);
        }
        return nullptr;
    }
    const std::int32_t index = mAtlas->Add({glyph.width, glyph.height}, pixels);
    if (index < 0) {
        poco_error(mLogger, "Texture atlas FULL!");
        // This destroys the size record that record points to, so the method must leave without
        // using it. The current glyph is given up; a later request renders it into the emptied
        // atlas.
        ClearGlyphCaches();
        return nullptr;
    }
    const RectPacker::Region rect = mAtlas->GetRect(index);
    const TextureAtlas::TexCoords uv = mAtlas->GetTexCoords(index);
    glyph.atlasX = rect.x;
    glyph.atlasY = rect.y;
    glyph.uMin = uv.uMin;
    glyph.vMin = uv.vMin;
    glyph.uMax = uv.uMax;
    glyph.vMax = uv.vMax;
    // The caller and the latin table both keep this address, so glyphs must be a container that
    // does not move its elements as it grows.
    const Graphics2DGlyph* stored = &(record->glyphs[codePoint] = glyph);
    // Low code points also get a direct slot by index, and the test keeps the index inside that
    // table.
    if (codePoint < Graphics2DFontSize::kLatinGlyphs) {
        record->latin[codePoint] = stored;
    }
    return stored;
}

// --- Atlas

std::int32_t Graphics2DResources::AddImage(const void* pixels, std::int32_t width, std::int32_t height) {
    if (mAtlas == nullptr) {
        return -1;
    }
    const std::int32_t index = mAtlas->Add({width, height}, pixels);
    // Unlike GetGlyph, a full atlas here only fails the call and leaves the glyph caches as they
    // are.
    if (index < 0) {
        return -1;
    }
    const std::int32_t id = mNextImageId++;
    const RectPacker::Region rect = mAtlas->GetRect(index);
    const TextureAtlas::TexCoords uv = mAtlas->GetTexCoords(index);
    // The values are matched by position, so they must follow the field order of Graphics2DImage,
    // with both u values before the v values.
    mImages[id] = {id, rect.x, rect.y, width, height, uv.uMin, uv.uMax, uv.vMin, uv.vMax};
    return id;
}

const Graphics2DImage* Graphics2DResources::FindImage(std::int32_t id) const {
    const auto found = mImages.find(id);
    return found != mImages.end() ? &found->second : nullptr;
}

std::int32_t Graphics2DResources::ClearGlyphCaches() {
    // A new number lets holders of old glyph or size pointers notice that these are gone.
    mGeneration = NextGeneration();
    for (auto& [id, font] : mFonts) {
        font->GetSizes().clear();
    }
    if (mAtlas == nullptr) {
        return -1;
    }
    mAtlas->Clear();
    // The white block goes back in before anything else, so that it lands where mWhiteTexel
    // already points.
    return AddWhiteBlock();
}

} // namespace v
