// Every control type drawn by the program's renderer on a real GL3 context under Xvfb, in the
// four orientations, normal and in preview, each scene written as PNG for people to look at.
// Scenes without text are compared with the references kept in tests/data/surface (a small
// per-channel tolerance); scenes with text only show the text.

#include "BuildPaths.h"
#include "surface/ZBControlRenderer.h"

#include "model/ZBControl.h"
#include "model/ZBControlShape.h"
#include "model/ZBControlType.h"

#include "v/v_graphics2d/v_Graphics2DScene_testutil.h"

#include <v_base/v_File.h>
#include <v_graphics2d/v_Graphics2DResources.h>

#include <Poco/File.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The initialiser registers the environment before main runs the tests, which is the only purpose
// of this variable. GoogleTest takes ownership of the object, so nothing here may delete it.
testing::Environment* const kWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

using SceneBackends = testing::Types<gltest::gl3Backend>;

// The fixture is a template because typed tests need one. Its base depends on B, which is why the
// test bodies have to reach Render through this->.
template <typename B>
class ZBControlRendererScene : public g2dtest::SceneTest<B> {};
TYPED_TEST_SUITE(ZBControlRendererScene, SceneBackends, gltest::BackendNames);

// Indexed by the orientation value 0 to 3. The names become part of the scene names and so of the
// reference lookup; reordering or renaming an entry would compare scenes with the wrong picture or
// with none.
const char* const kOrientationNames[] = {"north", "east", "south", "west"};

// Creates a control, makes it visible, appends it to the list and returns the same shared pointer,
// so the callers go on configuring a control that is already in the scene. List order is drawing
// order.
ZBControl::Ptr Add(ZBControl::ChildList& list, ZBControlType::Type type, const v::Rectangle<float>& frame,
                   const v::ColorRGBA& colour, int32_t orientation) {
    ZBControl::Ptr c(new ZBControl(type, frame, colour));
    c->SetProperty("visible", true);
    // Sets the rectangle as a property as well as through the constructor, since the property is
    // what the renderer reads.
    c->SetProperty("frame", frame);
    // A BOX gets an orientation only if it has that property; the other types get it without
    // asking.
    if (c->HasProperty("orientation") || type != ZBControlType::BOX) {
        c->SetProperty("orientation", orientation);
    }
    list.push_back(c);
    return c;
}

// Every type without text, laid out in a 256 x 192 scene, each control turned by orientation.
ZBControl::ChildList MakeControls(int32_t orientation) {
    const v::ColorRGBA orange{1.0f, 0.6f, 0.1f, 1.0f};
    const v::ColorRGBA green{0.3f, 0.9f, 0.4f, 1.0f};
    const v::ColorRGBA blue{0.3f, 0.6f, 1.0f, 1.0f};
    ZBControl::ChildList list;
    // Row 1: the shapes with their three outline styles (FULL, CORNERS, EDGES in turn).
    const int32_t shapes[] = {ZBControlShape::RECTANGLE, ZBControlShape::CIRCLE,   ZBControlShape::TRIANGLE,
                              ZBControlShape::DIAMOND,   ZBControlShape::PENTAGON, ZBControlShape::HEXAGON};
    // The pitch of 42 is a 38 wide box plus a gap of 4, so the sixth box starts at 214 and ends at
    // 252, inside the 256 wide scene.
    for (int k = 0; k < 6; ++k) {
        ZBControl::Ptr box =
            Add(list, ZBControlType::BOX, {4.0f + 42.0f * k, 4, 38, 38}, orange, orientation);
        box->SetProperty("shape", shapes[k]);
        // Every other shape is an outline only, so each outline style shows on its own.
        box->SetProperty("background", k % 2 == 0);
        box->SetProperty("outline", true);
        // Together with the alternating background this shows each style once filled and once as a
        // bare outline: style 1 falls on the circle without a fill and on the pentagon with one.
        // The circle strokes its whole edge in every style, so only the pentagon shows corners.
        box->SetProperty("outlineStyle", int32_t{k % 3});
        // Only the rectangle gets rounded corners.
        box->SetProperty("cornerRadius", k == 0 ? 6.0f : 0.0f);
    }
    // Row 2: button, fader, XY, radio, radial, encoder.
    ZBControl::Ptr button = Add(list, ZBControlType::BUTTON, {4, 50, 40, 40}, green, orientation);
    // The button's value is the opacity of its inner shape, so 1 makes it fully visible.
    button->SetValue("x", 1.0f, 0);
    ZBControl::Ptr fader = Add(list, ZBControlType::FADER, {48, 50, 40, 40}, blue, orientation);
    for (const char* flag : {"cursor", "bar", "grid"}) {
        fader->SetProperty(flag, true);
    }
    fader->SetProperty("gridSteps", int32_t{4});
    fader->SetProperty("gridColor", v::ColorRGBA(1, 1, 1, 0.5f));
    fader->SetValue("x", 0.3f, 0);
    ZBControl::Ptr xy = Add(list, ZBControlType::XY, {92, 50, 40, 40}, orange, orientation);
    xy->SetProperty("lines", true);
    xy->SetProperty("cursor", true);
    xy->SetValue("x", 0.25f, 0);
    xy->SetValue("y", 0.75f, 0);
    ZBControl::Ptr radio = Add(list, ZBControlType::RADIO, {136, 50, 40, 40}, green, orientation);
    radio->SetProperty("steps", int32_t{4});
    radio->SetProperty("background", true);
    // A radio's value is a step index and not a fraction: 1 selects the second of the four steps.
    radio->SetValue("x", 1, 0);
    ZBControl::Ptr radial = Add(list, ZBControlType::RADIAL, {180, 50, 34, 34}, blue, orientation);
    radial->SetProperty("background", true);
    radial->SetProperty("grid", true);
    radial->SetProperty("gridSteps", int32_t{4});
    radial->SetProperty("gridColor", v::ColorRGBA(1, 1, 1, 1));
    radial->SetValue("x", 0.6f, 0);
    ZBControl::Ptr encoder = Add(list, ZBControlType::ENCODER, {218, 50, 34, 34}, orange, orientation);
    encoder->SetProperty("background", true);
    encoder->SetProperty("cursor", true);
    encoder->SetValue("x", 0.1f, 0);
    // Row 3: radar, group with a child cut at its edge, grid, pager without labels.
    ZBControl::Ptr radar = Add(list, ZBControlType::RADAR, {4, 100, 60, 60}, green, orientation);
    radar->SetProperty("gridX", true);
    radar->SetProperty("gridY", true);
    radar->SetProperty("gridStepsX", int32_t{3});
    radar->SetProperty("gridStepsY", int32_t{6});
    radar->SetProperty("gridColor", v::ColorRGBA(1, 1, 1, 0.6f));
    radar->SetProperty("lines", true);
    radar->SetProperty("cursor", true);
    radar->SetValue("x", 0.7f, 0);
    radar->SetValue("y", 0.1f, 0);
    ZBControl::Ptr group = Add(list, ZBControlType::GROUP, {70, 100, 56, 56}, blue, orientation);
    group->SetProperty("background", true);
    group->SetProperty("outline", true);
    // Placed in the group's coordinates: it would reach from x 100 to 140 in the scene, but the
    // group ends at 126. The pixel checks in the test below depend on these numbers.
    ZBControl::Ptr child(new ZBControl(ZBControlType::BOX, {30, 10, 40, 30}, orange));
    child->SetProperty("shape", int32_t{ZBControlShape::RECTANGLE});
    child->SetProperty("visible", true);
    child->SetProperty("background", true);
    group->AddChild(child);
    ZBControl::Ptr grid = Add(list, ZBControlType::GRID, {132, 100, 56, 56}, green, orientation);
    // No cells are added here. The grid creates its four buttons itself when it is first drawn
    // after these changes.
    grid->SetProperty("gridType", int32_t{ZBControlType::BUTTON});
    grid->SetProperty("gridX", int32_t{2});
    grid->SetProperty("gridY", int32_t{2});
    ZBControl::Ptr pager = Add(list, ZBControlType::PAGER, {194, 100, 58, 58}, orange, orientation);
    // Labels stay off so that the scene holds no text and its reference does not depend on a font.
    pager->SetProperty("tabLabels", false);
    pager->SetProperty("tabbarSize", int32_t{14});
    pager->SetProperty("background", true);
    for (int k = 0; k < 3; ++k) {
        ZBControl::Ptr page(new ZBControl(ZBControlType::GROUP, {0, 0, 58, 58}, orange));
        page->SetProperty("visible", true);
        page->SetProperty("tabColorOn", v::ColorRGBA(1.0f, 0.6f, 0.1f, 1));
        page->SetProperty("tabColorOff", v::ColorRGBA(0.3f, 0.2f, 0.05f, 1));
        pager->AddChild(page);
    }
    // Selects the second page, the only one whose content is drawn; the circle is therefore added
    // to child 1 below.
    pager->SetValue("page", 1, 0);
    ZBControl::Ptr pageBox(new ZBControl(ZBControlType::BOX, {8, 8, 20, 20}, blue));
    pageBox->SetProperty("visible", true);
    pageBox->SetProperty("shape", int32_t{ZBControlShape::CIRCLE});
    pageBox->SetProperty("background", true);
    ZBControl::Ptr second = pager->GetChildren()[1];
    second->AddChild(pageBox);
    return list;
}

// The labels and texts of a scene with text.
ZBControl::ChildList MakeTexts(int32_t orientation) {
    ZBControl::ChildList list;
    const v::ColorRGBA white{1, 1, 1, 1};
    const char* texts[] = {"Label", "Mono 123", "clipped label text"};
    for (int k = 0; k < 3; ++k) {
        // An 80 wide label every 84 units: the third starts at 172 and ends at 252.
        ZBControl::Ptr label = Add(list, ZBControlType::LABEL, {4.0f + 84.0f * k, 4, 80, 80},
                                   {0.3f, 0.6f, 1.0f, 1}, orientation);
        label->SetProperty("background", true);
        label->SetProperty("outline", true);
        label->SetProperty("textColor", white);
        label->SetProperty("textSize", 14.0f);
        // Font 1 picks the second font passed to SetFonts, the monospaced one, for the middle
        // label only.
        label->SetProperty("font", int32_t{k == 1 ? 1 : 0});
        label->SetProperty("textClip", k == 2);
        label->SetValue("text", std::string(texts[k]), 0);
    }
    ZBControl::Ptr text =
        Add(list, ZBControlType::TEXT, {170, 90, 82, 98}, {0.3f, 0.9f, 0.4f, 1}, orientation);
    text->SetProperty("background", true);
    text->SetProperty("textColor", white);
    text->SetProperty("textSize", 12.0f);
    text->SetProperty("textWrap", true);
    text->SetProperty("textClip", true);
    // One string covers a tab, an explicit line feed, words to wrap and a trailing line feed.
    text->SetValue("text", std::string("a\tb\nwrapped words in a text\n"), 0);
    ZBControl::Ptr pager =
        Add(list, ZBControlType::PAGER, {4, 90, 160, 98}, {1.0f, 0.6f, 0.1f, 1}, orientation);
    pager->SetProperty("tabLabels", true);
    pager->SetProperty("tabbarSize", int32_t{24});
    pager->SetProperty("textSizeOn", int32_t{12});
    pager->SetProperty("textSizeOff", int32_t{12});
    for (int k = 0; k < 3; ++k) {
        ZBControl::Ptr page(new ZBControl(ZBControlType::GROUP, {0, 0, 160, 98}, white));
        page->SetProperty("visible", true);
        page->SetProperty("tabLabel", std::string("P") + std::to_string(k + 1));
        page->SetProperty("tabColorOn", v::ColorRGBA(1.0f, 0.6f, 0.1f, 1));
        page->SetProperty("tabColorOff", v::ColorRGBA(0.3f, 0.2f, 0.05f, 1));
        page->SetProperty("textColorOn", v::ColorRGBA(0, 0, 0, 1));
        page->SetProperty("textColorOff", white);
        pager->AddChild(page);
    }
    return list;
}

// Compares a scene with its reference in tests/data/surface.
void ExpectMatchesReference(const g2dtest::Scene& scene, const std::string& name) {
    // The path starts at the source directory known to the build, so the result does not depend on
    // the directory the test is run from.
    g2dtest::ExpectMatchesReference(scene, std::string(buildpaths::SourceDir()) + "/tests/data/surface",
                                    name);
}

TYPED_TEST(ZBControlRendererScene, EveryTypeInEveryOrientationNormalAndPreview) {
    ZBControlRenderer renderer;
    for (int32_t o = 0; o < 4; ++o) {
        // Built once and shared by the normal and the preview pass, so the second pass draws
        // controls whose grid and pager were already laid out by the first.
        const ZBControl::ChildList controls = MakeControls(o);
        for (bool preview : {false, true}) {
            const std::string name =
                std::string("controls-") + kOrientationNames[o] + (preview ? "-preview" : "-normal");
            const g2dtest::Scene scene = this->Render(
                name,
                [&](v::Graphics2D& g) {
                    // The renderer outlives this callback, so the flag is put back for the next
                    // scene and for the spot check.
                    renderer.SetPreview(preview);
                    renderer.DrawControls(controls, g, 1.0f, {0.0f, 0.0f}, {});
                    renderer.SetPreview(false);
                },
                v::ColorRGBA(0.1f, 0.1f, 0.1f, 1.0f));
            ExpectMatchesReference(scene, name);
        }
    }
    // A spot check that does not depend on the references: the group's child is cut at the
    // group's right edge (x 126), the grid's cells are drawn.
    const g2dtest::Scene scene = this->Render(
        "controls-spot",
        [&](v::Graphics2D& g) {
            renderer.DrawControls(MakeControls(0), g, 1.0f, {0, 0}, {});
        },
        v::ColorRGBA(0.1f, 0.1f, 0.1f, 1.0f));
    // The child covers x 100 to 126 and y 110 to 140 here, and its orange gives 0.6 x 255 = 153
    // and 0.1 x 255 = 25.5, rounded to 26.
    G2DTEST_EXPECT_PIXEL(scene.At(120, 120), 255, 153, 26, 255);
    // Lies between the group's right edge at 126 and the grid's left edge at 132. Without the clip
    // the child would reach 140 and colour it; with it the background of 26 remains.
    G2DTEST_EXPECT_PIXEL(scene.At(130, 120), 26, 26, 26, 255);
}

TYPED_TEST(ZBControlRendererScene, TextsInEveryOrientation) {
    v::Graphics2DResources& resources = v::Graphics2DResources::GetInstance();
    const int32_t sans = resources.OpenFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const int32_t mono = resources.OpenFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    // A negative id means the font could not be opened. The test stops here, as the search for
    // text pixels below could only fail with a less useful message.
    ASSERT_GE(sans, 0);
    ASSERT_GE(mono, 0);
    ZBControlRenderer renderer;
    renderer.SetFonts(sans, mono);
    for (int32_t o = 0; o < 4; ++o) {
        const ZBControl::ChildList texts = MakeTexts(o);
        const g2dtest::Scene scene = this->Render(
            std::string("texts-") + kOrientationNames[o],
            [&](v::Graphics2D& g) {
                renderer.DrawControls(texts, g, 1.0f, {0.0f, 0.0f}, {});
            },
            v::ColorRGBA(0.1f, 0.1f, 0.1f, 1.0f));
        // Some white text pixel inside the first label.
        bool found = false;
        // Searches the label's frame of 4 to 84 less a margin of 2, and stops at the first hit.
        for (int y = 6; y < 82 && !found; ++y) {
            for (int x = 6; x < 82 && !found; ++x) {
                // All three channels must be bright. The label's own blue has a red part of at
                // most 0.3 x 255 = 77, so its box and outline cannot pass for text.
                found = scene.At(x, y).r > 200 && scene.At(x, y).b > 200 && scene.At(x, y).g > 200;
            }
        }
        EXPECT_TRUE(found) << kOrientationNames[o];
    }
    renderer.SetFonts(-1, -1);
}

} // namespace
