#include "model/ZBControl.h"
#include "model/ZBControlType.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

const ZBPropertyKey kOutline{"outline"};
const ZBPropertyKey kCornerRadius{"cornerRadius"};
const ZBPropertyKey kOrientation{"orientation"};
const ZBPropertyKey kColor{"color"};
const ZBPropertyKey kFrame{"frame"};
const ZBPropertyKey kName{"name"};
const ZBPropertyKey kExtra{"extra"};
const ZBPropertyKey kParentFrame{"parent.frame"};

ZBControl::Ptr MakeBox() {
    return ZBControl::Ptr(
        new ZBControl(ZBControlType::BOX, {10, 20, 100, 50}, v::ColorRGBA(0.2f, 0.4f, 0.6f, 1.0f)));
}

// A grid of two cells side by side, laid out.
ZBControl::Ptr MakeGridOfTwo() {
    ZBControl::Ptr grid(
        new ZBControl(ZBControlType::GRID, {0, 0, 200, 100}, v::ColorRGBA(0.2f, 0.4f, 0.6f, 1.0f)));
    grid->SetProperty("gridX", 2);
    grid->SetProperty("gridY", 1);
    grid->UpdateGrid();
    return grid;
}

// Every read through a key answers what the read by name answers, whatever the cell's type
// and however often it is repeated.
void ExpectKeyedReadsMatchNames(const ZBControl& c) {
    for (const ZBPropertyKey* key : {&kOutline, &kCornerRadius, &kOrientation, &kName, &kExtra}) {
        SCOPED_TRACE(key->GetName());
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(c.GetPropertyBool(*key, true), c.GetPropertyBool(key->GetName(), true));
            EXPECT_EQ(c.GetPropertyBool(*key, false), c.GetPropertyBool(key->GetName(), false));
            EXPECT_EQ(c.GetPropertyInt(*key, -7), c.GetPropertyInt(key->GetName(), -7));
            EXPECT_EQ(c.GetPropertyFloat(*key, -7.5f), c.GetPropertyFloat(key->GetName(), -7.5f));
        }
    }
    const v::ColorRGBA fallbackColour(0.1f, 0.1f, 0.1f, 0.1f);
    const v::Rectangle<float> fallbackRect(1, 2, 3, 4);
    EXPECT_EQ(c.GetPropertyColor(kColor, fallbackColour), c.GetPropertyColor("color", fallbackColour));
    EXPECT_EQ(c.GetPropertyRectangle(kFrame, fallbackRect), c.GetPropertyRectangle("frame", fallbackRect));
    EXPECT_EQ(c.GetPropertyColor(kName, fallbackColour), c.GetPropertyColor("name", fallbackColour));
    EXPECT_EQ(c.GetPropertyRectangle(kExtra, fallbackRect), c.GetPropertyRectangle("extra", fallbackRect));
}

// A kept read is forgotten by every way a property can change: a new value, a cell changed or
// replaced through the open map, a cell removed, a new property of the key's name.
TEST(ZBPropertyKey, KeptReadsFollowEveryChange) {
    struct Case {
        const char* what;
        std::function<void(ZBControl&)> change;
    };
    const std::vector<Case> cases = {
        {"set values",
         [](ZBControl& c) {
             c.SetProperty("outline", false);
             c.SetProperty("cornerRadius", 2.6f);
             c.SetProperty("orientation", 3);
             c.SetProperty("name", std::string("12"));
             c.SetProperty("color", v::ColorRGBA(1.0f, 0.0f, 0.0f, 0.5f));
             c.SetProperty("frame", v::Rectangle<float>(5, 6, 7, 8));
         }},
        {"cells changed through the map",
         [](ZBControl& c) {
             c.GetProperties().at("outline").Set(false);
             c.GetProperties().at("cornerRadius").Set(4.4f);
             c.GetProperties().at("frame") = ZBTypedVar(v::Rectangle<float>(1, 1, 2, 2));
         }},
        {"cells removed",
         [](ZBControl& c) {
             for (const char* name : {"outline", "cornerRadius", "orientation", "name", "color", "frame"}) {
                 c.GetProperties().erase(name);
             }
         }},
        {"property added", [](ZBControl& c) { c.SetProperty("extra", 0.75f); }},
        {"text that reads as no number", [](ZBControl& c) { c.SetProperty("name", std::string("knob")); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ZBControl::Ptr c = MakeBox();
        ExpectKeyedReadsMatchNames(*c);
        test.change(*c);
        ExpectKeyedReadsMatchNames(*c);
    }
    ZBControl::Ptr c = MakeBox();
    const bool before = c->GetPropertyBool(kOutline, false);
    c->SetProperty("outline", !before);
    EXPECT_EQ(c->GetPropertyBool(kOutline, before), !before);
    EXPECT_EQ(c->GetPropertyInt(kExtra, 9), 9);
    c->SetProperty("extra", 3);
    EXPECT_EQ(c->GetPropertyInt(kExtra, 9), 3);
}

// A key naming a path is resolved on every read, so it follows the parent it points into.
TEST(ZBPropertyKey, PathKeysFollowTheirTarget) {
    ZBControl::Ptr parent(
        new ZBControl(ZBControlType::GROUP, {0, 0, 200, 200}, v::ColorRGBA(0.2f, 0.4f, 0.6f, 1.0f)));
    ZBControl::Ptr child = MakeBox();
    parent->AddChild(child);
    EXPECT_EQ(child->GetPropertyRectangle(kParentFrame, {}), v::Rectangle<float>(0, 0, 200, 200));
    parent->SetProperty("frame", v::Rectangle<float>(3, 4, 50, 60));
    EXPECT_EQ(child->GetPropertyRectangle(kParentFrame, {}), v::Rectangle<float>(3, 4, 50, 60));
}

// Grid cells take their template's properties wholesale when the grid is laid out again; reads
// kept from before answer the new values.
TEST(ZBPropertyKey, GridCellsFollowTheirTemplate) {
    ZBControl::Ptr grid = MakeGridOfTwo();
    ASSERT_EQ(grid->GetChildren().size(), 2u);
    const ZBControl* cell = grid->GetChildren()[1].get();
    const int32_t before = cell->GetPropertyInt(kOrientation, -1);
    const int32_t after = before == 2 ? 1 : 2;
    grid->SetProperty("orientation", after);
    grid->UpdateGrid();
    ASSERT_EQ(grid->GetChildren()[1].get(), cell);
    EXPECT_EQ(cell->GetPropertyInt("orientation", -1), after);
    EXPECT_EQ(cell->GetPropertyInt(kOrientation, -1), after);
}

// IsLocked reads "locked" through a key: after a read it still answers the property by name
// whatever changes it, a text that reads as a truth value included, and a copy answers its own.
TEST(ZBPropertyKey, IsLockedFollowsEveryChangeOfLocked) {
    const std::vector<std::pair<const char*, std::function<void(ZBControl&)>>> changes = {
        {"set", [](ZBControl& c) { c.SetProperty("locked", true); }},
        {"set back", [](ZBControl& c) { c.SetProperty("locked", false); }},
        {"cell changed through the map", [](ZBControl& c) { c.GetProperties().at("locked").Set(true); }},
        {"cell removed", [](ZBControl& c) { c.GetProperties().erase("locked"); }},
        {"added as text", [](ZBControl& c) { c.SetProperty("locked", std::string("true")); }},
        {"replaced through the map",
         [](ZBControl& c) { c.GetProperties().at("locked") = ZBTypedVar(false); }},
    };
    ZBControl::Ptr c = MakeBox();
    c->SetProperty("locked", false);
    EXPECT_FALSE(c->IsLocked());
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        // Read before the change, so that a kept read stands to be forgotten.
        c->IsLocked();
        change(*c);
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_EQ(c->IsLocked(), c->GetPropertyBool("locked", false));
    }
    c->SetProperty("locked", true);
    ASSERT_TRUE(c->IsLocked());
    ZBControl copy(*c);
    copy.SetProperty("locked", false);
    EXPECT_FALSE(copy.IsLocked());
    EXPECT_TRUE(c->IsLocked());
}

// GetFrame reads "frame" through the key the renderer shares: after a read it still answers the
// property by name whatever changes it, a grid's layout of its cells included.
TEST(ZBPropertyKey, GetFrameFollowsEveryChangeOfTheFrame) {
    const std::vector<std::pair<const char*, std::function<void(ZBControl&)>>> changes = {
        {"set",
         [](ZBControl& c) {
             c.SetFrame({5, 6, 70, 80});
         }},
        {"set by name", [](ZBControl& c) { c.SetProperty("frame", v::Rectangle<float>(-3, 4, 0, 9)); }},
        {"cell replaced through the map",
         [](ZBControl& c) { c.GetProperties().at("frame") = ZBTypedVar(v::Rectangle<float>(1, 1, 2, 2)); }},
        {"cell removed", [](ZBControl& c) { c.GetProperties().erase("frame"); }},
        {"added as text", [](ZBControl& c) { c.SetProperty("frame", std::string("frame")); }},
        {"added again",
         [](ZBControl& c) {
             c.GetProperties().erase("frame");
             c.SetProperty("frame", v::Rectangle<float>(8, 9, 10, 11));
         }},
    };
    ZBControl::Ptr c = MakeBox();
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        // Read before the change, so that a kept read stands to be forgotten.
        c->GetFrame();
        change(*c);
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_EQ(c->GetFrame(), c->GetPropertyRectangle("frame", v::Rectangle<float>()));
    }
    ZBControl::Ptr grid = MakeGridOfTwo();
    ASSERT_EQ(grid->GetChildren().size(), 2u);
    const ZBControl* cell = grid->GetChildren()[1].get();
    const v::Rectangle<float> before = cell->GetFrame();
    grid->SetFrame({0, 0, 400, 100});
    grid->UpdateGrid();
    ASSERT_EQ(grid->GetChildren()[1].get(), cell);
    EXPECT_NE(cell->GetFrame(), before);
    EXPECT_EQ(cell->GetFrame(), cell->GetPropertyRectangle("frame", v::Rectangle<float>()));
}

// The revision moves on with every change of a property (by any of the ways a kept read is
// forgotten), of a value and of the child list, and with nothing else; a copy has its own.
TEST(ZBControlRevision, MovesOnWithEveryChangeAndOnlyThen) {
    const std::vector<std::pair<const char*, std::function<void(ZBControl&)>>> changes = {
        {"set property", [](ZBControl& c) { c.SetProperty("cornerRadius", 2.5f); }},
        {"cell changed through the map", [](ZBControl& c) { c.GetProperties().at("orientation").Set(3); }},
        {"cell removed", [](ZBControl& c) { c.GetProperties().erase("cornerRadius"); }},
        {"property added", [](ZBControl& c) { c.SetProperty("cornerRadius", 7.0f); }},
        {"set value", [](ZBControl& c) { c.SetValue("x", 0.5f, 0); }},
        {"value changed through the map", [](ZBControl& c) { c.GetValueMap().at("x").Set(0.75f); }},
        {"values reset", [](ZBControl& c) { c.Reset(); }},
        {"child added", [](ZBControl& c) { c.AddChild(MakeBox()); }},
        {"child moved", [](ZBControl& c) { c.MoveChild(1, 0); }},
        {"child taken", [](ZBControl& c) { c.TakeChildAt(0); }},
        {"child put back", [](ZBControl& c) { c.PutChildAt(MakeBox(), 0); }},
        {"child removed", [](ZBControl& c) { c.RemoveChild(c.GetChildren().front().get()); }},
    };
    ZBControl::Ptr c(
        new ZBControl(ZBControlType::GROUP, {10, 20, 100, 50}, v::ColorRGBA(0.2f, 0.4f, 0.6f, 1.0f)));
    c->GetValueMap().emplace("x", ZBControlValue(ValueType::FLOAT));
    c->AddChild(MakeBox());
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const std::uint64_t before = c->GetRevision();
        change(*c);
        EXPECT_NE(c->GetRevision(), before);
    }
    // Reads and refused writes change nothing.
    const std::vector<std::pair<const char*, std::function<void(ZBControl&)>>> nothing = {
        {"keyed read", [](ZBControl& c) { c.GetPropertyFloat(kCornerRadius, -1.0f); }},
        {"value read", [](ZBControl& c) { c.GetValueFloat("x"); }},
        {"non-finite property",
         [](ZBControl& c) { c.SetProperty("cornerRadius", std::numeric_limits<float>::quiet_NaN()); }},
        {"non-finite value",
         [](ZBControl& c) { c.SetValue("x", std::numeric_limits<float>::quiet_NaN(), 0); }},
    };
    for (const auto& [what, read] : nothing) {
        SCOPED_TRACE(what);
        const std::uint64_t kept = c->GetRevision();
        read(*c);
        EXPECT_EQ(c->GetRevision(), kept);
    }
    // A copy, and any other control, never shares a revision with the original.
    const ZBControl copy(*c);
    EXPECT_NE(copy.GetRevision(), c->GetRevision());
    EXPECT_NE(MakeBox()->GetRevision(), c->GetRevision());
}

} // namespace
