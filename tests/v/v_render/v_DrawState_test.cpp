/*
 * Pins down what a freshly built draw state contains and which numbers the render enumerations
 * have. The tests default-construct plain structures and read their fields, so no device, context
 * or driver takes part. They share no state and can run in any order. A changed default or a
 * reordered enumeration shows up here before it shows up as wrong drawing.
 */
#include <v_render/v_DrawState.h>

#include <gtest/gtest.h>

namespace {

TEST(DrawState, DefaultsDrawPlainly) {
    const v::DrawState state;
    const v::RenderState& r = state.renderState;
    EXPECT_FALSE(r.blend.enabled);
    EXPECT_FALSE(r.depth.enabled);
    // The comparison is preset although the depth test is off, so switching on enabled is enough
    // to let nearer fragments win.
    EXPECT_EQ(r.depth.compare, v::CompareFunction::LESS);
    EXPECT_FALSE(r.cull.enabled);
    EXPECT_TRUE(r.cull.cullBack);
    EXPECT_FALSE(r.scissor.enabled);
    EXPECT_FALSE(r.polygonOffset.enabled);
    EXPECT_EQ(r.polygonOffset.factor, 0.0f);
    EXPECT_EQ(r.polygonOffset.units, 0.0f);
    EXPECT_FALSE(r.stencil.enabled);
    for (bool channel : r.colorMask) {
        EXPECT_TRUE(channel);
    }
    EXPECT_FALSE(r.depthWrite);
    EXPECT_EQ(r.depthRangeNear, 0.0);
    EXPECT_EQ(r.depthRangeFar, 1.0);
    EXPECT_EQ(state.vertexFormat, nullptr);
    EXPECT_EQ(state.indexBuffer, nullptr);
    for (const v::Shader* shader : state.shaders) {
        EXPECT_EQ(shader, nullptr);
    }
    for (const v::VertexBuffer* buffer : state.vertexBuffers) {
        EXPECT_EQ(buffer, nullptr);
    }
}

TEST(DrawState, BlendingOnGivesSourceOverBlending) {
    v::BlendState blend;
    blend.enabled = true;
    EXPECT_EQ(blend.srcColor, v::SrcBlendFactor::SRC_ALPHA);
    EXPECT_EQ(blend.dstColor, v::DstBlendFactor::ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(blend.srcAlpha, v::SrcBlendFactor::ONE);
    EXPECT_EQ(blend.dstAlpha, v::DstBlendFactor::ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(blend.colorEquation, v::BlendEquation::ADD);
    EXPECT_EQ(blend.alphaEquation, v::BlendEquation::ADD);
}

TEST(DrawState, StencilFacesKeepAndAlwaysPass) {
    const v::StencilState stencil;
    // The braced list holds copies of both faces and lives until the loop ends, so the reference
    // stays valid.
    for (const v::StencilFaceState& face : {stencil.front, stencil.back}) {
        EXPECT_EQ(face.failOp, v::StencilOperation::KEEP);
        EXPECT_EQ(face.depthFailOp, v::StencilOperation::KEEP);
        EXPECT_EQ(face.passOp, v::StencilOperation::KEEP);
        EXPECT_EQ(face.compare, v::CompareFunction::ALWAYS);
        EXPECT_EQ(face.reference, 0);
        EXPECT_EQ(face.mask, 255u);
    }
}

// The values index the back ends' constant tables, so their order is part of the format.
TEST(DrawState, EnumerationValues) {
    // Both fields are int, so enumerators of different types fit in one table through their
    // implicit conversion.
    struct Case {
        int value;
        int expected;
    };
    // Source and destination factors share numbers with different meanings: 2 is DST_COLOR for a
    // source but SRC_COLOR for a destination. The last row ORs the three clear flags to 7, so
    // together they cover exactly the three lowest bits.
    const Case cases[] = {
        {v::CompareFunction::NEVER, 0},
        {v::CompareFunction::ALWAYS, 1},
        {v::CompareFunction::LESS, 2},
        {v::CompareFunction::EQUAL, 4},
        {v::CompareFunction::NOTEQUAL, 7},
        {v::SrcBlendFactor::DST_COLOR, 2},
        {v::DstBlendFactor::SRC_COLOR, 2},
        {v::SrcBlendFactor::ONE_MINUS_DST_COLOR, 3},
        {v::DstBlendFactor::ONE_MINUS_SRC_COLOR, 3},
        {v::SrcBlendFactor::SRC_ALPHA_SATURATE, 8},
        {v::DstBlendFactor::ONE_MINUS_DST_ALPHA, 7},
        {v::BlendEquation::MAX, 4},
        {v::StencilOperation::INCR_WRAP, 4},
        {v::StencilOperation::INVERT, 7},
        {v::PrimitiveType::TRIANGLE_STRIP, 4},
        {v::PrimitiveType::PATCHES, 6},
        {v::CLEAR_COLOR | v::CLEAR_DEPTH | v::CLEAR_STENCIL, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value, c.expected);
    }
}

} // namespace
