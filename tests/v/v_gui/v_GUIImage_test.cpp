/*
 * Draws an image view on a recording context and reads placement, texture coordinates and tint
 * from the recorded vertices. The other subject is the link between view and texture: the test
 * owns the textures, the view only refers to one, and either may be destroyed first. The fixture
 * keeps one view and up to two textures, which are registered as resources under fixed ids and
 * removed again after the test.
 */
#include "v_GUIWidgets_testutil.h"

#include <v_base/v_Factory.h>
#include <v_gui/v_GUIImage.h>
#include <v_render/v_Resource.h>
#include <v_render/v_Texture.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using v::GUIImage;
using Rect = v::Rectangle<float>;

class ImageTest : public widgettest::DrawingTest {
protected:
    void SetUp() override {
        widgettest::DrawingTest::SetUp();
        wide = MakeTexture("guitest.image.wide", 200, 100);
        image = new GUIImage();
        image->SetFrame({0, 0, 100, 100});
    }
    // Releases the view before the textures it may still link to, then drops the resource ids so
    // that the next test can register them again.
    void TearDown() override {
        image->Release();
        wide.reset();
        other.reset();
        for (const char* id : {"guitest.image.wide", "guitest.image.other"})
            v::Resources::GetInstance().RemoveResource(id);
        widgettest::DrawingTest::TearDown();
    }
    static std::unique_ptr<v::Texture2D> MakeTexture(const std::string& id, int w, int h) {
        v::Resources::GetInstance().AddTextureResource(id, 0, v::TextureFormat::RGBA8, w, h, 4, 0, false, 0);
        return std::unique_ptr<v::Texture2D>(v::Resources::GetInstance().GetTexture2D(id));
    }
    // Calls DrawContent directly, so the result holds only what the content itself draws and is
    // empty when there is no texture.
    widgettest::Vertices Draw() {
        return Record([&](v::Graphics2D& gr) { image->DrawContent(gr); });
    }
    // The bounds of the drawn quad: its first and last corner.
    static Rect Bounds(const widgettest::Vertices& quad) {
        // Needs a non-empty quad whose first and last vertices are opposite corners: (0, 25) and
        // (100, 75) give {0, 25, 100, 50}.
        return {quad.front().x, quad.front().y, quad.back().x - quad.front().x,
                quad.back().y - quad.front().y};
    }

    std::unique_ptr<v::Texture2D> wide;
    std::unique_ptr<v::Texture2D> other;
    GUIImage* image = nullptr;
};

TEST_F(ImageTest, TheWeakLinkFollowsTheTexture) {
    EXPECT_TRUE(Draw().empty());
    image->SetTexture(wide.get());
    image->SetTexture(wide.get());
    // Setting the same texture twice must not add a second link.
    EXPECT_EQ(wide->CountLinks(), 1u);
    EXPECT_FALSE(Draw().empty());
    // A destroyed texture clears the link and nothing is drawn.
    wide.reset();
    EXPECT_EQ(image->GetTexture(), nullptr);
    EXPECT_TRUE(Draw().empty());
    other = MakeTexture("guitest.image.other", 10, 10);
    image->SetTexture(other.get());
    EXPECT_FALSE(Draw().empty());
    // The drawing context may link the texture too: count the view's link alone.
    std::size_t links = other->CountLinks();
    image->SetTexture(nullptr);
    EXPECT_EQ(image->GetTexture(), nullptr);
    EXPECT_EQ(other->CountLinks(), links - 1);
    EXPECT_TRUE(Draw().empty());
    // The view dying detaches the link from a texture that lives on.
    links = other->CountLinks();
    image->SetTexture(other.get());
    EXPECT_EQ(other->CountLinks(), links + 1);
    image->Release();
    EXPECT_EQ(other->CountLinks(), links);
    // TearDown releases whatever image points to, so the destroyed view is replaced here.
    image = new GUIImage();

    auto& factories = v::FactoryRegistry<v::GUIView>::GetFactoriesByName();
    ASSERT_TRUE(factories.count("image"));
    v::GUIView* made = factories.at("image")->Create();
    EXPECT_NE(dynamic_cast<GUIImage*>(made), nullptr);
    made->Release();
}

TEST_F(ImageTest, FitAlignmentMirrorAndDisabledTint) {
    image->SetTexture(wide.get());
    image->SetImageMode(v::Graphics2D::FIT);
    // The 200 x 100 texture is halved to 100 x 50 to fit the 100 x 100 frame, and the 50 units
    // left over are split into 25 above and 25 below.
    EXPECT_EQ(Bounds(Draw()), (Rect{0, 25, 100, 50})) << "centred by default";
    image->SetImageAlignment(v::GUIAlign{1, 1});
    EXPECT_EQ(Bounds(Draw()), (Rect{0, 0, 100, 50})) << "top left";

    image->SetImageMode(0);
    const auto plain = Draw();
    image->SetMirror(3);
    const auto turned = Draw();
    ASSERT_EQ(plain.size(), turned.size());
    // Both axes mirrored is a half turn: every corner samples the opposite corner's texel.
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_FLOAT_EQ(turned[i].u, 1.0f - plain[i].u);
        EXPECT_FLOAT_EQ(turned[i].v, 1.0f - plain[i].v);
    }

    image->SetForegroundColor(v::ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(Draw()[0].a, 255);
    image->SetEnabled(false);
    // Disabling halves the alpha: 255 / 2 = 127.5, seen as 128.
    EXPECT_EQ(Draw()[0].a, 128);
}

} // namespace
