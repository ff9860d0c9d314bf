/*
 * Exercises the 2D shape renderer without a display, by reading what it writes. A shape is turned
 * into vertices and indices in CPU-readable buffers, grouped into batches, and handed at a flush
 * to a recording context whose list of draws the tests inspect. Tests therefore look at one of two
 * places: the buffers and counters before a flush, or mContext->draws after it. Begin starts a
 * frame by dropping pending shapes, translations and clips and by turning blending on, but it
 * keeps the scale. The pure helpers for colour bytes and square roots are checked without the
 * fixture.
 */
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_graphics2d/v_Graphics2D.h>
#include <v_graphics2d/v_Graphics2DResources.h>
#include <v_render/v_Buffer.h>
#include <v_render/v_Shader.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

using rendertest::LogCapture;
using Rect = v::Rectangle<float>;
using IRect = v::Rectangle<int>;

using g2dtest::kRed;

// A 640 x 480 drawing context with the GUI's capacities on the recording context.
class Graphics2DRecording : public g2dtest::RecordingTest {
protected:
    // The drawing context is built after the base set-up and released before the base tear-down,
    // so it lives wholly inside the base fixture's setting. Begin has already run when a test body
    // starts, so a test may draw at once.
    void SetUp() override {
        RecordingTest::SetUp();
        g = std::make_unique<v::Graphics2D>(640, 480, 16384, 65536);
        g->Begin();
    }
    void TearDown() override {
        g.reset();
        RecordingTest::TearDown();
    }
    // Vertices and indices one shape writes on an empty context.
    std::pair<std::uint32_t, std::uint32_t> Written() const {
        // Both counters go back to zero at Begin and at a flush, so the pair describes a single
        // shape only if neither happened in the middle of it and nothing else was drawn before it.
        return {g->GetVertexCount(), g->GetIndexCount()};
    }

    std::unique_ptr<v::Graphics2D> g;
};

TEST_F(Graphics2DRecording, VertexLayoutAndDrawStateMatchTheShaders) {
    // Two position floats (8 bytes), four colour bytes and two texture floats (8 bytes) add up to
    // 20 without padding. The offsets 0, 8 and 12 checked below follow from that order, so
    // reordering the struct means changing the vertex format with it.
    static_assert(sizeof(v::Graphics2D::Vertex) == 20);
    const v::DrawState& state = g->GetDrawState();
    ASSERT_NE(state.vertexFormat, nullptr);
    EXPECT_EQ(state.vertexFormat->GetStride(0), 20);
    const v::VertexAttribute* position = state.vertexFormat->FindAttribute("a_position");
    const v::VertexAttribute* colour = state.vertexFormat->FindAttribute("a_color");
    const v::VertexAttribute* uv = state.vertexFormat->FindAttribute("a_texcoord");
    ASSERT_NE(position, nullptr);
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(uv, nullptr);
    EXPECT_EQ(position->GetOffset(), 0);
    EXPECT_EQ(colour->GetOffset(), 8);
    EXPECT_EQ(uv->GetOffset(), 12);
    EXPECT_EQ(colour->GetType(), v::VertexAttributeType::UBYTE4);
    // Colour is mixed by source alpha, while the alpha channel uses ONE and ONE and so adds up.
    // Using the colour factors for alpha too would multiply the source alpha by itself.
    EXPECT_TRUE(state.renderState.blend.enabled);
    EXPECT_EQ(state.renderState.blend.srcColor, v::SrcBlendFactor::SRC_ALPHA);
    EXPECT_EQ(state.renderState.blend.dstColor, v::DstBlendFactor::ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(state.renderState.blend.srcAlpha, v::SrcBlendFactor::ONE);
    EXPECT_EQ(state.renderState.blend.dstAlpha, v::DstBlendFactor::ONE);
    EXPECT_NE(g->GetVertexShader(), nullptr);
    EXPECT_NE(g->GetDefaultFragmentShader(), nullptr);
    EXPECT_EQ(g->GetAtlasTexture(), v::Graphics2DResources::GetInstance().GetAtlasTexture());

    // The matrix maps pixels with y pointing down to clip space: x 0 gives -1 and x 640 gives 640
    // * 2 / 640 - 1 = 1, while y 0 gives 1 and y 480 gives -1. The negative m[5] does the flip.
    const auto& m = g->GetProjection();
    EXPECT_FLOAT_EQ(m[0], 2.0f / 640.0f);
    EXPECT_FLOAT_EQ(m[5], -2.0f / 480.0f);
    EXPECT_FLOAT_EQ(m[10], -10.0f);
    EXPECT_FLOAT_EQ(m[12], -1.0f);
    EXPECT_FLOAT_EQ(m[13], 1.0f);
    EXPECT_FLOAT_EQ(m[15], 1.0f);
    // This pointer is fetched once and read again after SetViewport, so the test also requires the
    // new matrix to reach the same parameter storage right away, without a Begin or a flush in
    // between.
    const auto* uploaded =
        static_cast<const float*>(g->GetVertexShader()->GetParameter("vs_pcs.mvp")->GetValues());
    EXPECT_FLOAT_EQ(uploaded[0], 2.0f / 640.0f);
    g->SetViewport({0, 0, 100, 50});
    EXPECT_FLOAT_EQ(uploaded[0], 2.0f / 100.0f);
    EXPECT_FLOAT_EQ(uploaded[5], -2.0f / 50.0f);
}

TEST(Graphics2DColour, BytesAreClampedThenRounded) {
    struct Case {
        float in;
        int out;
    };
    for (const Case c : {Case{0.0f, 0}, Case{1.0f, 255}, Case{1.01f, 255}, Case{0.5f, 128}, Case{-0.5f, 0},
                         Case{181.0f / 255.0f, 181}, Case{std::numeric_limits<float>::quiet_NaN(), 0},
                         Case{std::numeric_limits<float>::infinity(), 255},
                         Case{-std::numeric_limits<float>::infinity(), 0}}) {
        const v::Graphics2D::Color8 b = v::Graphics2D::ToBytes({c.in, c.in, c.in, c.in});
        EXPECT_EQ(b.r, c.out) << c.in;
        EXPECT_EQ(b.a, c.out) << c.in;
    }
}

// Every channel value between 0 and 1 (a dense sweep of the float patterns, and the products
// that land next to a half) gives the byte of round(c x 255) with halves away from zero, in
// every channel position.
TEST(Graphics2DColour, BytesRoundTheProductToTheNearestWithHalvesUp) {
    // The product is formed in float and only then widened, so its float rounding is part of the
    // expected result. Multiplying in double could land on the other side of a half and give a
    // different byte.
    const auto expected = [](float c) {
        return static_cast<int>(std::lround(static_cast<double>(c * 255.0f)));
    };
    std::vector<float> values;
    // For non-negative floats the bit patterns rise with the value, so counting from 0 to the
    // pattern of 1.0f walks the whole range, tiny subnormals included. The step gives about 4.2
    // million values, and being odd it varies the low mantissa bits too.
    for (std::uint32_t bits = 0; bits <= std::bit_cast<std::uint32_t>(1.0f); bits += 251) {
        values.push_back(std::bit_cast<float>(bits));
    }
    for (int k = 0; k < 255; ++k) {
        // c x 255 on either side of k + 0.5.
        const float half = (static_cast<float>(k) + 0.5f) / 255.0f;
        // The neighbouring floats on both sides of each half are where a shortcut such as adding
        // 0.5 and truncating is most likely to differ from true rounding.
        values.push_back(std::nextafter(half, 0.0f));
        values.push_back(half);
        values.push_back(std::nextafter(half, 1.0f));
    }
    for (std::size_t k = 0; k < values.size(); ++k) {
        const float c = values[k];
        // Pairs each value with one from elsewhere in the list, so that channels swapped or mixed
        // up during conversion show up as a wrong byte. With c in all four channels such an error
        // would go unseen.
        const float other = values[(k * 7 + 3) % values.size()];
        const v::Graphics2D::Color8 b = v::Graphics2D::ToBytes({c, other, c, other});
        // Hexfloat prints the exact bits of the failing input; a short decimal could stand for
        // several neighbouring floats.
        ASSERT_EQ(b.r, expected(c)) << std::hexfloat << c;
        ASSERT_EQ(b.g, expected(other)) << std::hexfloat << other;
        ASSERT_EQ(b.b, expected(c)) << std::hexfloat << c;
        ASSERT_EQ(b.a, expected(other)) << std::hexfloat << other;
    }
}

// The error allowed upward is 0.2 percent, but downward only one part in a million. For x = 100
// the result must lie between 9.99999 and 10.02, so code that uses it as a length or a count may
// rely on not getting too little.
TEST(Graphics2DSqrt, ApproximationIsCloseAndNeverBelow) {
    for (const float x : {1.0f, 2.0f, 10.0f, 100.0f, 12345.0f, 5e6f}) {
        const float r = v::Graphics2D::ApproxSqrt(x);
        EXPECT_NEAR(r, std::sqrt(x), std::sqrt(x) * 2e-3f) << x;
        EXPECT_GE(r, std::sqrt(x) * (1.0f - 1e-6f)) << x;
    }
}

// Shapes with equal clip, texture and shader share one batch; a clip change opens another.
TEST_F(Graphics2DRecording, FillsBatchByClip) {
    g->FillRect({10, 10, 20, 20}, kRed);
    g->FillRect({40, 10, 20, 20}, kRed);
    ASSERT_EQ(g->GetBatches().size(), 1u);
    // A rectangle is two triangles over four vertices, so two of them make 8 vertices and 12
    // indices in the one batch.
    EXPECT_EQ(g->GetBatches()[0].indexCount, 12u);
    g->Flush();
    ASSERT_EQ(mContext->draws.size(), 1u);
    const g2dtest::DrawRecord& one = mContext->draws[0];
    EXPECT_EQ(one.primitive, v::PrimitiveType::TRIANGLES);
    EXPECT_EQ(one.first, 0);
    EXPECT_EQ(one.count, 12);
    EXPECT_EQ(one.instances, 1);
    // The scissor is on although no clip was pushed: without a clip the draw is limited to the
    // whole viewport.
    EXPECT_TRUE(one.scissor.enabled);
    EXPECT_EQ((IRect{one.scissor.x, one.scissor.y, one.scissor.width, one.scissor.height}),
              (IRect{0, 0, 640, 480}));
    EXPECT_EQ(one.fragmentShader, g->GetDefaultFragmentShader());
    EXPECT_EQ(one.texture, g->GetAtlasTexture());
    EXPECT_EQ((std::vector<int>(one.viewport, one.viewport + 4)), (std::vector<int>{0, 0, 640, 480}));
    // Every vertex is red and samples the white texel.
    for (const v::Graphics2D::Vertex& vtx : one.DrawnVertices()) {
        EXPECT_EQ(vtx.r, 255);
        EXPECT_EQ(vtx.g, 0);
        EXPECT_EQ(vtx.u, g->GetWhiteTexel().x);
    }
    EXPECT_EQ(g->GetVertexCount(), 0u);

    // The recorder keeps appending, so the list is emptied before the second half counts its draws
    // from zero.
    mContext->draws.clear();
    g->Begin();
    g->FillRect({10, 10, 20, 20}, kRed);
    g->PushClipRect({5, 5, 100, 100});
    g->FillRect({40, 10, 20, 20}, kRed);
    g->PopClipRect();
    g->Flush();
    ASSERT_EQ(mContext->draws.size(), 2u);
    EXPECT_EQ(mContext->draws[0].count, 6);
    // The first field counts indices, not bytes or vertices: the second batch starts behind the
    // six indices of the first in the same buffer.
    EXPECT_EQ(mContext->draws[1].first, 6);
    EXPECT_EQ(mContext->draws[1].count, 6);
    const v::ScissorState& s = mContext->draws[1].scissor;
    EXPECT_EQ((IRect{s.x, s.y, s.width, s.height}), (IRect{5, 5, 100, 100}));
    // The second rectangle's indices are absolute: they start at vertex 4.
    EXPECT_EQ(mContext->draws[1].indices[6], 4);
}

// Shapes drawn with blending off form their own batch and are drawn without blending; Begin
// turns it on again.
TEST_F(Graphics2DRecording, BlendingOffSplitsTheBatchAndReachesTheDraw) {
    g->FillRect({10, 10, 20, 20}, kRed);
    g->SetBlending(false);
    g->FillRect({40, 10, 20, 20}, kRed);
    g->FillRect({70, 10, 20, 20}, kRed);
    g->SetBlending(true);
    g->FillRect({100, 10, 20, 20}, kRed);
    g->Flush();
    // The two middle rectangles share the blending-off state and merge, which gives three draws of
    // 6, 12 and 6 indices.
    ASSERT_EQ(mContext->draws.size(), 3u);
    EXPECT_TRUE(mContext->draws[0].blend);
    EXPECT_FALSE(mContext->draws[1].blend);
    EXPECT_EQ(mContext->draws[1].count, 12);
    EXPECT_TRUE(mContext->draws[2].blend);

    mContext->draws.clear();
    // Turned off just before Begin, so that the check below can only pass if Begin itself turns
    // blending on.
    g->SetBlending(false);
    g->Begin();
    EXPECT_TRUE(g->IsBlending());
    g->FillRect({10, 10, 20, 20}, kRed);
    g->Flush();
    ASSERT_EQ(mContext->draws.size(), 1u);
    EXPECT_TRUE(mContext->draws[0].blend);
}

// The flush test includes equality: a shape that would reach a limit exactly flushes first.
TEST_F(Graphics2DRecording, ReachingALimitExactlyFlushesFirst) {
    struct Case {
        std::uint32_t vertices, indices;
    };
    // One case makes the vertices the tight limit, the other the indices. Two rectangles use 8
    // vertices and 12 indices; a third would make 8 + 4 = 12 or 12 + 6 = 18, equal to the limit,
    // so the first two are drawn and the third starts the emptied buffers. The usable room is thus
    // one less than the capacity.
    for (const Case c : {Case{12, 65536}, Case{16384, 18}}) {
        v::Graphics2D small(640, 480, c.vertices, c.indices);
        small.Begin();
        mContext->draws.clear();
        small.FillRect({0, 0, 10, 10}, kRed);
        small.FillRect({0, 0, 10, 10}, kRed);
        EXPECT_TRUE(mContext->draws.empty());
        small.FillRect({0, 0, 10, 10}, kRed); // 12 vertices or 18 indices
        ASSERT_EQ(mContext->draws.size(), 1u) << c.vertices << "/" << c.indices;
        EXPECT_EQ(mContext->draws[0].count, 12);
        EXPECT_EQ(small.GetVertexCount(), 4u);
        EXPECT_EQ(small.GetIndexCount(), 6u);
    }
}

TEST_F(Graphics2DRecording, ClipStackIntersectsAndRestores) {
    // With clipping off the first push intersects with the viewport and pushes nothing.
    EXPECT_EQ(g->PushClipRectAbsolute({-10, -10, 100, 100}), (IRect{0, 0, 90, 90}));
    // The active clip spans 0 to 90 and the request 50 to 150, so 50 to 90 remains, 40 wide. A
    // nested clip can shrink the area but not widen it.
    EXPECT_EQ(g->PushClipRectAbsolute({50, 50, 100, 100}), (IRect{50, 50, 40, 40}));
    g->PopClipRect();
    EXPECT_EQ(g->GetClipRect(), (IRect{0, 0, 90, 90}));
    g->PopClipRect();
    EXPECT_FALSE(g->IsClipEnabled());
    EXPECT_EQ(g->GetClipRect(), (IRect{0, 0, 640, 480}));
    g->PopClipRect(); // nothing to pop
    EXPECT_FALSE(g->IsClipEnabled());

    // Touching or disjoint rectangles give (0, 0, 0, 0) and the shapes in them are skipped.
    for (const IRect r :
         {IRect{10, 0, 10, 10}, IRect{0, 10, 10, 10}, IRect{-10, 0, 10, 10}, IRect{200, 200, 5, 5}}) {
        // The clip covers 0 up to but not including 10, so a rectangle that starts at 10 or ends
        // at 0 shares no pixel with it. The result is all zeros rather than an empty rectangle at
        // some other position.
        g->Begin();
        g->PushClipRectAbsolute({0, 0, 10, 10});
        EXPECT_EQ(g->PushClipRectAbsolute(r), (IRect{0, 0, 0, 0})) << r.x << "," << r.y;
        g->FillRect({0, 0, 10, 10}, kRed);
        EXPECT_EQ(g->GetVertexCount(), 0u);
    }

    // A local clip moves by the origin truncated toward zero.
    g->Begin();
    // 10.7 becomes 10 and -3.2 becomes -3, which gives 20 + 10 = 30 and 20 - 3 = 17; rounding down
    // would give 16. The result also depends on Begin having dropped the empty clips left by the
    // loop, as intersecting with one of them would give zeros.
    g->Translate({10.7f, -3.2f});
    EXPECT_EQ(g->PushClipRect({20, 20, 30, 30}), (IRect{30, 17, 30, 30}));
}

// A view that draws into a target of its own in the middle of a frame takes the frame's state,
// begins anew and comes back to the translations, clips, blending, viewport and scale it left.
TEST_F(Graphics2DRecording, AFrameStateTakenComesBackWhole) {
    g->SetScale(2.0f);
    g->PushTranslation();
    g->Translate({5.0f, 7.0f});
    g->PushClipRectAbsolute({10, 20, 300, 200});
    g->PushClipRectAbsolute({50, 60, 100, 100});
    g->SetBlending(false);
    g->SetBoundsCulling(true);
    // The state has to be taken before Begin, which resets translations, clips and blending. It is
    // moved back in later, so one saved state serves one restore.
    v::Graphics2D::FrameState saved = g->SaveFrameState();

    g->Begin();
    g->SetViewport({0, 0, 64, 32});
    g->SetScale(1.0f);
    g->PushClipRectAbsolute({1, 1, 2, 2});
    // Stays pending on purpose of the check below: it belongs to the 64 x 32 viewport and must be
    // drawn before the 640 x 480 one returns, or it would be drawn with the wrong projection.
    g->FillRect({0, 0, 10, 10}, kRed);
    g->RestoreFrameState(std::move(saved));

    EXPECT_EQ(g->GetVertexCount(), 0u) << "the other target's shapes are flushed first";
    EXPECT_EQ(g->GetViewport(), (IRect{0, 0, 640, 480}));
    EXPECT_EQ(g->GetScale(), 2.0f);
    EXPECT_EQ(g->GetOrigin(), glm::vec2(5.0f, 7.0f));
    EXPECT_FALSE(g->IsBlending());
    EXPECT_TRUE(g->IsBoundsCulling());
    EXPECT_EQ(g->GetClipRect(), (IRect{50, 60, 100, 100}));
    // Popping step by step shows that the whole clip stack came back, not just its top entry. The
    // same goes for the translation: the pop returns to the origin (0, 0) that was pushed before
    // the move by (5, 7).
    g->PopClipRect();
    EXPECT_EQ(g->GetClipRect(), (IRect{10, 20, 300, 200}));
    g->PopClipRect();
    EXPECT_FALSE(g->IsClipEnabled());
    g->PopTranslation();
    EXPECT_EQ(g->GetOrigin(), glm::vec2(0.0f, 0.0f));
}

// The clip spans 100 to 150 on both axes. The second rectangle starts at x = 150, just past the
// right edge, so touching counts as outside on that side too. A skipped shape leaves no vertices
// behind.
TEST_F(Graphics2DRecording, ShapesOutsideTheClipAreSkipped) {
    g->PushClipRectAbsolute({100, 100, 50, 50});
    g->FillRect({0, 0, 100, 100}, kRed); // touches the clip's left-top corner from outside
    g->FillRect({150, 100, 10, 10}, kRed);
    g->FillEllipse({0, 0, 99, 99}, kRed);
    g->FillRoundedRect({200, 200, 20, 20}, 4, kRed);
    g->FillRectRotated({0, 0, 10, 10}, kRed, 0.125f, {0.5f, 0.5f});
    EXPECT_EQ(g->GetVertexCount(), 0u);
    // The origin is added before the test.
    g->Translate({90, 90});
    // Now covers 90 to 110 and overlaps the clip. Tested in local coordinates, 0 to 20, it would
    // be skipped by mistake.
    g->FillRect({0, 0, 20, 20}, kRed);
    EXPECT_EQ(g->GetVertexCount(), 4u);
}

TEST_F(Graphics2DRecording, TranslationStackAndBegin) {
    g->Translate({5, 6});
    g->PushTranslation();
    g->Translate({10, 10});
    g->FillRect({1, 2, 3, 4}, kRed);
    g->PopTranslation();
    EXPECT_EQ(g->GetOrigin(), glm::vec2(5, 6));
    {
        // Captures only from here on, after the balanced pop above, so the two lines counted below
        // come from the two pops on an empty stack, one line for each.
        LogCapture log("v.Graphics2D");
        g->PopTranslation();
        g->PopTranslation();
        EXPECT_EQ(g->GetOrigin(), glm::vec2(5, 6)) << "an empty stack leaves the origin";
        EXPECT_EQ(log.Lines().size(), 2u);
    }
    const auto* vertices = static_cast<const v::Graphics2D::Vertex*>(g->GetVertexBuffer()->GetData());
    // Translations add up and are applied on the CPU: x is 5 + 10 + 1 = 16 and y is 6 + 10 + 2 =
    // 18. The vertices already written keep these values after the pop.
    EXPECT_EQ(vertices[0].x, 16.0f);
    EXPECT_EQ(vertices[0].y, 18.0f);
    EXPECT_EQ(g->TransformPoint({2, 4}), glm::vec2(3.5f, 5.0f));

    // Begin discards what was not flushed; the next flush draws only what came after.
    g->Begin();
    EXPECT_EQ(g->GetOrigin(), glm::vec2(0, 0));
    g->FillRect({0, 0, 1, 1}, kRed);
    g->Flush();
    ASSERT_EQ(mContext->draws.size(), 1u);
    EXPECT_EQ(mContext->draws[0].count, 6);
    // Nothing pending: no draw, and no render context needed.
    rendertest::FakeContext::MakeCurrent(nullptr);
    // The flush above emptied the buffers, so this one has to return before it touches a context;
    // the recorded list stays at one draw.
    g->Flush();
    EXPECT_EQ(mContext->draws.size(), 1u);
}

// What each fill writes, on an empty context: vertices, indices, batches.
TEST_F(Graphics2DRecording, FillsWriteTheirVertexAndIndexCounts) {
    struct Case {
        const char* name;
        std::function<void(v::Graphics2D&)> draw;
        std::uint32_t vertices, indices;
    };
    const std::vector<Case> cases = {
        {"FillRect",
         [](v::Graphics2D& d) {
             d.FillRect({1, 1, 10, 10}, kRed);
         },
         4, 6},
        {"FillQuad",
         [](v::Graphics2D& d) {
             d.FillQuad({0, 0}, {5, 0}, {5, 5}, {0, 5}, kRed);
         },
         4, 6},
        {"FillTriangle",
         [](v::Graphics2D& d) {
             // Three corners and three fringe vertices make 6. The inside takes 3 indices and each
             // of the three edges a fringe quad of 6, so 3 + 3 * 6 = 21.
             d.FillTriangle({0, 0}, {5, 0}, {0, 5}, kRed);
         },
         6, 21},
        {"FillArc r1 sweep 90",
         [](v::Graphics2D& d) {
             // An arc of n segments has a centre plus an outline and a fringe vertex at n + 1
             // points, and takes 9 indices per segment: 3 for the inner triangle and 6 for the
             // fringe quad. Five segments give 1 + 2 * 6 = 13 and 5 * 9 = 45.
             d.FillArc({50, 50}, 1, 0, 90, kRed);
         },
         13, 45},
        {"FillArc r0",
         [](v::Graphics2D& d) {
             d.FillArc({50, 50}, 0, 0, 90, kRed);
         },
         0, 0},
        {"FillArc r-1",
         [](v::Graphics2D& d) {
             d.FillArc({50, 50}, -1, 0, 90, kRed);
         },
         0, 0},
        {"FillArc negative sweep",
         [](v::Graphics2D& d) {
             // A negative sweep still draws, with the same counts as the tiny arc above in spite
             // of the large radius.
             d.FillArc({50, 50}, 100, 0, -90, kRed);
         },
         13, 45},
        {"FillArc r100 sweep 360",
         [](v::Graphics2D& d) {
             // A full sweep stays an open run: 100 points enclose 99 segments, so 201 vertices but
             // 99 * 9 = 891 indices. The ellipse below closes its ring, so its 100 points give 100
             // segments and 900 indices.
             d.FillArc({50, 50}, 100, 0, 360, kRed);
         },
         201, 891},
        {"FillEllipse 200x100",
         [](v::Graphics2D& d) {
             d.FillEllipse({0, 0, 200, 100}, kRed);
         },
         201, 900},
        {"FillEllipse 3",
         [](v::Graphics2D& d) {
             // An explicit segment count replaces the one derived from the size: 1 + 2 * 3 = 7
             // vertices and 3 * 9 = 27 indices.
             d.FillEllipse({0, 0, 200, 100}, kRed, 3);
         },
         7, 27},
        {"FillCircle r 25",
         [](v::Graphics2D& d) {
             d.FillCircle({50, 50}, 25, kRed);
         },
         101, 450},
        {"FillRoundedRect r10",
         [](v::Graphics2D& d) {
             d.FillRoundedRect({0, 0, 100, 60}, 10, kRed);
         },
         80, 258},
        {"FillRoundedRect r0",
         [](v::Graphics2D& d) {
             // With no radius there are no corner arcs, and the counts are those of a plain
             // rectangle.
             d.FillRoundedRect({0, 0, 100, 60}, 0, kRed);
         },
         4, 6},
        {"FillRectRotated 0.125",
         [](v::Graphics2D& d) {
             // Slanted edges get a fringe: four corners and four fringe vertices, with 6 indices
             // inside and 4 * 6 around, 30 in all.
             d.FillRectRotated({10, 10, 40, 20}, kRed, 0.125f, {0.5f, 0.5f});
         },
         8, 30},
        {"FillRectRotated 0.25",
         [](v::Graphics2D& d) {
             // A quarter turn puts the edges back on the axes, where no fringe is written, so the
             // counts drop to those of a plain rectangle.
             d.FillRectRotated({10, 10, 40, 20}, kRed, 0.25f, {0.5f, 0.5f});
         },
         4, 6},
        {"FillRoundedRectRotated r10",
         [](v::Graphics2D& d) {
             d.FillRoundedRectRotated({100, 100, 100, 60}, 10, kRed, 0.1f, {0.5f, 0.5f});
         },
         80, 258},
        {"DrawShadow r0",
         [](v::Graphics2D& d) {
             d.DrawShadow({10, 10, 50, 50}, 0);
         },
         16, 24},
        {"DrawShadow r8",
         [](v::Graphics2D& d) {
             // Four corner arcs of six segments, each with 1 + 2 * 7 = 15 vertices and 6 * 9 = 54
             // indices, come on top of the 16 vertices and 24 indices that the shadow without a
             // radius writes.
             d.DrawShadow({10, 10, 50, 50}, 8);
         },
         4 * 15 + 16, 4 * 54 + 24},
    };
    for (const Case& c : cases) {
        g->Begin();
        c.draw(*g);
        EXPECT_EQ(Written(), std::make_pair(c.vertices, c.indices)) << c.name;
        // At most one rather than exactly one, which leaves room for the arcs of zero and negative
        // radius that write nothing.
        EXPECT_LE(g->GetBatches().size(), 1u) << c.name << ": fills merge into one batch";
        // Every index names a vertex the shape wrote.
        const auto* indices = static_cast<const std::uint16_t*>(g->GetIndexBuffer()->GetData());
        for (std::uint32_t k = 0; k < g->GetIndexCount(); ++k) {
            ASSERT_LT(indices[k], g->GetVertexCount()) << c.name << " index " << k;
        }
    }
}

TEST_F(Graphics2DRecording, EllipseStartsInItsStartDirection) {
    // The pointer stays usable across Begin because the vertices are written into the same storage
    // again. Vertex 0 is the centre; after it outline and fringe vertices alternate, so 1 is the
    // first corner, 2 its fringe and 3 the second corner.
    const auto* vertices = static_cast<const v::Graphics2D::Vertex*>(g->GetVertexBuffer()->GetData());
    struct Case {
        // Values 0 to 3 run clockwise from the top. The 7 lies outside them and must act like 0;
        // wrapping it modulo 4 would give 3, the left side.
        int direction;
        float x, y;
    };
    // The rectangle (0, 0, 200, 100): centre (100, 50).
    for (const Case c :
         {Case{0, 100, 0}, Case{1, 200, 50}, Case{2, 100, 100}, Case{3, 0, 50}, Case{7, 100, 0}}) {
        g->Begin();
        g->FillEllipse({0, 0, 200, 100}, kRed, 3, static_cast<v::Graphics2D::StartDirection>(c.direction));
        EXPECT_NEAR(vertices[1].x, c.x, 1e-3f) << c.direction;
        EXPECT_NEAR(vertices[1].y, c.y, 1e-3f) << c.direction;
        // The fringe vertex lies one fringe further out, transparent.
        EXPECT_EQ(vertices[2].a, 0);
        EXPECT_EQ(vertices[1].a, 255);
    }
    // With UP and 3 segments the next corner is a third of a turn clockwise: lower right.
    g->Begin();
    g->FillEllipse({0, 0, 200, 100}, kRed, 3);
    // With y pointing down, 120 degrees clockwise from the top lands at about (186.6, 75): x is
    // 100 + 100 * sin 120 and y is 50 - 50 * cos 120. A counter-clockwise run would end up left of
    // the centre.
    EXPECT_GT(vertices[3].x, 100.0f);
    EXPECT_GT(vertices[3].y, 50.0f);
}

TEST_F(Graphics2DRecording, FringeFollowsTheScale) {
    const auto* vertices = static_cast<const v::Graphics2D::Vertex*>(g->GetVertexBuffer()->GetData());
    for (const float scale : {1.0f, 2.0f}) {
        // Set before Begin, so the check also needs the scale to survive it, unlike clips and
        // translations.
        g->SetScale(scale);
        g->Begin();
        g->FillArc({0, 0}, 10, 0, 90, kRed);
        // The arc starts along the x axis, so the full fringe width shows as a difference in x: 1
        // at scale 1 and 0.5 at scale 2. After scaling it covers one pixel either way.
        EXPECT_FLOAT_EQ(vertices[2].x - vertices[1].x, 1.0f / scale);
        EXPECT_EQ(vertices[2].a, 0);
    }
}

// The fringe vertices of a triangle lie outside it for either winding.
TEST_F(Graphics2DRecording, TriangleFringePointsOutwardForBothWindings) {
    const auto* vertices = static_cast<const v::Graphics2D::Vertex*>(g->GetVertexBuffer()->GetData());
    std::vector<std::pair<float, float>> seen[2];
    const glm::vec2 a{10, 10};
    const glm::vec2 b{50, 10};
    const glm::vec2 c{10, 50};
    for (int winding = 0; winding < 2; ++winding) {
        g->Begin();
        if (winding == 0) {
            g->FillTriangle(a, b, c, kRed);
        } else {
            g->FillTriangle(a, c, b, kRed);
        }
        // Vertices 0 to 2 are the corners and 3 to 5 the fringe. Offsetting along an edge normal
        // without regard to the winding would push the fringe inward for one of the two orders.
        for (int k = 3; k < 6; ++k) {
            seen[winding].push_back({vertices[k].x, vertices[k].y});
            // Outside: left of x 10, above y 10, or beyond the hypotenuse x + y = 60.
            const bool outside =
                vertices[k].x < 10 || vertices[k].y < 10 || vertices[k].x + vertices[k].y > 60;
            EXPECT_TRUE(outside) << winding << ": " << vertices[k].x << "," << vertices[k].y;
        }
        // Swapping two corners changes the order in which the fringe vertices are written, so the
        // positions are sorted before the two windings are compared as sets.
        std::sort(seen[winding].begin(), seen[winding].end());
    }
    ASSERT_EQ(seen[0].size(), seen[1].size());
    for (std::size_t k = 0; k < seen[0].size(); ++k) {
        EXPECT_NEAR(seen[0][k].first, seen[1][k].first, 1e-4f);
        EXPECT_NEAR(seen[0][k].second, seen[1][k].second, 1e-4f);
    }
}

// Shapes far beyond what one frame holds stay in the buffers (segments clamped, logged once);
// non-finite sizes draw nothing.
TEST_F(Graphics2DRecording, HugeAndNonFiniteShapesStayInTheBuffers) {
    LogCapture log("v.Graphics2D");
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::function<void(v::Graphics2D&)>> huge = {
        [](v::Graphics2D& d) {
            // At 2 vertices and 9 indices per segment, 20000 segments would need 40001 vertices
            // and 180000 indices. The index buffer is the tighter bound: 65536 / 9 allows about
            // 7281 segments, while the vertices would allow 8191.
            d.FillEllipse({0, 0, 200, 100}, kRed, 20000);
        },
        [](v::Graphics2D& d) {
            d.FillEllipse({0, 0, 1e7f, 100}, kRed);
        },
        [](v::Graphics2D& d) {
            d.FillCircle({0, 0}, 1e30f, kRed);
        },
        [](v::Graphics2D& d) {
            d.FillArc({0, 0}, 1e7f, 0, 360, kRed);
        },
        [](v::Graphics2D& d) {
            d.FillArc({0, 0}, 100, 0, 1e30f, kRed);
        },
        [](v::Graphics2D& d) {
            d.FillRoundedRect({0, 0, 100, 100}, 1e9f, kRed);
        },
    };
    for (const auto& draw : huge) {
        g->Begin();
        // With the buffers partly filled, a shape clamped to nearly the full capacity fits only if
        // what is pending gets flushed first.
        g->FillRect({0, 0, 5, 5}, kRed); // something already in the buffers
        draw(*g);
        // Strictly less, in line with the flush test, which treats reaching a limit as too much.
        // The check for more than zero indices below makes sure a huge shape is cut down in
        // detail, not dropped.
        EXPECT_LT(g->GetVertexCount(), g->GetVertexLimit());
        EXPECT_LT(g->GetIndexCount(), g->GetIndexLimit());
        EXPECT_GT(g->GetIndexCount(), 0u);
    }
    // The capture spans all six shapes, so the message may appear once in total. Other log lines
    // are ignored.
    int clamped = 0;
    for (const std::string& line : log.Lines()) {
        clamped += line.find("more segments than the buffers hold") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(clamped, 1);

    const std::vector<std::function<void(v::Graphics2D&)>> nonFinite = {
        [nan](v::Graphics2D& d) {
            // A guard such as width <= 0 lets NaN through, because ordered comparisons with NaN
            // are false; it takes a test of its own or a negated comparison to stop it.
            d.FillEllipse({0, 0, nan, 100}, kRed);
        },
        [inf](v::Graphics2D& d) {
            d.FillEllipse({0, 0, inf, 100}, kRed);
        },
        [inf](v::Graphics2D& d) {
            d.FillCircle({0, 0}, inf, kRed);
        },
        [nan](v::Graphics2D& d) {
            d.FillArc({0, 0}, nan, 0, 90, kRed);
        },
        [inf](v::Graphics2D& d) {
            // An infinite sweep draws nothing, while the finite 1e30 above is clamped and drawn.
            // The same line runs between a corner radius of 1e9 and an infinite one.
            d.FillArc({0, 0}, 10, 0, inf, kRed);
        },
        [nan](v::Graphics2D& d) {
            d.FillArc({0, 0}, 10, nan, 90, kRed);
        },
        [inf](v::Graphics2D& d) {
            d.FillRoundedRect({0, 0, 10, 10}, inf, kRed);
        },
        [nan](v::Graphics2D& d) {
            d.FillRectRotated({0, 0, 10, 10}, kRed, nan, {0.5f, 0.5f});
        },
        [inf](v::Graphics2D& d) {
            d.FillRoundedRectRotated({0, 0, inf, 10}, 2, kRed, 0.1f, {0.5f, 0.5f});
        },
    };
    for (std::size_t k = 0; k < nonFinite.size(); ++k) {
        g->Begin();
        nonFinite[k](*g);
        EXPECT_EQ(g->GetVertexCount(), 0u) << "case " << k;
    }
}

// Capacities above the buffers' sizes are clamped to them.
TEST_F(Graphics2DRecording, CapacitiesAreClampedToTheBuffers) {
    LogCapture log("v.Graphics2D");
    v::Graphics2D big(64, 64, 100000, 1000000);
    EXPECT_EQ(big.GetVertexLimit(), 16384u);
    EXPECT_EQ(big.GetIndexLimit(), 65536u);
    EXPECT_EQ(big.GetVertexBuffer()->GetCount(), 16384);
    EXPECT_EQ(big.GetIndexBuffer()->GetCount(), 65536);
    EXPECT_TRUE(log.Mentions("exceed the buffers"));
    big.Begin();
    // 5000 rectangles need 20000 vertices, more than the clamped limit. The 4096th would reach
    // 16384 exactly and so flushes the 4095 before it, which leaves 905 rectangles or 3620
    // vertices at the end.
    for (int k = 0; k < 5000; ++k) {
        big.FillRect({0, 0, 1, 1}, kRed);
    }
    EXPECT_LT(big.GetVertexCount(), 16384u);
}

} // namespace

namespace {

// Arcs and ellipses whose stored direction runs differ only in one of start, sweep, count or
// kind, interleaved, each drawn again later: every one must write exactly the vertices a fresh
// context writes for it alone.
TEST_F(Graphics2DRecording, ReusedDirectionsMatchAFreshContext) {
    using Draw = std::function<void(v::Graphics2D&)>;
    const std::vector<Draw> shapes = {
        [](v::Graphics2D& d) {
            d.FillArc({50, 50}, 12, 30, 120, kRed);
        },
        [](v::Graphics2D& d) {
            d.FillArc({50, 50}, 12, 31, 120, kRed);
        },
        [](v::Graphics2D& d) {
            d.FillArc({50, 50}, 12, 30, 121, kRed);
        },
        [](v::Graphics2D& d) {
            d.FillArc({50, 50}, 40, 30, 120, kRed);
        },
        [](v::Graphics2D& d) {
            // Negative zero equals zero in a comparison but has other bits, so this pair checks
            // that a stored run is right whether starts are matched by value or by bits.
            d.FillArc({50, 50}, 1, -0.0f, 0, kRed);
        },
        [](v::Graphics2D& d) {
            d.FillArc({50, 50}, 1, 0, 0, kRed);
        },
        [](v::Graphics2D& d) {
            d.FillEllipse({0, 0, 20, 10}, kRed, 6);
        },
        [](v::Graphics2D& d) {
            d.FillEllipse({0, 0, 20, 10}, kRed, 6, v::Graphics2D::StartDirection::LEFT);
        },
        [](v::Graphics2D& d) {
            d.FillEllipse({0, 0, 20, 10}, kRed, 7);
        },
        [](v::Graphics2D& d) {
            // Long runs that differ by a single segment; at 4001 and 4003 vertices both still fit
            // the buffers without clamping.
            d.FillEllipse({0, 0, 300, 300}, kRed, 2000);
        },
        [](v::Graphics2D& d) {
            d.FillEllipse({0, 0, 300, 300}, kRed, 2001);
        },
        [](v::Graphics2D& d) {
            d.FillRoundedRect({10, 10, 80, 40}, 6, kRed);
        },
        [](v::Graphics2D& d) {
            d.FillRoundedRectRotated({10, 10, 80, 40}, 6, kRed, 0.1f, {0.5f, 0.5f});
        },
    };
    std::vector<std::vector<v::Graphics2D::Vertex>> expected;
    for (const Draw& draw : shapes) {
        // A new context for each shape, so no direction run kept by a context from an earlier
        // shape can take part in the expected vertices. They are copied out because the buffers go
        // away with it.
        v::Graphics2D fresh(640, 480, 16384, 65536);
        fresh.Begin();
        draw(fresh);
        const auto* data = static_cast<const v::Graphics2D::Vertex*>(fresh.GetVertexBuffer()->GetData());
        expected.emplace_back(data, data + fresh.GetVertexCount());
    }
    const auto* vertices = static_cast<const v::Graphics2D::Vertex*>(g->GetVertexBuffer()->GetData());
    // The second pass meets each shape again after all the others have been drawn, when a stored
    // run may have been reused or replaced in the meantime.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t k = 0; k < shapes.size(); ++k) {
            g->Begin();
            shapes[k](*g);
            ASSERT_EQ(g->GetVertexCount(), expected[k].size()) << pass << "/" << k;
            for (std::size_t j = 0; j < expected[k].size(); ++j) {
                // Exact equality and not a tolerance: a run taken from a near neighbour, such as a
                // start of 31 instead of 30 degrees, must not pass as close enough.
                ASSERT_EQ(vertices[j].x, expected[k][j].x) << pass << "/" << k << " vertex " << j;
                ASSERT_EQ(vertices[j].y, expected[k][j].y) << pass << "/" << k << " vertex " << j;
                ASSERT_EQ(vertices[j].a, expected[k][j].a) << pass << "/" << k << " vertex " << j;
            }
        }
    }
}

TEST_F(Graphics2DRecording, FillRectsFillWhatOneFillRectEachFills) {
    // 1,500 rectangles (more than one run written together), a fifth of them outside the clip.
    std::vector<v::Rectangle<float>> rects;
    for (int k = 0; k < 1500; ++k) {
        const float x = k % 5 == 0 ? 500.0f : static_cast<float>(k % 37) * 3.25f;
        rects.push_back({x, static_cast<float>(k % 23) * 2.5f, 1.0f + static_cast<float>(k % 7), 1.0f});
    }
    // As bytes this is 51, 153, 255 and 128, four different values, so a channel written to the
    // wrong place shows in the comparison.
    const v::ColorRGBA colour{0.2f, 0.6f, 1.0f, 0.5f};
    const auto drawn = [&](bool together) {
        g->Begin();
        g->PushClipRectAbsolute({0, 0, 300, 300});
        g->Translate({1.5f, 2.0f});
        if (together) {
            g->FillRects(rects, colour);
        } else {
            for (const v::Rectangle<float>& r : rects) {
                g->FillRect(r, colour);
            }
        }
        // Nothing has been flushed up to here: the 1200 visible rectangles take 4800 vertices and
        // 7200 indices, well below the limits. Clearing the list therefore drops only draws of an
        // earlier run.
        mContext->draws.clear();
        g->Flush();
        // Joins the vertices of all draws in order, so the comparison does not depend on how the
        // rectangles are split into batches.
        std::vector<v::Graphics2D::Vertex> all;
        for (const g2dtest::DrawRecord& d : mContext->draws) {
            const std::vector<v::Graphics2D::Vertex> v = d.DrawnVertices();
            all.insert(all.end(), v.begin(), v.end());
        }
        return all;
    };
    const auto one = drawn(false);
    const auto together = drawn(true);
    // Of the 1500 rectangles the 300 at x = 500 fall outside the clip. The other 1200 appear with
    // 6 vertices each, as the drawn list follows the indices and repeats shared corners.
    ASSERT_EQ(one.size(), 1200u * 6u);
    ASSERT_EQ(together.size(), one.size());
    for (std::size_t k = 0; k < one.size(); ++k) {
        // Compares position, colour and texture coordinates bit by bit. That is sound because the
        // 20 bytes of a vertex hold no padding with undefined content.
        ASSERT_EQ(std::memcmp(&together[k], &one[k], sizeof(v::Graphics2D::Vertex)), 0) << k;
    }
    // Nothing to fill.
    g->Begin();
    g->FillRects({}, colour);
    EXPECT_EQ(Written(), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
}

} // namespace
