#pragma once

#include <cstdint>

namespace v {

class Buffer;
class IndexBuffer;
class Shader;
class VertexBuffer;
class VertexFormat;

/// How Draw assembles vertices; the count given to Draw is always a number of vertices or
/// indices. There is no line loop.
struct PrimitiveType {
    enum Type : std::int32_t {
        POINTS = 0,
        LINES = 1,
        LINE_STRIP = 2,
        TRIANGLES = 3,
        TRIANGLE_STRIP = 4,
        TRIANGLE_FAN = 5,
        PATCHES = 6,
    };
};

/// Source blend factors. Values 2 and 3 name the destination colour.
struct SrcBlendFactor {
    enum Type : std::int32_t {
        ZERO = 0,
        ONE = 1,
        DST_COLOR = 2,
        ONE_MINUS_DST_COLOR = 3,
        SRC_ALPHA = 4,
        ONE_MINUS_SRC_ALPHA = 5,
        DST_ALPHA = 6,
        ONE_MINUS_DST_ALPHA = 7,
        SRC_ALPHA_SATURATE = 8,
    };
};

/// Destination blend factors. Values 2 and 3 name the source colour.
struct DstBlendFactor {
    enum Type : std::int32_t {
        ZERO = 0,
        ONE = 1,
        SRC_COLOR = 2,
        ONE_MINUS_SRC_COLOR = 3,
        SRC_ALPHA = 4,
        ONE_MINUS_SRC_ALPHA = 5,
        DST_ALPHA = 6,
        ONE_MINUS_DST_ALPHA = 7,
    };
};

struct BlendEquation {
    enum Type : std::int32_t {
        ADD = 0,
        SUBTRACT = 1,
        REVERSE_SUBTRACT = 2,
        MIN = 3,
        MAX = 4,
    };
};

/// Depth and stencil comparisons: NEVER, ALWAYS, then the six relations.
struct CompareFunction {
    enum Type : std::int32_t {
        NEVER = 0,
        ALWAYS = 1,
        LESS = 2,
        LEQUAL = 3,
        EQUAL = 4,
        GEQUAL = 5,
        GREATER = 6,
        NOTEQUAL = 7,
    };
};

struct StencilOperation {
    enum Type : std::int32_t {
        KEEP = 0,
        ZERO = 1,
        REPLACE = 2,
        INCR = 3, // clamping
        INCR_WRAP = 4,
        DECR = 5, // clamping
        DECR_WRAP = 6,
        INVERT = 7,
    };
};

/// Bits of ClearState::flags; other bits are ignored.
enum ClearFlags : std::int32_t {
    CLEAR_COLOR = 1,
    CLEAR_DEPTH = 2,
    CLEAR_STENCIL = 4,
};

struct BlendState {
    bool enabled = false;
    SrcBlendFactor::Type srcColor = SrcBlendFactor::SRC_ALPHA;
    DstBlendFactor::Type dstColor = DstBlendFactor::ONE_MINUS_SRC_ALPHA;
    SrcBlendFactor::Type srcAlpha = SrcBlendFactor::ONE;
    DstBlendFactor::Type dstAlpha = DstBlendFactor::ONE_MINUS_SRC_ALPHA;
    BlendEquation::Type colorEquation = BlendEquation::ADD;
    BlendEquation::Type alphaEquation = BlendEquation::ADD;
};

struct DepthState {
    bool enabled = false;
    /// Carried for the callers' use; the back ends do not read it.
    bool flag = true;
    /// Applied only while the test is on. Writing depth is RenderState::depthWrite.
    CompareFunction::Type compare = CompareFunction::LESS;
};

struct CullState {
    bool enabled = false;
    /// True culls back faces, false front faces; counter-clockwise faces are front.
    bool cullBack = true;
};

/// A rectangle in the logical units of the current target, origin top left.
struct ScissorState {
    bool enabled = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct PolygonOffsetState {
    bool enabled = false;
    float factor = 0.0f;
    float units = 0.0f;
};

struct StencilFaceState {
    StencilOperation::Type failOp = StencilOperation::KEEP;
    StencilOperation::Type depthFailOp = StencilOperation::KEEP;
    StencilOperation::Type passOp = StencilOperation::KEEP;
    CompareFunction::Type compare = CompareFunction::ALWAYS;
    std::int32_t reference = 0;
    std::uint32_t mask = 255;
};

struct StencilState {
    bool enabled = false;
    StencilFaceState front;
    StencilFaceState back;
};

/// The fixed-function pipeline state of a draw.
struct RenderState {
    BlendState blend;
    DepthState depth;
    CullState cull;
    ScissorState scissor;
    PolygonOffsetState polygonOffset;
    StencilState stencil;
    bool colorMask[4] = {true, true, true, true}; // red, green, blue, alpha
    bool depthWrite = false;
    double depthRangeNear = 0.0;
    double depthRangeFar = 1.0;
};

/// Everything one Draw needs. The record owns nothing: the caller keeps the objects alive
/// until the call returns.
struct DrawState {
    static constexpr int kShaderSlots =
        6; // vertex, tess control, tess evaluation, geometry, fragment, compute
    static constexpr int kVertexStreams = 8;

    RenderState renderState;
    VertexFormat* vertexFormat = nullptr;
    IndexBuffer* indexBuffer = nullptr;
    Shader* shaders[kShaderSlots] = {};
    VertexBuffer* vertexBuffers[kVertexStreams] = {};
};

/// Arguments of Clear. It has no defaults: callers set every member.
struct ClearState {
    ScissorState scissor;
    std::int32_t flags;
    float color[4];
    double depth;
    std::int32_t stencil;
    bool colorMask[4];
    bool depthWrite;
    std::int32_t stencilWriteMask;
};

/// Arguments of Dispatch.
struct DispatchState {
    static constexpr int kStorageBuffers = 8;

    std::int32_t groupsX = 0;
    std::int32_t groupsY = 0;
    std::int32_t groupsZ = 0;
    Shader* computeShader = nullptr;
    Buffer* storageBuffers[kStorageBuffers] = {};
};

} // namespace v
