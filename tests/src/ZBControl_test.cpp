/*
 * Exercises ZBControl from its per-type defaults through copies, tree edits, property paths and
 * value events to the MIDI and OSC messages built from it. Controls mostly come from one helper
 * with a shared frame and colour, so expected texts and message bytes depend on those constants.
 * Two table-driven suites carry the bulk: one compares a new control of each listed type with a
 * common property set plus that type's own entries, the other evaluates single message parts
 * against a prepared control. The remaining tests build their own small trees, and a recording
 * handler shows which value changes raise an event and in what order handlers run.
 */
#include "ZBControl.h"

#include <gtest/gtest.h>

#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The numbers recur as literals: Common expects the text "10;20;100;50", and the MIDI test expects
// the width 100 as a data byte. A change here has to be made there too.
const v::Rectangle<float> kFrame(10, 20, 100, 50);
const v::ColorRGBA kColor(0.2f, 0.4f, 0.6f, 1.0f);

// The new control goes straight into a counting pointer, so a test that drops the result also ends
// the control's life unless a parent holds it.
ZBControl::Ptr Make(ZBControlType::Type type, const v::Rectangle<float>& frame = kFrame) {
    return ZBControl::Ptr(new ZBControl(type, frame, kColor));
}

// --- The property and value table of every type

// The expected state of one property: type, text form and bounds (bounds left at their defaults
// when not given).
struct Prop {
    ValueType::Type type;
    std::string text;
    // NaN marks a bound that was not given. A number such as 0 could not do this because it is a
    // real lower bound in the table, and the mark must be tested with std::isnan since NaN never
    // equals itself.
    double lo = std::nan("");
    double hi = std::nan("");
};

using PropTable = std::map<std::string, Prop>;

Prop B(bool b) {
    return {ValueType::BOOLEAN, b ? "true" : "false"};
}
// The bounds travel as double, which holds each 32-bit integer exactly, so the cast back to
// int32_t in the table test loses nothing.
Prop I(int v, int lo, int hi) {
    return {ValueType::INTEGER, std::to_string(v), double(lo), double(hi)};
}
// Leaves the bounds unset. For a type's own property this expects the full int32 range; for a name
// that Common already holds, just the text is taken and the common bounds stay.
Prop I(int v) {
    return {ValueType::INTEGER, std::to_string(v)};
}
Prop C(const char* hex) {
    return {ValueType::COLOR, hex};
}

// Holds what a new control has whatever its type. The name defaults to the name of the type, and
// interactive is passed in because it differs between types; other differences come from the
// type's own entries.
PropTable Common(const std::string& name, bool interactive) {
    return {
        {"name", {ValueType::STRING, name}},
        {"tag", {ValueType::STRING, ""}},
        {"frame", {ValueType::RECTANGLE, "10;20;100;50"}},
        {"color", {ValueType::COLOR, v::ColorRGBA::ToHexString(kColor)}},
        {"shape", I(1, 1, 6)},
        {"interactive", B(interactive)},
        {"locked", B(false)},
        {"visible", B(true)},
        {"background", B(true)},
        {"orientation", I(0, 0, 3)},
        {"cornerRadius", {ValueType::FLOAT, "1", 0.0, 10.0}},
        {"grabFocus", B(true)},
        {"pointerPriority", I(0, 0, 1)},
        {"script", {ValueType::STRING, ""}},
        {"outline", B(true)},
        {"outlineStyle", I(1, 0, 2)},
    };
}

// Has no bounds, unlike Prop: the table test checks a value's type, text, pull and lock state, but
// not its range.
struct Val {
    ValueType::Type type;
    std::string text;
};

struct TypeCase {
    ZBControlType::Type type;
    std::string name;
    bool interactive;
    bool square;
    PropTable own; // entries for existing names replace value only: bounds of the common entry stay
    // A vector and not a map, because the test compares the key order and a std::map would sort
    // "touch" before "x", while the control keeps "touch" last.
    std::vector<std::pair<std::string, Val>> values; // in map order
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TypeCase. It makes a failure show the type's name in place of a dump of the object.
void PrintTo(const TypeCase& c, std::ostream* os) {
    *os << c.name;
}

// Alpha is the last pair of digits, as the part table shows with "00000080" for black at alpha
// 0.5. Here it is hex 40, which is 64 of 255 or about a quarter.
const std::string kGridGrey = "00000040";

// An own entry that repeats a common name overrides its text: radial sets shape to 2 while the
// bounds 1 to 6 remain. Some repeats, such as outline true for the group, equal the common entry
// and change nothing. The order of own entries is free because they land in a map, but the values
// must be listed in the control's order.
std::vector<TypeCase> TypeCases() {
    const Prop cursorDisplay = I(0, 0, 2);
    const Prop response = I(0, 0, 1);
    const Prop responseFactor = I(100, 1, 100);
    return {
        {ZBControlType::BOX,
         "box",
         false,
         false,
         {{"outline", B(false)}},
         {{"touch", {ValueType::BOOLEAN, "false"}}}},
        {ZBControlType::BUTTON,
         "button",
         true,
         false,
         {{"buttonType", I(0, 0, 2)}, {"valuePosition", B(false)}, {"press", B(true)}, {"release", B(true)}},
         {{"x", {ValueType::FLOAT, "0"}}, {"touch", {ValueType::BOOLEAN, "false"}}}},
        {ZBControlType::LABEL,
         "label",
         false,
         false,
         {{"textClip", B(true)},
          {"textSize", I(14, 8, 100)},
          {"textLength", I(0)},
          {"textColor", C("FFFFFFFF")},
          {"textAlignH", I(2, 1, 3)},
          {"textAlignV", I(2, 1, 3)},
          {"font", I(0, 0, 1)}},
         {{"text", {ValueType::STRING, "Label"}}, {"touch", {ValueType::BOOLEAN, "false"}}}},
        {ZBControlType::TEXT,
         "text",
         false,
         false,
         {{"textClip", B(true)},
          {"textWrap", B(true)},
          {"textSize", I(14, 8, 100)},
          {"textColor", C("FFFFFFFF")},
          {"textAlignH", I(1, 1, 3)},
          {"textAlignV", I(1, 1, 3)},
          {"font", I(0, 0, 1)}},
         {{"text", {ValueType::STRING, "Text"}}, {"touch", {ValueType::BOOLEAN, "false"}}}},
        {ZBControlType::FADER,
         "fader",
         true,
         false,
         {{"cursor", B(true)},
          {"cursorDisplay", cursorDisplay},
          {"bar", B(true)},
          {"barDisplay", I(0, 0, 2)},
          {"centered", B(false)},
          {"response", response},
          {"responseFactor", responseFactor},
          {"grid", B(true)},
          {"gridSteps", I(13, 2, 100)},
          {"gridColor", C(kGridGrey.c_str())}},
         {{"x", {ValueType::FLOAT, "0"}}, {"touch", {ValueType::BOOLEAN, "false"}}}},
        {ZBControlType::XY,
         "xy",
         true,
         false,
         {{"cursor", B(true)},
          {"cursorDisplay", cursorDisplay},
          {"lines", B(true)},
          {"linesDisplay", I(0, 0, 2)},
          {"lockX", B(false)},
          {"lockY", B(false)},
          {"response", response},
          {"responseFactor", responseFactor},
          {"gridX", B(true)},
          {"gridStepsX", I(10, 2, 100)},
          {"gridY", B(true)},
          {"gridStepsY", I(10, 2, 100)},
          {"gridColor", C(kGridGrey.c_str())}},
         {{"x", {ValueType::FLOAT, "0"}},
          {"y", {ValueType::FLOAT, "0"}},
          {"touch", {ValueType::BOOLEAN, "false"}}}},
        {ZBControlType::RADIAL,
         "radial",
         true,
         true,
         {{"shape", I(2)},
          {"outlineStyle", I(0)},
          {"inverted", B(false)},
          {"centered", B(false)},
          {"response", response},
          {"responseFactor", responseFactor},
          {"grid", B(true)},
          {"gridSteps", I(20, 2, 100)},
          {"gridColor", C(kGridGrey.c_str())}},
         {{"x", {ValueType::FLOAT, "0"}}, {"touch", {ValueType::BOOLEAN, "false"}}}},
        {ZBControlType::ENCODER,
         "encoder",
         true,
         true,
         {{"shape", I(2)},
          {"outlineStyle", I(0)},
          {"cursor", B(true)},
          {"cursorDisplay", cursorDisplay},
          {"response", response},
          {"responseFactor", responseFactor},
          {"grid", B(true)},
          {"gridSteps", I(20, 2, 100)},
          {"gridColor", C(kGridGrey.c_str())}},
         {{"x", {ValueType::FLOAT, "0"}},
          {"y", {ValueType::FLOAT, "0"}},
          {"touch", {ValueType::BOOLEAN, "false"}}}},
        {ZBControlType::RADAR,
         "radar",
         true,
         true,
         {{"shape", I(2)},
          {"outlineStyle", I(0)},
          {"cursor", B(true)},
          {"cursorDisplay", cursorDisplay},
          {"lines", B(true)},
          {"linesDisplay", I(0, 0, 2)},
          {"lockX", B(false)},
          {"lockY", B(false)},
          {"gridX", B(true)},
          {"gridStepsX", I(10, 2, 100)},
          {"gridY", B(true)},
          {"gridStepsY", I(10, 2, 100)},
          {"gridColor", C(kGridGrey.c_str())}},
         {{"x", {ValueType::FLOAT, "0"}},
          {"y", {ValueType::FLOAT, "0"}},
          {"touch", {ValueType::BOOLEAN, "false"}}}},
        {ZBControlType::RADIO,
         "radio",
         true,
         false,
         {{"orientation", I(1)}, {"steps", I(5, 2, 20)}, {"radioType", I(0, 0, 1)}},
         {{"x", {ValueType::INTEGER, "0"}}, {"touch", {ValueType::BOOLEAN, "false"}}}},
        {ZBControlType::GROUP,
         "group",
         false,
         false,
         {{"grabFocus", B(false)}, {"outline", B(true)}, {"outlineStyle", I(0)}},
         {{"touch", {ValueType::BOOLEAN, "false"}}}},
        {ZBControlType::PAGER,
         "pager",
         true,
         false,
         {{"grabFocus", B(false)},
          {"outline", B(true)},
          {"outlineStyle", I(0)},
          {"tabbar", B(true)},
          {"tabbarSize", I(40, 10, 300)},
          {"tabbarDoubleTap", B(false)},
          {"tabLabels", B(true)},
          {"textSizeOff", I(14, 8, 100)},
          {"textSizeOn", I(14, 8, 100)}},
         {{"page", {ValueType::INTEGER, "0"}}, {"touch", {ValueType::BOOLEAN, "false"}}}},
        {ZBControlType::GRID,
         "grid",
         true,
         false,
         {{"gridType", I(4)},
          {"gridX", I(2, 1, 20)},
          {"gridY", I(2, 1, 20)},
          {"gridStart", I(0, 0, 3)},
          {"gridOrder", I(0, 0, 1)},
          {"gridNaming", I(0, 0, 2)},
          {"grabFocus", B(true)},
          {"background", B(true)},
          {"exclusive", B(false)}},
         {{"touch", {ValueType::BOOLEAN, "false"}}}},
    };
}

class ZBControlTableTest : public ::testing::TestWithParam<TypeCase> {};

// Builds the full expected table first and then compares in two passes, names before contents, so
// that a missing or extra property shows up as a difference between lists.
TEST_P(ZBControlTableTest, PropertiesAndValuesOfANewControl) {
    const TypeCase& c = GetParam();
    ZBControl::Ptr control = Make(c.type);

    PropTable expected = Common(c.name, c.interactive);
    for (const auto& [name, prop] : c.own) {
        auto it = expected.find(name);
        // New names bring their type, text and bounds along. For a known name the type is kept as
        // well as the bounds, so an own entry can't change the type of a common property.
        if (it == expected.end()) {
            expected.emplace(name, prop);
        } else {
            it->second.text = prop.text; // an existing property keeps its bounds
        }
    }

    std::vector<std::string> names;
    for (const auto& entry : control->GetProperties())
        names.push_back(entry.first);
    std::vector<std::string> expectedNames;
    for (const auto& entry : expected)
        expectedNames.push_back(entry.first);
    // Upper case sorts before lower case, so the pager's "tabLabels" comes before "tabbar".
    EXPECT_EQ(names, expectedNames); // byte-wise name order

    for (const auto& [name, prop] : expected) {
        SCOPED_TRACE(name);
        auto it = control->GetProperties().find(name);
        // Must be an ASSERT, since the iterator is dereferenced right after and the end iterator
        // may not be.
        ASSERT_NE(it, control->GetProperties().end());
        const ZBTypedVar& cell = it->second;
        EXPECT_EQ(cell.GetType(), prop.type);
        EXPECT_EQ(cell.ToString(), prop.text);
        // Integer bounds are checked on cells of other types too. Those, and integers listed
        // without bounds, must report the whole int32 range.
        if (prop.type == ValueType::INTEGER && !std::isnan(prop.lo)) {
            EXPECT_EQ(cell.GetIntMin(), int32_t(prop.lo));
            EXPECT_EQ(cell.GetIntMax(), int32_t(prop.hi));
        } else {
            EXPECT_EQ(cell.GetIntMin(), std::numeric_limits<int32_t>::min());
            EXPECT_EQ(cell.GetIntMax(), std::numeric_limits<int32_t>::max());
        }
        // The same rule for float bounds, where the default is 0 to 1 and not the full range. An
        // integer property therefore also reports 0 and 1 here; cornerRadius, with 0 to 10, is the
        // one entry that takes the first branch.
        if (prop.type == ValueType::FLOAT && !std::isnan(prop.lo)) {
            EXPECT_EQ(cell.GetFloatMin(), float(prop.lo));
            EXPECT_EQ(cell.GetFloatMax(), float(prop.hi));
        } else {
            EXPECT_EQ(cell.GetFloatMin(), 0.0f);
            EXPECT_EQ(cell.GetFloatMax(), 1.0f);
        }
    }

    std::vector<std::string> valueNames;
    for (const auto& entry : control->GetValueMap())
        valueNames.push_back(entry.first);
    std::vector<std::string> expectedValueNames;
    for (const auto& entry : c.values)
        expectedValueNames.push_back(entry.first);
    EXPECT_EQ(valueNames, expectedValueNames);
    for (const auto& [key, val] : c.values) {
        SCOPED_TRACE(key);
        const ZBControlValue& value = control->GetValueMap().at(key);
        EXPECT_EQ(value.GetType(), val.type);
        EXPECT_EQ(value.ToString(ValueField::CURRENT), val.text);
        // Current and default start out equal, so a new control is already at its default.
        EXPECT_EQ(value.ToString(ValueField::DEFAULT), val.text);
        EXPECT_EQ(value.GetDefaultPull(), 0);
        EXPECT_FALSE(value.IsLocked());
        // Just the "text" value of label and text controls ties current to default; the effect is
        // shown by LabelTextFollowsItsDefault.
        EXPECT_EQ(value.IsLockedDefaultCurrent(), key == "text");
    }

    EXPECT_EQ(control->IsSquare(), c.square);
    EXPECT_EQ(control->GetType(), c.type);
    // A new control counts as changed, which is why tests that watch this flag clear it first.
    EXPECT_TRUE(control->IsChanged());
    EXPECT_EQ(control->GetTouchCount(), 0);
    EXPECT_EQ(control->GetDrivingPointer(), -1);
    EXPECT_EQ(control->GetMinWidth(), 10.0f);
    EXPECT_EQ(control->GetParent(), nullptr);
    EXPECT_TRUE(control->GetChildren().empty());
    // The id differs for each control, so its length is all that can be compared here.
    EXPECT_EQ(control->GetID().size(), 36u);
}

// GoogleTest accepts letters, digits and underscores in a generated name and needs each to be
// unique; the type names meet both rules.
INSTANTIATE_TEST_SUITE_P(AllTypes, ZBControlTableTest, ::testing::ValuesIn(TypeCases()),
                         [](const auto& info) { return info.param.name; });

// A type code outside the table still gives a usable control. It takes the name "box" but is
// interactive, which a real box is not, so the fallback is not simply the box entry.
TEST(ZBControl, UnknownTypeGetsCommonPropertiesAndTouch) {
    ZBControl::Ptr control = Make(static_cast<ZBControlType::Type>(55));
    EXPECT_EQ(control->GetProperties().size(), Common("box", true).size());
    EXPECT_EQ(control->GetPropertyString("name", ""), "box");
    EXPECT_TRUE(control->GetPropertyBool("interactive", false));
    ASSERT_EQ(control->GetValueMap().size(), 1u);
    EXPECT_EQ(control->GetValueMap().begin()->first, "touch");
}

// The values are passed as float even for integer properties, and the result of SetProperty is
// judged after clamping. Writing 0 to shape gives 1, which it already holds, so nothing changed;
// writing 9 gives 6 and counts as a change.
TEST(ZBControl, WritesAreClampedToTheTableBounds) {
    struct Case {
        ZBControlType::Type type;
        std::string name;
        float value;
        bool changed;
        std::string stored;
    } cases[] = {
        {ZBControlType::BOX, "shape", 0.0f, false, "1"},
        {ZBControlType::BOX, "shape", 9.0f, true, "6"},
        {ZBControlType::LABEL, "textSize", 300.0f, true, "100"},
        {ZBControlType::FADER, "responseFactor", 0.5f, true, "1"},
        {ZBControlType::BOX, "cornerRadius", 11.0f, true, "10"},
        {ZBControlType::RADIO, "steps", 1.0f, true, "2"},
        {ZBControlType::PAGER, "tabbarSize", 5.0f, true, "10"},
    };
    for (const auto& c : cases) {
        ZBControl::Ptr control = Make(c.type);
        EXPECT_EQ(control->SetProperty(c.name, c.value), c.changed) << c.name;
        EXPECT_EQ(control->GetPropertyString(c.name, ""), c.stored) << c.name;
    }
}

TEST(ZBControl, LabelTextFollowsItsDefault) {
    ZBControl::Ptr label = Make(ZBControlType::LABEL);
    ZBControlValue& text = label->GetValueMap().at("text");
    // Writes the default alone; the current value moves with it because a label's text has the two
    // tied together.
    EXPECT_TRUE(text.Set(std::string("Hello"), ValueField::DEFAULT));
    EXPECT_EQ(text.ToString(ValueField::CURRENT), "Hello");
}

// A pager that has never had a page allows page numbers up to 1, so 5 is cut to 1. Once pages come
// and go the limit follows their count, down to 0 when the last is removed.
TEST(ZBControl, PagerPageIsBoundedBeforePages) {
    ZBControl::Ptr pager = Make(ZBControlType::PAGER);
    pager->SetValue("page", 5, ZBValueSource::NONE);
    EXPECT_EQ(pager->GetValueInt("page"), 1);
}

TEST(ZBControl, ValueOrderPutsTouchLast) {
    ZBControl::Ptr xy = Make(ZBControlType::XY);
    // A key that merely begins with "touch" must sort as an ordinary name, ahead of "x".
    xy->GetValueMap().emplace("touchpad", ZBControlValue(ValueType::FLOAT));
    xy->GetValueMap().emplace("a", ZBControlValue(ValueType::FLOAT));
    std::vector<std::string> keys;
    for (const auto& entry : xy->GetValueMap())
        keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "touchpad", "x", "y", "touch"}));
    ZBValueKeyLess less;
    // An ordered map needs a key never to be less than itself; with the special case for "touch"
    // that is easily broken.
    EXPECT_FALSE(less("touch", "touch"));
    EXPECT_TRUE(less("zzz", "touch"));
    EXPECT_TRUE(less("touc", "touchpad"));
}

// --- Identity, copies and lifetime

TEST(ZBControl, IdsAreUniqueAndCopiesGetNewOnes) {
    // The tree has four controls on three levels: a holds a fader and b, and b holds a button. A
    // copy that stopped at the direct children would miss the button.
    ZBControl::Ptr a = Make(ZBControlType::GROUP);
    ZBControl::Ptr b = Make(ZBControlType::GROUP);
    EXPECT_NE(a->GetID(), b->GetID());
    // An id given to the constructor is kept as it is.
    EXPECT_EQ(ZBControl(ZBControlType::BOX, kFrame, kColor, "fixed-id").GetID(), "fixed-id");

    a->AddChild(Make(ZBControlType::FADER));
    a->AddChild(b);
    b->AddChild(Make(ZBControlType::BUTTON));
    ZBControl::Ptr copy(new ZBControl(*a));

    std::set<std::string> ids;
    // A std::function, because a lambda held in an auto variable can't call itself by name. It
    // captures itself by reference and so must not outlive this scope.
    std::function<void(const ZBControl&)> collect = [&](const ZBControl& c) {
        ids.insert(c.GetID());
        for (const auto& child : c.GetChildren())
            collect(*child);
    };
    collect(*a);
    collect(*copy);
    EXPECT_EQ(ids.size(), 8u); // four controls each, no id shared
    EXPECT_EQ(copy->GetParent(), nullptr);
    ASSERT_EQ(copy->GetChildren().size(), 2u);
    // Copied children must point to the copy; a plain copy of the link would leave them attached
    // to the source tree.
    EXPECT_EQ(copy->GetChildren()[1]->GetParent(), copy.get());
    EXPECT_EQ(copy->GetChildren()[1]->GetChildren()[0]->GetType(), ZBControlType::BUTTON);
}

TEST(ZBControl, CopyTakesPropertiesValuesAndMessages) {
    ZBControl::Ptr fader = Make(ZBControlType::FADER);
    fader->SetProperty("gridSteps", 50);
    fader->SetProperty("script", std::string("function init() end"));
    fader->SetValue("x", 0.25f, ZBValueSource::NONE);
    fader->GetValueMap().at("x").SetDefaultPull(30);
    fader->SetTouchCount(2);
    v::RefPtr<ZBMIDIMessageDesc> midi(new ZBMIDIMessageDesc(v::MIDIMessage::CONTROLCHANGE));
    // Set on the source alone to show two things below: the copy drops the path, and comparing
    // descriptions ignores it, since the two still count as equal.
    midi->mInsertPath = {1, 2};
    fader->GetMIDIMessages().push_back(midi);
    fader->GetOSCMessages().push_back(v::RefPtr<ZBOSCMessageDesc>(new ZBOSCMessageDesc()));
    fader->GetLocalMessages().push_back(v::RefPtr<ZBLocalMessageDesc>(new ZBLocalMessageDesc()));
    fader->GetGamePadMessages().push_back(v::RefPtr<ZBGamePadMessageDesc>(new ZBGamePadMessageDesc()));
    bool notified = false;
    struct Listener {
        bool* flag;
        bool On(void*, ZBValueEventData&) {
            *flag = true;
            return false;
        }
    } listener{&notified};
    // The handler holds the address of the local listener, so the listener has to exist for as
    // long as the event may be raised.
    fader->GetValueEvent().AddHandler(v::EventHandler<Listener, ZBValueEventData>(&listener, &Listener::On));

    ZBControl copy(*fader);
    EXPECT_EQ(copy.GetPropertyInt("gridSteps", 0), 50);
    // The upper bound comes along with the number, so later writes to the copy are still limited
    // to 100.
    EXPECT_EQ(copy.GetProperties().at("gridSteps").GetIntMax(), 100);
    EXPECT_EQ(copy.GetValueFloat("x"), 0.25f);
    EXPECT_EQ(copy.GetValueMap().at("x").GetDefaultPull(), 30);
    // The source had two touches. Touch state belongs to the live control and starts again at 0 in
    // the copy.
    EXPECT_EQ(copy.GetTouchCount(), 0);
    // The script has to reach the copy's own runtime and not just its property table.
    EXPECT_EQ(copy.GetScriptRuntime().GetSource(), "function init() end");
    ASSERT_EQ(copy.GetMIDIMessages().size(), 1u);
    // Descriptions are duplicated and not shared, so editing one in the copy leaves the source's
    // message alone.
    EXPECT_NE(copy.GetMIDIMessages()[0].get(), midi.get());
    EXPECT_TRUE(*copy.GetMIDIMessages()[0] == *midi);
    EXPECT_TRUE(copy.GetMIDIMessages()[0]->mInsertPath.empty());
    EXPECT_EQ(copy.GetOSCMessages().size(), 1u);
    EXPECT_EQ(copy.GetLocalMessages().size(), 1u);
    EXPECT_EQ(copy.GetGamePadMessages().size(), 1u);
    // The value event's handlers stay with the source.
    copy.SetValue("x", 0.5f, ZBValueSource::NONE);
    EXPECT_FALSE(notified);
    EXPECT_EQ(copy.GetValueEvent().CountHandlers(), 0u);
}

TEST(ZBControl, CopyOfPagerKeepsItsPages) {
    ZBControl::Ptr pager = Make(ZBControlType::PAGER);
    for (int i = 0; i < 3; ++i)
        pager->AddChild(Make(ZBControlType::GROUP));
    ZBControl::Ptr copy(new ZBControl(*pager));
    ASSERT_EQ(copy->GetChildren().size(), 3u);
    for (const auto& page : copy->GetChildren()) {
        EXPECT_EQ(page->GetParent(), copy.get());
        // The pager turned the outline off when each page was added, and the copied pages must
        // keep that.
        EXPECT_FALSE(page->GetPropertyBool("outline", true));
    }
    // With three pages the last index is 2, so 5 is cut to 2. The limit of a pager without pages
    // would have given 1, which shows that the copied pages are counted.
    copy->SetValue("page", 5, ZBValueSource::NONE);
    EXPECT_EQ(copy->GetValueInt("page"), 2);
}

// Parents own children, while the links back to a parent and from a message to its target hold no
// count. Otherwise parent and child would keep each other alive.
TEST(ZBControl, WeakLinksEmptyWhenTheControlDies) {
    ZBControl::Ptr parent = Make(ZBControlType::GROUP);
    ZBControl::Ptr child = Make(ZBControlType::FADER);
    parent->AddChild(child);
    v::Link<ZBControl> link(parent.get());
    ZBLocalMessageDesc local;
    local.mTarget = parent.get();
    EXPECT_EQ(child->GetParent(), parent.get());
    // Drops the last reference to the group. The fader survives because the test holds its own
    // pointer, and its count falls to 1 as the dying parent lets go.
    parent.reset();
    EXPECT_EQ(link.Get(), nullptr);
    EXPECT_EQ(local.mTarget.Get(), nullptr);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetRefCount(), 1);
}

// --- Tree

TEST(ZBControl, ContainerRules) {
    ZBControl::Ptr pager = Make(ZBControlType::PAGER);
    // New controls start as changed, so without this the refused child below could not be told
    // from an accepted one.
    pager->SetChanged(false);
    // A pager takes groups only out of the types tried here. The button is turned away silently,
    // with no exception and no change mark.
    pager->AddChild(Make(ZBControlType::BUTTON));
    EXPECT_TRUE(pager->GetChildren().empty());
    EXPECT_FALSE(pager->IsChanged());

    ZBControl::Ptr page = Make(ZBControlType::GROUP);
    pager->AddChild(page);
    pager->AddChild(Make(ZBControlType::GROUP));
    EXPECT_TRUE(pager->IsChanged());
    EXPECT_FALSE(page->GetPropertyBool("outline", true));
    // Two pages give a top index of 1, which is also the limit of a new pager, so it is the later
    // drop to 0 that proves the update.
    EXPECT_EQ(pager->GetValueMap().at("page").GetCurrent().GetIntMax(), 1);

    pager->RemoveChild(page.get());
    // After the first removal the other group has moved to index 0. Removing it empties the pager.
    pager->RemoveChild(pager->GetChildren()[0].get());
    EXPECT_EQ(page->GetParent(), nullptr);
    EXPECT_EQ(pager->GetValueMap().at("page").GetCurrent().GetIntMax(), 0);
    pager->RemoveChild(page.get()); // not a child any more: nothing

    ZBControl::Ptr fader = Make(ZBControlType::FADER);
    fader->AddChild(Make(ZBControlType::BOX));
    EXPECT_TRUE(fader->GetChildren().empty());

    ZBControl::Ptr group = Make(ZBControlType::GROUP);
    group->AddChild(Make(ZBControlType::FADER));
    // Inserting at 0 pushes the fader to index 1. An index is a position among siblings, and a
    // control without a parent reports -1.
    group->InsertChild(Make(ZBControlType::BUTTON), 0);
    ASSERT_EQ(group->GetChildren().size(), 2u);
    EXPECT_EQ(group->GetChildren()[0]->GetType(), ZBControlType::BUTTON);
    EXPECT_EQ(group->GetChildren()[1]->GetIndex(), 1);
    EXPECT_EQ(group->GetIndex(), -1);
    EXPECT_THROW(group->AddChild(ZBControl::Ptr()), Poco::NullPointerException);
}

// --- Properties

TEST(ZBControl, SetPropertyCreatesAndWrites) {
    ZBControl::Ptr label = Make(ZBControlType::LABEL);
    label->SetChanged(false);
    // A name the control lacks is created with the type of the argument and, for an integer, with
    // no limit beyond int32. Writing the same number again reports no change.
    EXPECT_TRUE(label->SetProperty("custom", 7));
    EXPECT_TRUE(label->IsChanged());
    const ZBTypedVar& custom = label->GetProperties().at("custom");
    EXPECT_EQ(custom.GetType(), ValueType::INTEGER);
    EXPECT_EQ(custom.GetIntMin(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(custom.GetIntMax(), std::numeric_limits<int32_t>::max());
    EXPECT_FALSE(label->SetProperty("custom", 7));

    EXPECT_TRUE(label->SetProperty("textSize", 200));
    EXPECT_EQ(label->GetPropertyInt("textSize", 0), 100);
    EXPECT_TRUE(label->SetProperty("textAlignH", ZBOutlineStyle::CORNERS)); // enumerations write their code
    EXPECT_EQ(label->GetPropertyInt("textAlignH", ZBOutlineStyle::FULL), 1);
    // A missing property returns the code of the fallback enumeration value; in the read before it
    // the property exists, so the fallback FULL plays no part.
    EXPECT_EQ(label->GetPropertyInt("nothing", ZBOutlineStyle::EDGES), 2);
    // The third argument picks a component by position, 3 being alpha, which the path "color.a"
    // then reads back.
    EXPECT_TRUE(label->SetProperty("color", 0.5f, 3));
    EXPECT_EQ(label->GetPropertyFloat("color.a", 0.0f), 0.5f);

    // In C++ a string literal converts to bool more readily than to std::string, so this would
    // catch the text landing in a bool overload.
    EXPECT_TRUE(label->SetProperty("newText", "abc"));
    EXPECT_EQ(label->GetProperties().at("newText").GetType(), ValueType::STRING);
    EXPECT_TRUE(label->SetProperty("newRect", v::Rectangle<float>(1, 2, 3, 4)));
    EXPECT_EQ(label->GetProperties().at("newRect").GetType(), ValueType::RECTANGLE);
}

TEST(ZBControl, ScriptPropertyReachesTheRuntime) {
    ZBControl::Ptr box = Make(ZBControlType::BOX);
    EXPECT_FALSE(box->GetScriptRuntime().IsDirty());
    box->SetProperty("script", std::string("print(1)"));
    EXPECT_EQ(box->GetScriptRuntime().GetSource(), "print(1)");
    // Setting the property hands over the source and marks it dirty. No callback exists at this
    // point, so calling INIT returns false and does not throw; a number outside the callback range
    // does throw.
    EXPECT_TRUE(box->GetScriptRuntime().IsDirty());
    EXPECT_FALSE(box->GetScriptRuntime().HasCallback(ZBScript::INIT));
    EXPECT_FALSE(box->GetScriptRuntime().Call(ZBScript::INIT));
    EXPECT_THROW(box->GetScriptRuntime().Call(9), std::out_of_range);
}

TEST(ZBControl, PropertyPaths) {
    ZBControl::Ptr root = Make(ZBControlType::GROUP, v::Rectangle<float>(0, 0, 640, 480));
    ZBControl::Ptr group = Make(ZBControlType::GROUP, v::Rectangle<float>(5, 5, 240, 120));
    ZBControl::Ptr fader = Make(ZBControlType::FADER, v::Rectangle<float>(12.7f, 3, 20, 100));
    root->AddChild(group);
    group->AddChild(fader);
    // Must differ from the fader's colour, or a path that failed to climb to the parent would go
    // unnoticed.
    group->SetProperty("color", v::ColorRGBA(0.1f, 0.2f, 0.3f, 0.5f));

    // Each "parent." climbs one level, and the letter after the property name gives the component:
    // w is 2, h is 3 and a is 3. An unknown letter, as in "frame.q", still resolves to the whole
    // property with component -1, while a missing property or parent makes the path fail.
    struct Case {
        std::string path;
        bool resolves;
        const ZBControl* control;
        std::string name;
        int component;
    } cases[] = {
        {"parent.color.a", true, group.get(), "color", 3},
        {"frame.w", true, fader.get(), "frame", 2},
        {"frame.q", true, fader.get(), "frame", -1},
        {"frame", true, fader.get(), "frame", -1},
        {"parent.parent.frame.h", true, root.get(), "frame", 3},
        {"parent.parent.parent.frame", false, nullptr, "", -1},
        {"colour.r", false, nullptr, "", -1},
        {"nothing", false, nullptr, "", -1},
        {"parent.", false, nullptr, "", -1},
    };
    for (const auto& c : cases) {
        // The outputs are set afresh for each case so that a result of the case before can't pass
        // for this one.
        const ZBControl* control = nullptr;
        std::string name;
        int component = -1;
        const ZBControl& start = *fader;
        EXPECT_EQ(start.ResolvePropertyPath(c.path, control, name, component), c.resolves) << c.path;
        // On failure the outputs are not compared, so callers should not count on their content.
        if (c.resolves) {
            EXPECT_EQ(control, c.control) << c.path;
            EXPECT_EQ(name, c.name) << c.path;
            EXPECT_EQ(component, c.component) << c.path;
        }
    }

    EXPECT_EQ(fader->GetPropertyFloat("parent.frame.w", 0.0f), 240.0f);
    EXPECT_EQ(root->GetPropertyFloat("parent.frame.w", 0.0f), 0.0f);
    // The two reads have different fallbacks on purpose: if both failed, "" and "x" would not
    // match and the test would not pass by accident.
    EXPECT_EQ(fader->GetPropertyString("parent.color", ""), group->GetPropertyString("color", "x"));
    // Colour and rectangle reads take the whole value, even through a component path.
    EXPECT_EQ(fader->GetPropertyColor("parent.color.g", v::ColorRGBA()),
              v::ColorRGBA(0.1f, 0.2f, 0.3f, 0.5f));

    // The frame has x at 12.7, and the component comes back as the integer 12: it is cut and not
    // rounded. Colour components stay float.
    const ZBTypedVar x = fader->GetProperty("frame.x");
    EXPECT_EQ(x.GetType(), ValueType::INTEGER);
    EXPECT_EQ(x.ToInt(), 12);
    EXPECT_EQ(fader->GetProperty("parent.color.g").GetType(), ValueType::FLOAT);
    // A missing property yields a float 0, so the result alone does not tell a missing one from a
    // real zero.
    const ZBTypedVar none = fader->GetProperty("nothing");
    EXPECT_EQ(none.GetType(), ValueType::FLOAT);
    EXPECT_EQ(none.ToFloat(), 0.0f);
}

// --- Values and the value event

struct Recorder {
    std::vector<ZBValueEventData> seen;
    // Returned by On; true keeps the event from reaching the handlers added later.
    bool stop = false;
    bool On(void* sender, ZBValueEventData& data) {
        seen.push_back(data);
        return stop;
    }
};

TEST(ZBControl, SetValueRaisesTheEventOncePerChange) {
    ZBControl::Ptr fader = Make(ZBControlType::FADER);
    Recorder first;
    Recorder second;
    fader->GetValueEvent().AddHandler(v::EventHandler<Recorder, ZBValueEventData>(&first, &Recorder::On));
    fader->GetValueEvent().AddHandler(v::EventHandler<Recorder, ZBValueEventData>(&second, &Recorder::On));

    // Of these four calls two raise the event. Repeating the same number and naming a value that
    // does not exist stay silent, and the text "0.75" is converted to the value's float type
    // first.
    fader->SetValue("x", 0.5f, ZBValueSource::TOUCH);
    fader->SetValue("x", 0.5f, ZBValueSource::TOUCH); // no change
    fader->SetValue("missing", 0.5f, ZBValueSource::TOUCH);
    fader->SetValue("x", std::string("0.75"), ZBValueSource::MIDI);
    ASSERT_EQ(first.seen.size(), 2u);
    EXPECT_EQ(first.seen[0].key, "x");
    EXPECT_EQ(first.seen[0].source, ZBValueSource::TOUCH);
    EXPECT_EQ(first.seen[1].source, ZBValueSource::MIDI);
    EXPECT_EQ(fader->GetValueFloat("x"), 0.75f);
    // The step from 0.5 to 0.75 reads as 1 and not as the difference 0.25.
    EXPECT_EQ(fader->GetValueMap().at("x").GetChange(), 1);

    first.stop = true; // a handler returning true ends the delivery
    fader->SetValue("x", 0.0f, ZBValueSource::OSC);
    EXPECT_EQ(first.seen.size(), 3u);
    // The second handler was added after the first, so it misses the event that the first one
    // stopped.
    EXPECT_EQ(second.seen.size(), 2u);

    // A lock blocks the write itself, so the value stays at 0 and no event is raised.
    fader->GetValueMap().at("x").SetLocked(true);
    fader->SetValue("x", 1.0f, ZBValueSource::TOUCH);
    EXPECT_EQ(first.seen.size(), 3u);
    EXPECT_EQ(fader->GetValueFloat("x"), 0.0f);
}

TEST(ZBControl, SetValueFromAnotherValueObject) {
    ZBControl::Ptr radio = Make(ZBControlType::RADIO);
    Recorder recorder;
    radio->GetValueEvent().AddHandler(v::EventHandler<Recorder, ZBValueEventData>(&recorder, &Recorder::On));
    ZBControlValue incoming(ValueType::FLOAT);
    // Has to come before Set, so that no range can cut 2.6 before it reaches the radio control.
    incoming.SetUnbounded();
    incoming.Set(2.6f);
    radio->SetValue("x", incoming, ZBValueSource::OSC);
    // The float is rounded to the nearest integer when it enters an integer value, so 2.6 becomes
    // 3.
    EXPECT_EQ(radio->GetValueInt("x"), 3);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].source, ZBValueSource::OSC);
    EXPECT_EQ(radio->GetValueString("x"), "3");
    EXPECT_FALSE(radio->GetValueBool("missing"));
}

// --- Message evaluation

struct PartCase {
    const char* name;
    // A plain integer and not the enumeration, so the table can also pass a source code that does
    // not exist.
    int32_t source;
    std::string key;
    int32_t wanted;
    // Numbers are scaled as min + number * (max - min). The number itself isn't limited to 0 to 1,
    // so an index or width may land beyond max.
    float min;
    float max;
    ValueType::Type type;
    std::string text;
};

void PrintTo(const PartCase& c, std::ostream* os) {
    *os << c.name;
}

class MessagePartTest : public ::testing::TestWithParam<PartCase> {
protected:
    // Gives the fader known numbers for the table: x 0.25, index 2, width 240, alpha 0.5, count 3
    // and flag true.
    void SetUp() override {
        root = Make(ZBControlType::GROUP);
        // Two boxes come first so that the fader's index is 2, which can't be mistaken for a
        // default of 0 or 1, nor for true.
        for (int i = 0; i < 2; ++i)
            root->AddChild(Make(ZBControlType::BOX));
        fader = Make(ZBControlType::FADER, v::Rectangle<float>(0, 0, 240, 100));
        root->AddChild(fader); // third child, index 2
        fader->SetValue("x", 0.25f, ZBValueSource::NONE);
        fader->SetProperty("color", v::ColorRGBA(0, 0, 0, 0.5f));
        fader->SetProperty("tag", std::string("hello"));
        fader->GetValueMap().emplace("count", ZBControlValue(ValueType::INTEGER));
        fader->SetValue("count", 3, ZBValueSource::NONE);
        fader->GetValueMap().emplace("flag", ZBControlValue(ValueType::BOOLEAN));
        fader->SetValue("flag", true, ZBValueSource::NONE);
    }
    // Kept as a member because a child's link to its parent holds no count; without it the tree
    // would be gone after SetUp, and the index and "parent." cases would fail.
    ZBControl::Ptr root;
    ZBControl::Ptr fader;
};

TEST_P(MessagePartTest, Evaluates) {
    const PartCase& c = GetParam();
    // The result usually has the wanted type. When the part can't be evaluated it is a boolean
    // false whatever was wanted, so callers have to look at the type.
    const ZBTypedVar value = ZBControl::GetMessagePartValue(*fader, c.source, c.key, c.wanted, c.min, c.max);
    EXPECT_EQ(value.GetType(), c.type);
    EXPECT_EQ(value.ToString(), c.text);
}

using S = ZBMessagePartSource;
using T = ValueType;

// Integers are rounded after scaling: count 3 in 1 to 2.5 gives 1 + 3 * 1.5 = 5.5, so 6, and alpha
// 0.5 in 0 to 255 gives 127.5, so 128. Index 2 in 10 to 20 gives 30. Booleans are read after
// scaling, so the range 0 to 0 turns x into false. Boolean values, text, whole colours and
// constants ignore the range. A missing key, an unknown source and a wanted colour all end as
// boolean false.
INSTANTIATE_TEST_SUITE_P(
    Table, MessagePartTest,
    ::testing::Values(
        PartCase{"value_int", S::VALUE, "x", T::INTEGER, 0, 100, T::INTEGER, "25"},
        PartCase{"value_float", S::VALUE, "x", T::FLOAT, 0, 100, T::FLOAT, "25"},
        PartCase{"value_string", S::VALUE, "x", T::STRING, 0, 100, T::STRING, "25"},
        PartCase{"value_bool", S::VALUE, "x", T::BOOLEAN, 0, 100, T::BOOLEAN, "true"},
        PartCase{"value_bool_scaled_to_zero", S::VALUE, "x", T::BOOLEAN, 0, 0, T::BOOLEAN, "false"},
        PartCase{"value_integer_value", S::VALUE, "count", T::INTEGER, 0, 1, T::INTEGER, "3"},
        PartCase{"value_integer_scaled", S::VALUE, "count", T::INTEGER, 1, 2.5f, T::INTEGER, "6"},
        PartCase{"value_bool_value_unscaled", S::VALUE, "flag", T::STRING, 5, 10, T::STRING, "true"},
        PartCase{"value_missing", S::VALUE, "nope", T::FLOAT, 0, 1, T::BOOLEAN, "false"},
        PartCase{"index_string", S::INDEX, "", T::STRING, 0, 1, T::STRING, "2"},
        PartCase{"index_float", S::INDEX, "", T::FLOAT, 10, 20, T::FLOAT, "30"},
        PartCase{"index_bool", S::INDEX, "", T::BOOLEAN, 0, 1, T::BOOLEAN, "true"},
        PartCase{"property_alpha_int", S::PROPERTY, "color.a", T::INTEGER, 0, 255, T::INTEGER, "128"},
        PartCase{"property_width_float", S::PROPERTY, "frame.w", T::FLOAT, 0, 1, T::FLOAT, "240"},
        PartCase{"property_colour_text", S::PROPERTY, "color", T::STRING, 0, 100, T::STRING, "00000080"},
        PartCase{"property_text", S::PROPERTY, "tag", T::STRING, 0, 100, T::STRING, "hello"},
        PartCase{"property_parent_width", S::PROPERTY, "parent.frame.w", T::INTEGER, 0, 0.5f, T::INTEGER,
                 "50"},
        PartCase{"property_missing", S::PROPERTY, "parent.parent.frame", T::FLOAT, 0, 1, T::BOOLEAN, "false"},
        PartCase{"constant_thousands", S::CONSTANT, "1,000", T::INTEGER, 0, 1, T::INTEGER, "1000"},
        PartCase{"constant_bad_float", S::CONSTANT, "abc", T::FLOAT, 0, 1, T::FLOAT, "0"},
        PartCase{"constant_bool", S::CONSTANT, "on", T::BOOLEAN, 0, 1, T::BOOLEAN, "true"},
        PartCase{"constant_string", S::CONSTANT, "/a/b", T::STRING, 0, 1, T::STRING, "/a/b"},
        PartCase{"wanted_colour", S::CONSTANT, "FF0000", T::COLOR, 0, 1, T::BOOLEAN, "false"},
        PartCase{"unknown_source", 9, "x", T::FLOAT, 0, 1, T::BOOLEAN, "false"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZBControl, IndexOfARootIsMinusOne) {
    ZBControl::Ptr lone = Make(ZBControlType::BOX);
    // The -1 for a control without a parent passes through the scaling like any other index.
    EXPECT_EQ(ZBControl::GetMessagePartValue(*lone, S::INDEX, "", T::INTEGER, 0, 1).ToInt(), -1);
}

TEST(ZBControl, MakeMIDIMessage) {
    ZBControl::Ptr group = Make(ZBControlType::GROUP);
    ZBControl::Ptr button = Make(ZBControlType::BUTTON);
    // Put in first so that the button gets index 1, which the channel slot uses further down.
    group->AddChild(Make(ZBControlType::BOX));
    group->AddChild(button);
    ZBMIDIMessageDesc note(v::MIDIMessage::NOTE_ON);
    // Slots 0, 1 and 2 stand for channel, first and second data byte. A slot left at its initial
    // type takes the fixed number stored in mMessage, so 60 and channel 0 go out unchanged.
    note.mMessage.mData1 = 60;
    note.mValues[2].type = S::VALUE;
    note.mValues[2].key = "x";
    struct Case {
        float x;
        // The slot's initial range is 0 to 127, so 0.5 gives 63.5 and rounds up to 64. At 0 the
        // message stays a NOTE_ON with a zero data byte.
        int32_t expected;
    } cases[] = {{1.0f, 127}, {0.5f, 64}, {0.0f, 0}};
    for (const auto& c : cases) {
        button->SetValue("x", c.x, ZBValueSource::NONE);
        const v::MIDIMessage m = ZBControl::MakeMIDIMessage(*button, note);
        EXPECT_EQ(m.mType, v::MIDIMessage::NOTE_ON);
        EXPECT_EQ(m.mChannel, 0);
        EXPECT_EQ(m.mData1, 60);
        EXPECT_EQ(m.mData2, c.expected) << c.x;
    }
    // Inverted range, index and property slots.
    note.mValues[2].scaleMin = 127;
    // A minimum above the maximum reverses the direction: with x at 1 the byte is 127 + 1 * (0 -
    // 127) = 0.
    note.mValues[2].scaleMax = 0;
    note.mValues[0].type = S::INDEX;
    note.mValues[1].type = S::PROPERTY;
    note.mValues[1].key = "frame.w";
    note.mValues[1].scaleMin = 0;
    // The range 0 to 1 leaves a number as it is, so the width of 100 reaches the data byte
    // unscaled.
    note.mValues[1].scaleMax = 1;
    button->SetValue("x", 1.0f, ZBValueSource::NONE);
    const v::MIDIMessage m = ZBControl::MakeMIDIMessage(*button, note);
    EXPECT_EQ(m.mChannel, 15); // index 1 scaled to 0..15
    EXPECT_EQ(m.mData1, 100);  // frame width 100
    EXPECT_EQ(m.mData2, 0);
}

TEST(ZBControl, WriteOSCMessage) {
    ZBControl::Ptr group = Make(ZBControlType::GROUP);
    ZBControl::Ptr fader = Make(ZBControlType::FADER);
    group->AddChild(fader);
    fader->SetValue("x", 0.5f, ZBValueSource::NONE);
    ZBOSCMessageDesc description;
    // The address is the text of all parts joined in order: "/fader/" and the index 0 make
    // "/fader/0".
    description.mPath = {ZBOSCMessagePart(S::CONSTANT, "/fader/"),
                         ZBOSCMessagePart(S::INDEX, "", T::INTEGER)};
    description.mArguments = {
        ZBOSCMessagePart(S::VALUE, "x", T::FLOAT, 0, 2), ZBOSCMessagePart(S::VALUE, "x", T::INTEGER, 0, 10),
        ZBOSCMessagePart(S::VALUE, "x", T::BOOLEAN), ZBOSCMessagePart(S::PROPERTY, "name", T::STRING),
        ZBOSCMessagePart(S::PROPERTY, "color", T::COLOR)};
    char buffer[1024];
    // The stream writes into the caller's buffer and does not own it, so the buffer has to outlive
    // it.
    osc::OutboundPacketStream stream(buffer, sizeof(buffer));
    ASSERT_TRUE(ZBControl::WriteOSCMessage(*fader, description, stream));
    // The parsed message points into the stream's buffer. Its checks must be finished before the
    // stream is written again below.
    osc::ReceivedMessage message(osc::ReceivedPacket(stream.Data(), stream.Size()));
    EXPECT_STREQ(message.AddressPattern(), "/fader/0");
    // Five arguments are described but four are written: the colour has no form here and is left
    // out. A true boolean is carried by its tag T alone.
    EXPECT_STREQ(message.TypeTags(), "fiTs");
    auto arg = message.ArgumentsBegin();
    // 0.5 scaled to 0 to 2 gives 1, and the integer argument scaled to 0 to 10 gives 5.
    EXPECT_EQ(arg->AsFloat(), 1.0f);
    ++arg;
    EXPECT_EQ(arg->AsInt32(), 5);
    // Two steps, to pass over the boolean that the tag string has already confirmed.
    ++arg;
    ++arg;
    EXPECT_STREQ(arg->AsString(), "fader");

    // An address of no text writes nothing.
    ZBControl::Ptr label = Make(ZBControlType::LABEL);
    label->SetValue("text", std::string(""), ZBValueSource::NONE);
    ZBOSCMessageDesc empty;
    empty.mPath = {ZBOSCMessagePart(S::VALUE, "text", T::STRING)};
    EXPECT_FALSE(ZBControl::WriteOSCMessage(*label, empty, stream));
    // The stream still held the first message before this call, so a refused message leaves it
    // empty and not with the old content.
    EXPECT_EQ(stream.Size(), 0u);
}

} // namespace
