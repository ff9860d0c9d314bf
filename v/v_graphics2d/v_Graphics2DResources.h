#pragma once

// The process-wide owner of what text and shapes need: the FreeType library, the opened faces,
// per face and pixel size the line metrics and the rendered glyphs, the glyph atlas (which also
// holds the 3 x 3 white block that untextured shapes sample) and images packed into that atlas.
//
// Main thread only, no locks. Glyph bitmaps are uploaded through the calling thread's current
// render context. Failures never throw: a face that cannot be opened logs and answers -1 without
// using up an id; a missing code point answers null and caches nothing; a full atlas logs
// "Texture atlas FULL!", drops every size record (fonts, ids, names and the fallback list stay),
// empties the atlas, puts the white block back at the same place and answers null once. A glyph
// larger than even an empty atlas answers null without clearing anything (logged once), and a
// device whose largest texture is under 256 pixels gets no atlas at all (logged): then no glyph
// or image is stored and shapes sample texel (0, 0) of no texture.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace Poco {
class Logger;
}

namespace v {

class Texture2D;
class TextureAtlas;

/// Metrics and glyphs of one font at one pixel size, in pixels.
struct Graphics2DGlyph {
    float uMin = 0.0f;
    float uMax = 0.0f;
    float vMin = 0.0f;
    float vMax = 0.0f;
    /// Whole pixels: the slot's 26.6 advance shifted right by 6.
    float advanceX = 0.0f;
    float advanceY = 0.0f;
    std::int32_t atlasX = 0;
    std::int32_t atlasY = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bearingX = 0;
    std::int32_t bearingY = 0;
};

/// A cached glyph as upright text without commands lays it out: its quad's four vertices of five
/// floats relative to the pen (colour bytes 0), the pen's step in the same lanes, -0 in the lanes
/// that hold no position, and the advance in units.
struct alignas(16) Graphics2DGlyphQuad {
    std::array<float, 20> vertices{};
    std::array<float, 20> step{};
    /// The glyph the entry was made from; the entry holds while `latin` still names it.
    const Graphics2DGlyph* glyph = nullptr;
    float advanceX = 0.0f;
};

/// The quads of a size record's `latin` glyphs at one inverse scale.
struct Graphics2DGlyphQuads {
    float inverseScale = 0.0f;
    std::array<Graphics2DGlyphQuad, 256> glyphs{};
};

struct Graphics2DFontSize {
    /// Code points below this have their cached glyph in `latin` as well.
    static constexpr std::uint32_t kLatinGlyphs = 256;

    float lineHeight = 0.0f;
    float lineGap = 0.0f;
    float ascender = 0.0f;
    /// Negative for faces whose descender lies below the baseline.
    float descender = 0.0f;
    std::unordered_map<std::uint32_t, Graphics2DGlyph> glyphs;
    /// The entries of `glyphs` below kLatinGlyphs by code point, null where none is cached: text
    /// finds most glyphs here without hashing.
    std::array<const Graphics2DGlyph*, kLatinGlyphs> latin{};
    /// Made by the first plain text drawn at this size.
    std::unique_ptr<Graphics2DGlyphQuads> quads;
};

/// An image in the atlas.
struct Graphics2DImage {
    std::int32_t id = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    float uMin = 0.0f;
    float uMax = 0.0f;
    float vMin = 0.0f;
    float vMax = 0.0f;
};

/// One opened face; owns it.
class Graphics2DFont {
public:
    Graphics2DFont(FT_FaceRec_* face, std::int32_t id);
    ~Graphics2DFont();
    Graphics2DFont(const Graphics2DFont&) = delete;
    Graphics2DFont& operator=(const Graphics2DFont&) = delete;

    /// Passes the size to FreeType only when it differs from the last one.
    void SetPixelSize(std::int32_t pixelSize);

    FT_FaceRec_* GetFace() const { return mFace; }
    std::int32_t GetId() const { return mId; }
    std::int32_t GetPixelSize() const { return mPixelSize; }
    bool IsFixedWidth() const { return mFixedWidth; }
    std::map<std::int32_t, std::unique_ptr<Graphics2DFontSize>>& GetSizes() { return mSizes; }

private:
    FT_FaceRec_* mFace;
    std::int32_t mPixelSize = -1;
    std::int32_t mId;
    bool mFixedWidth;
    std::map<std::int32_t, std::unique_ptr<Graphics2DFontSize>> mSizes;
};

class Graphics2DResources {
public:
    /// Smallest atlas side; a device offering less gets no atlas.
    static constexpr std::int32_t kMinAtlasSize = 256;
    /// Largest atlas side.
    static constexpr std::int32_t kMaxAtlasSize = 4096;

    /// The process's instance, made on first use (which needs an obtainable render device).
    static Graphics2DResources& GetInstance();

    /// Opens FreeType and the built-in face "font-internal" (id 1), then makes the atlas sized
    /// by the default render device (made if there is none). Tests make their own instances.
    Graphics2DResources();
    ~Graphics2DResources();
    Graphics2DResources(const Graphics2DResources&) = delete;
    Graphics2DResources& operator=(const Graphics2DResources&) = delete;

    // --- Fonts

    /// The font id, or -1. The bytes are not copied and must outlive the font. A name already
    /// registered gives its id back without looking at the data.
    std::int32_t OpenFontMemory(const std::string& name, const void* data, std::size_t size);
    /// As OpenFontMemory with the path as the name.
    std::int32_t OpenFontFile(const std::string& path);
    /// The id registered under a name or path, or -1.
    std::int32_t FindFont(const std::string& name) const;
    Graphics2DFont* GetFont(std::int32_t id) const;
    /// Null only for a null font; valid until the atlas is next cleared.
    Graphics2DFontSize* GetFontSize(Graphics2DFont* font, std::int32_t pixelSize);
    /// Null for a null font, a code point the face lacks (nothing is cached), a glyph FreeType
    /// cannot load, or a glyph that did not fit (see the class comment). Valid until the atlas
    /// is next cleared.
    const Graphics2DGlyph* GetGlyph(Graphics2DFont* font, std::int32_t pixelSize, std::uint32_t codePoint);
    bool HasGlyph(Graphics2DFont* font, std::uint32_t codePoint) const;
    /// Every code point the font maps to a glyph, ascending: FreeType's walk of the selected charmap,
    /// which finds what HasGlyph finds without asking for each code point. Empty for a null font.
    std::vector<std::uint32_t> GetCodePoints(Graphics2DFont* font) const;

    // --- Atlas

    /// Packs a one-byte-per-pixel image (w x h bytes, rows top first) into the atlas; the image
    /// id or -1.
    std::int32_t AddImage(const void* pixels, std::int32_t width, std::int32_t height);
    const Graphics2DImage* FindImage(std::int32_t id) const;
    /// Drops every size record, empties the atlas and adds the white block again; its entry index.
    std::int32_t ClearGlyphCaches();
    /// Changes whenever size records are dropped, and differs between instances, so a caller may
    /// keep a font or size record pointer while the generation it was found in lasts.
    std::uint64_t GetGeneration() const { return mGeneration; }

    TextureAtlas* GetAtlas() const { return mAtlas.get(); }
    /// The atlas texture; null without an atlas.
    Texture2D* GetAtlasTexture() const;
    /// A point inside the white block.
    glm::vec2 GetWhiteTexel() const { return mWhiteTexel; }

private:
    void InitFontSystem();
    void InitRenderResources();
    std::int32_t AddWhiteBlock();
    std::int32_t RegisterFace(const std::string& name, FT_FaceRec_* face);

    std::int32_t mNextImageId = 1;
    std::unordered_map<std::int32_t, Graphics2DImage> mImages;
    FT_LibraryRec_* mLibrary = nullptr;
    std::int32_t mNextFontId = 1;
    std::unordered_map<std::string, std::int32_t> mFontNames;
    std::map<std::int32_t, std::unique_ptr<Graphics2DFont>> mFonts;
    std::unique_ptr<TextureAtlas> mAtlas;
    glm::vec2 mWhiteTexel{0.0f, 0.0f};
    bool mOversizeLogged = false;
    std::uint64_t mGeneration;
    Poco::Logger& mLogger;
};

/// The built-in face: DejaVu Sans cut down to Latin-1, the ellipsis and the replacement character.
struct EmbeddedFont {
    const unsigned char* data;
    std::size_t size;
};
EmbeddedFont GetInternalFont();

} // namespace v
