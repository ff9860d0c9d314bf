/*
 * Checks the control renderer call by call: a test builds controls with their optional parts
 * switched off, turns on what it needs, draws them into a fresh recorder and compares the recorded
 * operations, rectangles and colours with worked-out numbers. Most tables use a new renderer per
 * row, so rows are independent. The damage tests instead keep one renderer and one set of controls
 * through the table, because they are about what it remembers between frames; their rows depend on
 * the order they stand in. Tests of reused state, such as the shared text views and the look
 * cache, also keep their renderer on purpose.
 */
#include "surface/ZBControlRendererRecording_testutil.h"

#include "model/ZBControl.h"
#include "model/ZBControlShape.h"
#include "model/ZBControlType.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using surfacetest::AngleOf;
using surfacetest::Call;
using surfacetest::RecordingGraphics;
using surfacetest::Renderer;
using surfacetest::Wrapped;

const v::ColorRGBA kRed{1.0f, 0.0f, 0.0f, 1.0f};
// Three different channels, so a brightness factor is easy to recognise: 0.5 gives (0.4, 0.2, 0.1)
// and 0.25 gives (0.2, 0.1, 0.05). A swapped channel would show as well.
const v::ColorRGBA kColour{0.8f, 0.4f, 0.2f, 1.0f};

// A visible control of the type with only the properties a test sets on top of its defaults
// switched off: no background, no outline, no cursor, bar, lines or grid.
ZBControl::Ptr Make(ZBControlType::Type type, const v::Rectangle<float>& frame,
                    const v::ColorRGBA& colour = kColour) {
    ZBControl::Ptr c(new ZBControl(type, frame, colour));
    for (const char* flag : {"background", "outline", "cursor", "bar", "lines", "grid", "gridX", "gridY",
                             "centered", "inverted", "tabbar", "tabLabels"}) {
        // The types do not all have the same properties, so each flag is switched off only where
        // it exists.
        if (c->HasProperty(flag)) {
            c->SetProperty(flag, false);
        }
    }
    c->SetProperty("visible", true);
    // Radius 0 and the FULL style give the plain operations, FillRect and DrawRect, for
    // rectangles. Tests that count those names rely on it.
    c->SetProperty("cornerRadius", 0.0f);
    c->SetProperty("outlineStyle", int32_t{ZBOutlineStyle::FULL});
    return c;
}

// Joins the operation names in call order, each followed by a space; expected strings therefore
// need the trailing space too.
std::string Ops(const RecordingGraphics& g) {
    std::string ops;
    for (const Call& c : g.calls) {
        ops += c.op + " ";
    }
    return ops;
}

// Writes a value's current cell without its range, as a script or a file may leave it.
template <typename T>
void SetRaw(ZBControl& c, const std::string& key, T value) {
    // The range has to go before the value is written, or it could limit the value. The type of
    // the argument matters as well: a radio's step is passed as an int, a fader's position as a
    // float.
    ZBControlValue& v = c.GetValueMap()[key];
    v.SetUnbounded();
    v.Set(value);
}

// Draws the list at scale (offset 0) with the clip, into a fresh recording.
RecordingGraphics Draw(Renderer& r, const ZBControl::ChildList& list, float scale,
                       const v::Rectangle<float>& clip = {}) {
    // A new recorder per call, so indices into its calls start at 0. The check below that no
    // translation is left pushed runs for every test that draws through this helper.
    RecordingGraphics g;
    r.DrawControls(list, g, scale, {0.0f, 0.0f}, clip);
    EXPECT_EQ(g.TranslationDepth(), 0u);
    return g;
}

// Wraps a single control in a list, so even one control takes the normal path through culling and
// visibility.
RecordingGraphics Draw(Renderer& r, const ZBControl::Ptr& c, float scale = 1.0f) {
    return Draw(r, ZBControl::ChildList{c}, scale);
}

void ExpectRect(const v::Rectangle<float>& actual, const v::Rectangle<float>& expected,
                const std::string& what) {
    // The tolerance of 0.01 leaves room for divided sizes such as 78.6667 but still catches a
    // wrong rounding by half a unit.
    EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
    EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
    EXPECT_NEAR(actual.w, expected.w, 0.01f) << what;
    EXPECT_NEAR(actual.h, expected.h, 0.01f) << what;
}

// --- Culling and the entry point

TEST(ZBControlRenderer, CullsAgainstTheClipRectangle) {
    // Touching edges do not count as overlap: a frame starting at x 100 is outside a clip that
    // ends at 100, while one starting at 99 is drawn. A clip without width or height means no
    // clipping at all, and a negative frame size is skipped even then.
    struct Case {
        const char* what;
        v::Rectangle<float> frame;
        v::Rectangle<float> clip;
        bool drawn;
    } cases[] = {
        {"starts exactly at the clip's right edge", {100, 10, 20, 20}, {0, 0, 100, 100}, false},
        {"overlaps the right edge by 1", {99, 10, 20, 20}, {0, 0, 100, 100}, true},
        {"ends exactly at the clip's left edge", {-20, 10, 20, 20}, {0, 0, 100, 100}, false},
        {"starts exactly at the clip's bottom edge", {10, 100, 20, 20}, {0, 0, 100, 100}, false},
        {"ends exactly at the clip's top edge", {10, -20, 20, 20}, {0, 0, 100, 100}, false},
        {"inside", {10, 10, 20, 20}, {0, 0, 100, 100}, true},
        {"a clip of width 0 culls nothing", {5000, 5000, 20, 20}, {0, 0, 0, 100}, true},
        {"a clip of height 0 culls nothing", {5000, 5000, 20, 20}, {0, 0, 100, 0}, true},
        {"width -1 is never drawn", {10, 10, -1, 20}, {}, false},
        {"height -1 is never drawn", {10, 10, 20, -1}, {}, false},
        {"width 0 is drawn", {10, 10, 0, 20}, {}, true},
    };
    for (const Case& c : cases) {
        Renderer r;
        ZBControl::Ptr box = Make(ZBControlType::BOX, {0, 0, 20, 20});
        // A filled rectangle with no outline records exactly one FillRect, so the count tells
        // whether the control was drawn.
        box->SetProperty("background", true);
        box->SetProperty("shape", int32_t{ZBControlShape::RECTANGLE});
        // Frames are stored whole and at least 10 wide by the setter; the renderer reads the property.
        box->SetProperty("frame", c.frame);
        const RecordingGraphics g = Draw(r, ZBControl::ChildList{box}, 1.0f, c.clip);
        EXPECT_EQ(g.Of("FillRect").size(), c.drawn ? 1u : 0u) << c.what;
    }
}

TEST(ZBControlRenderer, ListsAreDrawnInOrderShiftedByTheOffsetAndSkipInvisibleControls) {
    Renderer r;
    ZBControl::Ptr a = Make(ZBControlType::BOX, {10, 20, 30, 40}, kRed);
    ZBControl::Ptr b = Make(ZBControlType::BOX, {0, 0, 10, 10});
    ZBControl::Ptr hidden = Make(ZBControlType::BOX, {0, 0, 10, 10});
    for (auto* c : {&a, &b, &hidden}) {
        (*c)->SetProperty("background", true);
        (*c)->SetProperty("shape", int32_t{ZBControlShape::RECTANGLE});
    }
    hidden->SetProperty("visible", false);
    RecordingGraphics g;
    // A translation is already in force, to show that the renderer adds to it and puts it back.
    g.Translate({1, 2});
    r.DrawControls({a, hidden, b}, g, 2.0f, {100, 200}, {});
    EXPECT_EQ(g.GetOrigin(), glm::vec2(1, 2));
    EXPECT_EQ(r.GetScale(), 2.0f);
    ASSERT_EQ(g.Of("FillRect").size(), 2u);
    // The offset is not scaled, the frame is: x is 1 + 100 + 10 x 2 = 121 and y is 2 + 200 + 20 x
    // 2 = 242.
    ExpectRect(g.calls[0].rect, {121, 242, 60, 80}, "first control, scaled and shifted");
    EXPECT_EQ(g.calls[0].colour, kRed);
    // The hidden control between the two leaves no record, so the second call already belongs to
    // b.
    ExpectRect(g.calls[1].rect, {101, 202, 20, 20}, "second control on top");

    // An empty list leaves the translation as it was and draws nothing.
    RecordingGraphics empty;
    empty.Translate({5, 6});
    r.DrawControls({}, empty, 1.0f, {7, 8}, {});
    EXPECT_EQ(empty.GetOrigin(), glm::vec2(5, 6));
    EXPECT_EQ(empty.TranslationDepth(), 0u);
    EXPECT_TRUE(empty.calls.empty());
}

// Each frame draws what the control holds now: a property or value changed between two frames
// is drawn by the second, however the control keeps what drawing reads of it.
TEST(ZBControlRenderer, ChangesBetweenFramesAreDrawnByTheNextFrame) {
    Renderer r;
    ZBControl::Ptr button = Make(ZBControlType::BUTTON, {0, 0, 40, 40});
    button->SetProperty("shape", int32_t{ZBControlShape::RECTANGLE});
    button->SetValue("x", 1.0f, ZBValueSource::TOUCH);
    // Without background and outline a button at value 1 records just its inner shape.
    ASSERT_EQ(Draw(r, button).calls.size(), 1u);

    button->SetValue("x", 0.25f, ZBValueSource::TOUCH);
    button->SetProperty("color", kRed);
    button->SetProperty("frame", v::Rectangle<float>(10, 20, 50, 60));
    RecordingGraphics g = Draw(r, button);
    ASSERT_EQ(g.calls.size(), 1u);
    // The inner shape is the frame inset by 3 on each side: (10 + 3, 20 + 3, 50 - 6, 60 - 6).
    ExpectRect(g.calls[0].rect, {13, 23, 44, 54}, "the new frame");
    // The value goes into the alpha and leaves the colour itself alone.
    EXPECT_EQ(g.calls[0].colour, v::ColorRGBA(1.0f, 0.0f, 0.0f, 0.25f));

    // Writes the property's cell through the map and not through SetProperty, a second way of
    // changing a control that the renderer has to notice.
    button->GetProperties().at("background").Set(true);
    g = Draw(r, button);
    ASSERT_EQ(g.calls.size(), 2u);
    // The box comes first, at a quarter of the colour's brightness and fully opaque, with the
    // inner shape over it.
    EXPECT_EQ(g.calls[0].colour, v::ColorRGBA(0.25f, 0.0f, 0.0f, 1.0f));

    button->SetProperty("visible", false);
    EXPECT_TRUE(Draw(r, button).calls.empty());
}

// --- Redrawing what changed

// After a frame, a change of a drawn control's values or touches names its frame (in the list's
// coordinates); anything that can move, show or hide things asks for the whole picture.
TEST(ZBControlRenderer, DamageNamesChangedFramesOrAsksForAWholeRedraw) {
    Renderer r;
    ZBControl::Ptr fader = Make(ZBControlType::FADER, {10, 5, 20, 60});
    ZBControl::Ptr group = Make(ZBControlType::GROUP, {100, 0, 80, 80});
    ZBControl::Ptr inner = Make(ZBControlType::FADER, {10, 10, 20, 40});
    group->AddChild(inner);
    ZBControl::Ptr pager = Make(ZBControlType::PAGER, {0, 100, 100, 80});
    std::vector<ZBControl::Ptr> pageBoxes;
    std::vector<ZBControl::Ptr> pages;
    // Two pages with one button each, so there is always one page in view and one hidden.
    for (int k = 0; k < 2; ++k) {
        ZBControl::Ptr page = Make(ZBControlType::GROUP, {0, 0, 100, 80});
        pages.push_back(page);
        pageBoxes.push_back(Make(ZBControlType::BUTTON, {5, 5, 20, 20}));
        page->AddChild(pageBoxes.back());
        pager->AddChild(page);
    }
    const ZBControl::ChildList list{fader, group, pager};
    // The first frame lays out the containers. Changes made by that layout would otherwise count
    // as damage in the first row.
    Draw(r, list, 1.0f);

    // The frames are expected in list order and in unscaled list coordinates: the fader at (10,
    // 10) inside the group at (100, 0) is named as (110, 10).
    const struct Case {
        const char* what;
        std::function<void()> change;
        bool whole;
        std::vector<v::Rectangle<float>> frames;
    } cases[] = {
        {"nothing", [] {}, false, {}},
        {"a value", [&] { fader->SetValue("x", 0.5f, ZBValueSource::TOUCH); }, false, {{10, 5, 20, 60}}},
        {"a touch", [&] { fader->SetTouchCount(1); }, false, {{10, 5, 20, 60}}},
        {"a value in a group",
         [&] { inner->SetValue("x", 0.5f, ZBValueSource::TOUCH); },
         false,
         {{110, 10, 20, 40}}},
        {"two values",
         [&] {
             // Two changes in one step give two separate frames, not one that encloses both. The
             // button lies at 5 in a pager that starts at y 100 and shows no tab bar, hence 105.
             fader->SetValue("x", 0.25f, ZBValueSource::TOUCH);
             pageBoxes[0]->SetValue("x", 1.0f, ZBValueSource::TOUCH);
         },
         false,
         {{10, 5, 20, 60}, {5, 105, 20, 20}}},
        {"a value on a hidden page",
         [&] { pageBoxes[1]->SetValue("x", 1.0f, ZBValueSource::TOUCH); },
         false,
         {}},
        {"a property", [&] { fader->SetProperty("color", kRed); }, true, {}},
        {"a property in a group", [&] { inner->SetProperty("color", kRed); }, true, {}},
        {"hiding", [&] { inner->SetProperty("visible", false); }, true, {}},
        {"a child list",
         [&] {
             group->AddChild(Make(ZBControlType::BOX, {0, 0, 10, 10}));
         },
         true,
         {}},
        {"a page switch", [&] { pager->SetCurrentPage(1, ZBValueSource::TOUCH); }, true, {}},
        {"the tab of a hidden page", [&] { pages[0]->SetProperty("tabColorOff", kRed); }, true, {}},
    };
    // The rows build on each other. The page switch near the end leaves page 1 in view, which is
    // what makes pages[0] the hidden page in the row after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the change: whatever gets a later revision than this counts as changed.
        const std::uint64_t since = ZBControl::GetLatestRevision();
        c.change();
        Renderer::Damage damage;
        r.FindDamage(list, since, damage);
        EXPECT_EQ(damage.whole, c.whole);
        // Only a partial answer has frames to compare; when the whole picture is asked for, the
        // list is not looked at.
        if (!c.whole) {
            ASSERT_EQ(damage.frames.size(), c.frames.size());
            for (std::size_t k = 0; k < c.frames.size(); ++k)
                ExpectRect(damage.frames[k], c.frames[k], "frame");
        }
        // The next frame draws it all.
        Draw(r, list, 1.0f);
    }
}

// With leaves by frame (the editor canvas, whose walk meets every control each frame), a control
// other than a container whose properties changed names the frame it was last met in and the
// frame it has, and so does a GROUP, which clips all its children draw to its frame, for any
// change of its own; the other containers, and a control never met, still ask for the whole.
TEST(ZBControlRenderer, DamageOfLeavesByFrameNamesTheOldAndTheNewFrame) {
    Renderer r;
    ZBControl::Ptr fader = Make(ZBControlType::FADER, {10, 5, 20, 60});
    ZBControl::Ptr radial = Make(ZBControlType::RADIAL, {40, 0, 34, 30});
    ZBControl::Ptr group = Make(ZBControlType::GROUP, {100, 0, 80, 80});
    ZBControl::Ptr inner = Make(ZBControlType::FADER, {10, 10, 20, 40});
    group->AddChild(inner);
    ZBControl::Ptr pager = Make(ZBControlType::PAGER, {0, 100, 100, 80});
    const ZBControl::ChildList list{fader, radial, group, pager};
    Renderer::Damage damage;
    // Drawing lays the group out; the walk every frame meets each control.
    Draw(r, list, 1.0f);
    // Since 0 covers every change so far, and the result is not used. The call is needed because
    // it lets the renderer note the frame each control has now; a control without such a note
    // would ask for the whole picture.
    r.FindDamage(list, 0, damage, true);

    // A changed leaf names its old frame first and its new one second. A colour change names the
    // same frame twice, hiding names only the old one and showing only the new one.
    const struct Case {
        const char* what;
        std::function<void()> change;
        bool whole;
        std::vector<v::Rectangle<float>> frames;
        // How far a control may draw past its frame. The 34 x 30 radial draws a circle by its
        // width, so it passes the frame by 17 - 15 = 2. The value stays 2 in the step that makes
        // the radial square, because the old circle must be covered, and is 0 afterwards.
        float reach;
    } cases[] = {
        {"nothing", [] {}, false, {}, 2.0f},
        {"a move",
         [&] { fader->SetProperty("frame", v::Rectangle<float>(50, 70, 20, 60)); },
         false,
         {{10, 5, 20, 60}, {50, 70, 20, 60}},
         2.0f},
        {"a colour",
         [&] { fader->SetProperty("color", kRed); },
         false,
         {{50, 70, 20, 60}, {50, 70, 20, 60}},
         2.0f},
        {"a move in a group",
         [&] { inner->SetProperty("frame", v::Rectangle<float>(0, 0, 20, 40)); },
         false,
         {{110, 10, 20, 40}, {100, 0, 20, 40}},
         2.0f},
        {"hiding", [&] { inner->SetProperty("visible", false); }, false, {{100, 0, 20, 40}}, 2.0f},
        {"showing", [&] { inner->SetProperty("visible", true); }, false, {{100, 0, 20, 40}}, 2.0f},
        // The circle it drew past its old frame is damaged with it.
        {"a circular control made square",
         [&] { radial->SetProperty("frame", v::Rectangle<float>(40, 0, 30, 30)); },
         false,
         {{40, 0, 34, 30}, {40, 0, 30, 30}},
         2.0f},
        {"a group's property",
         [&] { group->SetProperty("color", kRed); },
         false,
         {{100, 0, 80, 80}, {100, 0, 80, 80}},
         0.0f},
        // What changes within a group lies within its damaged frames.
        {"a group moved with a child",
         [&] {
             // Group and child move in one step, yet only the group's two frames are expected:
             // everything the child draws is clipped to them.
             group->SetProperty("frame", v::Rectangle<float>(90, 10, 80, 80));
             inner->SetProperty("frame", v::Rectangle<float>(30, 30, 20, 40));
         },
         false,
         {{100, 0, 80, 80}, {90, 10, 80, 80}},
         0.0f},
        {"a group's child list",
         [&] {
             group->AddChild(Make(ZBControlType::BOX, {0, 0, 10, 10}));
         },
         false,
         {{90, 10, 80, 80}, {90, 10, 80, 80}},
         0.0f},
        {"a pager's property", [&] { pager->SetProperty("color", kRed); }, true, {}, 0.0f},
        {"a pager's child list",
         [&] {
             pager->AddChild(Make(ZBControlType::GROUP, {0, 0, 10, 10}));
         },
         true,
         {},
         0.0f},
    };
    // Each row starts from the state the row before left. The colour row expects the fader at (50,
    // 70) because the move before it put it there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t since = ZBControl::GetLatestRevision();
        c.change();
        // There is no drawing in this loop. The query itself both reports the old frames and notes
        // the new ones for the next row.
        r.FindDamage(list, since, damage, true);
        EXPECT_EQ(damage.whole, c.whole);
        if (!c.whole) {
            EXPECT_FLOAT_EQ(damage.reach, c.reach);
            ASSERT_EQ(damage.frames.size(), c.frames.size());
            for (std::size_t k = 0; k < c.frames.size(); ++k)
                ExpectRect(damage.frames[k], c.frames[k], "frame");
        }
    }

    // A control the renderer never met has no frame it was drawn in.
    Renderer fresh;
    const std::uint64_t since = ZBControl::GetLatestRevision();
    fader->SetProperty("frame", v::Rectangle<float>(0, 0, 20, 60));
    fresh.FindDamage(list, since, damage, true);
    EXPECT_TRUE(damage.whole);
}

// A picture that holds only the first controls of a list (its owner draws the rest over it): a
// control that leaves it names the frame it was last met in, where the picture shows it, once and
// not the frame it has; a PAGER the whole; a control that joins it (drawn over it by its owner) and
// the controls it holds neither before nor now name nothing, whatever changes.
TEST(ZBControlRenderer, DamageOfWhatLeavesAPictureNamesWhereItWas) {
    Renderer r;
    ZBControl::Ptr fader = Make(ZBControlType::FADER, {10, 5, 20, 60});
    ZBControl::Ptr group = Make(ZBControlType::GROUP, {100, 0, 80, 80});
    group->AddChild(Make(ZBControlType::FADER, {10, 10, 20, 40}));
    group->AddChild(Make(ZBControlType::BUTTON, {40, 10, 20, 20}));
    ZBControl::Ptr radial = Make(ZBControlType::RADIAL, {40, 0, 34, 30});
    ZBControl::Ptr pager = Make(ZBControlType::PAGER, {0, 100, 100, 80});
    // A picture holds the first controls of this list, so the order decides what leaves as the
    // count shrinks: the radial first, then the group, and the pager last.
    const ZBControl::ChildList list{pager, fader, group, radial};
    // Larger than any list, so it stands for a picture that holds all controls.
    constexpr std::size_t kAll = SIZE_MAX;
    Renderer::Damage damage;
    Draw(r, list, 1.0f);
    // Notes every control's frame with everything held, the state in which the first row begins.
    r.FindDamage(list, 0, damage, true, {kAll, kAll});

    using Held = Renderer::Held;
    // The two numbers of held are how many leading controls the picture held before and holds now.
    // The second number of a row is the first of the next, as it would be from one frame to the
    // next.
    const struct Case {
        const char* what;
        std::function<void()> change;
        Held held;
        bool whole;
        std::vector<v::Rectangle<float>> frames;
    } cases[] = {
        {"the radial leaves", [] {}, {kAll, 3}, false, {{40, 0, 34, 30}}},
        {"the group leaves, moved in the same frame",
         [&] { group->SetProperty("frame", v::Rectangle<float>(110, 10, 80, 80)); },
         {3, 2},
         false,
         {{100, 0, 80, 80}}},
        {"moves and a child list change of what the picture does not hold",
         [&] {
             // With two controls held before and now, the group and the radial lie outside the
             // picture. Their changes must name nothing, not even the child list change.
             group->SetProperty("frame", v::Rectangle<float>(120, 20, 80, 80));
             group->AddChild(Make(ZBControlType::BOX, {0, 0, 10, 10}));
             radial->SetProperty("frame", v::Rectangle<float>(50, 0, 30, 30));
         },
         {2, 2},
         false,
         {}},
        {"a change of what it holds",
         [&] { fader->SetValue("x", 0.5f, ZBValueSource::TOUCH); },
         {2, 2},
         false,
         {{10, 5, 20, 60}}},
        {"the group joins again, moved in the same frame",
         [&] { group->SetProperty("frame", v::Rectangle<float>(130, 20, 80, 80)); },
         {2, 3},
         false,
         {}},
        {"a pager leaves", [] {}, {3, 0}, true, {}},
    };
    // The controls and the renderer's notes carry over from row to row, so a row cannot be moved
    // or dropped without checking those after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t since = ZBControl::GetLatestRevision();
        c.change();
        r.FindDamage(list, since, damage, true, c.held);
        EXPECT_EQ(damage.whole, c.whole);
        if (!c.whole) {
            ASSERT_EQ(damage.frames.size(), c.frames.size());
            for (std::size_t k = 0; k < c.frames.size(); ++k)
                ExpectRect(damage.frames[k], c.frames[k], "frame");
        }
    }
}

// What draws past its frame: the circular controls' circle past a frame narrower than wide, the
// radar's cursor, and (spilling) values out of 0..1 and unclipped text.
TEST(ZBControlRenderer, DamageKnowsWhatDrawsPastItsFrame) {
    Renderer r;
    ZBControl::Ptr radial = Make(ZBControlType::RADIAL, {0, 0, 34, 34});
    // Narrower than wide: the circle's radius comes from the width alone, so it passes the frame
    // by (34 - 30) / 2 = 2 above and below.
    radial->SetProperty("frame", v::Rectangle<float>(0, 0, 34, 30));
    ZBControl::Ptr radar = Make(ZBControlType::RADAR, {50, 0, 80, 80});
    ZBControl::Ptr xy = Make(ZBControlType::XY, {0, 100, 40, 40});
    ZBControl::Ptr label = Make(ZBControlType::LABEL, {50, 100, 40, 20});
    label->SetProperty("textClip", true);
    const ZBControl::ChildList list{radial, radar, xy, label};
    Renderer::Damage damage;
    // Asking since the latest revision finds no changes; only the reach and the spill flag, which
    // describe the list as it is, are of interest here.
    r.FindDamage(list, ZBControl::GetLatestRevision(), damage);
    EXPECT_FALSE(damage.spills);
    EXPECT_FLOAT_EQ(damage.reach, 2.0f);
    radar->SetProperty("frame", v::Rectangle<float>(50, 0, 400, 400));
    r.FindDamage(list, ZBControl::GetLatestRevision(), damage);
    // The radar's cursor grows with the radar: its radius is 5 for a 200 wide one, so 10 for a 400
    // wide one. That exceeds the radial's 2, and the largest reach wins.
    EXPECT_FLOAT_EQ(damage.reach, 10.0f);

    // Each entry can push its control out of bounds and bring it back. The values go in without
    // their range, because a bounded cell could not hold 1.5 or -0.5.
    const struct {
        const char* what;
        std::function<void(bool)> set;
    } spills[] = {
        {"an XY pad's x", [&](bool out) { SetRaw(*xy, "x", out ? 1.5f : 1.0f); }},
        {"an XY pad's y", [&](bool out) { SetRaw(*xy, "y", out ? -0.5f : 0.0f); }},
        {"a radar's distance", [&](bool out) { SetRaw(*radar, "x", out ? 2.0f : 0.5f); }},
        {"unclipped text", [&](bool out) { label->SetProperty("textClip", !out); }},
    };
    // Every entry is undone before the next one, so a spill seen in a row comes from that row
    // alone.
    for (const auto& s : spills) {
        SCOPED_TRACE(s.what);
        s.set(true);
        r.FindDamage(list, ZBControl::GetLatestRevision(), damage);
        EXPECT_TRUE(damage.spills);
        s.set(false);
        r.FindDamage(list, ZBControl::GetLatestRevision(), damage);
        EXPECT_FALSE(damage.spills);
    }
}

// A redraw fills each rectangle with the background, replacing what is there, and draws in order
// every control whose frame, grown by the reach and the bleed, overlaps it, clipped to it.
TEST(ZBControlRenderer, RedrawClearsEachRectangleAndDrawsWhatOverlapsItClipped) {
    Renderer r;
    const v::ColorRGBA under{0.9f, 0.5f, 0.1f, 1.0f};
    const v::ColorRGBA over{0.2f, 0.4f, 1.0f, 1.0f};
    const v::ColorRGBA apart{0.0f, 1.0f, 0.0f, 1.0f};
    const v::ColorRGBA near{1.0f, 1.0f, 0.0f, 1.0f};
    const v::ColorRGBA background{0.1f, 0.1f, 0.1f, 1.0f};
    ZBControl::ChildList list;
    // The boxes are given in drawing order with a colour each, so the recorded colours tell which
    // ones were drawn and when.
    for (const auto& [frame, colour] : std::vector<std::pair<v::Rectangle<float>, v::ColorRGBA>>{
             {{0, 0, 40, 40}, under},
             {{10, 5, 20, 60}, kColour},
             {{20, 50, 40, 20}, over},
             {{100, 0, 20, 20}, apart},
             // 1.5 units (3 pixels) right of the rectangle: within reach 1 and the bleed.
             {{33, 60, 20, 20}, near}}) {
        ZBControl::Ptr box = Make(ZBControlType::BOX, frame, colour);
        box->SetProperty("background", true);
        box->SetProperty("shape", int32_t{ZBControlShape::RECTANGLE});
        list.push_back(box);
    }
    // The fader's frame at scale 2 grown by 3 pixels.
    const std::vector<v::Rectangle<int>> rects{{17, 7, 46, 126}};
    RecordingGraphics g;
    g.SetBlending(true);
    // Setting the blending is itself recorded, so the record is dropped before the redraw and only
    // the state stays.
    g.calls.clear();
    r.RedrawControls(list, g, 2.0f, 1.0f, rects, background);
    EXPECT_EQ(g.TranslationDepth(), 0u);
    EXPECT_TRUE(g.IsBlending());
    // Blending goes off for the background fill, so it replaces the old pixels and does not mix
    // with them, and comes back on before the controls. Four of the five boxes follow: the one at
    // x 100 lies at 200 pixels, far from the right edge at 63.
    EXPECT_EQ(Ops(g), "PushClip Blending FillRect Blending FillRect FillRect FillRect FillRect PopClip ");
    ASSERT_EQ(g.calls.size(), 9u);
    EXPECT_EQ(g.calls[0].clip, rects[0]);
    EXPECT_FALSE(g.calls[1].caps);
    ExpectRect(g.calls[2].rect, {17, 7, 46, 126}, "the cleared rectangle");
    EXPECT_EQ(g.calls[2].colour, background);
    EXPECT_TRUE(g.calls[3].caps);
    const v::ColorRGBA drawn[] = {under, kColour, over, near};
    // The first four records are the clip, the two blending changes and the clearing, so the
    // controls start at index 4.
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(g.calls[4 + k].colour, drawn[k]) << k;

    // Without reach the box to the right lies out of the rectangle's bleed.
    RecordingGraphics tight;
    r.RedrawControls(list, tight, 2.0f, 0.0f, rects, background);
    // The clearing plus three boxes. The yellow box starts at pixel 66, 3 past the edge at 63; a
    // reach of 1 adds 2 pixels at this scale and the bleed covers the rest, while the bleed alone
    // does not get that far.
    EXPECT_EQ(tight.Of("FillRect").size(), 4u);
}

// The renderer reads a control's look once and again only after the control changed, by any
// way, value cells written through the map included; the looks of controls no longer drawn are
// dropped within two sweeps.
TEST(ZBControlRenderer, LooksAreReadAgainOnlyAfterAChangeAndDroppedWhenNoLongerDrawn) {
    Renderer r;
    ZBControl::Ptr fader = Make(ZBControlType::FADER, {0, 0, 20, 100});
    fader->SetProperty("bar", true);
    SetRaw(*fader, "x", 0.5f);
    const ZBControlLookCache& looks = r.GetLooks();
    // Covers both ways of writing, through the setters and through the maps. The bar is already
    // on, so that row writes the value it had and still has to count as a change.
    const std::vector<std::pair<const char*, std::function<void(ZBControl&)>>> changes = {
        {"property set", [](ZBControl& c) { c.SetProperty("color", kRed); }},
        {"property cell through the map", [](ZBControl& c) { c.GetProperties().at("bar").Set(true); }},
        {"value set", [](ZBControl& c) { c.SetValue("x", 0.25f, ZBValueSource::TOUCH); }},
        {"value cell through the map", [](ZBControl& c) { c.GetValueMap().at("x").Set(0.75f); }},
    };
    Draw(r, fader);
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        // The count of fills shows whether a look was read again: it must stand still for the
        // first draw and go up by exactly one for the draw after the change.
        const std::uint64_t fills = looks.GetFills();
        Draw(r, fader);
        EXPECT_EQ(looks.GetFills(), fills) << "an unchanged control is drawn from its kept look";
        change(*fader);
        const RecordingGraphics g = Draw(r, fader);
        EXPECT_EQ(looks.GetFills(), fills + 1);
        ASSERT_FALSE(g.calls.empty());
        // A renderer with nothing kept serves as the measure: what is drawn from a refreshed look
        // must equal what is drawn from a look read for the first time.
        Renderer fresh;
        const RecordingGraphics expected = Draw(fresh, fader);
        ASSERT_EQ(expected.calls.size(), g.calls.size());
        for (std::size_t k = 0; k < g.calls.size(); ++k) {
            ExpectRect(g.calls[k].rect, expected.calls[k].rect, "as a renderer drawing it first draws it");
            EXPECT_EQ(g.calls[k].op, expected.calls[k].op);
            EXPECT_EQ(g.calls[k].colour, expected.calls[k].colour);
        }
    }
    EXPECT_EQ(looks.GetSize(), 1u);
    ZBControl::Ptr other = Make(ZBControlType::BOX, {0, 0, 10, 10});
    // Gives up this test's reference to the fader. From here on only the other box is drawn.
    fader = nullptr;
    // Two full sweep periods, because a look drawn shortly before a sweep may outlast that one and
    // go with the next.
    for (std::uint64_t frame = 0; frame < 2 * ZBControlLookCache::kSweepFrames; ++frame) {
        Draw(r, other);
    }
    EXPECT_EQ(looks.GetSize(), 1u) << "only the drawn box's look is kept";
}

TEST(ZBControlRenderer, ShapesAreDrawnWithTheCurveToleranceAndShadedCurvesWhichAreRestoredAfterwards) {
    Renderer r;
    ZBControl::Ptr radar = Make(ZBControlType::RADAR, {0, 0, 30, 30});
    radar->SetProperty("gridX", true);
    radar->SetProperty("background", true);
    // Nested: a group's children are drawn through the list again.
    ZBControl::Ptr group = Make(ZBControlType::GROUP, {40, 0, 50, 50});
    group->SetProperty("background", true);
    ZBControl::Ptr child = Make(ZBControlType::ENCODER, {0, 0, 20, 20});
    child->SetProperty("background", true);
    group->AddChild(child);
    RecordingGraphics g;
    // Different from both the recorder's initial 0 and the renderer's own tolerance, so the check
    // at the end can tell a restored value from one that was reset.
    g.SetTolerance(0.75f);
    r.DrawControls({radar, group}, g, 1.0f, {0.0f, 0.0f}, {});
    // Keeps the loop below from passing on an empty or nearly empty record.
    ASSERT_GT(g.calls.size(), 4u);
    for (const Call& c : g.calls) {
        // Clip records are made without the drawing state, so their tolerance says nothing.
        if (c.op != "PushClip" && c.op != "PopClip") {
            EXPECT_EQ(c.tolerance, Renderer::kCurveTolerance) << c.op;
            EXPECT_TRUE(c.shaded) << c.op;
        }
    }
    EXPECT_EQ(g.GetTolerance(), 0.75f);
    EXPECT_FALSE(g.GetShadedCurves());
}

// --- Shapes and boxes

TEST(ZBControlRenderer, ShapesPickTheirDrawingCalls) {
    struct Case {
        const char* what;
        int32_t shape;
        int32_t style;
        std::vector<std::string> ops;
        // 0 means the operation has no side count worth checking: it is a rectangle or a circle.
        int sides;
    } cases[] = {
        {"shape 0 is the 4-sided polygon", 0, ZBOutlineStyle::FULL, {"FillEllipse", "DrawEllipse"}, 4},
        {"shape 7 is the 4-sided polygon", 7, ZBOutlineStyle::FULL, {"FillEllipse", "DrawEllipse"}, 4},
        {"negative shape is the 4-sided polygon",
         -3,
         ZBOutlineStyle::CORNERS,
         {"FillEllipse", "DrawPolygonCorners"},
         4},
        {"triangle with edges",
         ZBControlShape::TRIANGLE,
         ZBOutlineStyle::EDGES,
         {"FillEllipse", "DrawPolygonEdges"},
         3},
        {"hexagon", ZBControlShape::HEXAGON, ZBOutlineStyle::FULL, {"FillEllipse", "DrawEllipse"}, 6},
        {"circle with corners strokes a full ellipse",
         ZBControlShape::CIRCLE,
         ZBOutlineStyle::CORNERS,
         {"FillEllipse", "DrawEllipse"},
         0},
        {"circle with edges strokes a full ellipse",
         ZBControlShape::CIRCLE,
         ZBOutlineStyle::EDGES,
         {"FillEllipse", "DrawEllipse"},
         0},
        {"rectangle full", ZBControlShape::RECTANGLE, ZBOutlineStyle::FULL, {"FillRect", "DrawRect"}, 0},
        {"rectangle corners",
         ZBControlShape::RECTANGLE,
         ZBOutlineStyle::CORNERS,
         {"FillRect", "DrawCornerBrackets"},
         0},
        {"rectangle edges: four strips",
         ZBControlShape::RECTANGLE,
         ZBOutlineStyle::EDGES,
         {"FillRect", "FillRect", "FillRect", "FillRect", "FillRect"},
         0},
        {"unknown outline style strokes nothing", ZBControlShape::RECTANGLE, 9, {"FillRect"}, 0},
    };
    for (const Case& c : cases) {
        Renderer r;
        RecordingGraphics g;
        // Calls the shape routine directly, without a control, so codes and styles that a
        // control's properties might not accept can be tried. The fill and the outline have
        // different colours and both are visible, so both calls are made.
        r.DrawShape(g, 1.0f, c.shape, {0, 0, 40, 30}, v::Orientation::EAST, 0.0f, kColour, kRed, c.style);
        std::string expected;
        // Builds the string in the form Ops returns, with a space after every name. For rectangle
        // EDGES that is five times FillRect: the fill and four strips.
        for (const std::string& op : c.ops) {
            expected += op + " ";
        }
        EXPECT_EQ(Ops(g), expected) << c.what;
        if (c.sides != 0) {
            EXPECT_EQ(g.calls[0].segments, c.sides) << c.what;
            EXPECT_EQ(g.calls[0].direction, v::Orientation::EAST) << c.what;
            EXPECT_EQ(g.calls[1].segments, c.sides) << c.what;
        }
    }
}

TEST(ZBControlRenderer, RectangleOutlinesHaveTheirWidthsLengthsAndGaps) {
    // The outline is 1 wide below scale 4/3 and 2 from there.
    const struct {
        float scale;
        float width;
    } widths[] = {{0.5f, 1.0f}, {1.0f, 1.0f}, {1.3f, 1.0f}, {1.34f, 2.0f}, {4.0f, 2.0f}};
    for (const auto& w : widths) {
        Renderer r;
        RecordingGraphics g;
        // A transparent fill is not drawn at all, which leaves the outline as the only call.
        r.DrawShape(g, w.scale, ZBControlShape::RECTANGLE, {0, 0, 40, 30}, 0, 0.0f, ZBRender::kTransparent,
                    kRed, ZBOutlineStyle::FULL);
        ASSERT_EQ(g.calls.size(), 1u);
        EXPECT_EQ(g.calls[0].width, w.width) << "scale " << w.scale;
    }

    Renderer r;
    RecordingGraphics corners;
    r.DrawShape(corners, 2.0f, ZBControlShape::RECTANGLE, {0, 0, 40, 30}, 0, 0.0f, {}, kRed,
                ZBOutlineStyle::CORNERS);
    // The brackets are 5 units long, multiplied by the scale of 2.
    EXPECT_EQ(corners.calls.at(0).length, 10.0f);

    // EDGES leaves a gap of 5 x scale at each corner: top, bottom, left, right strips.
    RecordingGraphics edges;
    r.DrawShape(edges, 1.0f, ZBControlShape::RECTANGLE, {10, 20, 40, 30}, 0, 0.0f, {}, kRed,
                ZBOutlineStyle::EDGES);
    ASSERT_EQ(edges.calls.size(), 4u);
    // The top strip starts at 10 + 5 and is 40 - 2 x 5 = 30 long. The bottom one lies inside the
    // frame, at 20 + 30 - 1 = 49, and the side strips run from 25 to 45.
    ExpectRect(edges.calls[0].rect, {15, 20, 30, 1}, "top");
    ExpectRect(edges.calls[1].rect, {15, 49, 30, 1}, "bottom");
    ExpectRect(edges.calls[2].rect, {10, 25, 1, 20}, "left");
    ExpectRect(edges.calls[3].rect, {49, 25, 1, 20}, "right");
    // A side no longer than both gaps gets no strip.
    RecordingGraphics narrow;
    r.DrawShape(narrow, 1.0f, ZBControlShape::RECTANGLE, {0, 0, 10, 30}, 0, 0.0f, {}, kRed,
                ZBOutlineStyle::EDGES);
    // The 10 wide top and bottom are used up by their two gaps of 5. The width of 1 checked below
    // shows that the remaining strips are the upright ones.
    ASSERT_EQ(narrow.calls.size(), 2u);
    EXPECT_EQ(narrow.calls[0].rect.w, 1.0f);
}

TEST(ZBControlRenderer, CornerRadiusIsScaledAndCappedAtHalfTheSmallerSide) {
    struct Case {
        const char* what;
        float scale;
        float cornerRadius;
        v::Rectangle<float> rect;
        float radius; // 0: square corners
    } cases[] = {
        {"scaled", 2.0f, 3.0f, {0, 0, 40, 30}, 6.0f},
        {"huge radius: half the smaller side", 1.0f, 1000.0f, {0, 0, 40, 30}, 15.0f},
        {"zero radius", 1.0f, 0.0f, {0, 0, 40, 30}, 0.0f},
    };
    for (const Case& c : cases) {
        Renderer r;
        RecordingGraphics g;
        r.DrawShape(g, c.scale, ZBControlShape::RECTANGLE, c.rect, 0, c.cornerRadius, kColour, kRed,
                    ZBOutlineStyle::FULL);
        ASSERT_EQ(g.calls.size(), 2u) << c.what;
        // A radius of 0 must lead to the plain operations, not to rounded ones with radius 0.
        if (c.radius == 0.0f) {
            EXPECT_EQ(g.calls[0].op, "FillRect") << c.what;
            EXPECT_EQ(g.calls[1].op, "DrawRect") << c.what;
        } else {
            EXPECT_EQ(g.calls[0].op, "FillRoundedRect") << c.what;
            EXPECT_EQ(g.calls[0].radius, c.radius) << c.what;
            EXPECT_EQ(g.calls[1].op, "DrawRoundedRect") << c.what;
            EXPECT_EQ(g.calls[1].radius, c.radius) << c.what;
        }
    }
}

TEST(ZBControlRenderer, BoxFillsAtTheFactorAndOutlinesInFullColour) {
    Renderer r;
    ZBControl::Ptr box = Make(ZBControlType::BOX, {0, 0, 40, 40});
    box->SetProperty("shape", int32_t{ZBControlShape::RECTANGLE});
    box->SetProperty("outline", true);
    // Background off: the outline only, in the full colour.
    RecordingGraphics g = Draw(r, box);
    ASSERT_EQ(g.calls.size(), 1u);
    EXPECT_EQ(g.calls[0].op, "DrawRect");
    EXPECT_EQ(g.calls[0].colour, kColour);

    box->SetProperty("background", true);
    RecordingGraphics half;
    // Drawn through the box routine itself, which lets the test choose the factor. Only the fill's
    // red, green and blue are halved; its alpha and the outline's colour stay as they are.
    r.DrawBox(*box, half, 0.5f);
    ASSERT_EQ(half.calls.size(), 2u);
    EXPECT_EQ(half.calls[0].colour, v::ColorRGBA(0.4f, 0.2f, 0.1f, 1.0f));
    EXPECT_EQ(half.calls[1].colour, kColour);
}

// --- Preview

TEST(ZBControlRenderer, PreviewReducesControlsToUnstrokedBoxes) {
    Renderer r;
    // Lives until the end of the test, so everything below is drawn in preview.
    Renderer::PreviewScope preview(r);

    // A 6-unit CIRCLE becomes a filled rectangle without outline.
    ZBControl::Ptr circle = Make(ZBControlType::BOX, {0, 0, 6, 20});
    circle->SetProperty("frame", v::Rectangle<float>(0, 0, 6, 20));
    circle->SetProperty("shape", int32_t{ZBControlShape::CIRCLE});
    circle->SetProperty("background", true);
    circle->SetProperty("outline", true);
    circle->SetProperty("cornerRadius", 4.0f);
    RecordingGraphics g = Draw(r, circle);
    ASSERT_EQ(g.calls.size(), 1u);
    EXPECT_EQ(g.calls[0].op, "FillRect");
    EXPECT_EQ(g.calls[0].colour, kColour) << "a BOX keeps its full fill colour";

    // Square corners in preview.
    circle->SetProperty("frame", v::Rectangle<float>(0, 0, 40, 40));
    circle->SetProperty("shape", int32_t{ZBControlShape::RECTANGLE});
    // The corner radius of 4 is still set from above, yet the plain rectangle is drawn.
    EXPECT_EQ(Draw(r, circle).calls.at(0).op, "FillRect");

    // A BUTTON with background shows its shape at half brightness; without, nothing at all.
    ZBControl::Ptr button = Make(ZBControlType::BUTTON, {0, 0, 40, 40});
    button->SetProperty("shape", int32_t{ZBControlShape::RECTANGLE});
    button->SetProperty("outline", true);
    button->SetValue("x", 1.0f, ZBValueSource::TOUCH);
    // The value is 1 and the outline is on, but preview shows only the background box, and that is
    // off.
    EXPECT_TRUE(Draw(r, button).calls.empty());
    button->SetProperty("background", true);
    const RecordingGraphics b = Draw(r, button);
    ASSERT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(b.calls[0].colour, v::ColorRGBA(0.4f, 0.2f, 0.1f, 1.0f));

    // Value controls never stroke: a fader with everything on is one half-bright box.
    ZBControl::Ptr fader = Make(ZBControlType::FADER, {0, 0, 40, 200});
    for (const char* flag : {"background", "outline", "cursor", "bar", "grid"}) {
        fader->SetProperty(flag, true);
    }
    const RecordingGraphics f = Draw(r, fader);
    EXPECT_FALSE(f.AnyStroke());
    // The single call is the box; the outline, the cursor, the bar and the grid are all left out.
    EXPECT_EQ(f.calls.size(), 1u);
}

TEST(ZBControlRenderer, PreviewScopeClearsTheFlag) {
    Renderer r;
    {
        Renderer::PreviewScope preview(r);
        EXPECT_TRUE(r.IsPreview());
    }
    // The inner block has ended, and the scope's destructor has switched the preview off.
    EXPECT_FALSE(r.IsPreview());
}

// --- Buttons, faders, XY pads, radios

TEST(ZBControlRenderer, ButtonInnerShapeIsInsetAndFadesWithItsValue) {
    // The inset is 3 times the scale, rounded and never below 1. At scale 0.5 that is 1.5, rounded
    // to 2: x is 5 + 2 = 7 and the width 20 - 4 = 16. A 4 wide button less 6 would be negative, so
    // the size stops at 0.
    struct Case {
        const char* what;
        v::Rectangle<float> frame;
        float scale;
        float value;
        v::Rectangle<float> inner;
        float alpha;
    } cases[] = {
        {"4 x 4 at scale 1: a 0 x 0 inner shape", {0, 0, 4, 4}, 1.0f, 1.0f, {3, 3, 0, 0}, 1.0f},
        {"value 0.5 halves the alpha", {10, 10, 40, 40}, 1.0f, 0.5f, {13, 13, 34, 34}, 0.5f},
        {"scale 2 insets by 6", {10, 10, 40, 40}, 2.0f, 1.0f, {26, 26, 68, 68}, 1.0f},
        {"scale 0.1 insets by at least 1", {10, 10, 40, 40}, 0.1f, 1.0f, {2, 2, 2, 2}, 1.0f},
        {"scale 0.5 rounds an inset of 1.5 up", {10, 10, 40, 40}, 0.5f, 1.0f, {7, 7, 16, 16}, 1.0f},
    };
    for (const Case& c : cases) {
        Renderer r;
        ZBControl::Ptr button = Make(ZBControlType::BUTTON, c.frame);
        button->SetProperty("frame", c.frame);
        button->SetProperty("shape", int32_t{ZBControlShape::RECTANGLE});
        button->SetValue("x", c.value, ZBValueSource::TOUCH);
        const RecordingGraphics g = Draw(r, button, c.scale);
        ASSERT_EQ(g.calls.size(), 1u) << c.what;
        ExpectRect(g.calls[0].rect, c.inner, c.what);
        EXPECT_FLOAT_EQ(g.calls[0].colour.a, c.alpha) << c.what;
        // Checked along with the alpha, to show that the value fades the shape and does not darken
        // it.
        EXPECT_FLOAT_EQ(g.calls[0].colour.r, kColour.r) << c.what;
    }
    // Value 0: only the dim box and the outline.
    Renderer r;
    ZBControl::Ptr off = Make(ZBControlType::BUTTON, {0, 0, 40, 40});
    off->SetProperty("shape", int32_t{ZBControlShape::RECTANGLE});
    off->SetProperty("background", true);
    off->SetProperty("outline", true);
    const RecordingGraphics g = Draw(r, off);
    // At value 0 the inner shape would be invisible and is not drawn, leaving the box at a quarter
    // of the brightness and the outline.
    ASSERT_EQ(g.calls.size(), 2u);
    EXPECT_EQ(g.calls[0].colour, v::ColorRGBA(0.2f, 0.1f, 0.05f, 1.0f));
    EXPECT_EQ(g.calls[1].op, "DrawRect");
}

TEST(ZBControlRenderer, FaderBarsCursorsAndGrid) {
    // The bar is the part of the frame the value covers, inset by 3 on each side. At 0.25 that is
    // 50 of 200, less 6 gives 44; from the bottom of a frame ending at 220 it starts at 220 - 50 +
    // 3 = 173. Centred at 0.75 it covers 70 to 120, so it starts at 73 and is 44 high again.
    struct Case {
        const char* what;
        int32_t orientation;
        bool cursor;
        bool centered;
        float value;
        v::Rectangle<float> bar; // w 0 and h 0 when no bar is expected
        v::Rectangle<float> cursorRect;
    } cases[] = {
        // Frame (10, 20, 40, 200) at scale 1: inset 3.
        {"NORTH bar at 0.25 fills the lower quarter",
         v::Orientation::NORTH,
         false,
         false,
         0.25f,
         {13, 173, 34, 44},
         {}},
        {"SOUTH bar at 0.25 fills the upper quarter",
         v::Orientation::SOUTH,
         false,
         false,
         0.25f,
         {13, 23, 34, 44},
         {}},
        {"NORTH cursor at 1 sits at the top",
         v::Orientation::NORTH,
         true,
         false,
         1.0f,
         {13, 23, 34, 194},
         {10, 20, 40, 25}},
        {"centered SOUTH at 0.5 gives an empty bar", v::Orientation::SOUTH, false, true, 0.5f, {}, {}},
        {"centered NORTH at 0.75 runs from the middle up",
         v::Orientation::NORTH,
         false,
         true,
         0.75f,
         {13, 73, 34, 44},
         {}},
    };
    for (const Case& c : cases) {
        Renderer r;
        ZBControl::Ptr fader = Make(ZBControlType::FADER, {10, 20, 40, 200});
        fader->SetProperty("orientation", c.orientation);
        fader->SetProperty("bar", true);
        fader->SetProperty("cursor", c.cursor);
        fader->SetProperty("centered", c.centered);
        fader->SetValue("x", c.value, ZBValueSource::TOUCH);
        const RecordingGraphics g = Draw(r, fader);
        ASSERT_GE(g.calls.size(), 1u) << c.what;
        const v::Rectangle<float> bar = g.calls[0].rect;
        // An empty bar may still be recorded, with no width or no height. Its position does not
        // matter, so only its area is checked.
        if (c.bar.w == 0.0f) {
            EXPECT_EQ(bar.w * bar.h, 0.0f) << c.what;
        } else {
            ExpectRect(bar, c.bar, c.what);
            // Under a cursor the bar is drawn at half brightness; on its own it has the full
            // colour.
            EXPECT_EQ(g.calls[0].colour, c.cursor ? v::ColorRGBA(0.4f, 0.2f, 0.1f, 1.0f) : kColour) << c.what;
        }
        if (c.cursor) {
            ASSERT_EQ(g.calls.size(), 2u) << c.what;
            ExpectRect(g.calls[1].rect, c.cursorRect, c.what);
        } else {
            EXPECT_EQ(g.calls.size(), 1u) << c.what;
        }
    }

    // EAST with the cursor shown at 1: the cursor's right edge meets the fader's.
    Renderer r;
    ZBControl::Ptr east = Make(ZBControlType::FADER, {10, 20, 200, 40});
    east->SetProperty("orientation", int32_t{v::Orientation::EAST});
    east->SetProperty("cursor", true);
    east->SetValue("x", 1.0f, ZBValueSource::TOUCH);
    const RecordingGraphics e = Draw(r, east, 2.0f);
    ASSERT_EQ(e.calls.size(), 1u);
    // At scale 2 the fader reaches from x 20 to 420 and the cursor is 25 x 2 = 50 wide, so it
    // starts at 370. Across, it fills the whole height.
    ExpectRect(e.calls[0].rect, {370, 40, 50, 80}, "EAST cursor at 1, scale 2");

    // A cursor shown only while touched (ACTIVE) or only while untouched (INACTIVE).
    east->SetProperty("cursorDisplay", int32_t{1});
    // The fader is untouched at this point, so a cursor shown only while touched is missing, and
    // with it the only call.
    EXPECT_TRUE(Draw(r, east).calls.empty());
    east->SetTouchCount(1);
    EXPECT_EQ(Draw(r, east).calls.size(), 1u);
    east->SetProperty("cursorDisplay", int32_t{2});
    EXPECT_TRUE(Draw(r, east).calls.empty());
    east->SetTouchCount(0);
    EXPECT_EQ(Draw(r, east).calls.size(), 1u);

    // gridSteps 13 draws 12 lines (the model keeps steps at 2 or more); the grid does not scale.
    ZBControl::Ptr grid = Make(ZBControlType::FADER, {0, 0, 40, 134});
    grid->SetProperty("grid", true);
    grid->SetProperty("gridColor", kRed);
    grid->SetProperty("gridSteps", int32_t{13});
    const RecordingGraphics lines = Draw(r, grid);
    // Lines separate the steps, so there is one fewer than there are steps; the smallest count of
    // 2 gives a single line.
    ASSERT_EQ(lines.Of("FillRect").size(), 12u);
    ExpectRect(lines.calls[0].rect, {4, 12, 32, 1}, "first grid line");
    EXPECT_EQ(lines.calls[0].colour, kRed);
    grid->SetProperty("gridSteps", int32_t{2});
    EXPECT_EQ(Draw(r, grid).calls.size(), 1u);
}

TEST(ZBControlRenderer, XYCursorAndLinesFollowTheOrientation) {
    // The centre moves over a travel of 100 starting at 12.5, and is rounded before the cursor is
    // placed around it. In the middle it is 62.5, rounded to 63, so the cursor starts at 63 - 12.5
    // = 50.5.
    struct Case {
        const char* what;
        int32_t orientation;
        float x, y;
        v::Rectangle<float> cursor;
    } cases[] = {
        // Frame (0, 0, 125, 125) at scale 1: D 25, travel 100.
        // The centre is rounded: round(12.5) = 13, so the cursor starts half a unit in.
        {"NORTH: y 0 at the bottom", v::Orientation::NORTH, 0.0f, 0.0f, {0.5f, 100.5f, 25, 25}},
        {"EAST: y 0 at the top", v::Orientation::EAST, 0.0f, 0.0f, {0.5f, 0.5f, 25, 25}},
        {"SOUTH: x 0 at the right", v::Orientation::SOUTH, 0.0f, 0.0f, {100.5f, 0.5f, 25, 25}},
        {"WEST: x 0 right, y 0 bottom", v::Orientation::WEST, 0.0f, 0.0f, {100.5f, 100.5f, 25, 25}},
        {"NORTH middle", v::Orientation::NORTH, 0.5f, 0.5f, {50.5f, 50.5f, 25, 25}},
    };
    for (const Case& c : cases) {
        Renderer r;
        ZBControl::Ptr xy = Make(ZBControlType::XY, {0, 0, 125, 125});
        xy->SetProperty("orientation", c.orientation);
        xy->SetProperty("cursor", true);
        xy->SetProperty("shape", int32_t{ZBControlShape::CIRCLE});
        xy->SetValue("x", c.x, ZBValueSource::TOUCH);
        xy->SetValue("y", c.y, ZBValueSource::TOUCH);
        const RecordingGraphics g = Draw(r, xy);
        ASSERT_EQ(g.calls.size(), 1u) << c.what;
        EXPECT_EQ(g.calls[0].op, "FillRect") << c.what << ": the cursor is a rectangle whatever the shape";
        ExpectRect(g.calls[0].rect, c.cursor, c.what);
    }
    // At scale 2 in a 30 x 30 frame the cursor is 50 units wide.
    Renderer r;
    ZBControl::Ptr xy = Make(ZBControlType::XY, {10, 10, 30, 30});
    xy->SetProperty("cursor", true);
    xy->SetProperty("lines", true);
    RecordingGraphics g = Draw(r, xy, 2.0f);
    // The two lines are recorded before the cursor, which is therefore drawn over them as the
    // third call.
    ASSERT_EQ(g.calls.size(), 3u);
    EXPECT_EQ(g.calls[2].rect.w, 50.0f);
    EXPECT_EQ(g.calls[2].rect.h, 50.0f);
    // The pad covers (20, 20, 60, 60) at this scale. With both values at 0 the cursor's centre
    // lies half a cursor from the left and from the bottom: x is 20 + 25 and y is 20 + 60 - 25 =
    // 55.
    ExpectRect(g.calls[0].rect, {20 + 25, 20, 1, 60}, "vertical line through the cursor");
    ExpectRect(g.calls[1].rect, {20, 20 + 35, 60, 1}, "horizontal line through the cursor");

    // gridStepsX 2 draws one vertical line, 4 three; gridY off draws no horizontal one.
    xy->SetProperty("cursor", false);
    xy->SetProperty("lines", false);
    xy->SetProperty("gridX", true);
    // As with the fader's grid, the lines lie between the steps, one fewer than the steps.
    for (const auto& [steps, lines] : {std::pair{2, 1u}, {4, 3u}}) {
        xy->SetProperty("gridStepsX", int32_t{steps});
        EXPECT_EQ(Draw(r, xy).Of("FillRect").size(), lines) << steps << " steps";
    }
}

TEST(ZBControlRenderer, RadioCellsBySelectAndMeter) {
    // Type 0 lights the one cell at the value and type 1 all cells up to it. NORTH has step 0 at
    // the bottom while the cells are drawn from the top, so the lit cells of a meter come last.
    struct Case {
        const char* what;
        int32_t type;
        int32_t orientation;
        int32_t steps;
        int32_t value;
        bool background;
        std::vector<v::ColorRGBA> cells; // in drawing order (top to bottom, left to right)
    } cases[] = {
        {"METER NORTH 4 steps at 1: the two bottom cells lit",
         1,
         v::Orientation::NORTH,
         4,
         1,
         false,
         {kColour, kColour}},
        {"METER NORTH with background",
         1,
         v::Orientation::NORTH,
         4,
         1,
         true,
         {{0.2f, 0.1f, 0.05f, 1}, {0.2f, 0.1f, 0.05f, 1}, kColour, kColour}},
        {"SELECT at 7 of 5 without background: none", 0, v::Orientation::NORTH, 5, 7, false, {}},
        {"SELECT at 7 of 5 with background: all dim", 0, v::Orientation::NORTH, 5, 7, true,
         std::vector<v::ColorRGBA>(5, v::ColorRGBA(0.2f, 0.1f, 0.05f, 1))},
    };
    for (const Case& c : cases) {
        Renderer r;
        ZBControl::Ptr radio = Make(ZBControlType::RADIO, {0, 0, 40, 200});
        radio->SetProperty("radioType", c.type);
        radio->SetProperty("orientation", c.orientation);
        radio->SetProperty("steps", c.steps);
        radio->SetProperty("background", c.background);
        // Written without its range, so the value 7 can stand in a radio of 5 steps; no cell
        // matches it then.
        SetRaw(*radio, "x", c.value);
        const RecordingGraphics g = Draw(r, radio);
        // An unlit cell is drawn only when the background is on, so the number of calls differs
        // between otherwise equal rows.
        ASSERT_EQ(g.calls.size(), c.cells.size()) << c.what;
        for (std::size_t k = 0; k < c.cells.size(); ++k) {
            EXPECT_EQ(g.calls[k].colour, c.cells[k]) << c.what << " cell " << k;
        }
    }
    // Placement: METER NORTH 4 steps at 1 in (0, 0, 40, 200), gap 3: cells 46.25 high.
    Renderer r;
    ZBControl::Ptr radio = Make(ZBControlType::RADIO, {0, 0, 40, 200});
    radio->SetProperty("radioType", int32_t{1});
    radio->SetProperty("steps", int32_t{4});
    radio->SetProperty("orientation", int32_t{v::Orientation::NORTH});
    radio->SetProperty("outline", true);
    SetRaw(*radio, "x", 1);
    const RecordingGraphics g = Draw(r, radio);
    ASSERT_EQ(g.calls.size(), 3u);
    // Four cells share 200 less two margins and three gaps of 3: 185 / 4 = 46.25. With the gap the
    // cells repeat every 49.25.
    ExpectRect(g.calls[0].rect, {3, 3 + 2 * 49.25f, 34, 46.25f}, "third cell from the top");
    ExpectRect(g.calls[1].rect, {3, 3 + 3 * 49.25f, 34, 46.25f}, "bottom cell");
    EXPECT_EQ(g.calls[2].op, "DrawRect");
    // EAST lays the cells side by side, step 0 on the left.
    radio->SetProperty("orientation", int32_t{v::Orientation::EAST});
    radio->SetProperty("frame", v::Rectangle<float>(0, 0, 200, 40));
    radio->SetProperty("radioType", int32_t{0});
    const RecordingGraphics east = Draw(r, radio);
    // One lit cell and the outline, which is still switched on from the meter above.
    ASSERT_EQ(east.calls.size(), 2u);
    ExpectRect(east.calls[0].rect, {3 + 49.25f, 3, 46.25f, 34}, "step 1 is the second cell from the left");
}

// --- Radials, encoders, radars

// Checks an arc's start and end (both brought into 0 .. 360 unless raw).
void ExpectArc(const Call& arc, float start, float end, const std::string& what) {
    EXPECT_EQ(arc.op, "DrawArc") << what;
    // Compares the angles as they were recorded. An arc that passes 360 is expected as 345 to 420
    // and not as 345 to 60.
    EXPECT_NEAR(arc.start, start, 0.01f) << what;
    EXPECT_NEAR(arc.start + arc.sweep, end, 0.01f) << what;
}

TEST(ZBControlRenderer, RadialArcsZeroMarkAndTicks) {
    // The dial spans 300 degrees from a start angle m that depends on the orientation: NORTH 120,
    // EAST 210, SOUTH 300, WEST 30. A value of 0.25 covers 75 degrees, counted back from the end
    // when inverted: 420 - 75 = 345. A centred dial measures from the middle at m + 150.
    struct Case {
        const char* what;
        int32_t orientation;
        bool inverted;
        bool centered;
        float value;
        float start, end; // the value arc
        float zero;       // the zero mark's angle
    } cases[] = {
        {"NORTH at 0: empty arc, zero at 120", v::Orientation::NORTH, false, false, 0.0f, 120, 120, 120},
        {"NORTH inverted at 0.25: 345 to 420", v::Orientation::NORTH, true, false, 0.25f, 345, 420, 60},
        {"NORTH centered at 0.25: m + 75 to m + 150", v::Orientation::NORTH, false, true, 0.25f, 195, 270,
         270},
        {"NORTH centered at 0.5: empty at m + 150", v::Orientation::NORTH, false, true, 0.5f, 270, 270, 270},
        {"EAST centered inverted at 0.25: middle to m + 225", v::Orientation::EAST, true, true, 0.25f, 360,
         435, 0},
        {"WEST at 1", v::Orientation::WEST, false, false, 1.0f, 30, 330, 30},
        {"SOUTH at 0.5", v::Orientation::SOUTH, false, false, 0.5f, 300, 450, 300},
    };
    for (const Case& c : cases) {
        Renderer r;
        // Higher than wide, so a radius taken from the height would be 60 and would be noticed.
        ZBControl::Ptr radial = Make(ZBControlType::RADIAL, {0, 0, 100, 120});
        radial->SetProperty("orientation", c.orientation);
        radial->SetProperty("inverted", c.inverted);
        radial->SetProperty("centered", c.centered);
        radial->SetValue("x", c.value, ZBValueSource::TOUCH);
        const RecordingGraphics g = Draw(r, radial);
        ASSERT_EQ(g.calls.size(), 2u) << c.what;
        ExpectArc(g.calls[0], c.start, c.end, c.what);
        EXPECT_EQ(g.calls[0].centre, glm::vec2(50, 60)) << c.what << ": the width alone decides the radius";
        EXPECT_EQ(g.calls[0].radius, 50.0f) << c.what;
        // The arc is as wide as its radius, so the value fills a sector down to the centre.
        EXPECT_EQ(g.calls[0].width, 50.0f) << c.what;
        ASSERT_EQ(g.calls[1].op, "DrawLine") << c.what;
        // The zero mark runs outwards from the centre, so its direction from start to end is its
        // angle on the dial. It begins at half the radius.
        EXPECT_NEAR(AngleOf(g.calls[1].from, g.calls[1].to), Wrapped(c.zero), 0.05f) << c.what;
        EXPECT_NEAR(glm::length(g.calls[1].from - glm::vec2(50, 60)), 25.0f, 0.01f) << c.what;
    }

    // 4 grid steps give ticks at m + 75, m + 150, m + 225; 1 step none.
    Renderer r;
    ZBControl::Ptr radial = Make(ZBControlType::RADIAL, {0, 0, 100, 100});
    radial->SetProperty("grid", true);
    radial->SetProperty("gridSteps", int32_t{4});
    std::vector<Call> ticks = Draw(r, radial).Of("DrawLine");
    ASSERT_EQ(ticks.size(), 4u); // the zero mark, then three ticks
    // Index 0 is the zero mark, so tick k is found at index k. Each tick runs from 0.6 to 0.9 of
    // the radius, here 30 to 45.
    for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(AngleOf(ticks[k].from, ticks[k].to), Wrapped(120.0f + 75.0f * k), 0.05f) << "tick " << k;
        EXPECT_NEAR(glm::length(ticks[k].from - glm::vec2(50, 50)), 30.0f, 0.01f);
        EXPECT_NEAR(glm::length(ticks[k].to - glm::vec2(50, 50)), 45.0f, 0.01f);
    }
    radial->SetProperty("gridSteps", int32_t{2});
    EXPECT_EQ(Draw(r, radial).Of("DrawLine").size(), 2u);

    // Outline CORNERS with centered draws no outline; EDGES shortens the edge at both ends.
    radial->SetProperty("grid", false);
    radial->SetProperty("outline", true);
    radial->SetProperty("outlineStyle", int32_t{ZBOutlineStyle::CORNERS});
    radial->SetProperty("centered", true);
    // The one arc left is the value's own, which is recorded even at value 0. Without centring,
    // the two corner arcs join it.
    EXPECT_EQ(Draw(r, radial).Of("DrawArc").size(), 1u);
    radial->SetProperty("centered", false);
    EXPECT_EQ(Draw(r, radial).Of("DrawArc").size(), 3u);
    radial->SetProperty("outlineStyle", int32_t{ZBOutlineStyle::EDGES});
    const std::vector<Call> edges = Draw(r, radial).Of("DrawArc");
    ASSERT_EQ(edges.size(), 2u);
    // The gap is 5 units along an edge of radius 50, which is 0.1 radians or about 5.73 degrees,
    // so the outline runs from about 125.73 to 414.27.
    const float g1 = 5.0f / 50.0f * 180.0f / 3.14159265f;
    ExpectArc(edges[1], 120.0f + g1, 420.0f - g1, "EDGES outline");
}

TEST(ZBControlRenderer, EncoderCursorAndTicks) {
    // The cursor is a segment of 40 degrees, so its middle is its start plus 20. A full range of
    // the value is a full turn: NORTH at 0.25 moves 90 degrees on from 270 and ends at 0.
    struct Case {
        const char* what;
        int32_t orientation;
        float value;
        float centre; // the cursor segment's middle, 0 .. 360
    } cases[] = {
        {"NORTH at 0: centred on the top", v::Orientation::NORTH, 0.0f, 270},
        {"NORTH at 0.25: on the right", v::Orientation::NORTH, 0.25f, 0},
        {"EAST at 0: on the right", v::Orientation::EAST, 0.0f, 0},
        {"SOUTH at 0: at the bottom", v::Orientation::SOUTH, 0.0f, 90},
        {"WEST at 0: on the left", v::Orientation::WEST, 0.0f, 180},
    };
    for (const Case& c : cases) {
        Renderer r;
        ZBControl::Ptr encoder = Make(ZBControlType::ENCODER, {0, 0, 100, 100});
        encoder->SetProperty("orientation", c.orientation);
        encoder->SetProperty("cursor", true);
        encoder->SetValue("x", c.value, ZBValueSource::TOUCH);
        const RecordingGraphics g = Draw(r, encoder);
        ASSERT_EQ(g.calls.size(), 1u) << c.what;
        EXPECT_EQ(g.calls[0].sweep, 40.0f) << c.what;
        EXPECT_NEAR(Wrapped(g.calls[0].start + 20.0f), c.centre, 0.01f) << c.what;
    }
    Renderer r;
    ZBControl::Ptr encoder = Make(ZBControlType::ENCODER, {0, 0, 100, 100});
    encoder->SetProperty("cursor", true);
    const Call cursor = Draw(r, encoder).calls.at(0);
    EXPECT_NEAR(Wrapped(cursor.start), 250.0f, 0.01f);
    EXPECT_NEAR(Wrapped(cursor.start + cursor.sweep), 290.0f, 0.01f);

    // 3 ticks at 0, 120 and 240 for every orientation.
    encoder->SetProperty("cursor", false);
    encoder->SetProperty("grid", true);
    encoder->SetProperty("gridSteps", int32_t{3});
    // The ticks stay at the same angles in all four orientations; only the cursor turns with the
    // orientation.
    for (int32_t o = 0; o < 4; ++o) {
        encoder->SetProperty("orientation", o);
        const std::vector<Call> ticks = Draw(r, encoder).Of("DrawLine");
        ASSERT_EQ(ticks.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(AngleOf(ticks[k].from, ticks[k].to), 120.0f * k, 0.05f) << "orientation " << o;
        }
    }
}

TEST(ZBControlRenderer, RadarRingsSpokesAndCursor) {
    Renderer r;
    ZBControl::Ptr radar = Make(ZBControlType::RADAR, {0, 0, 200, 200});
    radar->SetProperty("gridX", true);
    radar->SetProperty("gridStepsX", int32_t{4});
    radar->SetProperty("gridColor", kRed);
    const std::vector<Call> rings = Draw(r, radar).Of("DrawCircle");
    ASSERT_EQ(rings.size(), 3u);
    // A radius of 100 in four steps. The fourth ring would fall on the radar's edge and is not
    // drawn.
    const float radii[] = {25.0f, 50.0f, 75.0f};
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(rings[k].radius, radii[k]);
        EXPECT_EQ(rings[k].colour, kRed);
    }

    // SOUTH with y 0 points the line straight down; the cursor sits at distance x x r.
    radar->SetProperty("gridX", false);
    radar->SetProperty("orientation", int32_t{v::Orientation::SOUTH});
    radar->SetProperty("lines", true);
    radar->SetProperty("cursor", true);
    radar->SetValue("x", 0.5f, ZBValueSource::TOUCH);
    radar->SetValue("y", 0.0f, ZBValueSource::TOUCH);
    const RecordingGraphics g = Draw(r, radar);
    const std::vector<Call> lines = g.Of("DrawLine");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].to.x, 100.0f, 0.01f);
    // The centre is (100, 100), and a distance of 0.5 x 100 downwards gives (100, 150).
    EXPECT_NEAR(lines[0].to.y, 150.0f, 0.01f);
    const std::vector<Call> dots = g.Of("FillCircle");
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_EQ(dots[0].radius, 2.0f) << "the centre dot";
    // The cursor is recorded after the centre dot and lies at the end of the line. Its radius of 5
    // is a twentieth of the radar's 100.
    EXPECT_NEAR(dots[1].centre.y, 150.0f, 0.01f);
    EXPECT_FLOAT_EQ(dots[1].radius, 5.0f);
    EXPECT_FLOAT_EQ(g.Of("DrawCircle").at(0).radius, 50.0f) << "the distance circle";

    // NORTH with y 0 points up.
    radar->SetProperty("orientation", int32_t{v::Orientation::NORTH});
    EXPECT_NEAR(Draw(r, radar).Of("DrawLine").at(0).to.y, 50.0f, 0.01f);
}

// --- Containers

TEST(ZBControlRenderer, GroupClipsItsChildrenAndGridDoesNot) {
    for (ZBControlType::Type type : {ZBControlType::GROUP, ZBControlType::GRID}) {
        Renderer r;
        ZBControl::Ptr container = Make(type, {20, 30, 100, 100});
        // A GRID makes its own cells. They are generated now and taken out again, so both
        // container types hold just the two test children.
        container->UpdateGrid();
        while (!container->GetChildren().empty()) {
            container->RemoveChild(container->GetChildren().back().get());
        }
        ZBControl::Ptr child = Make(ZBControlType::BOX, {50, 10, 100, 20});
        child->SetProperty("background", true);
        child->SetProperty("shape", int32_t{ZBControlShape::RECTANGLE});
        // Starts at 150 in a container 100 wide, so no part of it can be seen; the other child
        // begins inside and runs out at the right.
        ZBControl::Ptr outside = Make(ZBControlType::BOX, {150, 10, 20, 20});
        outside->SetProperty("background", true);
        container->AddChild(child);
        container->AddChild(outside);
        // Marks the container as up to date. A grid that still counted as changed would build its
        // cells again on the first draw, and the test's children would not be the ones drawn.
        container->SetChanged(false);

        RecordingGraphics g;
        g.Translate({5, 7});
        r.DrawControls({container}, g, 2.0f, {0, 0}, {});
        const std::vector<Call> fills = g.Of("FillRect");
        ASSERT_EQ(fills.size(), 1u) << "a child wholly outside the container is skipped";
        // x is 5 + (20 + 50) x 2 = 145 and y is 7 + (30 + 10) x 2 = 87. The rectangle keeps its
        // full width of 200 even though it passes the container's edge; cutting it is left to the
        // clip.
        ExpectRect(fills[0].rect, {5 + 40 + 100, 7 + 60 + 20, 200, 40}, "the child, drawn whole");
        const std::vector<Call> clips = g.Of("PushClip");
        if (type == ZBControlType::GROUP) {
            ASSERT_EQ(clips.size(), 1u);
            // The clip is absolute and includes the translation in force: 5 + 20 x 2 = 45 and 7 +
            // 30 x 2 = 67.
            EXPECT_EQ(clips[0].clip, v::Rectangle<int>(45, 67, 200, 200));
            EXPECT_EQ(g.calls.back().op, "PopClip");
        } else {
            EXPECT_TRUE(clips.empty());
        }
    }
}

// Builds a pager whose tabs can be told apart: the blue of an unselected tab is the page number
// divided by 10, so 0.2 means page 2, and the label carries the number as well. The current page
// is set last, when the pages exist.
ZBControl::Ptr MakePager(int pages, int current, int32_t orientation) {
    ZBControl::Ptr pager = Make(ZBControlType::PAGER, {0, 0, 240, 200});
    pager->SetProperty("tabbar", true);
    pager->SetProperty("tabbarSize", int32_t{40});
    pager->SetProperty("tabLabels", true);
    pager->SetProperty("orientation", orientation);
    for (int k = 0; k < pages; ++k) {
        ZBControl::Ptr page = Make(ZBControlType::GROUP, {0, 0, 240, 200});
        page->SetProperty("tabColorOn", v::ColorRGBA(0, 0, 1, 1));
        page->SetProperty("tabColorOff", v::ColorRGBA(0, 0, static_cast<float>(k) / 10.0f, 1));
        page->SetProperty("tabLabel", std::string("page") + std::to_string(k));
        page->SetProperty("textColorOn", kRed);
        page->SetProperty("textColorOff", kColour);
        pager->AddChild(page);
    }
    pager->SetValue("page", current, ZBValueSource::TOUCH);
    return pager;
}

TEST(ZBControlRenderer, PagerDrawsTheCurrentPageAndItsTabBar) {
    Renderer r;
    // Ids made up for the test; they only need to differ, so the recorded font shows which of the
    // two was used.
    r.SetFonts(11, 12);
    ZBControl::Ptr pager = MakePager(3, 1, v::Orientation::NORTH);
    // Only the current page is drawn: give each page a marker child.
    for (int k = 0; k < 3; ++k) {
        // The marker's x is the page number, so the position of the drawn one tells which page it
        // came from. Being a circle, it is recorded as an ellipse and does not mix with the tabs'
        // rectangles.
        ZBControl::Ptr marker = Make(ZBControlType::BOX, {static_cast<float>(k), 0, 10, 10});
        marker->SetProperty("shape", int32_t{ZBControlShape::CIRCLE});
        marker->SetProperty("background", true);
        ZBControl::Ptr page = pager->GetChildren()[static_cast<std::size_t>(k)];
        page->AddChild(marker);
    }
    const RecordingGraphics g = Draw(r, pager);
    const std::vector<Call> markers = g.Of("FillEllipse");
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].rect.x, 1.0f);
    EXPECT_EQ(markers[0].rect.y, 40.0f) << "the page was laid out below the tab bar";

    const std::vector<Call> tabs = g.Of("FillRect");
    ASSERT_EQ(tabs.size(), 3u);
    // Three tabs share 240 less two gaps of 2: 236 / 3 = 78.6667, repeating every 80.6667.
    const float xs[] = {0.0f, 80.6667f, 161.3333f};
    for (int k = 0; k < 3; ++k) {
        ExpectRect(tabs[k].rect, {xs[k], 0, 78.6667f, 40}, "tab " + std::to_string(k));
    }
    EXPECT_EQ(tabs[1].colour, v::ColorRGBA(0, 0, 1, 1)) << "the current page's tab";
    EXPECT_EQ(tabs[2].colour, v::ColorRGBA(0, 0, 0.2f, 1));
    const std::vector<Call> labels = g.Of("DrawText");
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[1].text, "page1");
    EXPECT_EQ(labels[1].colour, kRed);
    EXPECT_EQ(labels[1].fontSize, 14);
    EXPECT_EQ(labels[1].font, 11) << "tab labels use the default font";
    EXPECT_EQ(labels[1].alignment, (v::GUIAlign{v::AlignH::CENTER, v::AlignV::MIDDLE}));
    EXPECT_EQ(labels[1].orientation, 0);
    EXPECT_TRUE(labels[1].clipped);

    // WEST lists page 2 on top and turns the labels.
    ZBControl::Ptr west = MakePager(3, 0, v::Orientation::WEST);
    const RecordingGraphics w = Draw(r, west);
    const std::vector<Call> westTabs = w.Of("FillRect");
    ASSERT_EQ(westTabs.size(), 3u);
    EXPECT_EQ(westTabs[0].colour, v::ColorRGBA(0, 0, 0.2f, 1)) << "page 2 on top";
    EXPECT_EQ(westTabs[2].colour, v::ColorRGBA(0, 0, 1, 1)) << "page 0 at the bottom";
    // The bar now runs down the left side, 40 wide, and divides the height: (200 - 4) / 3 =
    // 65.3333.
    ExpectRect(westTabs[0].rect, {0, 0, 40, 65.3333f}, "top tab");
    EXPECT_EQ(w.Of("DrawText").at(0).text, "page2");
    EXPECT_EQ(w.Of("DrawText").at(0).orientation, v::Orientation::WEST);

    // Preview keeps the tab fills, without labels or outlines.
    pager->SetProperty("outline", true);
    {
        Renderer::PreviewScope preview(r);
        const RecordingGraphics p = Draw(r, pager);
        // The three rectangles are the tab fills; the marker circle, which becomes a rectangle in
        // preview, must not be counted among them.
        EXPECT_EQ(p.Of("FillRect").size(), 3u);
        EXPECT_TRUE(p.Of("DrawText").empty());
        EXPECT_FALSE(p.AnyStroke());
    }
    // Without the tab bar no tabs.
    pager->SetProperty("outline", false);
    pager->SetProperty("tabbar", false);
    EXPECT_TRUE(Draw(r, pager).Of("FillRect").empty());
}

TEST(ZBControlRenderer, AChangedGridIsRegeneratedByTheFirstDrawAlsoInPreview) {
    for (bool preview : {false, true}) {
        Renderer r;
        r.SetPreview(preview);
        ZBControl::Ptr grid = Make(ZBControlType::GRID, {0, 0, 200, 100});
        grid->SetProperty("gridType", int32_t{ZBControlType::BOX});
        grid->SetProperty("gridX", int32_t{4});
        grid->SetProperty("gridY", int32_t{1});
        grid->SetProperty("background", true);
        // The test means something only if the grid is still waiting to be generated, so this is
        // made sure of before the first draw.
        ASSERT_TRUE(grid->IsChanged());
        const RecordingGraphics g = Draw(r, grid);
        EXPECT_FALSE(grid->IsChanged());
        EXPECT_EQ(grid->GetChildren().size(), 4u) << (preview ? "preview" : "normal");
        // The cells carry the background; the grid draws no box of its own.
        EXPECT_EQ(g.calls.size(), 4u) << (preview ? "preview" : "normal");
        // Changing the count after a draw marks the grid as changed again; the next draw must
        // replace the four cells with two and not add to them.
        grid->SetProperty("gridX", int32_t{2});
        Draw(r, grid);
        EXPECT_EQ(grid->GetChildren().size(), 2u);
    }
}

// --- Labels

TEST(ZBControlRenderer, LabelsConfigureTheSharedLabel) {
    struct Case {
        // textLength counts characters and not bytes: three of the two-byte characters keep 6
        // bytes, and none is cut in half. 0 means no limit.
        const char* what;
        std::string text;
        int32_t length;
        std::string drawn;
    } cases[] = {
        {"length 3 of four two-byte characters: 6 bytes", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", 3,
         "\xC3\xA4\xC3\xB6\xC3\xBC"},
        {"length 5 of eleven characters", "hello world", 5, "hello"},
        {"length 0: the whole text", "hello world", 0, "hello world"},
        {"length beyond the text", "abc", 10, "abc"},
    };
    for (const Case& c : cases) {
        Renderer r;
        r.SetFonts(21, 22);
        ZBControl::Ptr label = Make(ZBControlType::LABEL, {10, 20, 100, 40});
        label->SetValue("text", c.text, ZBValueSource::TOUCH);
        label->SetProperty("textLength", c.length);
        const std::vector<Call> texts = Draw(r, label).Of("DrawText");
        ASSERT_EQ(texts.size(), 1u) << c.what;
        EXPECT_EQ(texts[0].text, c.drawn) << c.what;
    }

    Renderer r;
    r.SetFonts(21, 22);
    ZBControl::Ptr label = Make(ZBControlType::LABEL, {10, 20, 100, 40});
    label->SetValue("text", std::string("x"), ZBValueSource::TOUCH);
    label->SetProperty("textSize", 15.0f);
    label->SetProperty("textColor", kRed);
    label->SetProperty("textAlignH", int32_t{v::AlignH::RIGHT});
    label->SetProperty("textAlignV", int32_t{v::AlignV::BOTTOM});
    label->SetProperty("textClip", true);
    label->SetProperty("orientation", int32_t{v::Orientation::WEST});
    label->SetProperty("font", int32_t{1});
    // The scale of 1.5 makes the text size 22.5, which shows that the size is cut off and not
    // rounded to 23.
    const Call t = Draw(r, label, 1.5f).Of("DrawText").at(0);
    ExpectRect(t.rect, {15, 30, 150, 60}, "the scaled frame");
    EXPECT_EQ(t.fontSize, 22) << "15 x 1.5 truncated";
    // This 22 is the second id given to SetFonts and has nothing to do with the font size, which
    // happens to be equal.
    EXPECT_EQ(t.font, 22) << "monospaced";
    EXPECT_EQ(t.padding, (v::GUIInsets{3, 3, 3, 3}));
    EXPECT_EQ(t.colour, kRed);
    EXPECT_EQ(t.alignment, (v::GUIAlign{v::AlignH::RIGHT, v::AlignV::BOTTOM}));
    EXPECT_EQ(t.orientation, v::Orientation::WEST);
    EXPECT_TRUE(t.clipped);

    // Every setting is written again on the next use: nothing leaks from one label to the next.
    ZBControl::Ptr plain = Make(ZBControlType::LABEL, {0, 0, 50, 20});
    plain->SetValue("text", std::string("y"), ZBValueSource::TOUCH);
    plain->SetProperty("textClip", false);
    plain->SetProperty("font", int32_t{0});
    plain->SetProperty("textAlignH", int32_t{v::AlignH::LEFT});
    plain->SetProperty("textAlignV", int32_t{v::AlignV::TOP});
    plain->SetProperty("orientation", int32_t{0});
    const Call p = Draw(r, plain).Of("DrawText").at(0);
    EXPECT_EQ(p.font, 21);
    EXPECT_FALSE(p.clipped);
    EXPECT_EQ(p.alignment, (v::GUIAlign{v::AlignH::LEFT, v::AlignV::TOP}));
    EXPECT_EQ(p.orientation, 0);
}

TEST(ZBControlRenderer, TextsGoThroughTheSharedTextView) {
    // A tab fills up to the next multiple of four columns: "a" takes column 0, three spaces follow
    // and "b" lands on column 4. A line feed ends a line, so one at the end of the text opens no
    // further line, while two in a row leave an empty one.
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a tab reaches column 4", "a\tb", {"a   b"}},
        {"a trailing line feed adds no line", "one\ntwo\n", {"one", "two"}},
        {"an empty text lays out one line", "", {""}},
        {"line feeds split lines", "x\n\ny", {"x", "", "y"}},
    };
    for (const Case& c : cases) {
        Renderer r;
        ZBControl::Ptr text = Make(ZBControlType::TEXT, {0, 0, 100, 60});
        text->SetValue("text", c.text, ZBValueSource::TOUCH);
        const std::vector<Call> views = Draw(r, text).Of("DrawTextView");
        ASSERT_EQ(views.size(), 1u) << c.what;
        EXPECT_EQ(views[0].lines, c.lines) << c.what;
    }

    // Every setting comes from the control, scaled; padding 4 x scale; textLength is ignored.
    Renderer r;
    r.SetFonts(31, 32);
    ZBControl::Ptr text = Make(ZBControlType::TEXT, {10, 20, 100, 60});
    text->SetProperty("background", true);
    text->SetValue("text", std::string("hello world"), ZBValueSource::TOUCH);
    text->SetProperty("textSize", 13.0f);
    text->SetProperty("textColor", kRed);
    text->SetProperty("textAlignH", int32_t{v::AlignH::CENTER});
    text->SetProperty("textAlignV", int32_t{v::AlignV::BOTTOM});
    text->SetProperty("textClip", true);
    text->SetProperty("textWrap", true);
    text->SetProperty("orientation", int32_t{v::Orientation::SOUTH});
    text->SetProperty("font", int32_t{1});
    // A limit of 2 would leave "he" if it were applied. The full line expected below shows that it
    // is not.
    if (text->HasProperty("textLength")) {
        text->SetProperty("textLength", int32_t{2});
    }
    const RecordingGraphics g = Draw(r, text, 2.0f);
    ASSERT_EQ(g.calls.size(), 2u);
    EXPECT_EQ(g.calls[0].op, "FillRect") << "the box at factor 0.25 first";
    EXPECT_EQ(g.calls[0].colour, v::ColorRGBA(0.2f, 0.1f, 0.05f, 1.0f));
    // The text is recorded after its box, so it lies on top of it.
    const Call& t = g.calls[1];
    ExpectRect(t.rect, {20, 40, 200, 120}, "the scaled frame");
    EXPECT_EQ(t.lines, std::vector<std::string>{"hello world"});
    // 13 x 2 = 26. The padding follows the scale in the same way, 4 x 2 = 8, and is back at 4 for
    // the text drawn at scale 1 below.
    EXPECT_EQ(t.fontSize, 26);
    EXPECT_EQ(t.font, 32);
    EXPECT_EQ(t.padding, (v::GUIInsets{8, 8, 8, 8}));
    EXPECT_EQ(t.colour, kRed);
    EXPECT_EQ(t.alignment, (v::GUIAlign{v::AlignH::CENTER, v::AlignV::BOTTOM}));
    EXPECT_EQ(t.orientation, v::Orientation::SOUTH);
    EXPECT_TRUE(t.clipped);
    EXPECT_TRUE(t.wrap);

    // The next text gets its own settings, not the last one's.
    ZBControl::Ptr plain = Make(ZBControlType::TEXT, {0, 0, 50, 20});
    plain->SetProperty("textClip", false);
    plain->SetProperty("textWrap", false);
    plain->SetProperty("font", int32_t{0});
    plain->SetProperty("orientation", int32_t{0});
    const Call p = Draw(r, plain).Of("DrawTextView").at(0);
    EXPECT_FALSE(p.clipped);
    EXPECT_FALSE(p.wrap);
    EXPECT_EQ(p.font, 31);
    EXPECT_EQ(p.orientation, 0);
    EXPECT_EQ(p.padding, (v::GUIInsets{4, 4, 4, 4}));
}

TEST(ZBControlRenderer, UnknownTypeCodesDrawAsBoxes) {
    // A control whose type code is outside the table: its box at factor 1, or 0.5 in preview.
    Renderer r;
    // Built by hand and not through Make, so what the test depends on is set one by one: visible,
    // filled, without an outline, and a rectangle.
    ZBControl::Ptr odd(new ZBControl(static_cast<ZBControlType::Type>(42), {0, 0, 40, 40}, kColour));
    odd->SetProperty("visible", true);
    odd->SetProperty("background", true);
    odd->SetProperty("outline", false);
    odd->SetProperty("shape", int32_t{ZBControlShape::RECTANGLE});
    EXPECT_EQ(Draw(r, odd).calls.at(0).colour, kColour);
    // Begins only here, so the draw above is a normal one at full brightness and the one below
    // shows the halved colour.
    Renderer::PreviewScope preview(r);
    EXPECT_EQ(Draw(r, odd).calls.at(0).colour, v::ColorRGBA(0.4f, 0.2f, 0.1f, 1.0f));
}

} // namespace
