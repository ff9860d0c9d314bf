// Text layout, drawing and metrics of the drawing context.

#include "v_base/v_Color.h"
#include "v_base/v_Text.h"
#include "v_graphics2d/v_Graphics2D.h"
#include "v_graphics2d/v_Graphics2DResources.h"
#include "v_graphics2d/v_Simd.h"
#include "v_graphics2d/v_TextureAtlas.h"

#include <utf8.h>

#if V_SIMD_SSE2
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace v {

namespace {

constexpr std::uint32_t kEscape = 27;
constexpr std::uint32_t kQuestionMark = 63;
/// The slant's shift of a glyph's top edge per pixel of bitmap height (about tan 10 degrees).
constexpr float kSlant = 0.17633049f;
/// Largest pixel size an inline size command may reach.
constexpr std::int32_t kMaxCommandPixelSize = 512;
/// Whether plain text may take the eight-lane loop (Graphics2D::UseWideTextLanes).
bool gWideTextLanes = true;

/// One step of a raw UTF-8 walk: the next code point, the end, or an invalid sequence.
enum class Step { kCodePoint, kEnd, kInvalid };
inline Step NextCodePoint(const char*& it, const char* end, std::uint32_t& codePoint) {
    if (it == end) {
        return Step::kEnd;
    }
    // Most text is ASCII: one byte, nothing to validate.
    if (static_cast<unsigned char>(*it) < 0x80) {
        codePoint = static_cast<unsigned char>(*it++);
        return Step::kCodePoint;
    }
    return utf8::internal::validate_next(it, end, codePoint) == utf8::internal::UTF8_OK ? Step::kCodePoint
                                                                                        : Step::kInvalid;
}

/// Walks the code points of a UTF-8 text. Next answers false at the end and at an invalid
/// sequence; Invalid tells the two apart.
class CodePoints {
public:
    explicit CodePoints(const std::string& text) : mIt(text.data()), mEnd(text.data() + text.size()) {}
    bool Next(std::uint32_t& codePoint) {
        const Step step = NextCodePoint(mIt, mEnd, codePoint);
        if (step == Step::kInvalid) {
            mInvalid = true;
            mIt = mEnd;
        }
        return step == Step::kCodePoint;
    }
    bool Invalid() const { return mInvalid; }

private:
    const char* mIt;
    const char* mEnd;
    bool mInvalid = false;
};

/// A size command's number: leading white space, an optional sign, then digits with commas
/// ignored; anything else, no digit at all, or a value beyond int fails.
bool ParseSizeStep(const std::string& text, std::size_t from, std::int32_t& step) {
    std::size_t k = from;
    while (k < text.size() && (text[k] == ' ' || text[k] == '\t' || text[k] == '\n' || text[k] == '\r' ||
                               text[k] == '\v' || text[k] == '\f')) {
        ++k;
    }
    bool negative = false;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) {
        negative = text[k] == '-';
        ++k;
    }
    std::int64_t value = 0;
    bool digits = false;
    for (; k < text.size(); ++k) {
        const char c = text[k];
        if (c == ',') {
            continue;
        }
        if (c < '0' || c > '9') {
            return false;
        }
        digits = true;
        value = value * 10 + (c - '0');
        if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) {
            return false;
        }
    }
    if (negative) {
        value = -value;
    }
    if (!digits || value > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    step = static_cast<std::int32_t>(value);
    return true;
}

/// A corner offset turned by the orientation.
glm::vec2 Turn(int orientation, float dx, float dy) {
    switch (orientation) {
    case 1:
        return {-dy, dx};
    case 2:
        return {-dx, -dy};
    case 3:
        return {dy, -dx};
    default:
        return {dx, dy};
    }
}

/// A command read after its opening ESC: its text (the low byte of each code point), where the
/// walk goes on, and whether a closing ESC came or invalid UTF-8 did.
struct Command {
    std::string text;
    const char* next = nullptr;
    bool closed = false;
    bool invalid = false;
};
Command ReadCommand(const char* it, const char* end) {
    Command command;
    std::uint32_t cp = 0;
    for (;;) {
        const Step step = NextCodePoint(it, end, cp);
        if (step != Step::kCodePoint) {
            command.invalid = step == Step::kInvalid;
            break;
        }
        if (cp == kEscape) {
            command.closed = true;
            break;
        }
        command.text.push_back(static_cast<char>(cp & 0xFF));
    }
    command.next = it;
    return command;
}

/// What the inline commands change while text is laid out.
struct TextStyle {
    Graphics2D::Color8 colour;
    std::int32_t pixelSize;
    bool slant;
};
TextStyle ApplyCommand(const std::string& command, TextStyle style, Graphics2D::Color8 base,
                       std::int32_t basePixelSize, std::int32_t largest) {
    if (command.empty()) {
        return style;
    }
    switch (command[0]) {
    case 'c':
        if (command.size() == 1) {
            style.colour = base;
        } else if (command.size() == 9) {
            style.colour = Graphics2D::ToBytes(ColorRGBA::FromHexString(std::string_view(command).substr(1)));
        }
        break;
    case 'i':
        style.slant = !style.slant;
        break;
    case 's':
        if (command.size() == 1) {
            style.pixelSize = basePixelSize;
        } else if (std::int32_t step = 0; ParseSizeStep(command, 1, step)) {
            const std::int64_t next = static_cast<std::int64_t>(style.pixelSize) + step;
            style.pixelSize =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(next, 1, std::max(1, largest)));
        }
        break;
    default:
        break;
    }
    return style;
}

} // namespace

void Graphics2D::UseWideTextLanes(bool allowed) {
    gWideTextLanes = allowed;
}

// --- Glyphs and metrics

std::int32_t Graphics2D::GetPixelSize(int size) const {
    const double p = std::trunc(static_cast<double>(static_cast<float>(size) * mScale));
    if (!(p >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
          p <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
        return 0;
    }
    return static_cast<std::int32_t>(p);
}

const Graphics2DGlyph* Graphics2D::GetGlyph(Graphics2DFont* font, std::int32_t pixelSize,
                                            std::uint32_t codePoint) {
    if (font == nullptr) {
        return nullptr;
    }
    if (const Graphics2DGlyph* g = mResources->GetGlyph(font, pixelSize, codePoint)) {
        return g;
    }
    for (const std::int32_t id : GetFallbackFonts()) {
        if (Graphics2DFont* fallback = mResources->GetFont(id)) {
            if (const Graphics2DGlyph* g = mResources->GetGlyph(fallback, pixelSize, codePoint)) {
                return g;
            }
        }
    }
    return mResources->GetGlyph(font, pixelSize, kQuestionMark);
}

Graphics2D::Color8 Graphics2D::TextColour(const ColorRGBA& colour) {
    TextFontCache& c = mTextFont;
    if (std::memcmp(&c.colour, &colour, sizeof(ColorRGBA)) != 0) {
        c.colour = colour;
        c.colourBytes = ToBytes(colour);
    }
    return c.colourBytes;
}

std::int32_t Graphics2D::TextPixelSize(int size) {
    TextFontCache& c = mTextFont;
    if (c.size != size || std::bit_cast<std::uint32_t>(c.sizeScale) != std::bit_cast<std::uint32_t>(mScale)) {
        c.size = size;
        c.sizeScale = mScale;
        c.sizePixels = GetPixelSize(size);
    }
    return c.sizePixels;
}

Graphics2DFont* Graphics2D::TextFont(std::int32_t id) {
    TextFontCache& c = mTextFont;
    if (c.fontGeneration != mResources->GetGeneration() || c.fontId != id) {
        Graphics2DFont* font = mResources->GetFont(id);
        if (font == nullptr) {
            // A font opened later takes an id that names nothing now: keep nothing.
            return nullptr;
        }
        c.fontGeneration = mResources->GetGeneration();
        c.fontId = id;
        c.font = font;
    }
    return c.font;
}

Graphics2DFontSize* Graphics2D::TextSizeRecord(Graphics2DFont* font, std::int32_t pixelSize) {
    TextFontCache& c = mTextFont;
    if (c.sizeGeneration != mResources->GetGeneration() || c.sizeFont != font || c.pixelSize != pixelSize) {
        c.record = mResources->GetFontSize(font, pixelSize);
        c.sizeGeneration = c.record != nullptr ? mResources->GetGeneration() : 0;
        c.sizeFont = font;
        c.pixelSize = pixelSize;
    }
    return c.record;
}

const Graphics2DGlyph* Graphics2D::TextGlyph(Graphics2DFont* font, std::int32_t pixelSize,
                                             std::uint32_t codePoint, Graphics2DFontSize*& record) {
    if (record == nullptr) {
        record = TextSizeRecord(font, pixelSize);
    }
    if (codePoint < Graphics2DFontSize::kLatinGlyphs) {
        if (const Graphics2DGlyph* g = record->latin[codePoint]) {
            return g;
        }
    }
    const Graphics2DGlyph* g = GetGlyph(font, pixelSize, codePoint);
    record = TextSizeRecord(font, pixelSize);
    return g;
}

bool Graphics2D::HasGlyph(std::uint32_t codePoint, std::int32_t font, bool useFallbacks) const {
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return false;
    }
    Graphics2DFont* f = mResources->GetFont(font);
    if (f == nullptr) {
        return false;
    }
    if (mResources->HasGlyph(f, codePoint)) {
        return true;
    }
    if (useFallbacks) {
        for (const std::int32_t id : GetFallbackFonts()) {
            if (id != font && mResources->HasGlyph(mResources->GetFont(id), codePoint)) {
                return true;
            }
        }
    }
    return false;
}

Graphics2DFontSize* Graphics2D::FontMetrics(int size, std::int32_t font) {
    Graphics2DFont* f = TextFont(font);
    return f != nullptr ? TextSizeRecord(f, GetPixelSize(size)) : nullptr;
}

float Graphics2D::GetAscender(int size, std::int32_t font) {
    const Graphics2DFontSize* m = FontMetrics(size, font);
    return m != nullptr ? m->ascender / mScale : 0.0f;
}

float Graphics2D::GetDescender(int size, std::int32_t font) {
    const Graphics2DFontSize* m = FontMetrics(size, font);
    return m != nullptr ? m->descender / mScale : 0.0f;
}

float Graphics2D::GetLineHeight(int size, std::int32_t font) {
    const Graphics2DFontSize* m = FontMetrics(size, font);
    return m != nullptr ? m->lineHeight / mScale : 0.0f;
}

float Graphics2D::GetLineGap(int size, std::int32_t font) {
    const Graphics2DFontSize* m = FontMetrics(size, font);
    return m != nullptr ? m->lineGap / mScale : 0.0f;
}

bool Graphics2D::IsFixedWidthFont(std::int32_t font) const {
    const Graphics2DFont* f = mResources->GetFont(font);
    return f != nullptr && f->IsFixedWidth();
}

// --- Layout

void Graphics2D::LayoutText(std::vector<Vertex>& quads, float& width, int size, const ColorRGBA& colour,
                            const std::string& text, std::int32_t font, int orientation, float maxWidth) {
    Graphics2DFont* f = TextFont(font);
    if (text.empty() || f == nullptr) {
        return;
    }
    const std::size_t first = quads.size();
    quads.resize(first + 4 * text.size());
    const std::ptrdiff_t n = LayoutGlyphs<false>(quads.data() + first, {}, width, GetPixelSize(size), colour,
                                                 text, f, orientation, maxWidth);
    quads.resize(first + static_cast<std::size_t>(std::max<std::ptrdiff_t>(n, 0)));
}

void Graphics2D::LayoutTextQuads(float& width, int size, const ColorRGBA& colour, const std::string& text,
                                 std::int32_t font, int orientation, float maxWidth) {
    mPendingText.pending = false;
    mTextQuads.clear();
    Graphics2DFont* f = TextFont(font);
    if (text.empty() || f == nullptr) {
        return;
    }
    mTextQuads.resize(4 * text.size());
    const std::ptrdiff_t n = LayoutGlyphs<false>(mTextQuads.data(), {}, width, GetPixelSize(size), colour,
                                                 text, f, orientation, maxWidth);
    mTextQuads.resize(static_cast<std::size_t>(std::max<std::ptrdiff_t>(n, 0)));
}

#if V_SIMD_SSE2

namespace {

/// True when text is ASCII without ESC: no command, nothing to validate.
bool IsPlainText(const std::string& text) {
    // Eight bytes at a time: a byte with its top bit set, or one equal to ESC (a zero byte after
    // the exclusive or, found exactly by the borrow test), is no plain text.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kTops = 0x8080808080808080ull;
    const char* p = text.data();
    std::size_t left = text.size();
    std::uint64_t bad = 0;
    for (; left >= 8; left -= 8, p += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        const std::uint64_t escapes = word ^ (kOnes * kEscape);
        bad |= (word & kTops) | ((escapes - kOnes) & ~escapes & kTops);
    }
    for (; left > 0; --left, ++p) {
        const auto b = static_cast<unsigned char>(*p);
        bad |= static_cast<std::uint64_t>(b >= 0x80 || b == kEscape);
    }
    return bad == 0;
}

/// True when text is ASCII whose commands are all colour commands the plain way reads ("c" or "c"
/// and eight hex digits), with a glyph before any unclosed one: the general way would look up the
/// same glyph size records, no more (it looks one up only for a glyph).
bool IsColouredText(const std::string& text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    bool glyph = false;
    while (p != end) {
        const auto b = static_cast<unsigned char>(*p);
        if (b >= 0x80) {
            return false;
        }
        if (b != kEscape) {
            glyph = true;
            ++p;
            continue;
        }
        const char* close = p + 1;
        while (close != end && static_cast<unsigned char>(*close) != kEscape) {
            if (static_cast<unsigned char>(*close) >= 0x80) {
                return false;
            }
            ++close;
        }
        if (close == end) {
            // Unclosed: the rest is hidden.
            return glyph;
        }
        const std::size_t length = static_cast<std::size_t>(close - p - 1);
        if ((length != 1 && length != 9) || p[1] != 'c') {
            return false;
        }
        p = close + 1;
    }
    return glyph;
}

} // namespace

namespace {

/// The float lanes of a quad's four vertices that hold x and y.
constexpr bool IsXLane(int lane) {
    return lane % 5 == 0;
}
constexpr bool IsYLane(int lane) {
    return lane % 5 == 1;
}
constexpr bool IsColourLane(int lane) {
    return lane % 5 == 2;
}

/// The entry of a glyph as plain text lays it out at inverse scale e, computed as the general
/// loop computes each vertex.
void MakeGlyphQuad(Graphics2DGlyphQuad& q, const Graphics2DGlyph* g, float e) {
    const float a = g->advanceX * e;
    const float ay = g->advanceY * e;
    const float l = static_cast<float>(g->bearingX) * e;
    const float r = static_cast<float>(g->bearingX + g->width) * e;
    const float t = static_cast<float>(-g->bearingY) * e;
    const float b = static_cast<float>(g->height - g->bearingY) * e;
    // No slant: its shift is 0, added as the general loop adds it.
    const float corners[4][4] = {{l + 0.0f, t, g->uMin, g->vMin},
                                 {r + 0.0f, t, g->uMax, g->vMin},
                                 {l, b, g->uMin, g->vMax},
                                 {r, b, g->uMax, g->vMax}};
    for (int k = 0; k < 4; ++k) {
        q.vertices[5 * k] = corners[k][0];
        q.vertices[5 * k + 1] = corners[k][1];
        q.vertices[5 * k + 2] = 0.0f;
        q.vertices[5 * k + 3] = corners[k][2];
        q.vertices[5 * k + 4] = corners[k][3];
    }
    for (int lane = 0; lane < 20; ++lane) {
        q.step[lane] = IsXLane(lane) ? a : IsYLane(lane) ? ay : -0.0f;
    }
    q.glyph = g;
    q.advanceX = a;
}

// The layout loops of plain text. Each byte's kept quad comes from the Latin tables when it is
// current there, else from find (out of line): none to skip the byte, or the general way. Each
// vertex lane is the kept quad's lane plus the pen (plus the move with kMoved), ored with the
// colour bits; the pen then takes the glyph's step. Lane by lane the same operations whatever
// the vector width, so both loops write the same bits. Everything the loop keeps is a local of
// its own, so the pen stays in registers. They answer the floats written, or -1 for the general
// way. With kCommands an ESC opens a command that command reads: it answers the command's closing
// ESC with the colour bits it sets, the end for an unclosed command (which hides the rest), or null
// for the general way.

/// The kept quad of one byte: from the Latin tables when current there, else from find; null to
/// skip the byte, or null with generalWay set when the text must take the general way.
template <typename Find>
[[gnu::always_inline]] inline const Graphics2DGlyphQuad*
PlainQuad(const std::uint32_t cp, const Graphics2DGlyph* const* const latin,
          const Graphics2DGlyphQuad* const quads, const Find& find, bool& generalWay) {
    const Graphics2DGlyph* const g = latin[cp];
    const Graphics2DGlyphQuad* const q = quads + cp;
    if (g != nullptr && q->glyph == g) [[likely]] {
        return q;
    }
    const auto found = find(cp);
    generalWay = found.generalWay;
    return found.generalWay ? nullptr : found.quad;
}

/// W float lanes, and the same bits as W 32-bit integers (for oring in the colour).
template <int W>
struct Lanes {
    typedef float Floats __attribute__((vector_size(W * sizeof(float))));
    typedef std::int32_t Ints __attribute__((vector_size(W * sizeof(std::int32_t))));
};

/// Lanes offset .. offset + N - 1 of one quad: the kept vertex plus the pen (plus the move with
/// kMoved), ored with the colour bits, written to o; the pen then takes the glyph's step.
template <int N, bool kMoved>
[[gnu::always_inline]] inline void
PlainQuadLanes(float* const o, const Graphics2DGlyphQuad& q, const int offset, typename Lanes<N>::Floats& pen,
               const typename Lanes<N>::Floats& moved, const typename Lanes<N>::Ints& colour) {
    using F = typename Lanes<N>::Floats;
    using I = typename Lanes<N>::Ints;
    F v;
    std::memcpy(&v, q.vertices.data() + offset, sizeof(v));
    v += pen;
    if constexpr (kMoved) {
        v += moved;
    }
    const I bits = __builtin_bit_cast(I, v) | colour;
    std::memcpy(o + offset, &bits, sizeof(bits));
    F step;
    std::memcpy(&step, q.step.data() + offset, sizeof(step));
    pen += step;
}

/// The plain text loop over W lanes at a time: the quad's twenty floats are 20 / W vectors of W
/// lanes and, when W does not divide 20, one of four. Lane by lane the same operations whatever
/// W is, so every width writes the same bits.
template <int W, bool kMoved, bool kCommands, typename Find, typename Command>
[[gnu::always_inline]] inline std::ptrdiff_t
LayoutPlainLanes(float* o, const unsigned char* p, const unsigned char* const end,
                 const Graphics2DGlyph* const* const latin, const Graphics2DGlyphQuad* const quads,
                 const glm::vec2 at, const std::uint32_t colourBits, const float maxWidth, float& width,
                 const Find& find, const Command& command) {
    constexpr int kWhole = 20 / W;
    constexpr int kTail = 20 % W;
    static_assert(kTail == 0 || kTail == 4);
    using F = typename Lanes<W>::Floats;
    using I = typename Lanes<W>::Ints;
    using F4 = Lanes<4>::Floats;
    using I4 = Lanes<4>::Ints;
    // The pen starts at 0 on the position lanes; the other lanes add -0, which changes nothing.
    float penLanes[20];
    float movedLanes[20];
    std::int32_t colourLanes[20];
    for (int lane = 0; lane < 20; ++lane) {
        penLanes[lane] = IsXLane(lane) || IsYLane(lane) ? 0.0f : -0.0f;
        movedLanes[lane] = IsXLane(lane) ? at.x : IsYLane(lane) ? at.y : -0.0f;
        colourLanes[lane] = IsColourLane(lane) ? static_cast<std::int32_t>(colourBits) : 0;
    }
    // Filled lane by lane, with no address taken, so that the compiler keeps them in registers.
    F pen[kWhole];
    F moved[kWhole];
    I colour[kWhole];
#pragma GCC unroll 8
    for (int k = 0; k < kWhole; ++k) {
#pragma GCC unroll 8
        for (int j = 0; j < W; ++j) {
            pen[k][j] = penLanes[W * k + j];
            moved[k][j] = movedLanes[W * k + j];
            colour[k][j] = colourLanes[W * k + j];
        }
    }
    F4 penTail{};
    F4 movedTail{};
    I4 colourTail{};
    if constexpr (kTail != 0) {
#pragma GCC unroll 8
        for (int j = 0; j < 4; ++j) {
            penTail[j] = penLanes[20 - kTail + j];
            movedTail[j] = movedLanes[20 - kTail + j];
            colourTail[j] = colourLanes[20 - kTail + j];
        }
    }
    float* const start = o;
    float laidOut = 0.0f;
    for (; p != end; ++p) {
        if constexpr (kCommands) {
            if (*p == kEscape) [[unlikely]] {
                std::uint32_t bits = 0;
                p = command(p, end, bits);
                if (p == nullptr) {
                    return -1;
                }
                if (p == end) {
                    break;
                }
#pragma GCC unroll 8
                for (int k = 0; k < kWhole; ++k) {
#pragma GCC unroll 8
                    for (int j = 0; j < W; ++j) {
                        colour[k][j] = IsColourLane(W * k + j) ? static_cast<std::int32_t>(bits) : 0;
                    }
                }
                if constexpr (kTail != 0) {
#pragma GCC unroll 8
                    for (int j = 0; j < 4; ++j) {
                        colourTail[j] = IsColourLane(20 - kTail + j) ? static_cast<std::int32_t>(bits) : 0;
                    }
                }
                continue;
            }
        }
        bool generalWay = false;
        const Graphics2DGlyphQuad* const q = PlainQuad(*p, latin, quads, find, generalWay);
        if (q == nullptr) [[unlikely]] {
            if (generalWay) {
                return -1;
            }
            continue;
        }
        if (maxWidth > 0.0f && laidOut + q->advanceX > maxWidth) {
            break;
        }
        laidOut += q->advanceX;
        // Unrolled, so the pen stays in registers.
#pragma GCC unroll 8
        for (int k = 0; k < kWhole; ++k) {
            PlainQuadLanes<W, kMoved>(o, *q, W * k, pen[k], moved[k], colour[k]);
        }
        if constexpr (kTail != 0) {
            PlainQuadLanes<4, kMoved>(o, *q, 20 - kTail, penTail, movedTail, colourTail);
        }
        o += 20;
    }
    width = laidOut;
    return o - start;
}

/// The plain text loop four lanes at a time, which every processor with SSE2 runs.
template <bool kMoved, bool kCommands, typename Find, typename Command>
std::ptrdiff_t LayoutPlainNarrow(float* o, const unsigned char* p, const unsigned char* const end,
                                 const Graphics2DGlyph* const* const latin,
                                 const Graphics2DGlyphQuad* const quads, const glm::vec2 at,
                                 const std::uint32_t colourBits, const float maxWidth, float& width,
                                 const Find& find, const Command& command) {
    return LayoutPlainLanes<4, kMoved, kCommands>(o, p, end, latin, quads, at, colourBits, maxWidth, width,
                                                  find, command);
}

#if defined(__GNUC__)

/// True when the processor runs AVX instructions (asked once).
bool HasAvx() {
    static const bool has = __builtin_cpu_supports("avx") != 0;
    return has;
}

/// The plain text loop eight lanes at a time, compiled for AVX: 8 + 8 + 4 instead of five times
/// four.
template <bool kMoved, bool kCommands, typename Find, typename Command>
__attribute__((target("avx"))) std::ptrdiff_t
LayoutPlainWide(float* o, const unsigned char* p, const unsigned char* const end,
                const Graphics2DGlyph* const* const latin, const Graphics2DGlyphQuad* const quads,
                const glm::vec2 at, const std::uint32_t colourBits, const float maxWidth, float& width,
                const Find& find, const Command& command) {
    return LayoutPlainLanes<8, kMoved, kCommands>(o, p, end, latin, quads, at, colourBits, maxWidth, width,
                                                  find, command);
}

#else

bool HasAvx() {
    return false;
}
template <bool kMoved, bool kCommands, typename Find, typename Command>
std::ptrdiff_t LayoutPlainWide(float* o, const unsigned char* p, const unsigned char* end,
                               const Graphics2DGlyph* const* latin, const Graphics2DGlyphQuad* quads,
                               glm::vec2 at, std::uint32_t colourBits, float maxWidth, float& width,
                               const Find& find, const Command& command) {
    return LayoutPlainNarrow<kMoved, kCommands>(o, p, end, latin, quads, at, colourBits, maxWidth, width,
                                                find, command);
}

#endif

} // namespace

Graphics2D::PlainLookup Graphics2D::LoadPlainGlyph(Graphics2DFont* font, std::int32_t pixelSize,
                                                   std::uint32_t codePoint, Graphics2DFontSize*& record,
                                                   const Graphics2DGlyph*& glyph) {
    const std::uint64_t generation = mResources->GetGeneration();
    glyph = TextGlyph(font, pixelSize, codePoint, record);
    if (mResources->GetGeneration() != generation) {
        // The kept quads found so far went with the emptied records.
        return PlainLookup::kGeneralWay;
    }
    if (glyph == nullptr) {
        // No glyph, not even '?': skipped.
        return PlainLookup::kSkip;
    }
    // A fallback font's glyph or '?' has no kept quad in this record.
    return record->latin[codePoint] == glyph ? PlainLookup::kFound : PlainLookup::kGeneralWay;
}

Graphics2D::PlainQuad Graphics2D::FindPlainQuad(Graphics2DFont* font, std::int32_t pixelSize, float e,
                                                std::uint32_t codePoint) {
    Graphics2DFontSize* record = TextSizeRecord(font, pixelSize);
    const Graphics2DGlyph* g = record->latin[codePoint];
    if (g == nullptr) {
        const PlainLookup lookup = LoadPlainGlyph(font, pixelSize, codePoint, record, g);
        if (lookup != PlainLookup::kFound) {
            return {nullptr, lookup == PlainLookup::kGeneralWay};
        }
    }
    Graphics2DGlyphQuad& q = record->quads->glyphs[codePoint];
    if (q.glyph != g) {
        MakeGlyphQuad(q, g, e);
    }
    return {&q, false};
}

Graphics2D::Color8 Graphics2D::CommandColour(const std::string_view hex) {
    TextFontCache& c = mTextFont;
    for (std::size_t k = 0; k < c.commandColourCount; ++k) {
        if (std::memcmp(c.commandColours[k].hex.data(), hex.data(), c.commandColours[k].hex.size()) == 0) {
            return c.commandColours[k].bytes;
        }
    }
    TextFontCache::CommandColour& kept = c.commandColours[c.commandColourNext];
    std::memcpy(kept.hex.data(), hex.data(), kept.hex.size());
    kept.bytes = ToBytes(ColorRGBA::FromHexString(hex));
    c.commandColourNext = (c.commandColourNext + 1) % c.commandColours.size();
    c.commandColourCount = std::min(c.commandColourCount + 1, c.commandColours.size());
    return kept.bytes;
}

// LayoutGlyphs of upright plain text: one glyph per byte in one style, nothing turned. Each
// vertex is the glyph's kept vertex plus the pen (plus at), which is the general loop's sum; the
// lanes without a position add -0, which changes nothing, and take the colour bits afterwards.
// kGeneralWay when a glyph had to be loaded and emptied the caches, or came from elsewhere than
// the font's own Latin table.
template <bool kMoved, bool kCommands>
std::ptrdiff_t Graphics2D::LayoutPlainGlyphs(Vertex* const out, const glm::vec2 at, float& width,
                                             const std::int32_t pixelSize, const float e, const Color8 c,
                                             const std::string& text, Graphics2DFont* const f,
                                             const float maxWidth) {
    static_assert(sizeof(Vertex) == 20 && offsetof(Vertex, r) == 8);
    Graphics2DFontSize* record = TextSizeRecord(f, pixelSize);
    if (record->quads == nullptr) {
        record->quads = std::make_unique<Graphics2DGlyphQuads>();
        record->quads->inverseScale = e;
    } else if (std::bit_cast<std::uint32_t>(record->quads->inverseScale) != std::bit_cast<std::uint32_t>(e)) {
        for (Graphics2DGlyphQuad& q : record->quads->glyphs) {
            q.glyph = nullptr;
        }
        record->quads->inverseScale = e;
    }
    std::uint32_t bits = 0;
    std::memcpy(&bits, &c, sizeof(bits));
    const auto find = [this, f, pixelSize, e](std::uint32_t cp) {
        return FindPlainQuad(f, pixelSize, e, cp);
    };
    // A colour command as ApplyCommand reads it: "c" back to the text's colour, "c" and eight hex
    // digits to that colour; anything else goes the general way (IsColouredText lets none in).
    const auto command = [this, bits](const unsigned char* escape, const unsigned char* const end,
                                      std::uint32_t& colourBits) -> const unsigned char* {
        const unsigned char* close = escape + 1;
        while (close != end && *close != kEscape) {
            ++close;
        }
        if (close == end) {
            return end;
        }
        const std::string_view text(reinterpret_cast<const char*>(escape + 1),
                                    static_cast<std::size_t>(close - escape - 1));
        if (text.empty() || text[0] != 'c') {
            return nullptr;
        }
        colourBits = bits;
        if (text.size() == 9) {
            const Color8 colour = CommandColour(text.substr(1));
            std::memcpy(&colourBits, &colour, sizeof(colourBits));
        } else if (text.size() != 1) {
            return nullptr;
        }
        return close;
    };
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = begin + text.size();
    // Without kMoved the move lanes are not read.
    const glm::vec2 move = kMoved ? at : glm::vec2{-0.0f, -0.0f};
    const std::ptrdiff_t floats =
        gWideTextLanes && HasAvx()
            ? LayoutPlainWide<kMoved, kCommands>(reinterpret_cast<float*>(out), begin, end,
                                                 record->latin.data(), record->quads->glyphs.data(), move,
                                                 bits, maxWidth, width, find, command)
            : LayoutPlainNarrow<kMoved, kCommands>(reinterpret_cast<float*>(out), begin, end,
                                                   record->latin.data(), record->quads->glyphs.data(), move,
                                                   bits, maxWidth, width, find, command);
    return floats < 0 ? kGeneralWay : floats / 5;
}

#endif

// Everything the loop keeps is a local of its own: vertices hold bytes, and a byte written through
// a pointer could be any object whose address got out.
template <bool kMoved>
std::ptrdiff_t Graphics2D::LayoutGlyphs(Vertex* const out, const glm::vec2 at, float& width,
                                        const std::int32_t p0, const ColorRGBA& colour,
                                        const std::string& text, Graphics2DFont* const f,
                                        const int orientation, const float maxWidth) {
    // The fringe is 1 / scale, computed so by SetScale.
    const float e = mFringe;
#if V_SIMD_SSE2
    if (orientation == 0 && IsPlainText(text)) {
        const std::ptrdiff_t n =
            LayoutPlainGlyphs<kMoved, false>(out, at, width, p0, e, TextColour(colour), text, f, maxWidth);
        if (n != kGeneralWay) {
            return n;
        }
    } else if (orientation == 0 && IsColouredText(text)) {
        const std::ptrdiff_t n =
            LayoutPlainGlyphs<kMoved, true>(out, at, width, p0, e, TextColour(colour), text, f, maxWidth);
        if (n != kGeneralWay) {
            return n;
        }
    }
#endif
    const TextureAtlas* atlas = mResources->GetAtlas();
    const std::int32_t largest =
        atlas != nullptr ? std::min(kMaxCommandPixelSize, atlas->GetWidth() - 4) : kMaxCommandPixelSize;
    const Color8 base = ToBytes(colour);
    TextStyle style{base, p0, false};
    Graphics2DFontSize* record = nullptr;
    float penX = 0.0f;
    float penY = 0.0f;
    float laidOut = 0.0f;
    Vertex* o = out;
    // Each quad goes to out, with kMoved moved by at.
    const auto emit = [&o, at](Vertex q0, Vertex q1, Vertex q2, Vertex q3) {
        if constexpr (!kMoved)
            static_cast<void>(at);
        if constexpr (kMoved) {
            q0.x += at.x;
            q0.y += at.y;
            q1.x += at.x;
            q1.y += at.y;
            q2.x += at.x;
            q2.y += at.y;
            q3.x += at.x;
            q3.y += at.y;
        }
        o[0] = q0;
        o[1] = q1;
        o[2] = q2;
        o[3] = q3;
        o += 4;
    };
    const char* it = text.data();
    const char* const end = it + text.size();
    for (;;) {
        std::uint32_t cp = 0;
        const Step step = NextCodePoint(it, end, cp);
        if (step == Step::kEnd) {
            break;
        }
        if (step == Step::kInvalid) {
            return -1;
        }
        if (cp == kEscape) {
            const Command command = ReadCommand(it, end);
            if (command.invalid) {
                return -1;
            }
            if (!command.closed) {
                // An unclosed command hides the rest of the text.
                break;
            }
            it = command.next;
            const std::int32_t before = style.pixelSize;
            style = ApplyCommand(command.text, style, base, p0, largest);
            if (style.pixelSize != before) {
                // Looked up with the next glyph: a size no glyph is drawn at makes no record.
                record = nullptr;
            }
            continue;
        }
        const Graphics2DGlyph* g = nullptr;
        if (cp < Graphics2DFontSize::kLatinGlyphs && record != nullptr) {
            g = record->latin[cp];
        }
        if (g == nullptr) {
            g = TextGlyph(f, style.pixelSize, cp, record);
            if (g == nullptr) {
                continue;
            }
        }
        const float a = g->advanceX * e;
        if (maxWidth > 0.0f && laidOut + a > maxWidth) {
            if (!utf8::is_valid(it, end)) {
                return -1;
            }
            break;
        }
        laidOut += a;
        const Color8 c = style.colour;
        if (orientation < 0 || orientation > 3) {
            const Vertex hidden{0.0f, 0.0f, c.r, c.g, c.b, c.a, 0.0f, 0.0f};
            emit(hidden, hidden, hidden, hidden);
            continue;
        }
        // Read before the first vertex is written.
        const float uMin = g->uMin;
        const float uMax = g->uMax;
        const float vMin = g->vMin;
        const float vMax = g->vMax;
        const float ay = g->advanceY * e;
        const float l = static_cast<float>(g->bearingX) * e;
        const float r = static_cast<float>(g->bearingX + g->width) * e;
        const float t = static_cast<float>(-g->bearingY) * e;
        const float b = static_cast<float>(g->height - g->bearingY) * e;
        const float s = style.slant ? kSlant * e * static_cast<float>(g->height) : 0.0f;
        if (orientation == 0) {
            // Upright text, the common case, without turning each corner.
            emit(Vertex{penX + (l + s), penY + t, c.r, c.g, c.b, c.a, uMin, vMin},
                 Vertex{penX + (r + s), penY + t, c.r, c.g, c.b, c.a, uMax, vMin},
                 Vertex{penX + l, penY + b, c.r, c.g, c.b, c.a, uMin, vMax},
                 Vertex{penX + r, penY + b, c.r, c.g, c.b, c.a, uMax, vMax});
            penX += a;
            penY += ay;
            continue;
        }
        const auto corner = [orientation, penX, penY, c](float dx, float dy, float u, float v) {
            const glm::vec2 d = Turn(orientation, dx, dy);
            return Vertex{penX + d.x, penY + d.y, c.r, c.g, c.b, c.a, u, v};
        };
        const Vertex tl = corner(l + s, t, uMin, vMin);
        const Vertex tr = corner(r + s, t, uMax, vMin);
        const Vertex bl = corner(l, b, uMin, vMax);
        const Vertex br = corner(r, b, uMax, vMax);
        if (orientation == 2) {
            emit(tl, tr, bl, br);
        } else {
            emit(tl, bl, tr, br);
        }
        if (orientation == 1) {
            penX += ay;
            penY += a;
        } else if (orientation == 2) {
            penX -= a;
            penY -= ay;
        } else {
            penX -= ay;
            penY -= a;
        }
    }
    width = laidOut;
    return o - out;
}

// --- Drawing

namespace {

/// std::round of both coordinates without a library call: halves away from zero, whole numbers,
/// infinities and NaN as they are, the sign of a zero result kept.
inline glm::vec2 RoundHalfAway(float x, float y) {
#if V_SIMD_SSE2
    // Both at once and without branches, as pens fall on any fraction.
    const __m128 v = _mm_setr_ps(x, y, 0.0f, 0.0f);
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 magnitude = _mm_andnot_ps(sign, v);
    // From 2^23 on every float is whole (and the conversion would overflow).
    const __m128 small = _mm_cmplt_ps(magnitude, _mm_set1_ps(8388608.0f));
    // The magnitude plus a half, truncated: the float sum may round, but never across a whole
    // number, except for the float just below 1/2 (the sum rounds to 1), which the compare sends
    // to 0 with every magnitude below 1/2. The chain is short: the pen of every text waits on it.
    const __m128 sum = _mm_add_ps(magnitude, _mm_set1_ps(0.5f));
    const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(sum));
    const __m128 rounded = _mm_and_ps(whole, _mm_cmpge_ps(magnitude, _mm_set1_ps(0.5f)));
    // The result takes the sign of v, a zero too.
    const __m128 withSign = _mm_or_ps(rounded, _mm_and_ps(sign, v));
    const __m128 r = _mm_or_ps(_mm_and_ps(small, withSign), _mm_andnot_ps(small, v));
    alignas(16) float out[4];
    _mm_store_ps(out, r);
    return {out[0], out[1]};
#else
    return {std::round(x), std::round(y)};
#endif
}

/// The six indices of every quad the buffers can hold, counted from vertex 0.
struct QuadIndexPattern {
    static constexpr std::uint32_t kQuads = Graphics2D::kBufferVertices / 4;
    std::array<std::uint16_t, 6 * kQuads> indices{};
    QuadIndexPattern() {
        for (std::uint32_t q = 0; q < kQuads; ++q) {
            const auto b = static_cast<std::uint16_t>(4 * q);
            const std::uint16_t six[6] = {b,
                                          static_cast<std::uint16_t>(b + 1),
                                          static_cast<std::uint16_t>(b + 2),
                                          static_cast<std::uint16_t>(b + 2),
                                          static_cast<std::uint16_t>(b + 1),
                                          static_cast<std::uint16_t>(b + 3)};
            std::copy(std::begin(six), std::end(six), indices.begin() + 6 * q);
        }
    }
};
const QuadIndexPattern kQuadIndexPattern;

} // namespace

void Graphics2D::WriteQuadIndices(std::uint16_t* out, std::uint16_t base, std::uint32_t quads) {
    // Quads starting on a multiple of four vertices are a slice of the ready pattern as it is.
    if (base % 4 == 0 && base / 4 + quads <= QuadIndexPattern::kQuads) {
        std::memcpy(out, kQuadIndexPattern.indices.data() + 6 * (base / 4),
                    6 * quads * sizeof(std::uint16_t));
        return;
    }
    // Else the pattern moved by base; quads never exceed what the vertex buffer holds.
    const std::uint16_t* from = kQuadIndexPattern.indices.data();
    for (std::uint32_t k = 0; k < 6 * quads; ++k) {
        out[k] = static_cast<std::uint16_t>(from[k] + base);
    }
}

std::span<const Graphics2D::Vertex> Graphics2D::GetTextQuads() {
    ReadyTextQuads();
    return {mTextQuads.data(), mTextQuads.size()};
}

void Graphics2D::ReadyTextQuads() {
    if (!mPendingText.pending) {
        return;
    }
    // Laid out as the text was drawn, at the scale it was drawn at.
    const float scale = mScale;
    SetScale(mPendingText.scale);
    float w = 0.0f;
    LayoutTextQuads(w, mPendingText.size, mPendingText.colour, mPendingText.text, mPendingText.font,
                    mPendingText.orientation, 0.0f);
    SetScale(scale);
}

inline glm::vec2 Graphics2D::TextPen(float x, float y) const {
    return RoundHalfAway(x + mOrigin.x, y + mOrigin.y);
}

void Graphics2D::WriteTextQuads(float x, float y, const Color8* colour, bool cull) {
    const std::size_t quadCount = mTextQuads.size() / 4;
    const float clipLeft = static_cast<float>(mClipRect.x);
    std::size_t q = 0;
    while (q < quadCount) {
        const auto room = [this] {
            return std::min((mIndexLimit - mIndexCount) / 6, (mVertexLimit - mVertexCount) / 4);
        };
        std::uint32_t k = room();
        if (k == 0) {
            Flush();
            k = room();
            if (k == 0) {
                return;
            }
        }
        // Room for one quad leaves both counts below their limits, so this never flushes.
        const Span span = Reserve(0, 0);
        std::uint32_t written = 0;
        if (!cull && colour == nullptr) {
            // Every quad as laid out, moved: a straight copy.
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(k, quadCount - q));
            const Vertex* from = mTextQuads.data() + q * 4;
            Vertex* to = span.vertices;
            for (std::uint32_t v = 0; v < 4 * n; ++v) {
                Vertex w = from[v];
                w.x += x;
                w.y += y;
                to[v] = w;
            }
            WriteQuadIndices(span.indices, span.base, n);
            q += n;
            written = n;
        } else {
            for (; q < quadCount && written < k; ++q) {
                const Vertex* from = &mTextQuads[q * 4];
                if (cull && clipLeft > x + from[1].x) {
                    continue;
                }
                Vertex* to = span.vertices + written * 4;
                for (int corner = 0; corner < 4; ++corner) {
                    Vertex w = from[corner];
                    w.x += x;
                    w.y += y;
                    if (colour != nullptr) {
                        w.r = colour->r;
                        w.g = colour->g;
                        w.b = colour->b;
                        w.a = colour->a;
                    }
                    to[corner] = w;
                }
                ++written;
            }
            WriteQuadIndices(span.indices, span.base, written);
        }
        if (written > 0) {
            AddBatch(4 * written, 6 * written, nullptr, nullptr);
        }
    }
}

void Graphics2D::DrawTextQuads(float x, float y, const ColorRGBA* colour, bool cull) {
    ReadyTextQuads();
    if (colour != nullptr) {
        const Color8 c = ToBytes(*colour);
        WriteTextQuads(x, y, &c, cull);
    } else {
        WriteTextQuads(x, y, nullptr, cull);
    }
}

bool Graphics2D::TextClippedOut(const Rectangle<float>& rect) const {
    if (!mClipEnabled) {
        return false;
    }
    const float left = rect.x + mOrigin.x;
    const float top = rect.y + mOrigin.y;
    const float cl = static_cast<float>(mClipRect.x);
    const float ct = static_cast<float>(mClipRect.y);
    return left >= cl + static_cast<float>(mClipRect.w) || cl >= left + rect.w ||
           top >= ct + static_cast<float>(mClipRect.h) || ct >= top + rect.h;
}

glm::vec2 Graphics2D::AlignedPen(const Rectangle<float>& rect, Graphics2DFontSize& m, float w, int alignH,
                                 int alignV, int orientation) {
    TextFontCache& c = mTextFont;
    if (c.unitsRecord != &m || c.unitsGeneration != mResources->GetGeneration() ||
        std::bit_cast<std::uint32_t>(c.unitsScale) != std::bit_cast<std::uint32_t>(mScale)) {
        c.unitsRecord = &m;
        c.unitsGeneration = mResources->GetGeneration();
        c.unitsScale = mScale;
        c.ascender = m.ascender / mScale;
        c.lineHeight = m.lineHeight / mScale;
    }
    const float asc = c.ascender;
    const float lh = c.lineHeight;
    const float freeW = rect.w - w;
    const float freeH = rect.h - lh;
    // The share of the free space an alignment takes: half for centre or middle, all for right
    // or bottom.
    const auto share = [](int align, float space) {
        return align == 2 ? space * 0.5f : align == 3 ? space : 0.0f;
    };
    glm::vec2 p = TextPen(rect.x, rect.y);
    switch (orientation) {
    case 0:
        p.y += asc;
        p.x += share(alignH, freeW);
        p.y += share(alignV, freeH);
        break;
    case 1:
        p.x += rect.w - asc;
        p.y += share(alignH, rect.h - w);
        p.x -= share(alignV, rect.w - lh);
        break;
    case 2:
        p.x += rect.w;
        p.y += rect.h - asc;
        p.x -= share(alignH, freeW);
        p.y -= share(alignV, freeH);
        break;
    case 3:
        p.y += rect.h;
        p.x += asc;
        p.y -= share(alignH, rect.h - w);
        p.x += share(alignV, rect.w - lh);
        break;
    default:
        break;
    }
    return RoundHalfAway(p.x, p.y);
}

bool Graphics2D::LayoutAligned(const Rectangle<float>& rect, int size, const ColorRGBA& colour, int alignH,
                               int alignV, const std::string& text, std::int32_t font, int orientation,
                               glm::vec2& pen) {
    if (TextClippedOut(rect)) {
        return false;
    }
    float w = 0.0f;
    LayoutTextQuads(w, size, colour, text, font, orientation, 0.0f);
    if (mTextQuads.empty()) {
        return false;
    }
    pen = AlignedPen(rect, *FontMetrics(size, font), w, alignH, alignV, orientation);
    return true;
}

bool Graphics2D::DrawTextDirect(const Rectangle<float>& rect, int size, const ColorRGBA& colour, int alignH,
                                int alignV, const std::string& text, std::int32_t font, int orientation) {
    Graphics2DFont* f = TextFont(font);
    if (text.empty() || f == nullptr) {
        return false;
    }
    // Every glyph quad must fit the room left, as the two passes would write it in one piece.
    const std::uint32_t room = std::min((mIndexLimit - mIndexCount) / 6, (mVertexLimit - mVertexCount) / 4);
    if (room < text.size()) {
        return false;
    }
    if (TextClippedOut(rect)) {
        return true;
    }
    // The pen does not depend on the width laid out: neither centred nor right-aligned.
    const std::int32_t pixelSize = TextPixelSize(size);
    const glm::vec2 pen = AlignedPen(rect, *TextSizeRecord(f, pixelSize), 0.0f, alignH, alignV, orientation);
    const Span span = Reserve(0, 0);
    float w = 0.0f;
    const std::ptrdiff_t n =
        LayoutGlyphs<true>(span.vertices, pen, w, pixelSize, colour, text, f, orientation, 0.0f);
    // The quads themselves are laid out again only when someone asks for them.
    mTextQuads.clear();
    mPendingText.pending = true;
    mPendingText.text = text;
    mPendingText.size = size;
    mPendingText.colour = colour;
    mPendingText.font = font;
    mPendingText.orientation = orientation;
    mPendingText.scale = mScale;
    if (n > 0) {
        const auto quads = static_cast<std::uint32_t>(n / 4);
        WriteQuadIndices(span.indices, span.base, quads);
        AddBatch(4 * quads, 6 * quads, nullptr, nullptr);
    }
    return true;
}

void Graphics2D::DrawText(const Rectangle<float>& rect, int size, const ColorRGBA& colour, int alignH,
                          int alignV, const std::string& text, std::int32_t font, int orientation) {
    if (alignH != 2 && alignH != 3 &&
        DrawTextDirect(rect, size, colour, alignH, alignV, text, font, orientation)) {
        return;
    }
    glm::vec2 pen;
    if (LayoutAligned(rect, size, colour, alignH, alignV, text, font, orientation, pen)) {
        WriteTextQuads(pen.x, pen.y, nullptr, false);
    }
}

void Graphics2D::DrawTextWithShadow(const Rectangle<float>& rect, int size, const ColorRGBA& colour,
                                    int alignH, int alignV, const std::string& text, std::int32_t font,
                                    int orientation, const glm::vec2& shadowOffset,
                                    const ColorRGBA* shadowColour) {
    glm::vec2 pen;
    if (LayoutAligned(rect, size, colour, alignH, alignV, text, font, orientation, pen)) {
        DrawTextQuads(pen.x + shadowOffset.x, pen.y + shadowOffset.y, shadowColour, false);
        WriteTextQuads(pen.x, pen.y, nullptr, false);
    }
}

int Graphics2D::DrawTextAt(const glm::vec2& point, int size, const ColorRGBA& colour, const std::string& text,
                           std::int32_t font, int orientation, float maxWidth) {
    float w = 0.0f;
    LayoutTextQuads(w, size, colour, text, font, orientation, maxWidth);
    if (mTextQuads.empty()) {
        return 0;
    }
    const glm::vec2 pen = TextPen(point.x, point.y);
    WriteTextQuads(pen.x, pen.y, nullptr, mClipEnabled && orientation == 0);
    return static_cast<int>(mTextQuads.size() / 4);
}

int Graphics2D::DrawTextAtWithShadow(const glm::vec2& point, int size, const ColorRGBA& colour,
                                     const std::string& text, std::int32_t font, int orientation,
                                     const glm::vec2& shadowOffset, const ColorRGBA* shadowColour,
                                     float maxWidth) {
    float w = 0.0f;
    LayoutTextQuads(w, size, colour, text, font, orientation, maxWidth);
    if (mTextQuads.empty()) {
        return 0;
    }
    const glm::vec2 pen = TextPen(point.x, point.y);
    const bool cull = mClipEnabled && orientation == 0;
    DrawTextQuads(pen.x + shadowOffset.x, pen.y + shadowOffset.y, shadowColour, cull);
    WriteTextQuads(pen.x, pen.y, nullptr, cull);
    return static_cast<int>(mTextQuads.size() / 4);
}

// --- Measuring

namespace {

/// Calls glyph(advance) for each code point outside commands that lookup(code point) finds a
/// glyph for; glyph answers false to stop. Answers false when the walk met invalid UTF-8.
template <typename Lookup, typename Glyph>
bool WalkGlyphs(const std::string& text, float e, Lookup&& lookup, Glyph&& glyph) {
    CodePoints walk(text);
    bool command = false;
    std::uint32_t cp = 0;
    while (walk.Next(cp)) {
        if (cp == kEscape) {
            command = !command;
            continue;
        }
        if (command) {
            continue;
        }
        if (const Graphics2DGlyph* found = lookup(cp)) {
            if (!glyph(found->advanceX * e)) {
                return true;
            }
        }
    }
    return !walk.Invalid();
}

} // namespace

float Graphics2D::GetTextWidth(int size, const std::string& text, std::int32_t font) {
    Graphics2DFont* f = TextFont(font);
    if (text.empty() || f == nullptr) {
        return 0.0f;
    }
    const std::int32_t p = GetPixelSize(size);
    Graphics2DFontSize* record = nullptr;
    float width = 0.0f;
    const bool valid = WalkGlyphs(
        text, 1.0f / mScale, [&](std::uint32_t cp) { return TextGlyph(f, p, cp, record); },
        [&](float a) {
            width += a;
            return true;
        });
    return valid ? width : 0.0f;
}

void Graphics2D::FitText(int size, const std::string& text, float maxWidth, std::int64_t& count, float& width,
                         bool& truncated, int mode, std::int32_t font) {
    count = 0;
    width = 0.0f;
    truncated = false;
    Graphics2DFont* f = TextFont(font);
    if (text.empty() || f == nullptr) {
        return;
    }
    const std::int32_t p = GetPixelSize(size);
    Graphics2DFontSize* record = nullptr;
    const auto lookup = [&](std::uint32_t cp) { return TextGlyph(f, p, cp, record); };
    WalkGlyphs(text, 1.0f / mScale, lookup, [&](float a) {
        switch (mode) {
        case 0:
            if (width + a <= maxWidth) {
                ++count;
                width += a;
                return true;
            }
            break;
        case 1:
            ++count;
            width += a;
            if (width < maxWidth) {
                return true;
            }
            break;
        case 2:
            if (width + a < maxWidth) {
                ++count;
                width += a;
                return true;
            }
            if (maxWidth - width > width + a - maxWidth) {
                ++count;
                width += a;
            }
            break;
        default:
            return true;
        }
        truncated = true;
        return false;
    });
}

std::int64_t Graphics2D::GetCharacterIndexAtPosition(int size, float x, const std::string& text,
                                                     std::int32_t font) {
    Graphics2DFont* f = TextFont(font);
    if (text.empty() || !(x > 0.0f) || f == nullptr || !IsValidUTF8(text)) {
        return 0;
    }
    const std::int32_t p = GetPixelSize(size);
    Graphics2DFontSize* record = nullptr;
    const float e = 1.0f / mScale;
    std::int64_t index = 0;
    float position = 0.0f;
    bool command = false;
    CodePoints walk(text);
    std::uint32_t cp = 0;
    while (walk.Next(cp)) {
        if (cp == kEscape) {
            command = !command;
        } else if (!command) {
            if (const Graphics2DGlyph* g = TextGlyph(f, p, cp, record)) {
                const float a = g->advanceX * e;
                if (position + 0.49f * a >= x) {
                    return index;
                }
                position += a;
            }
        }
        ++index;
    }
    return index;
}

} // namespace v
