#include "surface/ZBControlLookCache.h"

#include "model/ZBControl.h"
#include "model/ZBControlType.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

const v::ColorRGBA kColour{0.2f, 0.6f, 1.0f, 1.0f};

// What the tests' looks hold of a control: its frame, its value "x" and its number of children
// (in steps), so each kind of change shows in the look.
ZBControlLook Read(const ZBControl& c) {
    ZBControlLook look{};
    look.type = c.GetType();
    look.frame = c.GetPropertyRectangle(ZBPropertyKey("frame"), {});
    look.x = c.GetValueFloat("x");
    look.steps = static_cast<int32_t>(c.GetChildren().size());
    return look;
}

// One walk over the controls in the order given, as a frame of the renderer makes it; the looks
// it was given.
std::vector<ZBControlLook> Walk(ZBControlLookCache& cache, const std::vector<const ZBControl*>& controls) {
    cache.StartFrame();
    std::vector<ZBControlLook> looks;
    for (const ZBControl* c : controls) {
        looks.push_back(cache.Get(*c, [c] { return Read(*c); }));
    }
    return looks;
}

void ExpectLook(const ZBControlLook& look, const ZBControl& c, const std::string& what) {
    const ZBControlLook now = Read(c);
    EXPECT_EQ(look.type, now.type) << what;
    EXPECT_EQ(look.frame, now.frame) << what;
    EXPECT_EQ(look.x, now.x) << what;
    EXPECT_EQ(look.steps, now.steps) << what;
}

// Three controls walked in order; after each change of the middle one the next walk reads its
// look once and again only after the next change, while the other two keep theirs. A change of a
// control that is not drawn only makes the walk check the revisions.
TEST(ZBControlLookCache, AChangedControlIsReadAgainOnceAndItsNeighboursKeepTheirLooks) {
    struct Case {
        const char* what;
        ZBControlType::Type type;
        std::function<void(ZBControl&)> change;
    };
    ZBControl::Ptr spare(new ZBControl(ZBControlType::FADER, {0, 0, 10, 10}, kColour));
    const Case cases[] = {
        {"value", ZBControlType::FADER, [](ZBControl& c) { c.SetValue("x", 0.75f, 0); }},
        {"value cell through the map", ZBControlType::FADER,
         [](ZBControl& c) { c.GetValueMap().at("x").Set(0.125f); }},
        {"property", ZBControlType::FADER,
         [](ZBControl& c) { c.SetProperty("frame", v::Rectangle<float>(5, 6, 7, 8)); }},
        {"child list", ZBControlType::GROUP,
         [](ZBControl& c) {
             c.AddChild(ZBControl::Ptr(new ZBControl(ZBControlType::BOX, {0, 0, 4, 4}, kColour)));
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ZBControlLookCache cache;
        ZBControl::Ptr a(new ZBControl(ZBControlType::FADER, {0, 0, 10, 10}, kColour));
        ZBControl::Ptr b(new ZBControl(k.type, {20, 0, 10, 10}, kColour));
        ZBControl::Ptr c(new ZBControl(ZBControlType::BUTTON, {40, 0, 10, 10}, kColour));
        const std::vector<const ZBControl*> list = {a.get(), b.get(), c.get()};
        Walk(cache, list);
        EXPECT_EQ(cache.GetFills(), 3u);
        Walk(cache, list);
        EXPECT_EQ(cache.GetFills(), 3u) << "unchanged controls keep their looks";

        spare->SetValue("x", 0.25f, 0);
        Walk(cache, list);
        EXPECT_EQ(cache.GetFills(), 3u) << "a change elsewhere reads no look again";

        k.change(*b);
        std::vector<ZBControlLook> looks = Walk(cache, list);
        EXPECT_EQ(cache.GetFills(), 4u) << "only the changed control is read again";
        for (std::size_t i = 0; i < list.size(); ++i) {
            ExpectLook(looks[i], *list[i], std::to_string(i));
        }
        looks = Walk(cache, list);
        EXPECT_EQ(cache.GetFills(), 4u);
        ExpectLook(looks[1], *b, "kept after the change");
    }
}

// Walks in another order, or with controls left out or added, still give each control its own
// look; a walk that meets the controls as the last one did reads nothing again.
TEST(ZBControlLookCache, EachControlGetsItsOwnLookInAnyOrderOfTheWalk) {
    ZBControlLookCache cache;
    std::vector<ZBControl::Ptr> kept;
    std::vector<const ZBControl*> list;
    for (int k = 0; k < 5; ++k) {
        kept.emplace_back(
            new ZBControl(ZBControlType::FADER, {10.0f * static_cast<float>(k), 0, 10, 10}, kColour));
        kept.back()->SetValue("x", 0.1f * static_cast<float>(k), 0);
        list.push_back(kept.back().get());
    }
    Walk(cache, list);
    const std::vector<std::vector<const ZBControl*>> orders = {
        {list[4], list[3], list[2], list[1], list[0]},
        {list[1], list[3]},
        {list[0], list[2], list[1], list[4], list[3]},
        list,
    };
    for (const std::vector<const ZBControl*>& order : orders) {
        const std::vector<ZBControlLook> looks = Walk(cache, order);
        for (std::size_t i = 0; i < order.size(); ++i) {
            ExpectLook(looks[i], *order[i], std::to_string(i));
        }
    }
    EXPECT_EQ(cache.GetFills(), 5u);
    // The middle control changes while the walk has another order.
    kept[2]->SetValue("x", 0.9f, 0);
    const std::vector<ZBControlLook> looks = Walk(cache, {list[2], list[0]});
    ExpectLook(looks[0], *list[2], "changed");
    ExpectLook(looks[1], *list[0], "unchanged");
    EXPECT_EQ(cache.GetFills(), 6u);
}

// A control deleted and another made at its address, with nothing else changed in between, is
// read anew: the new control's look, never the old one's.
TEST(ZBControlLookCache, AControlMadeAtADeletedOnesAddressGetsItsOwnLook) {
    ZBControlLookCache cache;
    ZBControl::Ptr before(new ZBControl(ZBControlType::BOX, {0, 0, 10, 10}, kColour));
    alignas(ZBControl) std::byte storage[sizeof(ZBControl)];
    auto* first = new (storage) ZBControl(ZBControlType::FADER, {1, 2, 3, 4}, kColour);
    first->SetValue("x", 0.25f, 0);
    Walk(cache, {before.get(), first});
    Walk(cache, {before.get(), first});
    EXPECT_EQ(cache.GetFills(), 2u);
    first->~ZBControl();
    auto* second = new (storage) ZBControl(ZBControlType::BUTTON, {5, 6, 7, 8}, kColour);
    ASSERT_EQ(static_cast<void*>(first), static_cast<void*>(second));
    const std::vector<ZBControlLook> looks = Walk(cache, {before.get(), second});
    EXPECT_EQ(cache.GetFills(), 3u);
    ExpectLook(looks[0], *before, "the control before keeps its look");
    ExpectLook(looks[1], *second, "the new control's own look");
    second->~ZBControl();
}

// Looking a control up again right after its list found it gives the same record, also when the
// control changed in between (a container laid out by its routine).
TEST(ZBControlLookCache, AskingAgainForTheLastControlSeesAChangeMadeSince) {
    ZBControlLookCache cache;
    ZBControl::Ptr fader(new ZBControl(ZBControlType::FADER, {0, 0, 10, 10}, kColour));
    const auto fill = [&fader] { return Read(*fader); };
    cache.StartFrame();
    const ZBControlLook& found = cache.Get(*fader, fill);
    EXPECT_EQ(&cache.Get(*fader, fill), &found);
    fader->SetValue("x", 0.5f, 0);
    const ZBControlLook& again = cache.Get(*fader, fill);
    EXPECT_EQ(&again, &found);
    ExpectLook(again, *fader, "after the change");
    EXPECT_EQ(cache.GetFills(), 2u);
}

} // namespace
