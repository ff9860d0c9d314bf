#include "v_graphics2d/v_Graphics2D.h"

#include "v_base/v_LineIntersection.h"
#include "v_graphics2d/v_Graphics2DResources.h"
#include "v_graphics2d/v_Simd.h"
#include "v_render/v_Buffer.h"
#include "v_render/v_RenderContext.h"
#include "v_render/v_Resource.h"
#include "v_render/v_Shader.h"
#include "v_render/v_Texture.h"
#include "v_settings/v_Log.h"

#include <Poco/Format.h>
#include <Poco/Logger.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#if V_SIMD_SSE2
#include <emmintrin.h>
#endif

namespace v {

namespace {

/// Whether shaded quads and rings are written with vector stores (Graphics2D::UseVectorStores).
bool gVectorStores = true;

Poco::Int64 Identity(const void* object) {
    return static_cast<Poco::Int64>(reinterpret_cast<std::uintptr_t>(object));
}

constexpr const char* kShaderIds[] = {
    "v.Internal.G2D.Shader.Vertex",
    "v.Internal.G2D.Shader.Fragment",
    "v.Internal.G2D.Shader.Fragment.Image",
    "v.Internal.G2D.Shader.Fragment.Image.Depth",
    "v.Internal.G2D.Shader.Fragment.Image.Alpha",
    "v.Internal.G2D.Shader.Fragment.ColorSpace",
    "v.Internal.G2D.Shader.Fragment.CheckerBoard",
    "v.Internal.G2D.Shader.Fragment.Grid",
};

constexpr int kVertexSlot = 0;
constexpr int kFragmentSlot = 4;

std::vector<std::int32_t>& FallbackFonts() {
    static std::vector<std::int32_t> fonts;
    return fonts;
}

bool Finite(float a) {
    return std::isfinite(a);
}
bool Finite(const Rectangle<float>& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

glm::vec2 Rotate(const glm::vec2& p, const glm::vec2& pivot, float c, float s) {
    const glm::vec2 d = p - pivot;
    return {pivot.x + c * d.x - s * d.y, pivot.y + s * d.x + c * d.y};
}

// The start directions of ellipses: UP, RIGHT, DOWN, LEFT.
glm::vec2 Direction(Graphics2D::StartDirection start) {
    switch (start) {
    case Graphics2D::StartDirection::RIGHT:
        return {1.0f, 0.0f};
    case Graphics2D::StartDirection::DOWN:
        return {0.0f, 1.0f};
    case Graphics2D::StartDirection::LEFT:
        return {-1.0f, 0.0f};
    default:
        return {0.0f, -1.0f};
    }
}

// The triangles of a rounded rectangle's body and straight fringes over its 20 vertices.
constexpr std::uint16_t kRoundedRectIndices[42] = {0,  1,  3,  1,  2,  3,  4,  5, 7,  4, 7,  6,  8,  9,
                                                   10, 9,  11, 10, 0,  12, 13, 0, 13, 1, 9,  14, 15, 9,
                                                   15, 11, 2,  16, 17, 2,  17, 3, 4,  6, 18, 19, 4,  18};

// The 20 vertices of a rounded rectangle (the last 8 are the fringe).
std::array<glm::vec2, 20> RoundedRectPoints(const Rectangle<float>& r, float radius, float f) {
    const float x = r.x;
    const float y = r.y;
    const float w = r.w;
    const float h = r.h;
    return {{{x + radius, y},
             {x + w - radius, y},
             {x + w - radius, y + h},
             {x + radius, y + h},
             {x, y + radius},
             {x + radius, y + radius},
             {x, y + h - radius},
             {x + radius, y + h - radius},
             {x + w - radius, y + radius},
             {x + w, y + radius},
             {x + w - radius, y + h - radius},
             {x + w, y + h - radius},
             {x + radius, y - f},
             {x + w - radius, y - f},
             {x + w + f, y + radius},
             {x + w + f, y + h - radius},
             {x + w - radius, y + h + f},
             {x + radius, y + h + f},
             {x - f, y + h - radius},
             {x - f, y + radius}}};
}

// The rotation of the rotated fills: points turned about a pivot given as a fraction of the
// rectangle, and the bounding box of the result.
struct Rotation {
    float cs;
    float sn;
    glm::vec2 pivot;

    Rotation(const Rectangle<float>& rect, float turns, const glm::vec2& fraction) {
        const double a = static_cast<double>(turns) * 2.0 * std::numbers::pi;
        cs = static_cast<float>(std::cos(a));
        sn = static_cast<float>(std::sin(a));
        pivot = {rect.x + rect.w * fraction.x, rect.y + rect.h * fraction.y};
    }
    // Rotates every point; the box is left, top, right, bottom.
    template <std::size_t N>
    std::array<float, 4> Apply(std::array<glm::vec2, N>& points) const {
        std::array<float, 4> box{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                                 -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
        for (glm::vec2& q : points) {
            q = Rotate(q, pivot, cs, sn);
            box = {std::min(box[0], q.x), std::min(box[1], q.y), std::max(box[2], q.x),
                   std::max(box[3], q.y)};
        }
        return box;
    }
};

// --- Vertex writing
//
// A vertex is stored as its position and then twelve bytes of colour and texel, which stay the
// same over a run of vertices: they are packed once and copied with wide stores, not field by
// field.

// The colour and texel bytes of a vertex.
// The inner edge of a filled shaded shape: far beyond any shape's skeleton.
constexpr float kShadedFilled = -1.0e7f;

struct VertexEnd {
    unsigned char bytes[12];
};

VertexEnd MakeEnd(Graphics2D::Color8 c, const glm::vec2& texel) {
    static_assert(sizeof(Graphics2D::Color8) == 4);
    VertexEnd end;
    std::memcpy(end.bytes, &c, 4);
    std::memcpy(end.bytes + 4, &texel.x, 4);
    std::memcpy(end.bytes + 8, &texel.y, 4);
    return end;
}

// Writes the vertex at (x, y) moved by the origin, the point first, then the origin.
inline void Put(Graphics2D::Vertex* out, float x, float y, const glm::vec2& origin, const VertexEnd& end) {
    static_assert(sizeof(Graphics2D::Vertex) == 20 && offsetof(Graphics2D::Vertex, r) == 8);
    const float position[2] = {x + origin.x, y + origin.y};
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    std::memcpy(bytes, position, 8);
    std::memcpy(bytes + 8, end.bytes, 12);
}

// The rim and fringe vertices of n ring points: point j at centre + direction j x radii, its
// fringe at centre + direction j x outer, each then moved by the origin.
void PutRing(Graphics2D::Vertex* out, const glm::vec2& centre, const glm::vec2& origin,
             const glm::vec2& radii, const glm::vec2& outer, const glm::vec2* directions, int n,
             const VertexEnd& rimEnd, const VertexEnd& fringeEnd) {
#if V_SIMD_SSE2
    if (gVectorStores) {
        // Both vertices of a segment come from one packed (rim x, rim y, fringe x, fringe y), with
        // the same operations in the same order as one coordinate at a time. The 40 bytes of a
        // segment are the rim position, the rim's colour and u, then (rim v, fringe position,
        // fringe colour) in one 16-byte store, then the fringe's texel.
        const __m128 c = _mm_setr_ps(centre.x, centre.y, centre.x, centre.y);
        const __m128 o = _mm_setr_ps(origin.x, origin.y, origin.x, origin.y);
        const __m128 r = _mm_setr_ps(radii.x, radii.y, outer.x, outer.y);
        std::int32_t rimV;
        std::int32_t fringeColour;
        std::memcpy(&rimV, rimEnd.bytes + 8, 4);
        std::memcpy(&fringeColour, fringeEnd.bytes, 4);
        const __m128 ends = _mm_castsi128_ps(_mm_setr_epi32(rimV, fringeColour, 0, 0));
        auto* bytes = reinterpret_cast<unsigned char*>(out);
#pragma GCC unroll 2
        for (int j = 0; j < n; ++j, bytes += 40) {
            __m128 d = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(directions + j)));
            d = _mm_movelh_ps(d, d);
            const __m128 p = _mm_add_ps(_mm_add_ps(c, _mm_mul_ps(d, r)), o);
            _mm_storel_pi(reinterpret_cast<__m64*>(bytes), p);
            std::memcpy(bytes + 8, rimEnd.bytes, 8);
            // (rim v, fringe colour, fringe x, fringe y), then turned to (v, x, y, colour).
            const __m128 t = _mm_shuffle_ps(ends, p, _MM_SHUFFLE(3, 2, 1, 0));
            _mm_storeu_ps(reinterpret_cast<float*>(bytes + 16),
                          _mm_shuffle_ps(t, t, _MM_SHUFFLE(1, 3, 2, 0)));
            std::memcpy(bytes + 32, fringeEnd.bytes + 4, 8);
        }
        return;
    }
#endif
    for (int j = 0; j < n; ++j, out += 2) {
        const glm::vec2 d = directions[j];
        Put(out, centre.x + d.x * radii.x, centre.y + d.y * radii.y, origin, rimEnd);
        Put(out + 1, centre.x + d.x * outer.x, centre.y + d.y * outer.y, origin, fringeEnd);
    }
}

// A shape's stored indices moved to its first vertex.
void PutIndices(std::uint16_t* out, const std::uint16_t* pattern, std::uint32_t count, std::uint16_t base) {
#pragma GCC unroll 2
    for (std::uint32_t k = 0; k < count; ++k) {
        out[k] = static_cast<std::uint16_t>(pattern[k] + base);
    }
}

} // namespace

// --- Helpers

Graphics2D::Color8 Graphics2D::ToBytes(const ColorRGBA& colour) {
#if V_SIMD_SSE2
    // All four channels at once, with the results of the scalar form below: max returns its
    // second operand (0) when the first is NaN, and the product is taken in float. The product
    // less its truncation is exact, so rounding up from a fraction of a half is round(x) with
    // halves away from zero; the compare gives -1 in the lanes that round up.
    static_assert(sizeof(ColorRGBA) == 16);
    const __m128 clamped =
        _mm_min_ps(_mm_max_ps(_mm_loadu_ps(&colour.r), _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128 scaled = _mm_mul_ps(clamped, _mm_set1_ps(255.0f));
    const __m128i whole = _mm_cvttps_epi32(scaled);
    const __m128 fraction = _mm_sub_ps(scaled, _mm_cvtepi32_ps(whole));
    const __m128i rounded = _mm_sub_epi32(whole, _mm_castps_si128(_mm_cmpge_ps(fraction, _mm_set1_ps(0.5f))));
    const __m128i words = _mm_packs_epi32(rounded, _mm_setzero_si128());
    const auto packed = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    Color8 bytes;
    std::memcpy(&bytes, &packed, 4);
    return bytes;
#else
    const auto byte = [](float c) {
        // NaN fails both comparisons and becomes 0.
        const float clamped = c > 0.0f ? std::min(c, 1.0f) : 0.0f;
        // Adding the half in double is exact here, so this rounds halves away from zero as
        // lround does, without the library call.
        return static_cast<std::uint8_t>(static_cast<int>(static_cast<double>(clamped * 255.0f) + 0.5));
    };
    return {byte(colour.r), byte(colour.g), byte(colour.b), byte(colour.a)};
#endif
}

void Graphics2D::UseVectorStores(bool allowed) {
    gVectorStores = allowed;
}

void Graphics2D::AddFallbackFont(std::int32_t fontId) {
    if (fontId != -1) {
        FallbackFonts().push_back(fontId);
    }
}

const std::vector<std::int32_t>& Graphics2D::GetFallbackFonts() {
    return FallbackFonts();
}

// --- Construction

Graphics2D::Graphics2D(int width, int height, std::uint32_t maxVertices, std::uint32_t maxIndices)
    : mViewport(0, 0, width, height), mVertexLimit(std::min(maxVertices, kBufferVertices)),
      mIndexLimit(std::min(maxIndices, kBufferIndices)), mLogger(GetLogger("v.Graphics2D")) {
    poco_debug_f(mLogger, "CONSTRUCT: ID[%?d]", Identity(this));
    if (mVertexLimit != maxVertices || mIndexLimit != maxIndices) {
        poco_warning_f(mLogger, "Capacities %?u/%?u exceed the buffers; drawing with %?u/%?u", maxVertices,
                       maxIndices, mVertexLimit, mIndexLimit);
    }
    mResources = &Graphics2DResources::GetInstance();
    mAtlasTexture = mResources->GetAtlasTexture();
    mWhiteTexel = mResources->GetWhiteTexel();
    SetProjection(width, height);

    const Resources& registry = Resources::GetInstance();
    for (int slot = kFragmentShader; slot < kShaderCount; ++slot) {
        mShaders[slot].reset(registry.CreateShader(kShaderIds[slot]));
    }
    mShaders[kVertexShader].reset(registry.CreateShader(kShaderIds[kVertexShader]));
    if (mShaders[kVertexShader] != nullptr) {
        mShaders[kVertexShader]->SetParameterMat44("vs_pcs.mvp", mProjection.data());
    }

    mVertexFormat = std::make_unique<VertexFormat>();
    mVertexFormat->AddAttribute("a_position", VertexAttributeType::FLOAT2, VertexAttributeSemantic::POSITION,
                                0, false);
    mVertexFormat->AddAttribute("a_color", VertexAttributeType::UBYTE4, VertexAttributeSemantic::COLOR, 0,
                                false);
    mVertexFormat->AddAttribute("a_texcoord", VertexAttributeType::FLOAT2, VertexAttributeSemantic::TEXCOORD,
                                0, false);
    // The shape stream: only the vertices of shaded curves are written there.
    mVertexFormat->AddAttribute("a_shape", VertexAttributeType::FLOAT4, VertexAttributeSemantic::TEXCOORD, 1,
                                false);
    static_assert(sizeof(ShapeVertex) == 16);
    poco_debug_f(mLogger, "VERTEX BUFFER: %?d bytes", kBufferVertices * sizeof(Vertex));
    poco_debug_f(mLogger, "INDEX  BUFFER: %?d bytes", kBufferIndices * sizeof(std::uint16_t));
    mVertexBuffer =
        std::make_unique<VertexBuffer>(static_cast<std::int32_t>(kBufferVertices),
                                       static_cast<std::int32_t>(sizeof(Vertex)), BufferUsage::DYNAMIC, 3);
    mShapeBuffer = std::make_unique<VertexBuffer>(static_cast<std::int32_t>(kBufferVertices),
                                                  static_cast<std::int32_t>(sizeof(ShapeVertex)),
                                                  BufferUsage::DYNAMIC, 3);
    mIndexBuffer = std::make_unique<IndexBuffer>(static_cast<std::int32_t>(kBufferIndices),
                                                 static_cast<std::int32_t>(sizeof(std::uint16_t)),
                                                 BufferUsage::DYNAMIC, 3);

    BlendState& blend = mDrawState.renderState.blend;
    blend.enabled = true;
    blend.srcColor = SrcBlendFactor::SRC_ALPHA;
    blend.dstColor = DstBlendFactor::ONE_MINUS_SRC_ALPHA;
    blend.srcAlpha = SrcBlendFactor::ONE;
    blend.dstAlpha = DstBlendFactor::ONE;
    blend.colorEquation = BlendEquation::ADD;
    blend.alphaEquation = BlendEquation::ADD;
    mDrawState.vertexFormat = mVertexFormat.get();
    mDrawState.vertexBuffers[0] = mVertexBuffer.get();
    mDrawState.vertexBuffers[1] = mShapeBuffer.get();
    mDrawState.indexBuffer = mIndexBuffer.get();
    mDrawState.shaders[kVertexSlot] = mShaders[kVertexShader].get();
    mDrawState.shaders[kFragmentSlot] = mShaders[kFragmentShader].get();
}

Graphics2D::~Graphics2D() {
    poco_debug_f(mLogger, "Destruct: ID[%?d]", Identity(this));
}

// --- Frame

void Graphics2D::SetProjection(int width, int height) {
    mProjection.fill(0.0f);
    mProjection[0] = 2.0f / static_cast<float>(width);
    mProjection[5] = -2.0f / static_cast<float>(height);
    mProjection[10] = -10.0f;
    mProjection[12] = -1.0f;
    mProjection[13] = 1.0f;
    mProjection[15] = 1.0f;
}

void Graphics2D::SetViewport(const Rectangle<int>& viewport) {
    if (viewport == mViewport) {
        return;
    }
    mViewport = viewport;
    SetProjection(viewport.w, viewport.h);
    if (mShaders[kVertexShader] != nullptr) {
        mShaders[kVertexShader]->SetParameterMat44("vs_pcs.mvp", mProjection.data());
    }
}

void Graphics2D::SetScale(float scale) {
    mScale = scale;
    mFringe = 1.0f / scale;
    // Counts chosen by chord error depend on the scale.
    mSegmentCounts.fill({});
    mStrokeCounts.fill({});
}

void Graphics2D::SetTolerance(float pixels) {
    const float tolerance = std::isfinite(pixels) && pixels > 0.0f ? pixels : 0.0f;
    if (tolerance != mTolerance) {
        mTolerance = tolerance;
        mSegmentCounts.fill({});
        mStrokeCounts.fill({});
    }
}

float Graphics2D::ChordSegments(float radius, float sweep, float tolerance) {
    if (!(radius > 0.0f) || !(tolerance > 0.0f) || !std::isfinite(radius) || !std::isfinite(tolerance) ||
        !std::isfinite(sweep)) {
        return 0.0f;
    }
    // A segment spanning angle a lies at most radius x (1 - cos(a / 2)) = 2 radius sin^2(a / 4)
    // inside the circle. Since sin(x) <= x, a = 2 sqrt(2 tolerance / radius) (never more than the
    // exact step 4 asin(sqrt(tolerance / 2 radius))) keeps the error within the tolerance without
    // an inverse cosine: the count is angle x sqrt(radius / 8 tolerance), rounded up.
    constexpr float kQuarter = std::numbers::pi_v<float> / 2.0f;
    const float step = std::min(kQuarter, 2.0f * std::sqrt(2.0f * tolerance / radius));
    const float angle = std::min(std::fabs(sweep), 360.0f) * (std::numbers::pi_v<float> / 180.0f);
    return std::max(1.0f, std::ceil(angle / step));
}

void Graphics2D::Begin() {
    mBatches.clear();
    mVertexCount = 0;
    mIndexCount = 0;
    mTranslationStack.clear();
    mClipStack.clear();
    mOrigin = {0.0f, 0.0f};
    mClipEnabled = false;
    mBlendEnabled = true;
    mBoundsCulling = false;
}

Graphics2D::FrameState Graphics2D::SaveFrameState() const {
    return {mViewport, mScale,     mOrigin,       mTranslationStack, mClipEnabled,
            mClipRect, mClipStack, mBlendEnabled, mBoundsCulling};
}

void Graphics2D::RestoreFrameState(FrameState state) {
    Flush();
    SetViewport(state.viewport);
    if (state.scale != mScale) {
        SetScale(state.scale);
    }
    mOrigin = state.origin;
    mTranslationStack = std::move(state.translations);
    mClipEnabled = state.clipEnabled;
    mClipRect = state.clipRect;
    mClipStack = std::move(state.clips);
    mBlendEnabled = state.blending;
    mBoundsCulling = state.boundsCulling;
}

void Graphics2D::Flush() {
    if (mBuffersLocked) {
        mBuffersLocked = false;
        mVertexBuffer->Unlock();
        mIndexBuffer->Unlock();
    }
    if (mShapesLocked) {
        mShapesLocked = false;
        mShapeBuffer->Unlock();
    }
    if (mBatches.empty()) {
        return;
    }
    RenderContext* context = RenderContext::GetCurrent();
    if (context == nullptr) {
        poco_error(mLogger, "Flush: no current render context; the pending shapes are dropped");
    } else {
        context->SetViewport(mViewport.x, mViewport.y, mViewport.w, mViewport.h);
        for (const Batch& batch : mBatches) {
            ScissorState& scissor = mDrawState.renderState.scissor;
            const Rectangle<int>& r = batch.clipEnabled ? batch.clipRect : mViewport;
            scissor = {true, r.x, r.y, r.w, r.h};
            mDrawState.renderState.blend.enabled = batch.blend;
            Shader* fragment = batch.shader != nullptr ? batch.shader : mShaders[kFragmentShader].get();
            mDrawState.shaders[kFragmentSlot] = fragment;
            if (fragment != nullptr) {
                fragment->SetParameterTexture("texture0",
                                              batch.texture != nullptr ? batch.texture : mAtlasTexture);
            }
            context->Draw(PrimitiveType::TRIANGLES, static_cast<int>(batch.firstIndex),
                          static_cast<int>(batch.indexCount), mDrawState, 1);
        }
    }
    mBatches.clear();
    mVertexCount = 0;
    mIndexCount = 0;
}

// --- Clipping

Rectangle<int> Graphics2D::PushClipRectAbsolute(const Rectangle<int>& rect) {
    if (mClipEnabled) {
        mClipStack.push_back(mClipRect);
    } else {
        mClipEnabled = true;
        mClipRect = mViewport;
    }
    const Rectangle<int>& c = mClipRect;
    // 64-bit edges: rectangles near the integer limits must not wrap into an overlap.
    const std::int64_t cr = static_cast<std::int64_t>(c.x) + c.w;
    const std::int64_t cb = static_cast<std::int64_t>(c.y) + c.h;
    const std::int64_t rr = static_cast<std::int64_t>(rect.x) + rect.w;
    const std::int64_t rb = static_cast<std::int64_t>(rect.y) + rect.h;
    if (c.x < rr && rect.x < cr && c.y < rb && rect.y < cb) {
        const int left = std::max(c.x, rect.x);
        const int top = std::max(c.y, rect.y);
        mClipRect = {left, top, static_cast<int>(std::min(cr, rr) - left),
                     static_cast<int>(std::min(cb, rb) - top)};
    } else {
        mClipRect = {0, 0, 0, 0};
    }
    return mClipRect;
}

Rectangle<int> Graphics2D::PushClipRect(const Rectangle<int>& rect) {
    // Truncation toward zero, kept within the integer range.
    const auto move = [](int value, float by) {
        const double moved = static_cast<double>(value) + std::trunc(static_cast<double>(by));
        return static_cast<int>(std::clamp(moved, -2147483648.0, 2147483647.0));
    };
    return PushClipRectAbsolute({move(rect.x, mOrigin.x), move(rect.y, mOrigin.y), rect.w, rect.h});
}

void Graphics2D::PopClipRect() {
    if (!mClipEnabled) {
        return;
    }
    if (mClipStack.empty()) {
        mClipEnabled = false;
        mClipRect = mViewport;
    } else {
        mClipRect = mClipStack.back();
        mClipStack.pop_back();
    }
}

// --- Translation

void Graphics2D::PushTranslation() {
    mTranslationStack.push_back(mOrigin);
}

void Graphics2D::PopTranslation() {
    if (mTranslationStack.empty()) {
        poco_warning(mLogger, "PopTranslation without a matching PushTranslation; the origin stays");
        return;
    }
    mOrigin = mTranslationStack.back();
    mTranslationStack.pop_back();
}

void Graphics2D::Translate(const glm::vec2& offset) {
    mOrigin += offset;
}

glm::vec2 Graphics2D::TransformPoint(const glm::vec2& p) const {
    return {(p.x + mOrigin.x) * mTransformFactor, (p.y + mOrigin.y) * mTransformFactor};
}

Rectangle<float> Graphics2D::TransformRect(const Rectangle<float>& r) const {
    const float k = mTransformFactor;
    return {(r.x + mOrigin.x) * k, (r.y + mOrigin.y) * k, r.w * k, r.h * k};
}

// --- Batching

void Graphics2D::AddBatch(std::uint32_t vertices, std::uint32_t indices, Texture2D* texture, Shader* shader) {
    if (!mBatches.empty() && JoinsBatch(mBatches.back(), texture, shader)) {
        mBatches.back().indexCount += indices;
    } else {
        mBatches.push_back({mIndexCount, indices, mClipEnabled, mClipRect, texture, shader, mBlendEnabled});
    }
    mVertexCount += vertices;
    mIndexCount += indices;
}

void Graphics2D::MakeRoom(std::uint32_t vertices, std::uint32_t indices) {
    if (mVertexCount + vertices >= mVertexLimit || mIndexCount + indices >= mIndexLimit) {
        Flush();
    }
    // Locked once for all the shapes up to the next flush, which unlocks them before drawing.
    if (!mBuffersLocked) {
        mBuffersLocked = true;
        mVertexData = static_cast<Vertex*>(mVertexBuffer->Lock(1));
        mIndexData = static_cast<std::uint16_t*>(mIndexBuffer->Lock(1));
    }
}

bool Graphics2D::OutsideClipRect(float left, float top, float right, float bottom) const {
    left += mOrigin.x;
    right += mOrigin.x;
    top += mOrigin.y;
    bottom += mOrigin.y;
    const float cl = static_cast<float>(mClipRect.x);
    const float ct = static_cast<float>(mClipRect.y);
    const float cr = static_cast<float>(mClipRect.x) + static_cast<float>(mClipRect.w);
    const float cb = static_cast<float>(mClipRect.y) + static_cast<float>(mClipRect.h);
    return left >= cr || cl >= right || top >= cb || ct >= bottom;
}

inline int Graphics2D::ClampSegments(float wanted, std::uint32_t perRing, std::int64_t extraIndices) {
    // 2n + 1 vertices and perRing x n + extraIndices indices must stay below the limits,
    // which a flush leaves as the whole room.
    const std::int64_t byVertices = (static_cast<std::int64_t>(mVertexLimit) - 2) / 2;
    const std::int64_t byIndices = (static_cast<std::int64_t>(mIndexLimit) - 1 - extraIndices) / perRing;
    const std::int64_t most = std::max<std::int64_t>(0, std::min(byVertices, byIndices));
    if (!(wanted <= static_cast<float>(most))) {
        return TooManySegments(static_cast<int>(most));
    }
    return std::max(0, static_cast<int>(wanted));
}

int Graphics2D::TooManySegments(int most) {
    if (!mSegmentsClampLogged) {
        mSegmentsClampLogged = true;
        poco_warning_f(mLogger, "A shape needs more segments than the buffers hold; drawn with %?d", most);
    }
    return most;
}

// --- Filled shapes

void Graphics2D::FillRectGradient(const Rectangle<float>& rect, const ColorRGBA& topLeft,
                                  const ColorRGBA& topRight, const ColorRGBA& bottomLeft,
                                  const ColorRGBA& bottomRight) {
    FillRectBytes(rect, ToBytes(topLeft), ToBytes(topRight), ToBytes(bottomLeft), ToBytes(bottomRight));
}

void Graphics2D::FillRectBytes(const Rectangle<float>& rect, Color8 topLeft, Color8 topRight,
                               Color8 bottomLeft, Color8 bottomRight) {
    if (ClippedOut(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h)) {
        return;
    }
    const Span s = Reserve(4, 6);
    const glm::vec2 o = mOrigin;
    Put(s.vertices, rect.x, rect.y, o, MakeEnd(topLeft, mWhiteTexel));
    Put(s.vertices + 1, rect.x + rect.w, rect.y, o, MakeEnd(topRight, mWhiteTexel));
    Put(s.vertices + 2, rect.x, rect.y + rect.h, o, MakeEnd(bottomLeft, mWhiteTexel));
    Put(s.vertices + 3, rect.x + rect.w, rect.y + rect.h, o, MakeEnd(bottomRight, mWhiteTexel));
    constexpr std::uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
    for (int k = 0; k < 6; ++k) {
        s.indices[k] = static_cast<std::uint16_t>(s.base + kIndices[k]);
    }
    Commit(4, 6);
}

void Graphics2D::FillRect(const Rectangle<float>& rect, const ColorRGBA& colour) {
    const Color8 c = ToBytes(colour);
    FillRectBytes(rect, c, c, c, c);
}

void Graphics2D::FillRectRun(const Rectangle<float>& first, float step, int count, bool alongX,
                             const ColorRGBA& colour) {
    if (count < 1 || !Finite(first) || !std::isfinite(step)) {
        return;
    }
    const float size = alongX ? first.w : first.h;
    const float across = alongX ? first.h : first.w;
    const float length = static_cast<float>(count - 1) * step + size;
    if (count > 1 && size > 0.0f && across > 0.0f && step >= size && Shaded(std::max(length, across))) {
        const float unit = mScale;
        const float right = alongX ? first.x + length : first.x + first.w;
        const float bottom = alongX ? first.y + first.h : first.y + length;
        WriteShadedRecord(first.x, first.y, right, bottom, {first.x, first.y}, {1.0f, 0.0f},
                          {-1.0f, step * unit, size * unit, alongX ? -1.0f : -2.0f}, ToBytes(colour));
        return;
    }
    for (int k = 0; k < count; ++k) {
        const float along = static_cast<float>(k) * step;
        FillRect(alongX ? Rectangle<float>{first.x + along, first.y, first.w, first.h}
                        : Rectangle<float>{first.x, first.y + along, first.w, first.h},
                 colour);
    }
}

void Graphics2D::FillRects(std::span<const Rectangle<float>> rects, const ColorRGBA& colour) {
    const VertexEnd c = MakeEnd(ToBytes(colour), mWhiteTexel);
    constexpr std::size_t kRun = 1024;
    constexpr std::uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
    for (std::size_t first = 0; first < rects.size(); first += kRun) {
        const std::size_t end = std::min(rects.size(), first + kRun);
        const Span s = Reserve(static_cast<std::uint32_t>(4 * (end - first)),
                               static_cast<std::uint32_t>(6 * (end - first)));
        const glm::vec2 o = mOrigin;
        std::uint32_t kept = 0;
        for (std::size_t k = first; k < end; ++k) {
            const Rectangle<float>& r = rects[k];
            if (ClippedOut(r.x, r.y, r.x + r.w, r.y + r.h)) {
                continue;
            }
            Vertex* v = s.vertices + 4 * kept;
            Put(v, r.x, r.y, o, c);
            Put(v + 1, r.x + r.w, r.y, o, c);
            Put(v + 2, r.x, r.y + r.h, o, c);
            Put(v + 3, r.x + r.w, r.y + r.h, o, c);
            const auto base = static_cast<std::uint16_t>(s.base + 4 * kept);
            std::uint16_t* out = s.indices + 6 * kept;
            for (int i = 0; i < 6; ++i) {
                out[i] = static_cast<std::uint16_t>(base + kIndices[i]);
            }
            ++kept;
        }
        if (kept != 0) {
            Commit(4 * kept, 6 * kept);
        }
    }
}

void Graphics2D::FillQuad(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, const glm::vec2& p3,
                          const ColorRGBA& colour) {
    const VertexEnd c = MakeEnd(ToBytes(colour), mWhiteTexel);
    const Span s = Reserve(4, 6);
    const glm::vec2 o = mOrigin;
    Put(s.vertices, p0.x, p0.y, o, c);
    Put(s.vertices + 1, p1.x, p1.y, o, c);
    Put(s.vertices + 2, p2.x, p2.y, o, c);
    Put(s.vertices + 3, p3.x, p3.y, o, c);
    constexpr std::uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k) {
        s.indices[k] = static_cast<std::uint16_t>(s.base + kIndices[k]);
    }
    Commit(4, 6);
}

void Graphics2D::FillTriangle(const glm::vec2& q0, const glm::vec2& q1, const glm::vec2& q2,
                              const ColorRGBA& colour) {
    // One winding for both point orders: the edge normals then point out of the triangle, and
    // each fringe quad is split along the same diagonal, so both orders give the same pixels.
    const glm::vec2 e1 = q1 - q0;
    const glm::vec2 e2 = q2 - q0;
    const bool swap = e1.x * e2.y - e1.y * e2.x > 0.0f;
    const glm::vec2 p0 = q0;
    const glm::vec2 p1 = swap ? q2 : q1;
    const glm::vec2 p2 = swap ? q1 : q2;
    const auto normal = [this](const glm::vec2& from, const glm::vec2& to) {
        const glm::vec2 n{from.y - to.y, to.x - from.x};
        return n * (ApproxInvSqrt(n.x * n.x + n.y * n.y) * mFringe);
    };
    const glm::vec2 n01 = normal(p0, p1);
    const glm::vec2 n12 = normal(p1, p2);
    const glm::vec2 n20 = normal(p2, p0);
    glm::vec2 outer1;
    glm::vec2 outer2;
    glm::vec2 outer0;
    IntersectLines(p0 + n01, p1 + n01, p1 + n12, p2 + n12, outer1);
    IntersectLines(p1 + n12, p2 + n12, p2 + n20, p0 + n20, outer2);
    IntersectLines(p0 + n01, p1 + n01, p2 + n20, p0 + n20, outer0);

    const Color8 c8 = ToBytes(colour);
    const VertexEnd c = MakeEnd(c8, mWhiteTexel);
    const VertexEnd edge = MakeEnd({c8.r, c8.g, c8.b, 0}, mWhiteTexel);
    const Span s = Reserve(6, 21);
    const glm::vec2 o = mOrigin;
    Put(s.vertices, p0.x, p0.y, o, c);
    Put(s.vertices + 1, p1.x, p1.y, o, c);
    Put(s.vertices + 2, p2.x, p2.y, o, c);
    Put(s.vertices + 3, outer1.x, outer1.y, o, edge);
    Put(s.vertices + 4, outer2.x, outer2.y, o, edge);
    Put(s.vertices + 5, outer0.x, outer0.y, o, edge);
    constexpr std::uint16_t kIndices[21] = {0, 1, 2, 0, 3, 1, 3, 4, 1, 1, 4, 2, 4, 5, 2, 2, 5, 0, 5, 3, 0};
    for (int k = 0; k < 21; ++k) {
        s.indices[k] = static_cast<std::uint16_t>(s.base + kIndices[k]);
    }
    Commit(6, 21);
}

namespace {

// The corner sectors of a rounded rectangle in the order they are written: the inner corner
// point each sits on and its start angle before any turn.
struct CornerSector {
    int point;
    float start;
};
constexpr CornerSector kCornerSectors[4] = {{5, 180.0f}, {7, 90.0f}, {8, 270.0f}, {10, 0.0f}};

// The n unit directions of a ring: of an arc from start over sweep degrees (n - 1 segments), or
// with ellipse set of a full ellipse from a StartDirection (n segments). The direction turns by
// one step per segment through a rotation, not a sine per vertex.
void MakeDirections(glm::vec2* out, bool ellipse, float start, float sweep, int n) {
    glm::vec2 d;
    double step;
    if (ellipse) {
        d = Direction(static_cast<Graphics2D::StartDirection>(static_cast<int>(start)));
        step = n > 0 ? 2.0 * std::numbers::pi / n : 0.0;
    } else {
        const double startRad = static_cast<double>(start) * std::numbers::pi / 180.0;
        step = static_cast<double>(sweep) * std::numbers::pi / 180.0 / (n - 1);
        d = {static_cast<float>(std::cos(startRad)), static_cast<float>(std::sin(startRad))};
    }
    const float stepCos = static_cast<float>(std::cos(step));
    const float stepSin = static_cast<float>(std::sin(step));
    for (int j = 0; j < n; ++j) {
        out[j] = d;
        d = {d.x * stepCos - d.y * stepSin, d.x * stepSin + d.y * stepCos};
    }
}

// The indices of a ring of `count` points whose centre is vertex `first`. Vertex first is the
// centre, first + 1 + 2j the rim point j and first + 2 + 2j its fringe point. Per segment:
// (0, i, i + 2), (i + 1, i + 3, i), (i, i + 3, i + 2) from first; a full ring's last segment
// closes on the first point. Returns the end of what it wrote.
std::uint16_t* MakeRingIndices(std::uint16_t* out, bool ellipse, std::size_t count, std::uint16_t first) {
    const std::size_t segments = ellipse ? count : (count > 0 ? count - 1 : 0);
    for (std::size_t j = 0; j < segments; ++j, out += 9) {
        const auto i = static_cast<std::uint16_t>(1 + 2 * j);
        const bool closes = ellipse && j + 1 == count;
        const auto next = closes ? std::uint16_t{1} : static_cast<std::uint16_t>(i + 2);
        const auto nextOuter = closes ? std::uint16_t{2} : static_cast<std::uint16_t>(i + 3);
        const std::uint16_t pattern[9] = {0, i,         next, static_cast<std::uint16_t>(i + 1), nextOuter, i,
                                          i, nextOuter, next};
        for (int k = 0; k < 9; ++k) {
            out[k] = static_cast<std::uint16_t>(first + pattern[k]);
        }
    }
    return out;
}

} // namespace

Graphics2D::Ring Graphics2D::Directions(bool ellipse, float start, float sweep, int n) {
    return StoredRing(ellipse ? RingKind::kEllipse : RingKind::kArc, start, sweep, n);
}

Graphics2D::Ring Graphics2D::CornerDirections(float turn, int n) {
    return StoredRing(RingKind::kCorners, turn, 90.0f, n);
}

Graphics2D::Ring Graphics2D::StoredRing(RingKind kind, float start, float sweep, int n) {
    // Rings longer than this are made afresh each time, so the stored rings stay small.
    constexpr int kLongestStoredRun = 1024;
    const auto startBits = std::bit_cast<std::uint32_t>(start);
    const auto sweepBits = std::bit_cast<std::uint32_t>(sweep);
    DirectionRun* run = &mLongRun;
    if (n <= kLongestStoredRun) {
        std::uint32_t hash = startBits * 0x9E3779B1u ^ sweepBits * 0x85EBCA77u ^
                             static_cast<std::uint32_t>(n) * 0xC2B2AE3Du ^
                             static_cast<std::uint32_t>(kind) * 0x27D4EB2Fu;
        hash ^= hash >> 15;
        hash ^= hash >> 7;
        // The pair from the top bits of a last multiply, which depend on all of the key's bits:
        // rings differing only in their count must not share a pair.
        static_assert(std::tuple_size_v<decltype(mDirectionRuns)> == 256);
        DirectionRun* pair = &mDirectionRuns[((hash * 0x9E3779B1u) >> 25) * 2];
        const std::uint64_t now = ++mRingLookups;
        for (int k = 0; k < 2; ++k) {
            DirectionRun& kept = pair[k];
            if (kept.n == n && kept.kind == kind && kept.start == startBits && kept.sweep == sweepBits) {
                kept.lastUse = now;
                return {kept.directions.data(), kept.indices.data()};
            }
        }
        // The one of the pair asked for longer ago makes way.
        run = pair[0].lastUse <= pair[1].lastUse ? &pair[0] : &pair[1];
        run->lastUse = now;
    }
    return MakeRun(*run, kind, start, sweep, n);
}

// Out of line, so the lookup above stays small.
[[gnu::noinline]] Graphics2D::Ring Graphics2D::MakeRun(DirectionRun& stored, RingKind kind, float start,
                                                       float sweep, int n) {
    DirectionRun* run = &stored;
    run->kind = kind;
    run->start = std::bit_cast<std::uint32_t>(start);
    run->sweep = std::bit_cast<std::uint32_t>(sweep);
    run->n = n;
    const std::size_t count = static_cast<std::size_t>(std::max(n, 0));
    if (kind == RingKind::kCorners) {
        // Four quarter rings turned by start, each after the previous one's 2n + 1 vertices.
        run->directions.resize(4 * count);
        run->indices.resize(4 * 9 * (count > 0 ? count - 1 : 0));
        std::uint16_t* out = run->indices.data();
        for (std::size_t k = 0; k < 4; ++k) {
            MakeDirections(run->directions.data() + k * count, false, kCornerSectors[k].start + start, sweep,
                           n);
            out = MakeRingIndices(out, false, count, static_cast<std::uint16_t>(k * (2 * count + 1)));
        }
    } else {
        const bool ellipse = kind == RingKind::kEllipse;
        run->directions.resize(count);
        MakeDirections(run->directions.data(), ellipse, start, sweep, n);
        run->indices.resize(9 * (ellipse ? count : (count > 0 ? count - 1 : 0)));
        MakeRingIndices(run->indices.data(), ellipse, count, 0);
    }
    return {run->directions.data(), run->indices.data()};
}

void Graphics2D::FillArc(const glm::vec2& centre, float radius, float start, float sweep,
                         const ColorRGBA& inner, const ColorRGBA& outer) {
    if (!(radius > 0.0f) || !Finite(radius) || !Finite(start) || !Finite(sweep)) {
        return;
    }
    // The one-colour form passes its colour twice; it is converted once.
    const Color8 ci = ToBytes(inner);
    const Color8 co = &outer == &inner ? ci : ToBytes(outer);
    FillArcBytes(centre, radius, start, sweep, ci, co, ArcSegments(radius, sweep));
}

template <typename Count>
int Graphics2D::KeptSegments(float radius, std::uint32_t sweepBits, Count count) {
    const auto radiusBits = std::bit_cast<std::uint32_t>(radius);
    SegmentCount& kept =
        mSegmentCounts[(radiusBits * 0x9E3779B1u ^ sweepBits * 0x85EBCA77u) >> (32 - kSegmentCountBits)];
    if (kept.radius != radiusBits || kept.sweep != sweepBits) {
        kept = {radiusBits, sweepBits, count()};
    }
    return kept.n;
}

int Graphics2D::StrokeSegments(float radius, float sweep) {
    const auto radiusBits = std::bit_cast<std::uint32_t>(radius);
    const auto sweepBits = std::bit_cast<std::uint32_t>(sweep);
    SegmentCount& kept =
        mStrokeCounts[(radiusBits * 0x9E3779B1u ^ sweepBits * 0x85EBCA77u) >> (32 - kSegmentCountBits)];
    if (kept.radius != radiusBits || kept.sweep != sweepBits) {
        // Far more than any buffer holds is as good as any larger count, and fits an int.
        const float n = std::min(ChordSegments(radius * mScale, sweep, mTolerance), 1.0e6f);
        kept = {radiusBits, sweepBits, static_cast<int>(n)};
    }
    return kept.n;
}

int Graphics2D::ArcSegments(float radius, float sweep) {
    return KeptSegments(radius, std::bit_cast<std::uint32_t>(sweep), [&] {
        if (mTolerance > 0.0f) {
            return std::max(2,
                            ClampSegments(ChordSegments(radius * mScale, sweep, mTolerance) + 1.0f, 9, -9));
        }
        return std::max(6, ClampSegments(10.0f * ApproxSqrt(radius) * sweep / 360.0f, 9, -9));
    });
}

int Graphics2D::EllipseSegments(float radius) {
    // Kept beside the sectors' counts under a sweep no sector has: a NaN, not the empty slots' one.
    constexpr std::uint32_t kEllipseSweep = 0x7FC00001u;
    return KeptSegments(radius, kEllipseSweep, [&] {
        if (mTolerance > 0.0f) {
            return radius > 0.0f
                       ? std::max(3, ClampSegments(ChordSegments(radius * mScale, 360.0f, mTolerance), 9, 0))
                       : 0;
        }
        return ClampSegments(10.0f * ApproxSqrt(radius), 9, 0);
    });
}

void Graphics2D::FillArcBytes(const glm::vec2& centre, float radius, float start, float sweep, Color8 ci,
                              Color8 co, int n) {
    const auto vertices = static_cast<std::uint32_t>(2 * n + 1);
    const auto indices = static_cast<std::uint32_t>(9 * (n - 1));
    const Ring ring = Directions(false, start, sweep, n);
    WriteRing(Reserve(vertices, indices), centre, {radius, radius}, ring, n, indices, ci, co);
    Commit(vertices, indices);
}

void Graphics2D::WriteRing(const Span& s, const glm::vec2& centre, const glm::vec2& radii, const Ring& ring,
                           int n, std::uint32_t indices, Color8 inner, Color8 outer) const {
    const glm::vec2 o = mOrigin;
    Put(s.vertices, centre.x, centre.y, o, MakeEnd(inner, mWhiteTexel));
    const glm::vec2 fringed{radii.x + mFringe, radii.y + mFringe};
    PutRing(s.vertices + 1, centre, o, radii, fringed, ring.directions, n, MakeEnd(outer, mWhiteTexel),
            MakeEnd({outer.r, outer.g, outer.b, 0}, mWhiteTexel));
    PutIndices(s.indices, ring.indices, indices, s.base);
}

void Graphics2D::LockShapes() {
    mShapesLocked = true;
    mShapeData = static_cast<ShapeVertex*>(mShapeBuffer->Lock(1));
}

void Graphics2D::WriteShadedQuad(float left, float top, float right, float bottom, const glm::vec2& centre,
                                 const glm::vec2& axis, float outer, float inner, const glm::vec2& extent,
                                 Color8 colour) {
    WriteShadedRecord(left, top, right, bottom, centre, axis, ShadedRecord(outer, inner, extent), colour);
}

void Graphics2D::WriteShadedRecord(float left, float top, float right, float bottom, const glm::vec2& centre,
                                   const glm::vec2& axis, const ShapeVertex& shape, Color8 colour) {
    if (ClippedOut(left, top, right, bottom)) {
        return;
    }
    const ShadedBox box{left, top, right, bottom};
    const ShadedBox* const one = &box;
    WriteShadedBoxes(&one, 1, centre, axis, shape, colour);
}

void Graphics2D::WriteShadedRecords(std::span<const ShadedBox> boxes, const glm::vec2& centre,
                                    const glm::vec2& axis, const ShapeVertex& shape, Color8 colour) {
    // The boxes left after clipping, four at a time.
    std::array<const ShadedBox*, 4> kept{};
    std::uint32_t count = 0;
    for (const ShadedBox& box : boxes) {
        if (ClippedOut(box[0], box[1], box[2], box[3])) {
            continue;
        }
        kept[count++] = &box;
        if (count == kept.size()) {
            WriteShadedBoxes(kept.data(), count, centre, axis, shape, colour);
            count = 0;
        }
    }
    WriteShadedBoxes(kept.data(), count, centre, axis, shape, colour);
}

void Graphics2D::WriteShadedBoxes(const ShadedBox* const* boxes, std::uint32_t count, const glm::vec2& centre,
                                  const glm::vec2& axis, const ShapeVertex& shape, Color8 colour) {
    if (count == 0) {
        return;
    }
    const Span s = Reserve(4 * count, 6 * count);
    // Positions in fringes; the corners seen from the centre, turned by the axis. A box's two
    // sides and two ends give each product once for its two corners.
    const float ax = axis.x * mScale;
    const float ay = axis.y * mScale;
    const glm::vec2 o = mOrigin;
    ShapeVertex* out = LockedShapes() + s.base;
    Vertex* vertices = s.vertices;
    std::uint16_t* indices = s.indices;
#if V_SIMD_SSE2
    if (gVectorStores) {
        // The four corners at once, with the operations of the scalar form below in the same order.
        // A vertex is its position, colour and texture coordinates in 20 bytes: each is written as a
        // position pair, the colour and a coordinate pair.
        static_assert(sizeof(Vertex) == 20 && offsetof(Vertex, r) == 8 && offsetof(Vertex, u) == 12);
        const __m128 cx = _mm_set1_ps(centre.x);
        const __m128 cy = _mm_set1_ps(centre.y);
        const __m128 vax = _mm_set1_ps(ax);
        const __m128 vay = _mm_set1_ps(ay);
        const __m128 offset = _mm_set1_ps(kShadedOffset);
        const __m128 ox = _mm_set1_ps(o.x);
        const __m128 oy = _mm_set1_ps(o.y);
        const __m128 record = _mm_loadu_ps(&shape.outer);
        std::int32_t colourBits;
        std::memcpy(&colourBits, &colour, 4);
        for (std::uint32_t b = 0; b < count; ++b, vertices += 4, out += 4, indices += 6) {
            const ShadedBox& box = *boxes[b];
            const __m128 xs = _mm_setr_ps(box[0], box[2], box[0], box[2]);
            const __m128 ys = _mm_setr_ps(box[1], box[1], box[3], box[3]);
            const __m128 dx = _mm_sub_ps(xs, cx);
            const __m128 dy = _mm_sub_ps(ys, cy);
            const __m128 u = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, vax), _mm_mul_ps(dy, vay)), offset);
            const __m128 v = _mm_sub_ps(_mm_mul_ps(dy, vax), _mm_mul_ps(dx, vay));
            const __m128 px = _mm_add_ps(xs, ox);
            const __m128 py = _mm_add_ps(ys, oy);
            const __m128 positions[2] = {_mm_unpacklo_ps(px, py), _mm_unpackhi_ps(px, py)};
            const __m128 coordinates[2] = {_mm_unpacklo_ps(u, v), _mm_unpackhi_ps(u, v)};
            auto* bytes = reinterpret_cast<unsigned char*>(vertices);
            for (int k = 0; k < 4; ++k, bytes += sizeof(Vertex)) {
                const __m128 position = positions[k >> 1];
                const __m128 coordinate = coordinates[k >> 1];
                if ((k & 1) == 0) {
                    _mm_storel_pi(reinterpret_cast<__m64*>(bytes), position);
                    _mm_storel_pi(reinterpret_cast<__m64*>(bytes + 12), coordinate);
                } else {
                    _mm_storeh_pi(reinterpret_cast<__m64*>(bytes), position);
                    _mm_storeh_pi(reinterpret_cast<__m64*>(bytes + 12), coordinate);
                }
                std::memcpy(bytes + 8, &colourBits, 4);
                _mm_storeu_ps(&out[k].outer, record);
            }
            // The six indices 0 1 2 2 1 3 past the box's first vertex, in one 8- and one 4-byte store.
            const std::uint64_t first = s.base + 4u * b;
            const std::uint64_t low = 0x0002000200010000ull + first * 0x0001000100010001ull;
            const auto high = static_cast<std::uint32_t>(0x00030001u + first * 0x00010001u);
            std::memcpy(indices, &low, 8);
            std::memcpy(indices + 4, &high, 4);
        }
        Commit(4 * count, 6 * count);
        return;
    }
#endif
    constexpr std::uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
    for (std::uint32_t b = 0; b < count; ++b, vertices += 4, out += 4, indices += 6) {
        const ShadedBox& box = *boxes[b];
        const float x[2] = {box[0] - centre.x, box[2] - centre.x};
        const float y[2] = {box[1] - centre.y, box[3] - centre.y};
        const float xa[2] = {x[0] * ax, x[1] * ax};
        const float xb[2] = {x[0] * ay, x[1] * ay};
        const float ya[2] = {y[0] * ay, y[1] * ay};
        const float yb[2] = {y[0] * ax, y[1] * ax};
        for (int k = 0; k < 4; ++k) {
            const int i = k & 1;
            const int j = k >> 1;
            const glm::vec2 uv{xa[i] + ya[j] + kShadedOffset, yb[j] - xb[i]};
            Put(vertices + k, box[2 * i], box[2 * j + 1], o, MakeEnd(colour, uv));
            std::memcpy(out + k, &shape, sizeof(shape));
        }
        const auto base = static_cast<std::uint16_t>(s.base + 4 * b);
        for (int k = 0; k < 6; ++k) {
            indices[k] = static_cast<std::uint16_t>(base + kIndices[k]);
        }
    }
    Commit(4 * count, 6 * count);
}

void Graphics2D::WriteShadedCircle(const glm::vec2& centre, float radius, float inner, Color8 colour) {
    const float reach = radius + mFringe;
    WriteShadedQuad(centre.x - reach, centre.y - reach, centre.x + reach, centre.y + reach, centre,
                    {1.0f, 0.0f}, radius, inner < 0.0f ? kShadedFilled : inner, {0.0f, 0.0f}, colour);
}

bool Graphics2D::ShadedEllipse(float rx, float ry, float hw) const {
    const auto slender = [](float a, float b) {
        return std::max(a, b) <= kShadedEccentricity * std::min(a, b);
    };
    if (!Shaded(std::max(rx, ry) + mFringe) || !slender(rx, ry)) {
        return false;
    }
    return hw < 0.0f || (rx - hw > 0.0f && ry - hw > 0.0f && slender(rx - hw, ry - hw));
}

void Graphics2D::WriteShadedEllipse(const glm::vec2& centre, float rx, float ry, float hw, Color8 colour) {
    const float f = mFringe;
    const float unit = mScale;
    const float innerX = hw < 0.0f ? kShadedFilled : rx - hw;
    const float innerY = hw < 0.0f ? kShadedFilled : ry - hw;
    WriteShadedRecord(centre.x - rx - f, centre.y - ry - f, centre.x + rx + f, centre.y + ry + f, centre,
                      {1.0f, 0.0f}, {rx * unit, innerX * unit, -4.0f - ry * unit, innerY * unit}, colour);
}

void Graphics2D::FillArc(const glm::vec2& centre, float radius, float start, float sweep,
                         const ColorRGBA& colour) {
    FillArc(centre, radius, start, sweep, colour, colour);
}

void Graphics2D::FillEllipse(const Rectangle<float>& rect, const ColorRGBA& colour, int segments,
                             StartDirection start) {
    if (!Finite(rect) || SmoothClippedOut(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h)) {
        return;
    }
    const float rx = rect.w / 2.0f;
    const float ry = rect.h / 2.0f;
    const glm::vec2 c{rect.x + rx, rect.y + ry};
    if (segments == 0 && rx == ry && rx > 0.0f && Shaded(rx + mFringe)) {
        WriteShadedCircle(c, rx, -1.0f, ToBytes(colour));
        return;
    }
    if (segments == 0 && rx > 0.0f && ry > 0.0f && ShadedEllipse(rx, ry, -1.0f)) {
        WriteShadedEllipse(c, rx, ry, -1.0f, ToBytes(colour));
        return;
    }
    // A point chooses no segments: its ring would be a lone centre vertex covering nothing.
    if (segments == 0 && rx == 0.0f && ry == 0.0f) {
        return;
    }
    const int n =
        segments != 0 ? ClampSegments(static_cast<float>(segments), 9, 0) : EllipseSegments(std::max(rx, ry));
    const auto vertices = static_cast<std::uint32_t>(2 * n + 1);
    const auto indices = static_cast<std::uint32_t>(9 * n);
    const Color8 col = ToBytes(colour);
    const Ring ring = Directions(true, static_cast<float>(static_cast<int>(start)), 0.0f, n);
    WriteRing(Reserve(vertices, indices), c, {rx, ry}, ring, n, indices, col, col);
    Commit(vertices, indices);
}

void Graphics2D::FillCircle(const glm::vec2& centre, float radius, const ColorRGBA& colour, int segments,
                            StartDirection start) {
    FillEllipse({centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius}, colour, segments,
                start);
}

void Graphics2D::FillRoundedRect(const Rectangle<float>& rect, float radius, const ColorRGBA& colour) {
    if (!Finite(rect) || !Finite(radius) ||
        SmoothClippedOut(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h)) {
        return;
    }
    if (radius == 0.0f) {
        FillRect(rect, colour);
        return;
    }
    if (radius > 0.0f && 2.0f * radius <= std::min(rect.w, rect.h) &&
        Shaded(std::max(rect.w, rect.h) / 2.0f + mFringe)) {
        // The rectangle is not clipped out, so neither is the quad over it and its fringe.
        const glm::vec2 half{rect.w / 2.0f, rect.h / 2.0f};
        const float f = mFringe;
        const ShadedBox box{rect.x - f, rect.y - f, rect.x + rect.w + f, rect.y + rect.h + f};
        const ShadedBox* const boxes[1] = {&box};
        WriteShadedBoxes(boxes, 1, {rect.x + half.x, rect.y + half.y}, {1.0f, 0.0f},
                         ShadedRecord(radius, kShadedFilled, {half.x - radius, half.y - radius}),
                         ToBytes(colour));
        return;
    }
    FillRoundedRectPoints(RoundedRectPoints(rect, radius, mFringe), radius, colour, 0.0f);
}

void Graphics2D::FillRoundedRectPoints(const std::array<glm::vec2, 20>& p, float radius,
                                       const ColorRGBA& colour, float turn) {
    const Color8 c = ToBytes(colour);
    const Color8 edge{c.r, c.g, c.b, 0};
    // The corners: quarter sectors on the inner corner points, all of one segment count.
    const bool corners = radius > 0.0f && Finite(turn);
    const int n = corners ? ArcSegments(radius, 90.0f) : 0;
    const std::uint32_t cornerVertices = corners ? static_cast<std::uint32_t>(2 * n + 1) : 0;
    const std::uint32_t cornerIndices = corners ? static_cast<std::uint32_t>(9 * (n - 1)) : 0;
    // Body and corners are written at once when they fit together; otherwise each piece is
    // reserved on its own, so a flush may fall between them.
    const bool together = 20 + 4 * cornerVertices < mVertexLimit &&
                          42 + 4 * static_cast<std::uint64_t>(cornerIndices) < mIndexLimit;
    const std::uint32_t vertices = together ? 20 + 4 * cornerVertices : 20;
    const std::uint32_t indices = together ? 42 + 4 * cornerIndices : 42;
    Span s = Reserve(vertices, indices);
    const glm::vec2 o = mOrigin;
    const VertexEnd body = MakeEnd(c, mWhiteTexel);
    const VertexEnd fringe = MakeEnd(edge, mWhiteTexel);
    for (int k = 0; k < 12; ++k) {
        Put(s.vertices + k, p[k].x, p[k].y, o, body);
    }
    for (int k = 12; k < 20; ++k) {
        Put(s.vertices + k, p[k].x, p[k].y, o, fringe);
    }
    PutIndices(s.indices, kRoundedRectIndices, 42, s.base);
    if (!corners) {
        Commit(vertices, indices);
        return;
    }
    if (!together) {
        Commit(vertices, indices);
        for (const CornerSector& sector : kCornerSectors) {
            FillArcBytes(p[sector.point], radius, sector.start + turn, 90.0f, c, c, n);
        }
        return;
    }
    // The four sectors from one stored set of rings and indices.
    const Ring ring = CornerDirections(turn, n);
    const glm::vec2 radii{radius, radius};
    const glm::vec2 fringed{radius + mFringe, radius + mFringe};
    Vertex* out = s.vertices + 20;
    for (int k = 0; k < 4; ++k, out += cornerVertices) {
        const glm::vec2 centre = p[kCornerSectors[k].point];
        Put(out, centre.x, centre.y, o, body);
        PutRing(out + 1, centre, o, radii, fringed, ring.directions + k * n, n, body, fringe);
    }
    PutIndices(s.indices + 42, ring.indices, 4 * cornerIndices, static_cast<std::uint16_t>(s.base + 20));
    Commit(vertices, indices);
}

void Graphics2D::FillRectRotatedGradient(const Rectangle<float>& rect, const ColorRGBA& topLeft,
                                         const ColorRGBA& topRight, const ColorRGBA& bottomLeft,
                                         const ColorRGBA& bottomRight, float rotation,
                                         const glm::vec2& pivot) {
    if (!Finite(rect) || !Finite(rotation)) {
        return;
    }
    const Rotation turn(rect, rotation, pivot);
    std::array<glm::vec2, 4> corners = {glm::vec2{rect.x, rect.y},
                                        {rect.x + rect.w, rect.y},
                                        {rect.x, rect.y + rect.h},
                                        {rect.x + rect.w, rect.y + rect.h}};
    const std::array<float, 4> box = turn.Apply(corners);
    if (SmoothClippedOut(box[0], box[1], box[2], box[3])) {
        return;
    }
    const float cs = turn.cs;
    const float sn = turn.sn;
    const bool slanted = std::fabs(cs) > 0.000001f && std::fabs(sn) > 0.000001f;
    const std::uint32_t vertices = slanted ? 8 : 4;
    const std::uint32_t indices = slanted ? 30 : 6;
    const Color8 colours[4] = {ToBytes(topLeft), ToBytes(topRight), ToBytes(bottomLeft),
                               ToBytes(bottomRight)};
    const Span s = Reserve(vertices, indices);
    const glm::vec2 o = mOrigin;
    for (int k = 0; k < 4; ++k) {
        Put(s.vertices + k, corners[k].x, corners[k].y, o, MakeEnd(colours[k], mWhiteTexel));
    }
    constexpr std::uint16_t kIndices[30] = {0, 1, 2, 2, 1, 3, 4, 5, 1, 4, 1, 0, 5, 7, 3,
                                            5, 3, 1, 7, 6, 2, 7, 2, 3, 6, 4, 0, 6, 0, 2};
    if (slanted) {
        const float f = mFringe;
        const glm::vec2 out[4] = {{-f, -f}, {f, -f}, {-f, f}, {f, f}};
        for (int k = 0; k < 4; ++k) {
            const glm::vec2 d{cs * out[k].x - sn * out[k].y, sn * out[k].x + cs * out[k].y};
            const Color8 c = colours[k];
            Put(s.vertices + 4 + k, corners[k].x + d.x, corners[k].y + d.y, o,
                MakeEnd({c.r, c.g, c.b, 0}, mWhiteTexel));
        }
    }
    for (std::uint32_t k = 0; k < indices; ++k) {
        s.indices[k] = static_cast<std::uint16_t>(s.base + kIndices[k]);
    }
    Commit(vertices, indices);
}

void Graphics2D::FillRectRotated(const Rectangle<float>& rect, const ColorRGBA& colour, float rotation,
                                 const glm::vec2& pivot) {
    FillRectRotatedGradient(rect, colour, colour, colour, colour, rotation, pivot);
}

void Graphics2D::FillRoundedRectRotated(const Rectangle<float>& rect, float radius, const ColorRGBA& colour,
                                        float rotation, const glm::vec2& pivot) {
    if (radius == 0.0f) {
        FillRectRotated(rect, colour, rotation, pivot);
        return;
    }
    if (!Finite(rect) || !Finite(radius) || !Finite(rotation)) {
        return;
    }
    std::array<glm::vec2, 20> p = RoundedRectPoints(rect, radius, mFringe);
    // The corner points 5, 7, 8 and 10 lie on the long edges of the middle column, which meet
    // them only there. Turned, they round to either side of those edges, and where one falls
    // outside a pixel between column, band and sector is left out. Moved a 64th of a pixel into
    // the column, band and sectors overlap it by a sliver instead of leaving a gap.
    const float inward = std::copysign(mFringe / 64.0f, rect.w);
    p[5].x += inward;
    p[7].x += inward;
    p[8].x -= inward;
    p[10].x -= inward;
    const std::array<float, 4> box = Rotation(rect, rotation, pivot).Apply(p);
    if (SmoothClippedOut(box[0], box[1], box[2], box[3])) {
        return;
    }
    FillRoundedRectPoints(p, radius, colour, rotation * 360.0f);
}

void Graphics2D::DrawShadow(const Rectangle<float>& rect, float radius) {
    const ColorRGBA shadow{0.0f, 0.0f, 0.0f, 0.5f};
    const ColorRGBA corner{0.0f, 0.0f, 0.0f, shadow.a * 0.9f};
    const ColorRGBA clear = ColorRGBA::transparent;
    const float x = rect.x;
    const float y = rect.y;
    const float w = rect.w;
    const float h = rect.h;
    const float d = radius;
    FillArc({x, y}, d, 180.0f, 90.0f, corner, clear);
    FillArc({x + w, y}, d, 270.0f, 90.0f, corner, clear);
    FillArc({x + w, y + h}, d, 0.0f, 90.0f, corner, clear);
    FillArc({x, y + h}, d, 90.0f, 90.0f, corner, clear);
    FillRectGradient({x - d, y, d, h}, clear, shadow, clear, shadow);
    FillRectGradient({x + w, y, d, h}, shadow, clear, shadow, clear);
    FillRectGradient({x, y - d, w, d}, clear, clear, shadow, shadow);
    FillRectGradient({x, y + h, w, d}, shadow, shadow, clear, clear);
}

} // namespace v
