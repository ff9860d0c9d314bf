/*
 * Draws trees of GUIView through real OpenGL render contexts and checks single pixels of what
 * comes out, once for each backend in SceneBackends. Two tests draw a view into a texture with
 * RenderToTexture, first with contexts passed in and then with those of the current display, and
 * read the texture back. The last one draws a tree of decorated views through the fixture's
 * Render. The render-to-texture tests also set marker values before the call and compare them
 * afterwards, since the call must leave viewport, scale, render target and view tree as it found
 * them.
 */
#include "v/v_graphics2d/v_Graphics2DScene_testutil.h"

#include <v_display/v_Display.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUIView.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Registered while globals are initialised, so it is in place before the tests run. GoogleTest
// takes ownership of the environment, which is why nothing deletes it here.
testing::Environment* const kWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

using v::GUIView;
using v::GUIViewFlag;
using SceneBackends = testing::Types<gltest::gl3Backend, gltest::es2Backend>;

// Typed on the backend, so members inherited from SceneTest depend on the template parameter and
// must be reached through this-> in the tests.
template <typename B>
class GUIViewScene : public g2dtest::SceneTest<B> {};
TYPED_TEST_SUITE(GUIViewScene, SceneBackends, gltest::BackendNames);

// The new view starts with one reference and AddView takes a second. Releasing the first leaves
// the parent as sole owner, so the returned pointer is good for as long as the parent keeps the
// child.
GUIView* AddChild(GUIView& parent, const v::Rectangle<float>& frame, const v::ColorRGBA& background) {
    auto* child = new GUIView(frame, background);
    parent.AddView(child);
    child->Release();
    return child;
}

TYPED_TEST(GUIViewScene, RenderToTextureDrawsTheTreeAndRestoresTheContexts) {
    // The backend's key is part of the name, so the runs for the two backends do not share one
    // texture resource.
    const std::string id = std::string("gui1test.rtt.") + TypeParam::key;
    v::Resources& resources = v::Resources::GetInstance();
    resources.AddTextureResource(id, 0, v::TextureFormat::RGBA8, 64, 64, 4, 1, false, 0);
    std::unique_ptr<v::Texture2D> texture(resources.GetTexture2D(id));

    // A red root of any size with a green child at (8, 8): fitted, the root covers the texture.
    v::RefPtr<GUIView> root(new GUIView({30, 40, 10, 10}, {1, 0, 0, 1}));
    AddChild(*root, {8, 8, 16, 16}, {0, 1, 0, 1});
    // Gives the root a parent, so that the check of GetParent further down can tell whether the
    // call left the link in place.
    v::RefPtr<GUIView> holder(new GUIView());
    holder->AddView(root.get());

    v::RenderContext* context = this->mContext.get();
    v::Graphics2D& g = *this->mGraphics;
    // The context and the Graphics2D get different viewports, and the scale is not 1, so a value
    // that is lost or restored to the wrong object shows up in the checks.
    context->SetViewport(1, 2, 3, 4);
    g.SetViewport({5, 6, 7, 8});
    g.SetScale(1.5f);
    v::RenderTarget* previous = context->GetRenderTarget();
    // With true the root is fitted: its 10 x 10 frame at (30, 40) is stretched to the 64 x 64
    // texture for the drawing, yet its stored frame must read the same afterwards.
    v::RenderToTexture(root.get(), texture.get(), true, context, &g);

    const int32_t* viewport = context->GetViewport();
    EXPECT_EQ((std::vector<int>(viewport, viewport + 4)), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(g.GetViewport(), v::Rectangle<int>(5, 6, 7, 8));
    EXPECT_EQ(g.GetScale(), 1.5f);
    EXPECT_EQ(context->GetRenderTarget(), previous);
    EXPECT_TRUE(context->GetRenderTargetStack().empty());
    EXPECT_EQ(root->GetFrame(), v::Rectangle<float>(30, 40, 10, 10));
    EXPECT_EQ(root->GetParent(), holder.get());

    const std::vector<std::uint8_t> pixels =
        gltest::ReadTextureRGBA<TypeParam>(this->mDevice, context, texture->GetResource());
    const g2dtest::Scene scene{64, 64, pixels};
    // The child covers (8, 8) to (24, 24) of the fitted root, so (16, 16) is green. The two red
    // points lie outside the child, and also outside the root's own frame, so they are red only if
    // fitting worked.
    G2DTEST_EXPECT_PIXEL(scene.At(2, 2), 255, 0, 0, 255);
    G2DTEST_EXPECT_PIXEL(scene.At(63, 63), 255, 0, 0, 255);
    G2DTEST_EXPECT_PIXEL(scene.At(16, 16), 0, 255, 0, 255);

    // Not fitted: the root draws at its own frame, the rest of the texture keeps what it had.
    root->SetBackgroundColor({0, 0, 1, 1});
    v::RenderToTexture(root.get(), texture.get(), false, context, &g);
    const std::vector<std::uint8_t> again =
        gltest::ReadTextureRGBA<TypeParam>(this->mDevice, context, texture->GetResource());
    const g2dtest::Scene second{64, 64, again};
    // The root now covers (30, 40) to (40, 50), so (35, 45) is blue. The red at (2, 2) is left
    // from the first drawing, which shows that the texture is not cleared.
    G2DTEST_EXPECT_PIXEL(second.At(35, 45), 0, 0, 255, 255);
    G2DTEST_EXPECT_PIXEL(second.At(2, 2), 255, 0, 0, 255);

    texture.reset();
    resources.RemoveResource(id);
}

// A display without a window that draws with a render context lent to it.
class LentContextDisplay : public v::Display {
public:
    // There is no window to make a context for, so CreateRenderContext is overridden to do nothing
    // and mRenderContext is filled by Lend instead.
    LentContextDisplay() : v::Display(256, 192, nullptr) {}
    void CreateRenderContext() override {}
    // Ownership really moves: mRenderContext would destroy the context along with the display, so
    // GiveBack has to be called before the display goes out of scope.
    void Lend(v::RenderContext* context) { mRenderContext.reset(context); }
    v::RenderContext* GiveBack() { return mRenderContext.release(); }
};

TYPED_TEST(GUIViewScene, RenderToTextureWithoutContextsTakesThoseOfTheCurrentDisplay) {
    const std::string id = std::string("gui1test.rttdisplay.") + TypeParam::key;
    v::Resources& resources = v::Resources::GetInstance();
    resources.AddTextureResource(id, 0, v::TextureFormat::RGBA8, 64, 64, 4, 1, false, 0);
    std::unique_ptr<v::Texture2D> texture(resources.GetTexture2D(id));
    v::RefPtr<GUIView> root(new GUIView({0, 0, 10, 10}, {0, 0, 1, 1}));

    LentContextDisplay display;
    v::GUI* gui = display.GetGUI();
    ASSERT_NE(gui, nullptr);
    v::Graphics2D* g = gui->GetGraphics();
    g->SetScale(2.0f);
    const v::Rectangle<int> viewport = g->GetViewport();
    // The current display is global state shared with other tests, so it is remembered here and
    // put back after each change.
    v::Display* const current = v::Display::GetCurrent();
    // This raw pointer stays usable while ownership moves to the display and back, because the
    // context object itself stays where it is.
    auto* context = this->mContext.get();
    context->SetViewport(1, 2, 3, 4);
    {
        // The display holds the fixture's render context for the call.
        display.Lend(this->mContext.release());
        v::Display::SetCurrent(&display);
        v::RenderToTexture(root.get(), texture.get(), true, nullptr, nullptr);
        v::Display::SetCurrent(current);
        // GiveBack returns the base type, while the fixture's pointer holds the backend's own
        // context type, hence the cast back to what was lent.
        this->mContext.reset(static_cast<typename TypeParam::Context*>(display.GiveBack()));
    }
    EXPECT_EQ(g->GetScale(), 2.0f);
    EXPECT_EQ(g->GetViewport(), viewport);
    const int32_t* restored = context->GetViewport();
    EXPECT_EQ((std::vector<int>(restored, restored + 4)), (std::vector<int>{1, 2, 3, 4}));
    const g2dtest::Scene scene{
        64, 64, gltest::ReadTextureRGBA<TypeParam>(this->mDevice, context, texture->GetResource())};
    G2DTEST_EXPECT_PIXEL(scene.At(2, 2), 0, 0, 255, 255);
    G2DTEST_EXPECT_PIXEL(scene.At(63, 63), 0, 0, 255, 255);

    // Without a current display there is nothing to draw with: the texture keeps its pixels.
    root->SetBackgroundColor({1, 0, 0, 1});
    v::Display::SetCurrent(nullptr);
    v::RenderToTexture(root.get(), texture.get(), true, nullptr, nullptr);
    v::Display::SetCurrent(current);
    const g2dtest::Scene unchanged{
        64, 64, gltest::ReadTextureRGBA<TypeParam>(this->mDevice, context, texture->GetResource())};
    G2DTEST_EXPECT_PIXEL(unchanged.At(2, 2), 0, 0, 255, 255);

    texture.reset();
    resources.RemoveResource(id);
}

TYPED_TEST(GUIViewScene, DecoratedViews) {
    v::RefPtr<GUIView> root(new GUIView({0, 0, 256, 192}, {0.2f, 0.2f, 0.2f, 1}));
    GUIView* rounded = AddChild(*root, {10, 10, 60, 40}, {0.8f, 0.1f, 0.1f, 1});
    rounded->SetFlag(GUIViewFlag::ROUNDED, true);
    rounded->SetFlag(GUIViewFlag::OUTLINE, true);
    rounded->SetOutlineColor({1, 1, 1, 1});
    GUIView* shaded = AddChild(*root, {90, 10, 60, 40}, {0.1f, 0.1f, 0.6f, 1});
    shaded->SetFlag(GUIViewFlag::SHADING, true);
    GUIView* highlighted = AddChild(*root, {170, 10, 60, 40}, {0.1f, 0.5f, 0.1f, 1});
    highlighted->SetFlag(GUIViewFlag::HIGHLIGHT, true);
    highlighted->SetFlag(GUIViewFlag::HIGHLIGHT_OUTLINE, true);
    GUIView* clipping = AddChild(*root, {10, 80, 100, 60}, {0.4f, 0.4f, 0.4f, 1});
    clipping->SetFlag(GUIViewFlag::CLIP, true);
    AddChild(*clipping, {70, 30, 60, 60}, {1, 1, 0, 1}); // sticks out and is cut
    GUIView* open = AddChild(*root, {140, 80, 60, 60}, {0.4f, 0.4f, 0.4f, 1});
    AddChild(*open, {40, 30, 40, 40}, {1, 1, 0, 1}); // sticks out and is drawn
    GUIView* disabled = AddChild(*root, {10, 150, 60, 30}, {1, 1, 1, 0.8f});
    disabled->SetEnabled(false);

    const g2dtest::Scene scene = this->Render("gui_views", [&](v::Graphics2D& g) { root->Draw(g); });
    // 0.8 x 255 is 204 and 0.1 x 255 is 25.5, which rounds to 26.
    G2DTEST_EXPECT_PIXEL(scene.At(40, 30), 204, 26, 26, 255); // rounded fill
    EXPECT_GT(scene.At(40, 10).g, 150); // its white outline, anti-aliased, on the top edge
    // The clipping parent spans x 10 to 110 and its child x 80 to 140. So x = 105 lies in both,
    // while x = 115 lies in the child alone and must show the root's grey, 0.2 x 255 = 51.
    G2DTEST_EXPECT_PIXEL(scene.At(105, 125), 255, 255, 0, 255); // clipped child inside
    G2DTEST_EXPECT_PIXEL(scene.At(115, 125), 51, 51, 51, 255);  // cut off outside the parent
    // The open parent ends at x = 200, and its child spans x 180 to 220 and y 110 to 150.
    G2DTEST_EXPECT_PIXEL(scene.At(215, 125), 255, 255, 0, 255); // unclipped child outside its parent
    // White at alpha 0.8 halved to 0.4 over the grey: 0.4 x 255 + 0.6 x 51.
    G2DTEST_EXPECT_PIXEL(scene.At(40, 165), 133, 133, 133, 255);
    // Both points share a column of the shaded view, which spans y 10 to 50, so the shading is the
    // only thing that can make them differ.
    const g2dtest::Pixel shade = scene.At(120, 12);
    const g2dtest::Pixel plain = scene.At(120, 48);
    EXPECT_GT(shade.r, plain.r); // lighter at the top
}

} // namespace
