#pragma once

// The immediate-mode 2D drawing context. Every shape becomes coloured, optionally textured
// triangles in one vertex and one index buffer, grouped into batches of equal clip, texture and
// shader; Flush draws each batch with one Draw through the calling thread's current render
// context. Untextured shapes sample the white block of the glyph atlas, so shapes and text
// share batches.
//
// Coordinates are drawing units, origin top left, y down; angles are degrees, 0 along +x and
// positive clockwise on screen; the rotated variants take turns. Curved and slanted edges fade
// out over one device pixel (the fringe, 1/scale).
//
// Main thread only, no locks. Drawing never fails loudly: a shape outside the clip draws
// nothing, and so does a shape with a non-finite size, radius or sweep. A shape never outgrows
// the buffers: segment counts are clamped so one shape fits (logged once per context), and the
// capacities given to the constructor are clamped to the buffers' 16384 vertices and 65536
// indices. Flush without a current render context drops the batches with a log line.

#include "v_base/v_Color.h"
#include "v_base/v_Rectangle.h"
#include "v_render/v_DrawState.h"

#include <glm/vec2.hpp>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Poco {
class Logger;
}

namespace v {

class Graphics2DFont;
class Graphics2DResources;
struct Graphics2DFontSize;
struct Graphics2DGlyph;
struct Graphics2DGlyphQuad;
class IndexBuffer;
class Shader;
class Texture2D;
class VertexBuffer;
class VertexFormat;

class Graphics2D {
public:
    /// Buffer sizes; the constructor's capacities are clamped to them.
    static constexpr std::uint32_t kBufferVertices = 16384;
    static constexpr std::uint32_t kBufferIndices = 65536;

    /// One vertex, 20 bytes: position (origin added), colour bytes, texture coordinates.
    struct Vertex {
        float x;
        float y;
        std::uint8_t r;
        std::uint8_t g;
        std::uint8_t b;
        std::uint8_t a;
        float u;
        float v;
    };

    /// A run of indices drawn with one render state. A null texture means the atlas texture,
    /// a null shader the default fragment shader.
    struct Batch {
        std::uint32_t firstIndex;
        std::uint32_t indexCount;
        bool clipEnabled;
        Rectangle<int> clipRect;
        Texture2D* texture;
        Shader* shader;
        /// Off for shapes that replace what lies beneath (SetBlending).
        bool blend = true;
    };

    /// Direction of the first vertex of an ellipse seen from its centre; other values act as UP.
    enum class StartDirection : std::int32_t { UP = 0, RIGHT = 1, DOWN = 2, LEFT = 3 };

    /// The end style of a line or of a polyline's open ends: OPEN ends flat without a fringe
    /// (another piece continues), BUTT ends flat with a fringe, ROUND adds a half disc.
    enum class LineCap : std::int32_t { OPEN = 0, BUTT = 1, ROUND = 2 };
    /// The corner style of a polyline: MITER extends the outer edges to their intersection, BEVEL
    /// cuts the outer corner straight, ROUND fills it with a sector.
    enum class LineJoin : std::int32_t { MITER = 0, BEVEL = 1, ROUND = 2 };

    /// The second vertex stream, read only for vertices of distance-shaded curves, 16 bytes. Such a
    /// vertex carries its position from the shape's centre, in fringes and turned so that an arc
    /// lies symmetric about +x, as its texture coordinates, u moved by kShadedOffset (no texture
    /// coordinate lies that low). Its record holds, in fringes, the distances of the outer and the
    /// inner edge from the shape's skeleton (a circle's centre, a rounded box's inner rectangle)
    /// and that rectangle's half size; an arc (which has no box) holds there the sine and cosine
    /// of half its sweep, each less 3. A set of spokes (turned to lie symmetric about +x) holds
    /// -1 less the middle of the spokes' span from the centre, half that span, half their width,
    /// and their count plus the angle between them as a fraction of a turn. A set of concentric
    /// rings holds -1, less the distance between neighbouring rings, half their width and their
    /// count. A run of rectangles, seen from the first one's top-left corner, holds -1, the step
    /// from one rectangle to the next, their size along the run, then -1 for a run along x and -2
    /// for one along y. An ellipse (not turned) holds its outer edge's x radius, its inner edge's
    /// x radius (filled: very negative), -4 less the outer edge's y radius and the inner edge's y
    /// radius.
    struct ShapeVertex {
        float outer;
        float inner;
        float extentX;
        float extentY;
    };
    static constexpr float kShadedOffset = -16384.0f;
    /// Shaded shapes reach at most this many fringes from their centre; larger ones are rings.
    static constexpr float kShadedReach = 8192.0f;

    /// Colour bytes as stored in vertices.
    struct Color8 {
        std::uint8_t r, g, b, a;
        bool operator==(const Color8&) const = default;
    };
    /// Each channel clamped to 0..1 (NaN as 0), then round(c x 255) with halves away from zero.
    static Color8 ToBytes(const ColorRGBA& colour);
    /// The square root through the approximate inverse square root (one refinement step).
    static float ApproxSqrt(float x) { return 1.0f / ApproxInvSqrt(x); }
    static float ApproxInvSqrt(float x) {
        const float y = std::bit_cast<float>(0x5F375A86u - (std::bit_cast<std::uint32_t>(x) >> 1));
        return y * (1.5f - 0.5f * x * y * y);
    }

    /// Appends a font id to the process-wide fallback list; -1 is ignored.
    static void AddFallbackFont(std::int32_t fontId);
    static const std::vector<std::int32_t>& GetFallbackFonts();

    Graphics2D(int width, int height, std::uint32_t maxVertices, std::uint32_t maxIndices);
    ~Graphics2D();
    Graphics2D(const Graphics2D&) = delete;
    Graphics2D& operator=(const Graphics2D&) = delete;

    // --- Frame

    void SetViewport(const Rectangle<int>& viewport);
    const Rectangle<int>& GetViewport() const { return mViewport; }
    void SetScale(float scale);
    float GetScale() const { return mScale; }
    float GetFringe() const { return mFringe; }
    /// How far, in target pixels, a drawn edge may lie from the true one. 0 (the default) keeps
    /// each shape's own segment rule; above 0, circles, ellipses, arcs, sectors and rounded
    /// corners that choose their own segment count take the fewest segments whose chord error
    /// stays within it, and strokes and lines whose body is no wider than it draw the body as
    /// one line between their two fringes. Negative and non-finite values act as 0.
    void SetTolerance(float pixels);
    float GetTolerance() const { return mTolerance; }
    /// The fewest segments over sweep degrees (its magnitude, at most one turn) of a circle of
    /// radius target pixels whose chord error, radius x (1 - cos(segment angle / 2)), stays
    /// within tolerance pixels; a segment never spans more than a quarter turn, so a full circle
    /// takes at least 4. At least 1; 0 for a non-positive, non-finite radius or tolerance.
    static float ChordSegments(float radius, float sweep, float tolerance);
    /// With shaded curves on, full circles and ellipses that choose their own segment count
    /// (filled or stroked; ellipses at most four times as long as wide), arcs with anti-aliased
    /// ends and rounded rectangles (filled or stroked) are each written as one quad whose
    /// coverage the fragment shader computes from the distance to the shape's edges, fading over
    /// one fringe as the rings' fringes do, in place of rings of triangles. Off by default.
    void SetShadedCurves(bool on) { mShadedCurves = on; }
    bool GetShadedCurves() const { return mShadedCurves; }
    /// Drops pending batches, empties both stacks, origin (0, 0), clipping and bounds culling off,
    /// blending on.
    void Begin();
    /// Draws the pending batches in order and resets the counts.
    void Flush();
    /// What Begin resets, with the viewport and the scale: a view that draws into a target of its
    /// own in the middle of a frame flushes, takes this, begins anew on its target, flushes again
    /// and restores it to go on where the frame stood.
    struct FrameState {
        Rectangle<int> viewport;
        float scale = 1.0f;
        glm::vec2 origin{0.0f, 0.0f};
        std::deque<glm::vec2> translations;
        bool clipEnabled = false;
        Rectangle<int> clipRect;
        std::deque<Rectangle<int>> clips;
        bool blending = true;
        bool boundsCulling = false;
    };
    FrameState SaveFrameState() const;
    /// Takes back a state from SaveFrameState; the pending batches are flushed first.
    void RestoreFrameState(FrameState state);

    // --- Clipping

    /// Intersects the clip with rect (absolute); the new clip rectangle.
    Rectangle<int> PushClipRectAbsolute(const Rectangle<int>& rect);
    /// rect in local coordinates: moved by the origin truncated toward zero.
    Rectangle<int> PushClipRect(const Rectangle<int>& rect);
    void PopClipRect();
    bool IsClipEnabled() const { return mClipEnabled; }
    const Rectangle<int>& GetClipRect() const { return mClipRect; }
    /// With bounds culling on, IsCulled answers whether a rectangle (local coordinates) lies
    /// wholly outside the clip rectangle, so that a caller may skip everything it would draw
    /// within it; off (the default, and after Begin) it answers false.
    void SetBoundsCulling(bool on) { mBoundsCulling = on; }
    bool IsBoundsCulling() const { return mBoundsCulling; }
    bool IsCulled(const Rectangle<float>& rect) const {
        return mBoundsCulling && mClipEnabled &&
               OutsideClipRect(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h);
    }

    // --- Translation

    void PushTranslation();
    /// Restores the last pushed origin; an empty stack is ignored with a log line.
    void PopTranslation();
    void Translate(const glm::vec2& offset);
    glm::vec2 GetOrigin() const { return mOrigin; }
    glm::vec2 TransformPoint(const glm::vec2& p) const;
    Rectangle<float> TransformRect(const Rectangle<float>& r) const;

    // --- Blending

    /// Whether the shapes drawn from now on blend with what lies beneath (the default). Off, their
    /// colours replace it, which gives the same pixels for opaque content at less cost.
    void SetBlending(bool enabled) { mBlendEnabled = enabled; }
    bool IsBlending() const { return mBlendEnabled; }

    // --- Batching

    /// Records V vertices and I indices just written at the current counts and advances them.
    void AddBatch(std::uint32_t vertices, std::uint32_t indices, Texture2D* texture, Shader* shader);
    const std::vector<Batch>& GetBatches() const { return mBatches; }
    std::uint32_t GetVertexCount() const { return mVertexCount; }
    std::uint32_t GetIndexCount() const { return mIndexCount; }
    std::uint32_t GetVertexLimit() const { return mVertexLimit; }
    std::uint32_t GetIndexLimit() const { return mIndexLimit; }
    VertexBuffer* GetVertexBuffer() const { return mVertexBuffer.get(); }
    IndexBuffer* GetIndexBuffer() const { return mIndexBuffer.get(); }
    /// The stream of ShapeVertex records, one beside each vertex.
    VertexBuffer* GetShapeBuffer() const { return mShapeBuffer.get(); }
    const DrawState& GetDrawState() const { return mDrawState; }
    Shader* GetVertexShader() const { return mShaders[kVertexShader].get(); }
    Shader* GetDefaultFragmentShader() const { return mShaders[kFragmentShader].get(); }
    Texture2D* GetAtlasTexture() const { return mAtlasTexture; }
    glm::vec2 GetWhiteTexel() const { return mWhiteTexel; }
    const std::array<float, 16>& GetProjection() const { return mProjection; }

    // --- Filled shapes

    void FillRectGradient(const Rectangle<float>& rect, const ColorRGBA& topLeft, const ColorRGBA& topRight,
                          const ColorRGBA& bottomLeft, const ColorRGBA& bottomRight);
    void FillRect(const Rectangle<float>& rect, const ColorRGBA& colour);
    /// Each rectangle as FillRect fills it, in order, written together.
    void FillRects(std::span<const Rectangle<float>> rects, const ColorRGBA& colour);
    /// count rectangles like first, rectangle k moved k x step along x (alongX) or y, each as
    /// FillRect fills it. With shaded curves, a run whose rectangles do not overlap is one shaded
    /// quad whose shader fills the pixels whose centres fall in a rectangle, as FillRect does.
    void FillRectRun(const Rectangle<float>& first, float step, int count, bool alongX,
                     const ColorRGBA& colour);
    void FillQuad(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, const glm::vec2& p3,
                  const ColorRGBA& colour);
    void FillTriangle(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, const ColorRGBA& colour);
    /// A pie sector from start over sweep degrees, inner colour at the centre, outer at the rim.
    void FillArc(const glm::vec2& centre, float radius, float start, float sweep, const ColorRGBA& inner,
                 const ColorRGBA& outer);
    void FillArc(const glm::vec2& centre, float radius, float start, float sweep, const ColorRGBA& colour);
    /// segments 0 chooses by size.
    void FillEllipse(const Rectangle<float>& rect, const ColorRGBA& colour, int segments = 0,
                     StartDirection start = StartDirection::UP);
    void FillCircle(const glm::vec2& centre, float radius, const ColorRGBA& colour, int segments = 0,
                    StartDirection start = StartDirection::UP);
    void FillRoundedRect(const Rectangle<float>& rect, float radius, const ColorRGBA& colour);
    /// Rotation in turns about a pivot given as a fraction of the rectangle.
    void FillRectRotatedGradient(const Rectangle<float>& rect, const ColorRGBA& topLeft,
                                 const ColorRGBA& topRight, const ColorRGBA& bottomLeft,
                                 const ColorRGBA& bottomRight, float rotation, const glm::vec2& pivot);
    void FillRectRotated(const Rectangle<float>& rect, const ColorRGBA& colour, float rotation,
                         const glm::vec2& pivot);
    void FillRoundedRectRotated(const Rectangle<float>& rect, float radius, const ColorRGBA& colour,
                                float rotation, const glm::vec2& pivot);
    /// A soft shadow around the outside of rect, radius wide; the rectangle itself is not filled.
    void DrawShadow(const Rectangle<float>& rect, float radius);

    // --- Strokes
    //
    // Widths are drawing units; curved and slanted edges carry the fringe. A line cap or join of
    // any other value draws nothing. Non-finite points, widths or angles draw nothing.

    /// A thick line; a ROUND cap on a line thinner than 0.3 is drawn as BUTT.
    void DrawLine(const glm::vec2& p0, const glm::vec2& p1, float width, const ColorRGBA& colour,
                  LineCap cap);
    /// The lines ends[2k] to ends[2k + 1] (an odd last point is left out), each as DrawLine draws
    /// it; hairlines are written together.
    void DrawLines(std::span<const glm::vec2> ends, float width, const ColorRGBA& colour, LineCap cap);
    /// count lines radiating from centre, line k from radius inner to outer along first + k x step
    /// degrees, as DrawLines draws them with flat (BUTT) ends. With shaded curves, a set of at most
    /// one turn is one shaded quad whose shader finds each point's nearest line.
    void DrawSpokes(const glm::vec2& centre, float inner, float outer, float width, float first, float step,
                    int count, const ColorRGBA& colour);
    /// Concentric circles about centre, circle k of radius k x step for k from 1 to count - 1 (the
    /// first of count rings, of radius 0, is a point and draws nothing), each as DrawCircle draws
    /// it. With shaded curves, rings far enough apart for the shader to find every ring a point
    /// lies near are one shaded quad, blended as the separate circles would blend over each other.
    void DrawRings(const glm::vec2& centre, float step, int count, float width, const ColorRGBA& colour);
    /// Fewer than two points draw nothing; two are one DrawLine.
    void DrawPolyline(const std::vector<glm::vec2>& points, float width, const ColorRGBA& colour, LineCap cap,
                      LineJoin join);
    /// One polyline piece: the half-segments start-middle and middle-end and the join at middle.
    void DrawPolylineSegment(const glm::vec2& start, const glm::vec2& middle, const glm::vec2& end,
                             float width, const ColorRGBA& colour, LineCap startCap, LineCap endCap,
                             LineJoin join);
    /// A cubic Bezier curve through at least 16 segments, joined BEVEL.
    void DrawBezier(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, const glm::vec2& p3,
                    float width, const ColorRGBA& colour, LineCap cap);
    /// A stroke along a circle covering radius - width / 2 to radius; antiAliasedEnds fades the two
    /// ends too.
    void DrawArc(const glm::vec2& centre, float radius, float width, float start, float sweep,
                 const ColorRGBA& colour, bool antiAliasedEnds);
    /// An outline inside rect, width / 2 thick; segments 0 chooses by size.
    void DrawEllipse(const Rectangle<float>& rect, float width, const ColorRGBA& colour, int segments = 0,
                     StartDirection start = StartDirection::UP);
    void DrawCircle(const glm::vec2& centre, float radius, float width, const ColorRGBA& colour,
                    int segments = 0, StartDirection start = StartDirection::UP);
    /// Four strips inside rect, width thick, without a fringe.
    void DrawRect(const Rectangle<float>& rect, float width, const ColorRGBA& colour);
    void DrawRectGradient(const Rectangle<float>& rect, float width, const ColorRGBA& topLeft,
                          const ColorRGBA& topRight, const ColorRGBA& bottomLeft,
                          const ColorRGBA& bottomRight);
    /// Rotation in turns about a pivot given as a fraction of the rectangle.
    void DrawRectRotatedGradient(const Rectangle<float>& rect, float width, const ColorRGBA& topLeft,
                                 const ColorRGBA& topRight, const ColorRGBA& bottomLeft,
                                 const ColorRGBA& bottomRight, float rotation, const glm::vec2& pivot);
    void DrawRectRotated(const Rectangle<float>& rect, float width, const ColorRGBA& colour, float rotation,
                         const glm::vec2& pivot);
    void DrawRoundedRect(const Rectangle<float>& rect, float width, float radius, const ColorRGBA& colour);
    void DrawRoundedRectRotated(const Rectangle<float>& rect, float width, float radius,
                                const ColorRGBA& colour, float rotation, const glm::vec2& pivot);
    /// Two strips per corner, length long.
    void DrawCornerBrackets(const Rectangle<float>& rect, float width, const ColorRGBA& colour, float length);
    /// Rounded corners with straight pieces up to length; radius 0 draws square brackets of length 6.
    void DrawRoundedCornerBrackets(const Rectangle<float>& rect, float width, float radius,
                                   const ColorRGBA& colour, float length);
    /// The edges of a regular polygon inscribed in rect, each shortened by gap at both ends.
    void DrawPolygonEdges(const Rectangle<float>& rect, float width, const ColorRGBA& colour, int sides,
                          StartDirection start, float gap);
    /// The corners of a regular polygon inscribed in rect, each length long on both sides.
    void DrawPolygonCorners(const Rectangle<float>& rect, float width, const ColorRGBA& colour, int sides,
                            StartDirection start, float length);
    /// An outline with dashes that march 10 units every 500 ms of the framework clock.
    void DrawSelectionRect(const Rectangle<float>& rect, float width, const ColorRGBA& outline,
                           const ColorRGBA& dash);

    // --- Images and shader-filled areas
    //
    // Each writes one quad without a fringe. A texture drawn without a shader of its own takes
    // the depth shader for depth formats, the alpha shader (opaque grey) for one-channel images and
    // otherwise the image shader (tint x texture). A null texture draws nothing.

    /// Scaling modes of DrawImage; any other value stretches the image to the rectangle.
    enum ImageScaling : std::int32_t { FILL = 2, FIT = 3, NATURAL = 4 };

    /// The texture part uv0..uv1 drawn into rect: FILL covers it, FIT fits inside, both keeping the
    /// aspect ratio and placed by the alignment codes (2 centre, 3 end, else start); NATURAL is
    /// the part's pixel size centred.
    void DrawImage(const Rectangle<float>& rect, const ColorRGBA& tint, Texture2D* texture, bool flipX,
                   bool flipY, int scaling, const glm::vec2& uv0 = {0.0f, 0.0f},
                   const glm::vec2& uv1 = {1.0f, 1.0f}, int alignH = 2, int alignV = 2);
    /// The whole texture at scale with the anchor fraction of it on point.
    void DrawImageAt(const glm::vec2& point, const ColorRGBA& tint, Texture2D* texture, float scale,
                     const glm::vec2& anchor, bool flipX = false, bool flipY = false);
    /// DrawImageAt turned about point by rotation turns (clockwise on screen).
    void DrawImageRotated(const glm::vec2& point, const ColorRGBA& tint, Texture2D* texture, float scale,
                          float rotation, const glm::vec2& anchor, bool flipX = false, bool flipY = false);
    /// The texture with the given corner coordinates; shader null picks the image shader. A custom
    /// shader gets the texture as "texture0" when drawn; its other parameters are the caller's.
    void DrawTexture(const Rectangle<float>& rect, const ColorRGBA& colour, Texture2D* texture,
                     const glm::vec2& uvTopLeft, const glm::vec2& uvTopRight, const glm::vec2& uvBottomLeft,
                     const glm::vec2& uvBottomRight, Shader* shader = nullptr);
    /// An image of the glyph atlas by id, drawn like text; an unknown id draws nothing.
    void DrawAtlasImage(const Rectangle<float>& rect, const ColorRGBA& colour, std::int32_t imageId);
    /// The translucent transparency checkerboard, lighter cell at the top left. Flushes at once so
    /// the next checkerboard keeps its own cell size.
    void DrawCheckerBoard(const Rectangle<float>& rect, float cellSize);
    /// Hue across, lightness down (white top, black bottom).
    void DrawColorSpace(const Rectangle<float>& rect);
    /// Major and minor grid lines; the values are the grid shader's until changed, so grids drawn
    /// before one flush share the last ones.
    void DrawGrid(const Rectangle<float>& rect, const glm::vec2& minorSpacing, const glm::vec2& minorSize,
                  const ColorRGBA& minorColour, const glm::vec2& majorSpacing, const glm::vec2& majorSize,
                  const ColorRGBA& majorColour, const glm::vec2& offset);
    /// The internal shader an image of this texture is drawn with.
    Shader* ImageShaderFor(const Texture2D* texture) const;

    // --- Text
    //
    // Text is UTF-8 and may hold inline commands, each opened by ESC (27) and closed by the next
    // ESC: "cRRGGBBAA" sets the colour (a text that is no colour makes the rest transparent), "c"
    // restores the caller's colour, "i" toggles a slant, "s" with a signed number changes the
    // pixel size by that much (the result kept within 1..min(512, atlas side - 4); a number that
    // does not fit an int changes nothing) and "s" alone restores it. Commands are neither drawn
    // nor measured; an ESC without a closing ESC hides the rest. Glyphs are looked up at the pixel
    // size trunc(size x scale), then in the fallback fonts in list order, then as '?'; a font
    // without '?' skips the character. Invalid UTF-8 or a font id naming no font draws nothing
    // and measures 0. Orientation: 0 upright, 1 a quarter turn clockwise, 2 upside down, 3 a
    // quarter turn anticlockwise, other values nothing visible (but measured).

    /// Appends the glyph quads of text (four vertices each, relative to the pen start on the
    /// baseline) and stores the advance width laid out. maxWidth > 0 stops before the first glyph
    /// that would make the width exceed it. Nothing, not even the width, for empty or invalid text.
    void LayoutText(std::vector<Vertex>& quads, float& width, int size, const ColorRGBA& colour,
                    const std::string& text, std::int32_t font, int orientation, float maxWidth);
    /// Draws text aligned in rect (AlignH / AlignV codes).
    void DrawText(const Rectangle<float>& rect, int size, const ColorRGBA& colour, int alignH, int alignV,
                  const std::string& text, std::int32_t font, int orientation = 0);
    /// Draws text with its pen start on the baseline at point; the number of glyph quads laid out,
    /// those culled left of the clip rectangle included.
    int DrawTextAt(const glm::vec2& point, int size, const ColorRGBA& colour, const std::string& text,
                   std::int32_t font, int orientation = 0, float maxWidth = 0.0f);
    /// DrawText preceded by a copy moved by shadowOffset, in shadowColour (or the text's own colours).
    void DrawTextWithShadow(const Rectangle<float>& rect, int size, const ColorRGBA& colour, int alignH,
                            int alignV, const std::string& text, std::int32_t font, int orientation,
                            const glm::vec2& shadowOffset, const ColorRGBA* shadowColour);
    /// DrawTextAt preceded by a shadow copy.
    int DrawTextAtWithShadow(const glm::vec2& point, int size, const ColorRGBA& colour,
                             const std::string& text, std::int32_t font, int orientation,
                             const glm::vec2& shadowOffset, const ColorRGBA* shadowColour,
                             float maxWidth = 0.0f);
    /// Writes the quads of the last text call at (x, y), every vertex in colour when one is given;
    /// with cull set, quads wholly left of the clip rectangle take no buffer space.
    void DrawTextQuads(float x, float y, const ColorRGBA* colour, bool cull);
    /// The quads of the last text call (laid out again here when DrawText wrote its glyphs
    /// straight to the buffers).
    std::span<const Vertex> GetTextQuads();

    /// Whether plain text may be laid out eight lanes at a time on processors that have them (the
    /// default); off, it takes the four-lane loop every processor has. Both write the same bits.
    static void UseWideTextLanes(bool allowed);
    /// Whether shaded quads (four corners at a time) and the vertices of rings (a rim and its
    /// fringe at a time) are written in vector stores on processors that have them (the default);
    /// off, one vertex at a time as the portable build writes them. Both write the same bits.
    static void UseVectorStores(bool allowed);

    float GetTextWidth(int size, const std::string& text, std::int32_t font);
    /// Glyphs of text that fit maxWidth: mode 0 whole glyphs, 1 including the glyph that crosses,
    /// 2 the nearest boundary (a glyph more than half inside is taken). count is a number of glyphs;
    /// commands and characters without a glyph are not counted. Stops at invalid UTF-8.
    void FitText(int size, const std::string& text, float maxWidth, std::int64_t& count, float& width,
                 bool& truncated, int mode, std::int32_t font);
    /// The code-point boundary nearest to x: the one before a glyph while x lies no further than
    /// 49 % into it. Commands count as code points.
    std::int64_t GetCharacterIndexAtPosition(int size, float x, const std::string& text, std::int32_t font);
    float GetAscender(int size, std::int32_t font);
    float GetDescender(int size, std::int32_t font);
    float GetLineHeight(int size, std::int32_t font);
    float GetLineGap(int size, std::int32_t font);
    bool IsFixedWidthFont(std::int32_t font) const;
    /// False for surrogates and code points above 0x10FFFF; with useFallbacks also true when a
    /// fallback font other than font maps it.
    bool HasGlyph(std::uint32_t codePoint, std::int32_t font, bool useFallbacks) const;
    /// The glyph of font, else of the first fallback font that has it, else font's '?', else null.
    const Graphics2DGlyph* GetGlyph(Graphics2DFont* font, std::int32_t pixelSize, std::uint32_t codePoint);
    /// trunc(size x scale), 0 when that is no int.
    std::int32_t GetPixelSize(int size) const;

private:
    enum ShaderSlot {
        kVertexShader,
        kFragmentShader,
        kImageShader,
        kImageDepthShader,
        kImageAlphaShader,
        kColorSpaceShader,
        kCheckerBoardShader,
        kGridShader,
        kShaderCount
    };

    /// Where a shape writes: V vertices and I indices at the current counts (flushed first
    /// when they would not fit), the first index value to use.
    struct Span {
        Vertex* vertices;
        std::uint16_t* indices;
        std::uint16_t base;
    };
    Span Reserve(std::uint32_t vertices, std::uint32_t indices) {
        if (mVertexCount + vertices >= mVertexLimit || mIndexCount + indices >= mIndexLimit ||
            !mBuffersLocked) {
            MakeRoom(vertices, indices);
        }
        return {mVertexData + mVertexCount, mIndexData + mIndexCount,
                static_cast<std::uint16_t>(mVertexCount)};
    }
    /// Flushes when the shape would not fit, then locks the buffers if they are not.
    void MakeRoom(std::uint32_t vertices, std::uint32_t indices);
    /// AddBatch for an untextured shape with the default shader, its common case inline.
    void Commit(std::uint32_t vertices, std::uint32_t indices) {
        if (!mBatches.empty() && JoinsBatch(mBatches.back(), nullptr, nullptr)) {
            mBatches.back().indexCount += indices;
            mVertexCount += vertices;
            mIndexCount += indices;
        } else {
            AddBatch(vertices, indices, nullptr, nullptr);
        }
    }
    /// Whether a shape drawn now with texture and shader continues batch.
    bool JoinsBatch(const Batch& batch, const Texture2D* texture, const Shader* shader) const {
        return batch.clipEnabled == mClipEnabled && (!mClipEnabled || batch.clipRect == mClipRect) &&
               batch.shader == shader && batch.texture == texture && batch.blend == mBlendEnabled;
    }
    /// True when the box (local coordinates) lies outside the clip rectangle.
    bool ClippedOut(float left, float top, float right, float bottom) const {
        return mClipEnabled && OutsideClipRect(left, top, right, bottom);
    }
    /// ClippedOut for a shape with smoothed edges, which reach the fringe past its box: one just
    /// outside the clip rectangle still covers part of the pixels along its edge.
    bool SmoothClippedOut(float left, float top, float right, float bottom) const {
        return mClipEnabled &&
               (mClipRect.w <= 0 || mClipRect.h <= 0 ||
                OutsideClipRect(left - mFringe, top - mFringe, right + mFringe, bottom + mFringe));
    }
    /// ClippedOut while a clip rectangle is set.
    bool OutsideClipRect(float left, float top, float right, float bottom) const;
    /// A segment count that keeps a shape of 2n + 1 vertices and perRing x n indices (plus
    /// extraIndices) inside the limits.
    int ClampSegments(float wanted, std::uint32_t perRing, std::int64_t extraIndices);
    /// Logs the first clamped shape; returns most.
    int TooManySegments(int most);
    void SetProjection(int width, int height);
    /// The 20 points of a rounded rectangle's body and fringe, then its four corner sectors,
    /// their start angles turned by turn degrees.
    void FillRoundedRectPoints(const std::array<glm::vec2, 20>& points, float radius, const ColorRGBA& colour,
                               float turn);
    Vertex MakeVertex(float x, float y, Color8 c) const {
        return {x + mOrigin.x, y + mOrigin.y, c.r, c.g, c.b, c.a, mWhiteTexel.x, mWhiteTexel.y};
    }
    /// A rectangle with its corner colours already in bytes.
    void FillRectBytes(const Rectangle<float>& rect, Color8 topLeft, Color8 topRight, Color8 bottomLeft,
                       Color8 bottomRight);
    /// A sector of checked sizes with its colours already in bytes.
    void FillArcBytes(const glm::vec2& centre, float radius, float start, float sweep, Color8 inner,
                      Color8 outer, int segments);
    /// The point count of a sector: 10 x sqrt(radius) x sweep / 360, at least 6 (with a
    /// tolerance: one more than its chord segments, at least 2), clamped so the sector fits.
    int ArcSegments(float radius, float sweep);
    /// The segment count of an ellipse chosen by size: 10 x sqrt(radius) (with a tolerance: its
    /// chord segments, at least 3), clamped so it fits.
    int EllipseSegments(float radius);
    /// Whether a body width wide (drawing units) is thin enough under the tolerance to be drawn
    /// as one line between its fringes.
    bool ThinBody(float width) const { return mTolerance > 0.0f && width * mScale <= mTolerance; }
    /// count OPEN lines of one width and colour, line k from ends[2k] to ends[2k + 1], as count
    /// DrawLine calls draw them.
    void DrawOpenLines(const glm::vec2* ends, int count, float width, const ColorRGBA& colour);
    /// A line between two fringes: fade, middle, fade across each end, and with ends a faded
    /// point one fringe beyond each end.
    void DrawThinLine(const glm::vec2& p0, const glm::vec2& p1, float reach, const glm::vec2& m,
                      const glm::vec2& along, Color8 colour, bool ends);
    /// The count kept for radius and sweep (as bits); made by count() when there is none. The
    /// counts cost divisions and shapes repeat their sizes.
    template <typename Count>
    int KeptSegments(float radius, std::uint32_t sweepBits, Count count);
    /// ChordSegments of a stroke of radius (drawing units) and sweep under the tolerance, kept
    /// as KeptSegments keeps its counts (a full turn for ellipses).
    int StrokeSegments(float radius, float sweep);
    /// The n unit directions of a ring and its triangles as indices from the shape's first vertex.
    struct Ring {
        const glm::vec2* directions;
        const std::uint16_t* indices;
    };
    /// The ring of an arc (start and sweep in degrees, n - 1 segments, 9 (n - 1) indices) or, with
    /// ellipse set, of a full ellipse (start a StartDirection, n segments closing the ring, 9n
    /// indices), the directions turned step by step from the first. Shapes of the same start,
    /// sweep and count share one stored ring, so most shapes compute no sine and no index.
    Ring Directions(bool ellipse, float start, float sweep, int n);
    /// The four quarter rings of a rounded rectangle's corners, turned by turn degrees, one after
    /// the other (4n directions), with their indices (4 x 9 (n - 1)), each sector's counted from
    /// the vertex after the previous sector's 2n + 1; stored as Directions stores its rings.
    Ring CornerDirections(float turn, int n);
    /// What a stored ring is made for.
    enum class RingKind : std::uint8_t { kArc, kEllipse, kCorners };
    Ring StoredRing(RingKind kind, float start, float sweep, int n);
    /// Writes the centre and the n points of a ring at s, point j at centre + direction j x radii,
    /// each with its fringe point one fringe further out; then the ring's first `indices` indices.
    void WriteRing(const Span& s, const glm::vec2& centre, const glm::vec2& radii, const Ring& ring, int n,
                   std::uint32_t indices, Color8 inner, Color8 outer) const;

    /// One kept sector segment count and the radius and sweep (as bits) it was made for; the
    /// first pair is a NaN, which no sector has.
    struct SegmentCount {
        std::uint32_t radius = 0xFFFFFFFFu;
        std::uint32_t sweep = 0xFFFFFFFFu;
        int n = 0;
    };
    static constexpr int kSegmentCountBits = 5;

    /// One stored ring and what it was made for.
    struct DirectionRun {
        RingKind kind = RingKind::kArc;
        std::uint32_t start = 0;
        std::uint32_t sweep = 0;
        int n = -1;
        /// When the ring was last asked for, by the count of lookups.
        std::uint64_t lastUse = 0;
        std::vector<glm::vec2> directions;
        std::vector<std::uint16_t> indices;
    };
    /// Makes run the ring of that kind, start, sweep and count.
    static Ring MakeRun(DirectionRun& run, RingKind kind, float start, float sweep, int n);

    /// Writes n rings of K vertices on the directions dirs from centre, ring j vertex k at
    /// centre + radii[k] x dirs[j], the outer two faded: four for a stroke (fade, stroke inner,
    /// stroke outer, fade), three for a stroke whose body is drawn as one line (fade, middle,
    /// fade). Consecutive rings are joined and, when closed, the last to the first. With ends, a
    /// faded ring moved by the fringe along the tangent goes before the first and after the last.
    template <std::size_t K>
    void StrokeRings(const glm::vec2& centre, const glm::vec2* dirs, int n,
                     const std::array<glm::vec2, K>& radii, Color8 colour, bool closed, bool ends);
    /// The ring count of a stroke: wanted clamped so the rings (plus extra) fit the buffers.
    int RingCount(float wanted, int extra);
    /// The points of a regular polygon inscribed in rect, or none when clipped out.
    std::vector<glm::vec2> PolygonPoints(const Rectangle<float>& rect, int sides, StartDirection start);

    /// One quad: corners top-left, top-right, bottom-left, bottom-right (origin not yet added).
    void WriteQuad(const std::array<glm::vec2, 4>& corners, const std::array<glm::vec2, 4>& uv, Color8 colour,
                   Texture2D* texture, Shader* shader);
    /// The quad of a shader-filled area over rect, v running upwards.
    void WriteAreaQuad(const Rectangle<float>& rect, Shader* shader);

    /// The shape stream, locked for writing until the next flush.
    ShapeVertex* LockedShapes() {
        if (!mShapesLocked) {
            LockShapes();
        }
        return mShapeData;
    }
    void LockShapes();
    /// The cosine and sine of radians.
    static glm::vec2 CosSin(float radians) { return {std::cos(radians), std::sin(radians)}; }
    /// Whether a shape reaching reach drawing units from its centre is drawn shaded.
    bool Shaded(float reach) const { return mShadedCurves && reach * mScale < kShadedReach; }
    /// One quad of a distance-shaded curve over the box left, top, right, bottom (local, the
    /// fringe included), its shape centred on centre with axis (a unit direction) turned to +x;
    /// outer and inner in drawing units (a very negative inner: filled), then the record's last
    /// pair: a box's half size in drawing units, or an arc's half-sweep sine and cosine less 3.
    void WriteShadedQuad(float left, float top, float right, float bottom, const glm::vec2& centre,
                         const glm::vec2& axis, float outer, float inner, const glm::vec2& extent,
                         Color8 colour);
    /// The shape record (in fringes) of WriteShadedQuad's outer, inner and extent.
    ShapeVertex ShadedRecord(float outer, float inner, const glm::vec2& extent) const {
        // Arcs keep their sine and cosine as they are; a box's half size is a length.
        const float unit = mScale;
        const float e = extent.x < 0.0f ? 1.0f : unit;
        return {outer * unit, inner * unit, extent.x * e, extent.y * e};
    }
    /// WriteShadedQuad with the shape record given (in fringes).
    void WriteShadedRecord(float left, float top, float right, float bottom, const glm::vec2& centre,
                           const glm::vec2& axis, const ShapeVertex& shape, Color8 colour);
    /// The box of one shaded quad: left, top, right and bottom, local, the fringe included.
    using ShadedBox = std::array<float, 4>;
    /// WriteShadedRecord of each box in turn, all of one shape, written together four at a time.
    void WriteShadedRecords(std::span<const ShadedBox> boxes, const glm::vec2& centre, const glm::vec2& axis,
                            const ShapeVertex& shape, Color8 colour);
    /// WriteShadedRecords of boxes already known not to be clipped out.
    void WriteShadedBoxes(const ShadedBox* const* boxes, std::uint32_t count, const glm::vec2& centre,
                          const glm::vec2& axis, const ShapeVertex& shape, Color8 colour);
    /// A full ring or disc of one radius as a shaded quad: radius the outer edge, inner the inner
    /// edge's radius (below 0: filled).
    void WriteShadedCircle(const glm::vec2& centre, float radius, float inner, Color8 colour);
    /// Whether an ellipse of radii rx and ry (both above 0, unequal) stroked half width hw thick
    /// inside them (or filled: hw below 0) is drawn as a shaded quad: its coverage comes from a
    /// first-order distance to each edge, which strays from the true distance as an edge grows
    /// eccentric, so each edge drawn (the outer one and a stroke's inner one, whose radii must
    /// stay above 0) may be at most kShadedEccentricity times as long as it is wide. Others are
    /// rings.
    bool ShadedEllipse(float rx, float ry, float hw) const;
    static constexpr float kShadedEccentricity = 4.0f;
    /// A full ellipse (not a circle) as a shaded quad: outer radii rx, ry, the inner edge's radii
    /// hw less (hw below 0: filled).
    void WriteShadedEllipse(const glm::vec2& centre, float rx, float ry, float hw, Color8 colour);

    /// A text's integer pen position: the point plus the origin, rounded half away from zero.
    glm::vec2 TextPen(float x, float y) const;
    /// DrawText and DrawTextWithShadow: lays text out and answers the aligned pen, or false when
    /// nothing is to be drawn.
    bool LayoutAligned(const Rectangle<float>& rect, int size, const ColorRGBA& colour, int alignH,
                       int alignV, const std::string& text, std::int32_t font, int orientation,
                       glm::vec2& pen);
    /// The metrics record of font at trunc(size x scale), or null.
    Graphics2DFontSize* FontMetrics(int size, std::int32_t font);
    /// ToBytes of a text colour; the last one is kept.
    Color8 TextColour(const ColorRGBA& colour);
    /// GetPixelSize; the last one is kept.
    std::int32_t TextPixelSize(int size);
    /// The font of an id, or null; the last one found is kept.
    Graphics2DFont* TextFont(std::int32_t id);
    /// The size record of a font at a pixel size; the last one found is kept.
    Graphics2DFontSize* TextSizeRecord(Graphics2DFont* font, std::int32_t pixelSize);
    /// GetGlyph through the record of font at pixelSize (found first when record is null): a
    /// cached Latin-1 glyph straight from its table, anything else the long way, after which
    /// record is found again (a full atlas drops every record).
    const Graphics2DGlyph* TextGlyph(Graphics2DFont* font, std::int32_t pixelSize, std::uint32_t codePoint,
                                     Graphics2DFontSize*& record);
    /// LayoutText into mTextQuads, emptied first.
    void LayoutTextQuads(float& width, int size, const ColorRGBA& colour, const std::string& text,
                         std::int32_t font, int orientation, float maxWidth);
    /// LayoutText of a non-empty text in an existing font at a pixel size into out, which has room for
    /// 4 x text.size() vertices: the number of vertices written, or -1 (width untouched) for
    /// invalid UTF-8. With kMoved each vertex is moved by at.
    template <bool kMoved>
    std::ptrdiff_t LayoutGlyphs(Vertex* out, glm::vec2 at, float& width, std::int32_t pixelSize,
                                const ColorRGBA& colour, const std::string& text, Graphics2DFont* font,
                                int orientation, float maxWidth);
    /// What LayoutPlainGlyphs answers for text the general loop must lay out.
    static constexpr std::ptrdiff_t kGeneralWay = -2;
    /// A glyph plain text did not find in the Latin table, looked up the long way (kept out of the
    /// layout loop): found in the table now, skipped, or a reason to lay the text out the general way.
    enum class PlainLookup { kFound, kSkip, kGeneralWay };
    [[gnu::noinline]] PlainLookup LoadPlainGlyph(Graphics2DFont* font, std::int32_t pixelSize,
                                                 std::uint32_t codePoint, Graphics2DFontSize*& record,
                                                 const Graphics2DGlyph*& glyph);
    /// The kept quad of a plain text byte whose Latin table entries are not current: none to
    /// skip the byte, or generalWay when the text must be laid out the general way.
    struct PlainQuad {
        const Graphics2DGlyphQuad* quad;
        bool generalWay;
    };
    [[gnu::noinline]] PlainQuad FindPlainQuad(Graphics2DFont* font, std::int32_t pixelSize, float e,
                                              std::uint32_t codePoint);
    /// LayoutGlyphs of upright text of ASCII bytes other than ESC at pixelSize, in colour c, from
    /// the size record's kept glyph quads; kGeneralWay when a glyph is not the font's own or its
    /// lookup emptied the glyph caches. With kCommands the text may hold colour commands too
    /// (highlighted code); any other command (the empty one too) answers kGeneralWay.
    template <bool kMoved, bool kCommands>
    std::ptrdiff_t LayoutPlainGlyphs(Vertex* out, glm::vec2 at, float& width, std::int32_t pixelSize, float e,
                                     Color8 c, const std::string& text, Graphics2DFont* font, float maxWidth);
    /// The bytes of a colour command's eight hex digits, as ColorRGBA::FromHexString reads them.
    Color8 CommandColour(std::string_view hex);
    /// True when clipping is on and rect (local) lies outside the clip rectangle.
    bool TextClippedOut(const Rectangle<float>& rect) const;
    /// The rounded pen of DrawText for a laid-out width w.
    glm::vec2 AlignedPen(const Rectangle<float>& rect, Graphics2DFontSize& metrics, float w, int alignH,
                         int alignV, int orientation);
    /// DrawText of text whose pen does not depend on its width (alignH neither 2 nor 3) in one
    /// pass, the glyphs written to the buffers as they are laid out; false, having changed
    /// nothing, when the buffers' room might not hold every glyph or there is nothing to lay out.
    bool DrawTextDirect(const Rectangle<float>& rect, int size, const ColorRGBA& colour, int alignH,
                        int alignV, const std::string& text, std::int32_t font, int orientation);
    /// Lays out the text of a DrawText that wrote its glyphs straight to the buffers into
    /// mTextQuads, when it is still the last text call.
    void ReadyTextQuads();
    /// The indices of that many consecutive quads whose first vertex is base.
    static void WriteQuadIndices(std::uint16_t* out, std::uint16_t base, std::uint32_t quads);
    /// Writes mTextQuads at (x, y) in as few chunks as the free space allows.
    void WriteTextQuads(float x, float y, const Color8* colour, bool cull);

    Rectangle<int> mViewport;
    glm::vec2 mOrigin{0.0f, 0.0f};
    std::deque<glm::vec2> mTranslationStack;
    bool mClipEnabled = false;
    bool mBlendEnabled = true;
    bool mBoundsCulling = false;
    Rectangle<int> mClipRect;
    std::deque<Rectangle<int>> mClipStack;
    float mTransformFactor = 0.5f;
    float mFringe = 1.0f;
    float mTolerance = 0.0f;
    Graphics2DResources* mResources = nullptr;
    Texture2D* mAtlasTexture = nullptr;
    DrawState mDrawState;
    std::array<float, 16> mProjection{};
    std::uint32_t mVertexCount = 0;
    std::uint32_t mIndexCount = 0;
    std::uint32_t mVertexLimit;
    std::uint32_t mIndexLimit;
    std::array<std::unique_ptr<Shader>, kShaderCount> mShaders;
    std::unique_ptr<VertexFormat> mVertexFormat;
    std::unique_ptr<VertexBuffer> mVertexBuffer;
    std::unique_ptr<IndexBuffer> mIndexBuffer;
    float mScale = 1.0f;
    glm::vec2 mWhiteTexel{0.0f, 0.0f};
    std::vector<Batch> mBatches;
    /// Leaves the elements a vector grows by uninitialised (they are written next).
    template <typename T>
    struct UninitialisedAllocator : std::allocator<T> {
        template <typename U>
        struct rebind {
            using other = UninitialisedAllocator<U>;
        };
        UninitialisedAllocator() = default;
        template <typename U>
        UninitialisedAllocator(const UninitialisedAllocator<U>& /*other*/) {}
        template <typename U>
        void construct(U* p) {
            ::new (static_cast<void*>(p)) U;
        }
        template <typename U, typename... Args>
        void construct(U* p, Args&&... args) {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    /// Scratch list of laid-out glyph quads, emptied and refilled by every text call.
    std::vector<Vertex, UninitialisedAllocator<Vertex>> mTextQuads;
    /// The last font and size record text used, valid while the resources' generation is
    /// the one they were found in (0: none).
    struct TextFontCache {
        std::uint64_t fontGeneration = 0;
        std::int32_t fontId = 0;
        Graphics2DFont* font = nullptr;
        std::uint64_t sizeGeneration = 0;
        Graphics2DFont* sizeFont = nullptr;
        std::int32_t pixelSize = 0;
        Graphics2DFontSize* record = nullptr;
        /// The last text colour (bits as given) and its bytes.
        ColorRGBA colour{0.0f, 0.0f, 0.0f, 0.0f};
        Color8 colourBytes{0, 0, 0, 0};
        /// The last size, the scale it was turned into pixels at, and the pixel size.
        int size = 0;
        float sizeScale = 0.0f;
        std::int32_t sizePixels = 0;
        /// A size record's ascender and line height in units at a scale, while its generation holds.
        const Graphics2DFontSize* unitsRecord = nullptr;
        std::uint64_t unitsGeneration = 0;
        float unitsScale = 0.0f;
        float ascender = 0.0f;
        float lineHeight = 0.0f;
        /// The colours of the last colour commands read (their eight hex digits and bytes),
        /// replaced in turn: highlighted text switches between a handful.
        struct CommandColour {
            std::array<char, 8> hex{};
            Color8 bytes{0, 0, 0, 0};
        };
        std::array<CommandColour, 8> commandColours{};
        std::size_t commandColourCount = 0;
        std::size_t commandColourNext = 0;
    };
    TextFontCache mTextFont;
    /// A DrawText whose quads went straight to the buffers and are not in mTextQuads yet.
    struct PendingText {
        bool pending = false;
        std::string text;
        int size = 0;
        ColorRGBA colour;
        std::int32_t font = 0;
        int orientation = 0;
        float scale = 1.0f;
    };
    PendingText mPendingText;
    bool mSegmentsClampLogged = false;
    /// DrawSpokes' line ends when it draws lines.
    std::vector<glm::vec2> mSpokeEnds;
    /// Stored rings in pairs: a ring may sit in either place of its pair, so two rings that
    /// hash alike and alternate are both kept.
    std::array<DirectionRun, 256> mDirectionRuns;
    std::uint64_t mRingLookups = 0;
    std::array<SegmentCount, 1 << kSegmentCountBits> mSegmentCounts;
    /// StrokeSegments' kept counts.
    std::array<SegmentCount, 1 << kSegmentCountBits> mStrokeCounts;
    DirectionRun mLongRun;
    bool mShadedCurves = false;
    std::unique_ptr<VertexBuffer> mShapeBuffer;
    /// Whether the shape stream is locked for writing: from the first shaded quad after a flush
    /// until the next flush (a frame without one leaves it as it was, unsent).
    bool mShapesLocked = false;
    ShapeVertex* mShapeData = nullptr;
    /// Whether both buffers are locked for writing; they stay so from the first shape after a
    /// flush until the next one.
    bool mBuffersLocked = false;
    Vertex* mVertexData = nullptr;
    std::uint16_t* mIndexData = nullptr;
    Poco::Logger& mLogger;
};

} // namespace v
