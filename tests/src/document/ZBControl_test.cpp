/*
 * Exercises a control's property and value tables, copying, tree handling, path lookup, message
 * building, search and routing, with GoogleTest. Single controls and small trees come from Make;
 * writes then go through SetProperty and SetValue, and the results are read back as text, bounds,
 * raised events or router contents. A parameterised table fixes the expected starting state of
 * each listed type, and later tests lean on those defaults, such as the width of 100. A new
 * control is already marked changed, so tests that watch for a change clear that mark first. The
 * routing tests near the end share a fixture that places a fader in a document, and there the
 * order of set-up steps matters.
 */
#include "model/ZBControl.h"

#include "TestSupport.h"
#include "document/ZBControl_testutil.h"
#include "document/ZBDocument.h"

#include "v_base/v_Time.h"
#include "v_display/v_Redraw.h"
#include <gtest/gtest.h>

#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The numbers reappear by hand elsewhere: as the text "10;20;100;50" in Common, and as the width
// of 100 in the MIDI and search tests. Change them together.
const v::Rectangle<float> kFrame(10, 20, 100, 50);
const v::ColorRGBA kColor(0.2f, 0.4f, 0.6f, 1.0f);

// The returned pointer holds the one reference to the new control. Tests that expect GetRefCount()
// to be 1 after a parent lets go of a child depend on no other reference being kept here.
ZBControl::Ptr Make(ZBControlType::Type type, const v::Rectangle<float>& frame = kFrame) {
    return ZBControl::Ptr(new ZBControl(type, frame, kColor));
}

// --- The property and value table of every type

// The expected state of one property: type, text form and bounds (bounds left at their defaults
// when not given).
struct Prop {
    ValueType::Type type;
    std::string text;
    // NaN marks a bound as not given, because every ordinary number, 0 included, could be a real
    // bound. It has to be tested with std::isnan, since NaN compares unequal even to itself.
    double lo = std::nan("");
    double hi = std::nan("");
};

using PropTable = std::map<std::string, Prop>;

Prop B(bool b) {
    return {ValueType::BOOLEAN, b ? "true" : "false"};
}
// A double holds every 32-bit integer exactly, so casting the bounds back to int32_t in the table
// test loses nothing.
Prop I(int v, int lo, int hi) {
    return {ValueType::INTEGER, std::to_string(v), double(lo), double(hi)};
}
// Without bounds the entry means one of two things. For a name already in Common only the text is
// used and the common bounds stay; for a new name, such as "gridType", the test expects the full
// int32_t range.
Prop I(int v) {
    return {ValueType::INTEGER, std::to_string(v)};
}
Prop C(const char* hex) {
    return {ValueType::COLOR, hex};
}

// Gives the sixteen properties that the table test expects on every listed type. Only the name and
// the interactive flag vary by argument; other differences are put in by TypeCase::own. The map
// sorts by name, so the order written here has no effect.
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

// The one text serves for both the current and the default value, because a new control is
// expected to start at its default.
struct Val {
    ValueType::Type type;
    std::string text;
};

// One row of the table: what sets a type apart from Common, plus its values. The expected property
// list is Common with own merged over it. A fader adds ten new names to the sixteen and ends with
// 26; a radial replaces two and adds seven, which makes 23.
struct TypeCase {
    ZBControlType::Type type;
    std::string name;
    bool interactive;
    bool square;
    PropTable own; // entries for existing names replace value only: bounds of the common entry stay
    std::vector<std::pair<std::string, Val>> values; // in map order
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in failure
// messages; otherwise it would dump the bytes of the struct.
void PrintTo(const TypeCase& c, std::ostream* os) {
    *os << c.name;
}

// The last two digits are alpha: elsewhere in these tests a black of alpha 0.5 is written as
// "00000080".
const std::string kGridGrey = "00000040";

// Builds the rows from which the suite below is generated. A type added here needs its values
// listed in the order the value map keeps, with "touch" last, because the test compares the key
// lists position by position.
std::vector<TypeCase> TypeCases() {
    // These three entries are shared by several rows, so an edit here changes the expectation for
    // each type that uses them. Responses, for example, appear in the fader, xy, radial and
    // encoder rows.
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

// Needs no state of its own: each run makes a fresh control from its parameter.
class ZBControlTableTest : public ::testing::TestWithParam<TypeCase> {};

// Merges the expected table first, then compares the set of names, then each cell, and last the
// values and general state. The names are compared as whole lists, so a surplus property on the
// control fails as surely as one that is lacking.
TEST_P(ZBControlTableTest, PropertiesAndValuesOfANewControl) {
    const TypeCase& c = GetParam();
    ZBControl::Ptr control = Make(c.type);

    PropTable expected = Common(c.name, c.interactive);
    for (const auto& [name, prop] : c.own) {
        auto it = expected.find(name);
        // The two cases differ in bounds. The box row gives "outline" without bounds and replaces
        // only its text, while the radio row's "steps" is new and brings its own range of 2 to 20.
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
    EXPECT_EQ(names, expectedNames); // byte-wise name order

    for (const auto& [name, prop] : expected) {
        SCOPED_TRACE(name);
        auto it = control->GetProperties().find(name);
        // Stops before the iterator is dereferenced below. The list comparison above is an EXPECT,
        // so the test can arrive here with a name that the control lacks.
        ASSERT_NE(it, control->GetProperties().end());
        const ZBTypedVar& cell = it->second;
        EXPECT_EQ(cell.GetType(), prop.type);
        EXPECT_EQ(cell.ToString(), prop.text);
        // Integer bounds are checked on each cell, whatever its type. Only an INTEGER entry with
        // given bounds may be narrowed; all the others must report the full int32_t range.
        if (prop.type == ValueType::INTEGER && !std::isnan(prop.lo)) {
            EXPECT_EQ(cell.GetIntMin(), int32_t(prop.lo));
            EXPECT_EQ(cell.GetIntMax(), int32_t(prop.hi));
        } else {
            EXPECT_EQ(cell.GetIntMin(), std::numeric_limits<int32_t>::min());
            EXPECT_EQ(cell.GetIntMax(), std::numeric_limits<int32_t>::max());
        }
        // The same rule for float bounds, whose default is 0 to 1 rather than the whole range. Of
        // the entries in Common, "cornerRadius" is the FLOAT with bounds of its own, 0 to 10.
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
    // Compared in iteration order, so this also checks that "touch" comes after the other keys,
    // although "x" and "y" would follow it alphabetically.
    EXPECT_EQ(valueNames, expectedValueNames);
    for (const auto& [key, val] : c.values) {
        SCOPED_TRACE(key);
        const ZBControlValue& value = control->GetValueMap().at(key);
        EXPECT_EQ(value.GetType(), val.type);
        EXPECT_EQ(value.ToString(ValueField::CURRENT), val.text);
        EXPECT_EQ(value.ToString(ValueField::DEFAULT), val.text);
        EXPECT_EQ(value.GetDefaultPull(), 0);
        EXPECT_FALSE(value.IsLocked());
        // Only the "text" value ties its current state to its default; a write to the default then
        // shows in the current value too, as the label test further down relies on.
        EXPECT_EQ(value.IsLockedDefaultCurrent(), key == "text");
    }

    EXPECT_EQ(control->IsSquare(), c.square);
    EXPECT_EQ(control->GetType(), c.type);
    // A control counts as changed from the moment it is made. Tests that look for a later change
    // must call SetChanged(false) first or they would pass without one.
    EXPECT_TRUE(control->IsChanged());
    EXPECT_EQ(control->GetTouchCount(), 0);
    EXPECT_EQ(control->GetDrivingPointer(), -1);
    EXPECT_EQ(control->GetMinWidth(), 10.0f);
    EXPECT_EQ(control->GetParent(), nullptr);
    EXPECT_TRUE(control->GetChildren().empty());
    // The id differs from control to control, so only its length can be compared here.
    EXPECT_EQ(control->GetID().size(), 36u);
}

// The last argument turns the type name into the suffix of the test name. GoogleTest requires
// these names to be unique and made of letters, digits and underscores, which holds for the names
// in the table.
INSTANTIATE_TEST_SUITE_P(AllTypes, ZBControlTableTest, ::testing::ValuesIn(TypeCases()),
                         [](const auto& info) { return info.param.name; });

// A type code without a table of its own still yields a usable control: it is named "box", yet it
// is interactive, unlike a real BOX. Common is called only for its size here, which does not
// depend on the arguments.
TEST(ZBControl, UnknownTypeGetsCommonPropertiesAndTouch) {
    ZBControl::Ptr control = Make(static_cast<ZBControlType::Type>(55));
    EXPECT_EQ(control->GetProperties().size(), Common("box", true).size());
    EXPECT_EQ(control->GetPropertyString("name", ""), "box");
    EXPECT_TRUE(control->GetPropertyBool("interactive", false));
    ASSERT_EQ(control->GetValueMap().size(), 1u);
    EXPECT_EQ(control->GetValueMap().begin()->first, "touch");
}

// The return value compares what is stored before and after clamping, not what was asked for.
// Writing 0 to "shape" clamps to 1, which is already there, so it returns false; writing 9 stores
// 6 and returns true.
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
        // A new control for each case, so that the changed flag is measured against the default
        // and not against what an earlier case stored.
        ZBControl::Ptr control = Make(c.type);
        EXPECT_EQ(control->SetProperty(c.name, c.value), c.changed) << c.name;
        EXPECT_EQ(control->GetPropertyString(c.name, ""), c.stored) << c.name;
    }
}

TEST(ZBControl, LabelTextFollowsItsDefault) {
    ZBControl::Ptr label = Make(ZBControlType::LABEL);
    ZBControlValue& text = label->GetValueMap().at("text");
    // Only the default is written here. The current value follows because "text" has its current
    // value locked to the default.
    EXPECT_TRUE(text.Set(std::string("Hello"), ValueField::DEFAULT));
    EXPECT_EQ(text.ToString(ValueField::CURRENT), "Hello");
}

// A pager without pages still bounds its page value, at 1, so the 5 is cut down to that. Once
// pages have been added or removed, the bound becomes the page count less one, and 0 when the last
// page has gone.
TEST(ZBControl, PagerPageIsBoundedBeforePages) {
    ZBControl::Ptr pager = Make(ZBControlType::PAGER);
    pager->SetValue("page", 5, ZBValueSource::NONE);
    EXPECT_EQ(pager->GetValueInt("page"), 1);
}

// The value map has its own key order: "touch" after everything else, the other keys by their
// bytes. "touchpad" checks that the special case matches the whole key and not just its first five
// letters.
TEST(ZBControl, ValueOrderPutsTouchLast) {
    ZBControl::Ptr xy = Make(ZBControlType::XY);
    xy->GetValueMap().emplace("touchpad", ZBControlValue(ValueType::FLOAT));
    xy->GetValueMap().emplace("a", ZBControlValue(ValueType::FLOAT));
    std::vector<std::string> keys;
    for (const auto& entry : xy->GetValueMap())
        keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "touchpad", "x", "y", "touch"}));
    ZBValueKeyLess less;
    // A key must not be less than itself, or an ordered map would take "touch" for two different
    // keys. The rule that puts "touch" last therefore needs an exception for the pair of equals.
    EXPECT_FALSE(less("touch", "touch"));
    EXPECT_TRUE(less("zzz", "touch"));
    EXPECT_TRUE(less("touc", "touchpad"));
    // Bytes compare unsigned, then the shorter name first, as the strings themselves compare.
    EXPECT_TRUE(less("z", "\xC3\xA9"));
    // The first byte is 0xC3, which is 195 unsigned against 122 for "z". Read as a signed char it
    // would be -61, and the order would turn round.
    EXPECT_FALSE(less("\xC3\xA9", "z"));
    EXPECT_TRUE(less("ab", "abc"));
    EXPECT_FALSE(less("b", "abc"));
    EXPECT_FALSE(less("x", "x"));
}

// --- Identity, copies and lifetime

TEST(ZBControl, IdsAreUniqueAndCopiesGetNewOnes) {
    // The tree is a group holding a fader and a second group, which in turn holds a button: two
    // levels, so that a copy that stopped at the direct children would be noticed.
    ZBControl::Ptr a = Make(ZBControlType::GROUP);
    ZBControl::Ptr b = Make(ZBControlType::GROUP);
    EXPECT_NE(a->GetID(), b->GetID());
    // An id handed to the constructor is used as it stands instead of a generated one.
    EXPECT_EQ(ZBControl(ZBControlType::BOX, kFrame, kColor, "fixed-id").GetID(), "fixed-id");

    a->AddChild(Make(ZBControlType::FADER));
    a->AddChild(b);
    b->AddChild(Make(ZBControlType::BUTTON));
    ZBControl::Ptr copy(new ZBControl(*a));

    std::set<std::string> ids;
    // A std::function, because a lambda assigned to auto cannot call itself by name. The set drops
    // repeated ids, so an id shared between original and copy would give fewer than eight entries.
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
    // Parents inside the copy must be the copied controls. If they were taken over as they are,
    // the copied subtree would still point into the original.
    EXPECT_EQ(copy->GetChildren()[1]->GetParent(), copy.get());
    EXPECT_EQ(copy->GetChildren()[1]->GetChildren()[0]->GetType(), ZBControlType::BUTTON);
}

// Sets something in each group of state a control has, then checks which groups travel with a
// copy. Properties, bounds, values, pull and message descriptions do; the touch count, the insert
// paths and the event handlers do not.
TEST(ZBControl, CopyTakesPropertiesValuesAndMessages) {
    ZBControl::Ptr fader = Make(ZBControlType::FADER);
    fader->SetProperty("gridSteps", 50);
    fader->SetProperty("script", std::string("function init() end"));
    fader->SetValue("x", 0.25f, ZBValueSource::NONE);
    fader->GetValueMap().at("x").SetDefaultPull(30);
    fader->SetTouchCount(2);
    v::RefPtr<ZBMIDIMessageDesc> midi(new ZBMIDIMessageDesc(v::MIDIMessage::CONTROLCHANGE));
    // Gives the source message a place in a routing tree. The copy must come without one, because
    // that place belongs to the source message only.
    midi->SetInsertPath({1, 2});
    fader->GetMIDIMessages().push_back(midi);
    fader->GetOSCMessages().push_back(v::RefPtr<ZBOSCMessageDesc>(new ZBOSCMessageDesc()));
    fader->GetLocalMessages().push_back(v::RefPtr<ZBLocalMessageDesc>(new ZBLocalMessageDesc()));
    fader->GetGamePadMessages().push_back(v::RefPtr<ZBGamePadMessageDesc>(new ZBGamePadMessageDesc()));
    bool notified = false;
    // Raises a flag when the source's event fires. The handler keeps the address of this local
    // object, and the flag must stay false when only the copy is written to.
    struct Listener {
        bool* flag;
        bool On(void*, ZBValueEventData&) {
            *flag = true;
            return false;
        }
    } listener{&notified};
    fader->GetValueEvent().AddHandler(v::EventHandler<Listener, ZBValueEventData>(&listener, &Listener::On));

    ZBControl copy(*fader);
    EXPECT_EQ(copy.GetPropertyInt("gridSteps", 0), 50);
    // The bounds come along with the value, so a later write to the copy is clamped as on the
    // source.
    EXPECT_EQ(copy.GetProperties().at("gridSteps").GetIntMax(), 100);
    EXPECT_EQ(copy.GetValueFloat("x"), 0.25f);
    EXPECT_EQ(copy.GetValueMap().at("x").GetDefaultPull(), 30);
    EXPECT_EQ(copy.GetTouchCount(), 0);
    // The copied script text has to reach the copy's own runtime as well, not just its property
    // table.
    EXPECT_EQ(copy.GetScriptRuntime().GetSource(), "function init() end");
    ASSERT_EQ(copy.GetMIDIMessages().size(), 1u);
    // A different object with equal content: the descriptions are cloned, so editing the copy's
    // message leaves the source's alone. Equality here ignores the insert path, since one side has
    // {1, 2} and the other has none.
    EXPECT_NE(copy.GetMIDIMessages()[0].get(), midi.get());
    EXPECT_TRUE(*copy.GetMIDIMessages()[0] == *midi);
    EXPECT_TRUE(copy.GetMIDIMessages()[0]->GetInsertPath().empty());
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
        // A GROUP starts with its outline on, and becoming a page turns it off. The copy must keep
        // it off.
        EXPECT_FALSE(page->GetPropertyBool("outline", true));
    }
    copy->SetValue("page", 5, ZBValueSource::NONE);
    // Three pages make 2 the highest page, so the bound on the copied page value matches the
    // copied pages and 5 is stored as 2.
    EXPECT_EQ(copy->GetValueInt("page"), 2);
}

// The link, the message target and the child's parent pointer all refer to the parent without
// keeping it alive, so each must read null once its last reference is dropped.
TEST(ZBControl, WeakLinksEmptyWhenTheControlDies) {
    ZBControl::Ptr parent = Make(ZBControlType::GROUP);
    ZBControl::Ptr child = Make(ZBControlType::FADER);
    parent->AddChild(child);
    v::Link<ZBControl> link(parent.get());
    ZBLocalMessageDesc local;
    local.SetTarget(parent.get());
    EXPECT_EQ(child->GetParent(), parent.get());
    // This releases the only reference, because none of the three links above counts as one. The
    // child survives because the test still holds it.
    parent.reset();
    EXPECT_EQ(link.Get(), nullptr);
    EXPECT_EQ(local.GetTarget(), nullptr);
    EXPECT_EQ(child->GetParent(), nullptr);
    // The parent's reference went with the parent; the remaining one is the local variable.
    EXPECT_EQ(child->GetRefCount(), 1);
}

// --- Tree

TEST(ZBControl, ContainerRules) {
    ZBControl::Ptr pager = Make(ZBControlType::PAGER);
    pager->SetChanged(false);
    // A pager takes only GROUP controls. Anything else is dropped silently and does not even mark
    // the pager changed, so callers cannot learn of it from an exception.
    pager->AddChild(Make(ZBControlType::BUTTON));
    EXPECT_TRUE(pager->GetChildren().empty());
    EXPECT_FALSE(pager->IsChanged());

    ZBControl::Ptr page = Make(ZBControlType::GROUP);
    pager->AddChild(page);
    pager->AddChild(Make(ZBControlType::GROUP));
    EXPECT_TRUE(pager->IsChanged());
    // The pager switched this off when it took the group in as a page.
    EXPECT_FALSE(page->GetPropertyBool("outline", true));
    // The page value is bounded by the number of pages less one: two pages give 1.
    EXPECT_EQ(pager->GetValueMap().at("page").GetCurrent().GetIntMax(), 1);

    pager->RemoveChild(page.get());
    // The first removal shifted the other page to place 0, so this takes out the last one. The
    // bound then stays at 0 instead of dropping to -1.
    pager->RemoveChild(pager->GetChildren()[0].get());
    EXPECT_EQ(page->GetParent(), nullptr);
    EXPECT_EQ(pager->GetValueMap().at("page").GetCurrent().GetIntMax(), 0);
    pager->RemoveChild(page.get()); // not a child any more: nothing

    ZBControl::Ptr fader = Make(ZBControlType::FADER);
    fader->AddChild(Make(ZBControlType::BOX));
    EXPECT_TRUE(fader->GetChildren().empty());

    ZBControl::Ptr group = Make(ZBControlType::GROUP);
    group->AddChild(Make(ZBControlType::FADER));
    // Inserting at 0 pushes the fader to place 1, which the index check below confirms.
    group->InsertChild(Make(ZBControlType::BUTTON), 0);
    ASSERT_EQ(group->GetChildren().size(), 2u);
    EXPECT_EQ(group->GetChildren()[0]->GetType(), ZBControlType::BUTTON);
    EXPECT_EQ(group->GetChildren()[1]->GetIndex(), 1);
    // Without a parent there is no list to have a place in, hence -1.
    EXPECT_EQ(group->GetIndex(), -1);
    // A null child is a programming error and throws, in contrast to a child of an unsuitable
    // type, which is ignored.
    EXPECT_THROW(group->AddChild(ZBControl::Ptr()), Poco::NullPointerException);
}

// A child's place is asked for in every order: each answer is the child's place in the list, also
// after the list changed, between two parents, and -1 for a control that is not a child.
TEST(ZBControl, EveryChildKnowsItsPlaceInAnyOrderOfAsking) {
    // Two parents are used so that questions to one can be mixed with questions to the other. An
    // answer that depended on what was asked last, or on the list before a change, would disagree
    // with the plain search below.
    ZBControl::Ptr group = Make(ZBControlType::GROUP);
    ZBControl::Ptr other = Make(ZBControlType::GROUP);
    for (int i = 0; i < 300; ++i)
        group->AddChild(Make(ZBControlType::FADER));
    for (int i = 0; i < 20; ++i)
        other->AddChild(Make(ZBControlType::BOX));
    // The reference answer: a linear search through the list, which depends on no remembered
    // state.
    const auto place = [](const ZBControl& parent, const ZBControl* child) {
        const ZBControl::ChildList& children = parent.GetChildren();
        for (size_t i = 0; i < children.size(); ++i)
            if (children[i].get() == child)
                return static_cast<int>(i);
        return -1;
    };
    ZBControl::Ptr stranger = Make(ZBControlType::FADER);
    // Mixes the questions: each step asks for a child of the first group, every third value of i
    // for one of the other group, and every fiftieth for a control that has no parent. A failing
    // ASSERT leaves only this lambda, not the whole test.
    const auto ask = [&](const std::vector<size_t>& order) {
        for (const size_t i : order) {
            // The modulo keeps the index valid while the list grows and shrinks. After the last
            // step the group has 299 children, so index 299 wraps to 0.
            const ZBControl::Ptr child = group->GetChildren()[i % group->GetChildren().size()];
            ASSERT_EQ(child->GetIndex(), place(*group, child.get())) << i;
            const ZBControl::Ptr box = other->GetChildren()[i % other->GetChildren().size()];
            if (i % 3 == 0)
                ASSERT_EQ(box->GetIndex(), place(*other, box.get())) << i;
            if (i % 50 == 0)
                ASSERT_EQ(group->IndexOfChild(stranger.get()), -1) << i;
        }
    };
    std::vector<size_t> forward(300), backward(300), strided(300), repeated;
    for (size_t i = 0; i < 300; ++i) {
        forward[i] = i;
        backward[i] = 299 - i;
        // 7 and 300 have no common factor, so the steps visit every index once before they repeat:
        // 0, 7, 14 and so on up to 294, then 1, 8.
        strided[i] = i * 7 % 300;
        // Asks twice for the same child and then jumps two ahead. The largest index is 301, which
        // the modulo in ask brings back into range.
        repeated.insert(repeated.end(), {i, i, i + 2});
    }
    // The steps build on one another and must run in this order: the group goes from 300 children
    // to 301, back to 300, stays at 300 through the move, and ends with 299.
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"as made", [] {}},
        {"a child put in front", [&] { group->InsertChild(Make(ZBControlType::BOX), 0); }},
        {"the middle child taken out", [&] { group->RemoveChildAt(150); }},
        {"the first child moved to the end", [&] { group->MoveChild(0, group->GetChildren().size() - 1); }},
        {"a child moved to the other group",
         [&] {
             // The local pointer keeps the control alive between leaving one group and joining the
             // other; otherwise the removal could drop its last reference.
             ZBControl::Ptr moved = group->GetChildren()[10];
             group->RemoveChildAt(10);
             other->InsertChild(moved, 5);
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // The forward order runs again at the end, so that it also starts from whatever the other
        // orders left behind.
        for (const auto* order : {&forward, &backward, &strided, &repeated, &forward})
            ask(*order);
    }
}

// Runs the same removals once by pointer and once by index, and expects the same results: list,
// parent, reference count, page bound and changed mark.
TEST(ZBControl, RemovingAChildByItsPlaceDoesWhatRemovingItDoes) {
    struct Way {
        const char* name;
        std::function<void(ZBControl&, size_t)> remove;
    };
    const Way ways[] = {
        {"the child", [](ZBControl& parent, size_t i) { parent.RemoveChild(parent.GetChildren()[i].get()); }},
        {"its place", [](ZBControl& parent, size_t i) { parent.RemoveChildAt(i); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ZBControl::Ptr pager = Make(ZBControlType::PAGER);
        // Keeps a reference to each page, so that the pages can still be examined after the pager
        // has dropped them. It also makes 1 the expected reference count after a removal.
        ZBControl::ControlList pages;
        for (int i = 0; i < 3; ++i) {
            pages.push_back(Make(ZBControlType::GROUP));
            pager->AddChild(pages.back());
        }
        pager->SetChanged(false);
        // Takes the middle page of three. The page behind it moves from place 2 to 1, and two
        // pages left make 1 the new bound of the page value.
        way.remove(*pager, 1);
        EXPECT_EQ(pager->GetChildren(), (ZBControl::ChildList{pages[0], pages[2]}));
        EXPECT_EQ(pages[1]->GetParent(), nullptr);
        EXPECT_EQ(pages[1]->GetRefCount(), 1); // the pager let go of it
        EXPECT_EQ(pages[2]->GetIndex(), 1);
        EXPECT_EQ(pager->GetValueMap().at("page").GetCurrent().GetIntMax(), 1);
        EXPECT_TRUE(pager->IsChanged());
        // From the back to the front, so that the second index is still valid after the first
        // removal.
        way.remove(*pager, 1);
        way.remove(*pager, 0);
        EXPECT_TRUE(pager->GetChildren().empty());
        EXPECT_EQ(pager->GetValueMap().at("page").GetCurrent().GetIntMax(), 0);
    }
    // A place past the end takes nothing.
    ZBControl::Ptr group = Make(ZBControlType::GROUP);
    ZBControl::Ptr child = Make(ZBControlType::FADER);
    group->AddChild(child);
    // With one child the only valid place is 0, so 1 is just past the end. The call is ignored,
    // not clamped to the last child.
    group->RemoveChildAt(1);
    EXPECT_EQ(group->GetChildren(), (ZBControl::ChildList{child}));
    EXPECT_EQ(child->GetParent(), group.get());
}

// --- Properties

TEST(ZBControl, SetPropertyCreatesAndWrites) {
    ZBControl::Ptr label = Make(ZBControlType::LABEL);
    label->SetChanged(false);
    // Writing to a name that does not exist creates the property. Its type follows the argument,
    // here INTEGER, and it gets no narrowed range.
    EXPECT_TRUE(label->SetProperty("custom", 7));
    EXPECT_TRUE(label->IsChanged());
    const ZBTypedVar& custom = label->GetProperties().at("custom");
    EXPECT_EQ(custom.GetType(), ValueType::INTEGER);
    EXPECT_EQ(custom.GetIntMin(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(custom.GetIntMax(), std::numeric_limits<int32_t>::max());
    // The same value again returns false, so callers can use the result to tell whether anything
    // happened.
    EXPECT_FALSE(label->SetProperty("custom", 7));

    EXPECT_TRUE(label->SetProperty("textSize", 200));
    EXPECT_EQ(label->GetPropertyInt("textSize", 0), 100);
    EXPECT_TRUE(label->SetProperty("textAlignH", ZBOutlineStyle::CORNERS)); // enumerations write their code
    // The second argument is returned only if the property is missing. The stored 1 comes back
    // here, while the next line names a property that does not exist and gets the code of its
    // default, 2.
    EXPECT_EQ(label->GetPropertyInt("textAlignH", ZBOutlineStyle::FULL), 1);
    EXPECT_EQ(label->GetPropertyInt("nothing", ZBOutlineStyle::EDGES), 2);
    // The third argument picks one component of a colour, counted from 0: 3 is alpha, read back
    // below as "color.a".
    EXPECT_TRUE(label->SetProperty("color", 0.5f, 3));
    EXPECT_EQ(label->GetPropertyFloat("color.a", 0.0f), 0.5f);

    // A string literal converts to bool in preference to std::string under the language's overload
    // rules, so this needs separate handling. The next line checks that the result is a STRING and
    // not a BOOLEAN.
    EXPECT_TRUE(label->SetProperty("newText", "abc"));
    EXPECT_EQ(label->GetProperties().at("newText").GetType(), ValueType::STRING);
    EXPECT_TRUE(label->SetProperty("newRect", v::Rectangle<float>(1, 2, 3, 4)));
    EXPECT_EQ(label->GetProperties().at("newRect").GetType(), ValueType::RECTANGLE);
}

TEST(ZBControl, ScriptPropertyReachesTheRuntime) {
    ZBControl::Ptr box = Make(ZBControlType::BOX);
    EXPECT_FALSE(box->GetScriptRuntime().IsDirty());
    // The write hands the text on to the runtime and leaves it dirty. This control has no
    // environment, so nothing compiles it yet; that is why no callback is known below and Call
    // returns false.
    box->SetProperty("script", std::string("print(1)"));
    EXPECT_EQ(box->GetScriptRuntime().GetSource(), "print(1)");
    EXPECT_TRUE(box->GetScriptRuntime().IsDirty());
    EXPECT_FALSE(box->GetScriptRuntime().HasCallback(ZBScript::INIT));
    EXPECT_FALSE(box->GetScriptRuntime().Call(ZBScript::INIT));
    // A callback code outside the known set throws, unlike a known callback that the script does
    // not define.
    EXPECT_THROW(box->GetScriptRuntime().Call(9), std::out_of_range);
}

TEST(ZBControl, PropertyPaths) {
    // Three levels, root, group and fader, so that "parent." can be followed twice and then run
    // off the top.
    ZBControl::Ptr root = Make(ZBControlType::GROUP, v::Rectangle<float>(0, 0, 640, 480));
    ZBControl::Ptr group = Make(ZBControlType::GROUP, v::Rectangle<float>(5, 5, 240, 120));
    ZBControl::Ptr fader = Make(ZBControlType::FADER, v::Rectangle<float>(12.7f, 3, 20, 100));
    root->AddChild(group);
    group->AddChild(fader);
    group->SetProperty("color", v::ColorRGBA(0.1f, 0.2f, 0.3f, 0.5f));

    struct Case {
        std::string path;
        bool resolves;
        const ZBControl* control;
        std::string name;
        // Place of the component within the value, 0 to 3, or -1 for the whole value. "frame.w"
        // gives 2 and "color.a" gives 3.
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
        const ZBControl* control = nullptr;
        std::string name;
        int component = -1;
        const ZBControl& start = *fader;
        // An unknown component letter, as in "frame.q", still resolves, to the whole value. A
        // missing property, a missing parent or an empty name after "parent." does not resolve,
        // and then the outputs are not examined.
        EXPECT_EQ(start.ResolvePropertyPath(c.path, control, name, component), c.resolves) << c.path;
        if (c.resolves) {
            EXPECT_EQ(control, c.control) << c.path;
            EXPECT_EQ(name, c.name) << c.path;
            EXPECT_EQ(component, c.component) << c.path;
        }
    }

    EXPECT_EQ(fader->GetPropertyFloat("parent.frame.w", 0.0f), 240.0f);
    // The root has no parent, so the given default comes back. The same path read from the fader
    // gives the group's width of 240.
    EXPECT_EQ(root->GetPropertyFloat("parent.frame.w", 0.0f), 0.0f);
    // The two fallbacks differ, "" and "x", so the comparison cannot succeed just because both
    // reads failed.
    EXPECT_EQ(fader->GetPropertyString("parent.color", ""), group->GetPropertyString("color", "x"));
    // Colour and rectangle reads take the whole value, even through a component path.
    EXPECT_EQ(fader->GetPropertyColor("parent.color.g", v::ColorRGBA()),
              v::ColorRGBA(0.1f, 0.2f, 0.3f, 0.5f));

    const ZBTypedVar x = fader->GetProperty("frame.x");
    EXPECT_EQ(x.GetType(), ValueType::INTEGER);
    // The frame was made with x at 12.7 and reads as 12: the fraction is cut off here, whereas
    // SetFrame rounds.
    EXPECT_EQ(x.ToInt(), 12);
    EXPECT_EQ(fader->GetProperty("parent.color.g").GetType(), ValueType::FLOAT);
    // A path that cannot be resolved reads as FLOAT 0 instead of failing. The property search
    // further down has the same effect: looking for 0.0 under an unknown name matches every
    // control.
    const ZBTypedVar none = fader->GetProperty("nothing");
    EXPECT_EQ(none.GetType(), ValueType::FLOAT);
    EXPECT_EQ(none.ToFloat(), 0.0f);
}

// --- Values and the value event

struct Recorder {
    // The events are copied, because the handler gets them by reference and the tests read them
    // after delivery has ended.
    std::vector<ZBValueEventData> seen;
    // Returned by the handler; true ends the delivery, so handlers added later are not called for
    // that event.
    bool stop = false;
    bool On(void* /*sender*/, ZBValueEventData& data) {
        seen.push_back(data);
        return stop;
    }
};

// Counts how often the frame schedule woke the main loop.
std::atomic<int> gRedrawWakeUps{0};
// Called on the thread that asks for the frame, which is the receiver thread in the test below;
// hence the atomic counter. It is a plain function because the schedule is given its address.
void CountRedrawWakeUp() {
    ++gRedrawWakeUps;
}

TEST(ZBControl, ChangesOfValuesPropertiesAndChildrenAskForTheNextFrame) {
    // The schedule is reached through one shared accessor and outlives this test, so the wake-up
    // function is removed and the schedule reset at the end.
    v::RedrawSchedule& schedule = v::RedrawSchedule::Get();
    ZBControl::Ptr group = Make(ZBControlType::GROUP);
    ZBControl::Ptr fader = Make(ZBControlType::FADER);
    // Takes every frame that is asked for now, so that the next question starts from an idle picture.
    const auto drawn = [&schedule] {
        // The time is read once and then held, so the loop takes what is due at that moment and
        // does not chase frames that fall due later.
        const double now = v::GetMillis();
        while (schedule.TakeFrame(now)) {
        }
    };
    // The order matters, because each entry uses the state left by the ones before it: the fader
    // must be added before it can be moved or removed, and "x" must stand at 0.5 for the pull to
    // have something to do.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"value", [&] { fader->SetValue("x", 0.5f, ZBValueSource::OSC); }},
        {"property", [&] { fader->SetProperty("color", v::ColorRGBA(1, 0, 0, 1)); }},
        {"new property", [&] { fader->SetProperty("shade", 0.5f); }},
        {"child added", [&] { group->AddChild(fader); }},
        {"child moved", [&] { group->MoveChild(0, 0); }},
        {"child removed", [&] { group->RemoveChild(fader.get()); }},
        // The value of 0.5 back to its default in one frame's step, and pulled no more while touched.
        {"value pulled", [&] { fader->Update(); }},
        {"touched", [&] { fader->SetTouchCount(1); }},
        {"let go", [&] { fader->SetTouchCount(0); }},
        {"value again", [&] { fader->SetValue("x", 0.5f, ZBValueSource::OSC); }},
    };
    // The first entries do not call Update, so this pull has no effect until "value pulled" runs.
    // By then "x" is away from its default of 0.
    fader->GetValueMap().at("x").SetDefaultPull(100);
    for (const auto& [name, change] : changes) {
        drawn();
        // Confirms that the picture is idle before the change; without this, a frame left over
        // from the entry before would make the check after it pass.
        ASSERT_FALSE(schedule.IsDue(v::GetMillis())) << name;
        change();
        EXPECT_TRUE(schedule.IsDue(v::GetMillis())) << name;
    }
    // A value unchanged asks for nothing.
    drawn();
    // The last entry of the list left "x" at 0.5, so this write changes nothing.
    fader->SetValue("x", 0.5f, ZBValueSource::OSC);
    EXPECT_FALSE(schedule.IsDue(v::GetMillis()));

    // A value arriving on a receive thread wakes the main loop at once, once per frame.
    gRedrawWakeUps = 0;
    // Installed only now, after the changes made on the main thread, so the counter covers just
    // the two writes from the receiver thread.
    schedule.SetWakeUp(&CountRedrawWakeUp);
    std::thread receiver([&fader] {
        fader->SetValue("x", 0.25f, ZBValueSource::OSC);
        fader->SetValue("x", 0.75f, ZBValueSource::OSC);
    });
    // Both writes must have finished before the wake-up function is taken away and the counter
    // read. The second write finds a frame already asked for, so the count stays at 1.
    receiver.join();
    schedule.SetWakeUp(nullptr);
    EXPECT_EQ(gRedrawWakeUps.load(), 1);
    EXPECT_TRUE(schedule.IsDue(v::GetMillis()));
    schedule.Reset();
}

TEST(ZBControl, SetValueRaisesTheEventOncePerChange) {
    ZBControl::Ptr fader = Make(ZBControlType::FADER);
    Recorder first;
    Recorder second;
    fader->GetValueEvent().AddHandler(v::EventHandler<Recorder, ZBValueEventData>(&first, &Recorder::On));
    fader->GetValueEvent().AddHandler(v::EventHandler<Recorder, ZBValueEventData>(&second, &Recorder::On));

    // Of these four writes two raise an event. The repeated 0.5 changes nothing, and the unknown
    // key is ignored without being created. The text "0.75" is converted to the type of the value.
    fader->SetValue("x", 0.5f, ZBValueSource::TOUCH);
    fader->SetValue("x", 0.5f, ZBValueSource::TOUCH); // no change
    fader->SetValue("missing", 0.5f, ZBValueSource::TOUCH);
    fader->SetValue("x", std::string("0.75"), ZBValueSource::MIDI);
    ASSERT_EQ(first.seen.size(), 2u);
    EXPECT_EQ(first.seen[0].key, "x");
    EXPECT_EQ(first.seen[0].source, ZBValueSource::TOUCH);
    EXPECT_EQ(first.seen[1].source, ZBValueSource::MIDI);
    EXPECT_EQ(fader->GetValueFloat("x"), 0.75f);
    // Reads 1 after the rise from 0.5 to 0.75, so it is not the size of the step, which is 0.25.
    EXPECT_EQ(fader->GetValueMap().at("x").GetChange(), 1);

    first.stop = true; // a handler returning true ends the delivery
    // The handlers run in the order they were added: the first sees its third event and ends the
    // delivery, so the second stays at two.
    fader->SetValue("x", 0.0f, ZBValueSource::OSC);
    EXPECT_EQ(first.seen.size(), 3u);
    EXPECT_EQ(second.seen.size(), 2u);

    fader->GetValueMap().at("x").SetLocked(true);
    // A locked value refuses the write silently: no event, and the 0 from the write before
    // remains.
    fader->SetValue("x", 1.0f, ZBValueSource::TOUCH);
    EXPECT_EQ(first.seen.size(), 3u);
    EXPECT_EQ(fader->GetValueFloat("x"), 0.0f);
}

TEST(ZBControl, NonFiniteValuesAreRefusedWithOneWarning) {
    // Collects what is logged under this name, so that the warnings can be counted line by line.
    testsupport::LogCapture log("zb.Control");
    ZBControl::Ptr fader = Make(ZBControlType::FADER);
    fader->SetName("level");
    Recorder recorder;
    fader->GetValueEvent().AddHandler(v::EventHandler<Recorder, ZBValueEventData>(&recorder, &Recorder::On));
    // Two writes, so that the last value (0.5) and the current one (0.25) differ and a refused
    // write can be shown to disturb neither. The events they raise are cleared before the real
    // checks.
    fader->SetValue("x", 0.5f, ZBValueSource::NONE);
    fader->SetValue("x", 0.25f, ZBValueSource::NONE);
    recorder.seen.clear();

    // A STRING value may hold the text "-inf"; it becomes a number only when it is written to "x",
    // so the refusal has to look at the converted result.
    ZBControlValue text(ValueType::STRING);
    text.Set(std::string("-inf"));
    const std::function<void()> writes[] = {
        [&] { fader->SetValue("x", std::numeric_limits<float>::quiet_NaN(), ZBValueSource::NONE); },
        [&] { fader->SetValue("x", std::numeric_limits<double>::infinity(), ZBValueSource::OSC); },
        [&] { fader->SetValue("x", std::string("nan"), ZBValueSource::MIDI); },
        [&] { fader->SetValue("x", text, ZBValueSource::OSC); },
    };
    for (const auto& write : writes) {
        log.Clear();
        write();
        const std::vector<std::string> lines = log.Lines();
        // Exactly one warning for each refused write. The ASSERT also guards the use of lines[0]
        // below.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("'level'"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("'x'"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("0.25"), std::string::npos) << lines[0];
        EXPECT_EQ(fader->GetValueFloat("x"), 0.25f);
        EXPECT_EQ(fader->GetValueMap().at("x").GetFloat(ValueField::LAST), 0.5f);
    }
    EXPECT_TRUE(recorder.seen.empty());
}

// Text that reads as NaN or infinity is refused by a number, a colour component and a rectangle
// component, whether it comes as a string or as a C string; to a text property it is only text.
TEST(ZBControl, NonFiniteTextIsRefusedByNumericPropertiesOnly) {
    // "gain" is created by the next line as a FLOAT, so a property made at run time is held to the
    // same rule as one from the type's table.
    ZBControl::Ptr fader = Make(ZBControlType::FADER);
    fader->SetProperty("gain", 0.5f);
    const v::Rectangle<float> frame = fader->GetFrame();
    const v::ColorRGBA color = fader->GetColor();
    // "1e999" contains no special word; it is too large for a double and turns into infinity on
    // conversion, so testing the text for "nan" or "inf" would not catch it.
    for (const std::string text : {"nan", "inf", "-inf", "1e999"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(fader->SetProperty("gain", text));
        EXPECT_FALSE(fader->SetProperty("gain", text.c_str()));
        // Component 2 is the width; component 0 on the next line is red. A refused component must
        // leave the other three as they were, too.
        EXPECT_FALSE(fader->SetProperty("frame", text, 2));
        EXPECT_FALSE(fader->SetProperty("color", text.c_str(), 0));
        EXPECT_EQ(fader->GetPropertyFloat("gain", 0.0f), 0.5f);
        const v::Rectangle<float> now = fader->GetFrame();
        EXPECT_TRUE(now.x == frame.x && now.y == frame.y && now.w == frame.w && now.h == frame.h);
        EXPECT_EQ(fader->GetColor(), color);
        // Each pass writes a different text, so a name that takes it as plain text returns true
        // every time.
        EXPECT_TRUE(fader->SetProperty("name", text));
        EXPECT_EQ(fader->GetName(), text);
        EXPECT_TRUE(fader->SetProperty("notes", text.c_str()));
        EXPECT_EQ(fader->GetPropertyString("notes", ""), text);
    }
}

TEST(ZBControl, SetValueFromAnotherValueObject) {
    ZBControl::Ptr radio = Make(ZBControlType::RADIO);
    Recorder recorder;
    radio->GetValueEvent().AddHandler(v::EventHandler<Recorder, ZBValueEventData>(&recorder, &Recorder::On));
    ZBControlValue incoming(ValueType::FLOAT);
    // Lifts the bounds so that the value can hold 2.6 for the conversion below.
    incoming.SetUnbounded();
    incoming.Set(2.6f);
    radio->SetValue("x", incoming, ZBValueSource::OSC);
    // The radio's "x" is an INTEGER, and the incoming 2.6 is rounded to 3, not cut to 2. The
    // target keeps its own type; only the content is taken over.
    EXPECT_EQ(radio->GetValueInt("x"), 3);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].source, ZBValueSource::OSC);
    EXPECT_EQ(radio->GetValueString("x"), "3");
    EXPECT_FALSE(radio->GetValueBool("missing"));
}

// --- Message evaluation

struct PartCase {
    const char* name;
    // A plain integer, so that the table can also pass a code that stands for no source, such as
    // 9.
    int32_t source;
    std::string key;
    // The type the caller wants. The result has this type except where nothing can be evaluated;
    // then it is BOOLEAN false, whatever was wanted.
    int32_t wanted;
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
    // Places the fader third, which fixes its index at 2, and gives it one FLOAT, one INTEGER and
    // one BOOLEAN value with known contents. The expected texts in the table follow from these
    // numbers.
    void SetUp() override {
        root = Make(ZBControlType::GROUP);
        for (int i = 0; i < 2; ++i)
            root->AddChild(Make(ZBControlType::BOX));
        fader = Make(ZBControlType::FADER, v::Rectangle<float>(0, 0, 240, 100));
        root->AddChild(fader); // third child, index 2
        fader->SetValue("x", 0.25f, ZBValueSource::NONE);
        fader->SetProperty("color", v::ColorRGBA(0, 0, 0, 0.5f));
        fader->SetProperty("tag", std::string("hello"));
        // A fader has no INTEGER or BOOLEAN value to scale besides "touch", so both are put
        // straight into its value map.
        fader->GetValueMap().emplace("count", ZBControlValue(ValueType::INTEGER));
        fader->SetValue("count", 3, ZBValueSource::NONE);
        fader->GetValueMap().emplace("flag", ZBControlValue(ValueType::BOOLEAN));
        fader->SetValue("flag", true, ZBValueSource::NONE);
    }
    ZBControl::Ptr root;
    ZBControl::Ptr fader;
};

TEST_P(MessagePartTest, Evaluates) {
    const PartCase& c = GetParam();
    const ZBTypedVar value = ZBControl::GetMessagePartValue(*fader, c.source, c.key, c.wanted, c.min, c.max);
    // The type is compared separately, because the text alone would not tell an INTEGER 25 from a
    // FLOAT or STRING of 25.
    EXPECT_EQ(value.GetType(), c.type);
    EXPECT_EQ(value.ToString(), c.text);
}

using S = ZBMessagePartSource;
using T = ValueType;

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
    // Over the range 0 to 1 the index passes through unscaled, so the -1 of a control without a
    // parent reaches the message as it is.
    EXPECT_EQ(ZBControl::GetMessagePartValue(*lone, S::INDEX, "", T::INTEGER, 0, 1).ToInt(), -1);
}

TEST(ZBControl, MakeMIDIMessage) {
    ZBControl::Ptr group = Make(ZBControlType::GROUP);
    ZBControl::Ptr button = Make(ZBControlType::BUTTON);
    // The box comes first so that the button has index 1; an index of 0 would give channel 0 below
    // and would not show the scaling.
    group->AddChild(Make(ZBControlType::BOX));
    group->AddChild(button);
    ZBMIDIMessageDesc note(v::MIDIMessage::NOTE_ON);
    note.GetMessage().SetData1(60);
    // The slots are channel, first data byte and second data byte, in that order. Only the third
    // one reads the control here, so the 60 set above goes through unchanged.
    note.GetValues()[2].type = S::VALUE;
    note.GetValues()[2].key = "x";
    struct Case {
        float x;
        // The value is scaled to 0 to 127 and rounded: 0.5 gives 63.5, which becomes 64.
        int32_t expected;
    } cases[] = {{1.0f, 127}, {0.5f, 64}, {0.0f, 0}};
    for (const auto& c : cases) {
        button->SetValue("x", c.x, ZBValueSource::NONE);
        const v::MIDIMessage m = ZBControl::MakeMIDIMessage(*button, note);
        EXPECT_EQ(m.GetType(), v::MIDIMessage::NOTE_ON);
        EXPECT_EQ(m.GetChannel(), 0);
        EXPECT_EQ(m.GetData1(), 60);
        EXPECT_EQ(m.GetData2(), c.expected) << c.x;
    }
    // Inverted range, index and property slots.
    note.GetValues()[2].scaleMin = 127;
    // With the range turned round the formula still holds: 127 + 1.0 * (0 - 127) = 0, so a pressed
    // button sends 0.
    note.GetValues()[2].scaleMax = 0;
    note.GetValues()[0].type = S::INDEX;
    note.GetValues()[1].type = S::PROPERTY;
    note.GetValues()[1].key = "frame.w";
    // The range 0 to 1 leaves the property unscaled, so the width of 100 arrives as it is.
    note.GetValues()[1].scaleMin = 0;
    note.GetValues()[1].scaleMax = 1;
    button->SetValue("x", 1.0f, ZBValueSource::NONE);
    const v::MIDIMessage m = ZBControl::MakeMIDIMessage(*button, note);
    EXPECT_EQ(m.GetChannel(), 15); // index 1 scaled to 0..15
    EXPECT_EQ(m.GetData1(), 100);  // frame width 100
    EXPECT_EQ(m.GetData2(), 0);
}

TEST(ZBControl, WriteOSCMessage) {
    ZBControl::Ptr group = Make(ZBControlType::GROUP);
    ZBControl::Ptr fader = Make(ZBControlType::FADER);
    group->AddChild(fader);
    fader->SetValue("x", 0.5f, ZBValueSource::NONE);
    ZBOSCMessageDesc description;
    // The address is put together from the texts of the parts: "/fader/" and the index 0 make
    // "/fader/0".
    description.SetPath(
        {ZBOSCMessagePart(S::CONSTANT, "/fader/"), ZBOSCMessagePart(S::INDEX, "", T::INTEGER)});
    // Five arguments are described but only four are written, because an OSC argument cannot be
    // made from the wanted type COLOR here. 0.5 over 0 to 2 gives 1.0, and over 0 to 10 it gives
    // 5.
    description.SetArguments(
        {ZBOSCMessagePart(S::VALUE, "x", T::FLOAT, 0, 2), ZBOSCMessagePart(S::VALUE, "x", T::INTEGER, 0, 10),
         ZBOSCMessagePart(S::VALUE, "x", T::BOOLEAN), ZBOSCMessagePart(S::PROPERTY, "name", T::STRING),
         ZBOSCMessagePart(S::PROPERTY, "color", T::COLOR)});
    char buffer[1024];
    osc::OutboundPacketStream stream(buffer, sizeof(buffer));
    ASSERT_TRUE(ZBControl::WriteOSCMessage(*fader, description, stream));
    // Parses the bytes just written. The message only looks into the buffer, so it must be read
    // before the stream is used again.
    osc::ReceivedMessage message(osc::ReceivedPacket(stream.Data(), stream.Size()));
    EXPECT_STREQ(message.AddressPattern(), "/fader/0");
    // One letter per argument: float, integer, true and string. A true value has only its tag and
    // no data, so its place in the list still has to be stepped over below.
    EXPECT_STREQ(message.TypeTags(), "fiTs");
    auto arg = message.ArgumentsBegin();
    EXPECT_EQ(arg->AsFloat(), 1.0f);
    ++arg;
    EXPECT_EQ(arg->AsInt32(), 5);
    ++arg;
    ++arg;
    EXPECT_STREQ(arg->AsString(), "fader");

    // An address of no text writes nothing.
    ZBControl::Ptr label = Make(ZBControlType::LABEL);
    label->SetValue("text", std::string(""), ZBValueSource::NONE);
    ZBOSCMessageDesc empty;
    empty.SetPath({ZBOSCMessagePart(S::VALUE, "text", T::STRING)});
    EXPECT_FALSE(ZBControl::WriteOSCMessage(*label, empty, stream));
    // The stream still held the first message, so a size of 0 shows that it is emptied even when
    // no message is written.
    EXPECT_EQ(stream.Size(), 0u);
}

TEST(ZBControl, MessagesNeverCarryNonFiniteNumbers) {
    ZBControl::Ptr group = Make(ZBControlType::GROUP);
    ZBControl::Ptr fader = Make(ZBControlType::FADER);
    group->AddChild(fader);
    fader->SetValue("x", 0.5f, ZBValueSource::NONE);
    // A STRING value may hold the text "nan"; the conversion to a number happens only when a
    // message is built, and there it must not come through.
    fader->GetValueMap().emplace("word", ZBControlValue(ValueType::STRING));
    fader->SetValue("word", std::string("nan"), ZBValueSource::NONE);
    const float inf = std::numeric_limits<float>::infinity();
    ZBOSCMessageDesc description;
    description.SetPath(
        {ZBOSCMessagePart(S::CONSTANT, "/f/"), ZBOSCMessagePart(S::VALUE, "x", T::STRING, 0, inf)});
    // Plain scaling would yield infinity or NaN in these arguments. 0.5 times infinity is
    // infinite, -infinity plus infinity is NaN, and so is the index 0 times infinity. The two
    // texts "nan" would convert to NaN directly.
    description.SetArguments(
        {ZBOSCMessagePart(S::CONSTANT, "nan", T::FLOAT), ZBOSCMessagePart(S::VALUE, "x", T::FLOAT, 0, inf),
         ZBOSCMessagePart(S::VALUE, "x", T::FLOAT, -inf, 0), ZBOSCMessagePart(S::VALUE, "word", T::FLOAT),
         ZBOSCMessagePart(S::PROPERTY, "frame.w", T::FLOAT, 0, inf),
         ZBOSCMessagePart(S::INDEX, "", T::FLOAT, inf, 0),
         ZBOSCMessagePart(S::VALUE, "x", T::STRING, 0, inf)});
    char buffer[1024];
    osc::OutboundPacketStream stream(buffer, sizeof(buffer));
    ASSERT_TRUE(ZBControl::WriteOSCMessage(*fader, description, stream));
    osc::ReceivedMessage message(osc::ReceivedPacket(stream.Data(), stream.Size()));
    const std::string address = message.AddressPattern();
    EXPECT_EQ(address.find("inf"), std::string::npos) << address;
    EXPECT_EQ(address.find("nan"), std::string::npos) << address;
    // All seven arguments are still present with their types, so a number that cannot be sent is
    // replaced and not left out. A missing argument would shift the ones behind it.
    EXPECT_STREQ(message.TypeTags(), "ffffffs");
    int index = 0;
    for (auto arg = message.ArgumentsBegin(); arg != message.ArgumentsEnd(); ++arg, ++index) {
        if (arg->IsFloat()) {
            EXPECT_TRUE(std::isfinite(arg->AsFloat())) << "argument " << index << " = " << arg->AsFloat();
        } else {
            const std::string text = arg->AsString();
            EXPECT_EQ(text.find("inf"), std::string::npos) << text;
        }
    }
    EXPECT_EQ(message.ArgumentsBegin()->AsFloat(), 0.0f); // constant "nan" reads 0

    ZBMIDIMessageDesc note(v::MIDIMessage::NOTE_ON);
    note.GetValues()[1].type = S::VALUE;
    note.GetValues()[1].key = "word";
    note.GetValues()[1].scaleMax = 127;
    // The same replacement holds for MIDI: the word "nan" gives data byte 0.
    EXPECT_EQ(ZBControl::MakeMIDIMessage(*fader, note).GetData1(), 0);
}

// --- Tree paths, pages and frames

TEST(ZBControl, IndexAndNamePaths) {
    ZBControl::Ptr root = Make(ZBControlType::GROUP);
    ZBControl::Ptr group = Make(ZBControlType::GROUP);
    ZBControl::Ptr fader = Make(ZBControlType::FADER);
    root->SetProperty("name", std::string("root"));
    group->SetProperty("name", std::string("g"));
    fader->SetProperty("name", std::string("f"));
    // The box and the two buttons further down are only there to take up places, so that the path
    // to the fader is {1, 2} and not a row of zeros.
    root->AddChild(Make(ZBControlType::BOX));
    root->AddChild(group);
    group->AddChild(Make(ZBControlType::BUTTON));
    group->AddChild(Make(ZBControlType::BUTTON));
    group->AddChild(fader);

    // The path runs from the given ancestor down to the control, the ancestor itself left out.
    // Null stands for the top of the tree, so the first two calls agree, and a control measured
    // from itself has an empty path.
    EXPECT_EQ(fader->GetIndexPath(nullptr), (std::vector<int>{1, 2}));
    EXPECT_EQ(fader->GetIndexPath(root.get()), (std::vector<int>{1, 2}));
    EXPECT_EQ(fader->GetIndexPath(group.get()), (std::vector<int>{2}));
    EXPECT_TRUE(fader->GetIndexPath(fader.get()).empty());
    EXPECT_TRUE(root->GetIndexPath(nullptr).empty());

    EXPECT_EQ(root->GetChildByIndexPath({1, 2}).get(), fader.get());
    EXPECT_EQ(root->GetChildByIndexPath({1}).get(), group.get());
    // An empty path leads to nothing, not to the control it starts from. This is not the reverse
    // of GetIndexPath, which gives an empty path for the control itself.
    EXPECT_TRUE(root->GetChildByIndexPath({}).isNull());
    EXPECT_TRUE(root->GetChildByIndexPath({1, 7}).isNull());
    EXPECT_TRUE(root->GetChildByIndexPath({0, 0}).isNull()); // a BOX has no children
    // The low 32 bits of this index are zero. Cut down to a 32-bit integer it would become 0 and
    // wrongly find the first child.
    EXPECT_TRUE(root->GetChildByIndexPath({1ull << 40}).isNull());

    EXPECT_EQ(fader->GetNamePath("/"), "/g/f"); // the root's name is never part of it
    EXPECT_EQ(group->GetNamePath("."), ".g");
    // For the root no name remains, only the separator.
    EXPECT_EQ(root->GetNamePath("/"), "/");
}

TEST(ZBControl, PagesAndTheCurrentPage) {
    ZBControl::Ptr pager = Make(ZBControlType::PAGER);
    ZBControl::Ptr pages[3] = {Make(ZBControlType::GROUP), Make(ZBControlType::GROUP),
                               Make(ZBControlType::GROUP)};
    for (auto& page : pages)
        pager->AddChild(page);
    ZBControl::Ptr box = Make(ZBControlType::BOX);
    pages[1]->AddChild(box);

    EXPECT_TRUE(pager->IsContainer() && pager->IsGroupOrPager() && !pager->IsPage());
    // Being a page depends on the place in the tree: a GROUP directly inside a pager. The box one
    // level deeper is not a page.
    EXPECT_TRUE(pages[0]->IsPage());
    EXPECT_FALSE(box->IsPage());
    EXPECT_FALSE(Make(ZBControlType::GRID)->IsGroupOrPager());
    EXPECT_TRUE(Make(ZBControlType::GRID)->IsContainer());

    Recorder recorder;
    pager->GetValueEvent().AddHandler(v::EventHandler<Recorder, ZBValueEventData>(&recorder, &Recorder::On));
    // A page passes the request on to its pager, so the event arrives at the pager, with the
    // source unchanged, and every page then reports the same current page.
    pages[2]->SetCurrentPage(2, ZBValueSource::MIDI);
    EXPECT_EQ(pager->GetCurrentPage(), 2);
    EXPECT_EQ(pages[0]->GetCurrentPage(), 2);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].source, ZBValueSource::MIDI);
    pager->SetCurrentPage(9, ZBValueSource::TOUCH); // clamped to the last page
    EXPECT_EQ(pager->GetCurrentPage(), 2);
    box->SetCurrentPage(0, ZBValueSource::TOUCH); // not a page: nothing
    EXPECT_EQ(pager->GetCurrentPage(), 2);
    // A control that is neither a pager nor a page reports 0, so 0 alone does not prove that the
    // first page is shown.
    EXPECT_EQ(box->GetCurrentPage(), 0);
}

TEST(ZBControl, SetFrame) {
    struct Case {
        const char* what;
        ZBControlType::Type type;
        v::Rectangle<float> start;
        // Lowers the minimum size from 10 to 1 before the frame is set, so that a side of 3 is
        // kept instead of being raised to 10.
        bool cell;
        v::Rectangle<float> set;
        v::Rectangle<float> expected;
    } cases[] = {
        {"rounding and minimum", ZBControlType::BOX, kFrame, false, {10.4f, 20.6f, 3, 5}, {10, 21, 10, 10}},
        {"grid cell minimum 1", ZBControlType::BOX, kFrame, true, {10.4f, 20.6f, 3, 5}, {10, 21, 3, 5}},
        {"halves away from zero",
         ZBControlType::BOX,
         kFrame,
         false,
         {-2.5f, 10.5f, 20.5f, 30.4f},
         {-3, 11, 21, 30}},
        {"square: width kept, height taken",
         ZBControlType::RADIAL,
         {0, 0, 100, 100},
         false,
         {0, 0, 100, 60},
         {0, 0, 60, 60}},
        {"square: height kept, width taken",
         ZBControlType::RADIAL,
         {0, 0, 100, 100},
         false,
         {0, 0, 80, 100},
         {0, 0, 80, 80}},
        {"square: both changed, smaller height",
         ZBControlType::RADIAL,
         {0, 0, 100, 100},
         false,
         {0, 0, 80, 60},
         {0, 0, 60, 60}},
        {"square: both changed, larger height",
         ZBControlType::ENCODER,
         {0, 0, 100, 100},
         false,
         {0, 0, 80, 120},
         {0, 0, 80, 80}},
    };
    // Each case starts from its own frame, because for square controls the result depends on which
    // side differs from before. If one side changed, that side sets both; if both changed, the
    // smaller one does, so 80 by 120 becomes 80 by 80.
    for (const Case& c : cases) {
        ZBControl::Ptr control = Make(c.type, c.start);
        if (c.cell)
            control->SetMinSize(1, 1);
        control->SetFrame(c.set);
        EXPECT_EQ(control->GetFrame(), c.expected) << c.what;
        EXPECT_EQ(control->GetSize(), (ZBControl::Point{c.expected.w, c.expected.h})) << c.what;
    }

    // The current frame again: no property change at all.
    ZBControl::Ptr box = Make(ZBControlType::BOX);
    box->SetChanged(false);
    // Rounds to 10, 20, 100, 50, which is the frame already set. The comparison is made after
    // rounding, so nothing is marked changed.
    box->SetFrame(v::Rectangle<float>(10.2f, 19.8f, 100, 50));
    EXPECT_FALSE(box->IsChanged());
    box->SetFrame(v::Rectangle<float>(10, 20, 101, 50));
    EXPECT_TRUE(box->IsChanged());
}

TEST(ZBControl, PositionLockAndColorMembers) {
    ZBControl::Ptr box = Make(ZBControlType::BOX, v::Rectangle<float>(10, 20, 100, 50));
    // Rounded like SetFrame, with halves away from zero: -4.6 becomes -5 and 7.5 becomes 8. The
    // size stays as it was.
    box->SetPosition(ZBControl::Point{-4.6f, 7.5f});
    EXPECT_EQ(box->GetFrame(), v::Rectangle<float>(-5, 8, 100, 50));

    EXPECT_FALSE(box->IsLocked());
    box->SetProperty("locked", true);
    EXPECT_TRUE(box->IsLocked());
    box->SetProperty("locked", false);
    EXPECT_FALSE(box->IsLocked());
    // Even with the property taken out of the table, the control reads as unlocked instead of
    // failing.
    box->GetProperties().erase("locked");
    EXPECT_FALSE(box->IsLocked());

    box->SetChanged(false);
    box->SetColor(v::ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(box->GetColor(), v::ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(box->GetProperties().at("color").GetType(), ValueType::COLOR);
    EXPECT_TRUE(box->IsChanged());
}

TEST(ZBControl, LocalAndGlobalPoints) {
    ZBControl::Ptr root = Make(ZBControlType::GROUP, v::Rectangle<float>(0, 0, 640, 480));
    ZBControl::Ptr group = Make(ZBControlType::GROUP, v::Rectangle<float>(100, 50, 300, 300));
    ZBControl::Ptr fader = Make(ZBControlType::FADER, v::Rectangle<float>(10, 20, 50, 200));
    // Moves the root off the origin, so that the test can tell whether the root's own offset
    // counts.
    root->SetFrame(v::Rectangle<float>(5, 5, 640, 480));
    root->AddChild(group);
    group->AddChild(fader);
    // The offsets of all ancestors are added, but not the control's own: 1 + 100 + 5 = 106 and 2 +
    // 50 + 5 = 57, without the fader's 10 and 20. A local point is therefore in the same space as
    // the control's own frame.
    EXPECT_EQ(fader->LocalToGlobal({1, 2}), (ZBControl::Point{106, 57}));
    EXPECT_EQ(fader->GlobalToLocal({106, 57}), (ZBControl::Point{1, 2}));
    // The root has no ancestors, so its points stay as they are, although its frame starts at 5,
    // 5.
    EXPECT_EQ(root->LocalToGlobal({1, 2}), (ZBControl::Point{1, 2}));
}

// --- Search

TEST(ZBControl, FindFunctions) {
    ZBControl::Ptr top = Make(ZBControlType::GROUP);
    ZBControl::Ptr a1 = Make(ZBControlType::GROUP);
    ZBControl::Ptr a2 = Make(ZBControlType::FADER);
    ZBControl::Ptr b = Make(ZBControlType::BUTTON);
    // The starting control gets the same name too, so the searches below would list it if they
    // looked at it.
    for (auto* c : {&top, &a1, &a2, &b})
        (*c)->SetName("same");
    top->AddChild(a1);
    a1->AddChild(a2);
    top->AddChild(b);

    // Reduces a result to bare addresses, so that the lists compare by which controls they hold
    // and in what order.
    auto ids = [](const ZBControl::ControlList& list) {
        std::vector<const ZBControl*> out;
        for (const auto& c : list)
            out.push_back(c.get());
        return out;
    };
    // A control comes before its children, and those before the next sibling: a1, a2, b. The
    // single search returns the first of this order. With false, only direct children are looked
    // at.
    EXPECT_EQ(ids(top->FindAllByName("same", true)),
              (std::vector<const ZBControl*>{a1.get(), a2.get(), b.get()}));
    EXPECT_EQ(ids(top->FindAllByName("same", false)), (std::vector<const ZBControl*>{a1.get(), b.get()}));
    EXPECT_EQ(top->FindByName("same", true).get(), a1.get());
    EXPECT_TRUE(a2->FindByName("same", true).isNull()); // never the control itself
    EXPECT_TRUE(top->FindByName("other", true).isNull());

    // A name that is not text never matches a name search.
    ZBControl::Ptr odd = Make(ZBControlType::BOX);
    // Written straight into the table, because this replaces the cell along with its type; the
    // name becomes the INTEGER 5.
    odd->GetProperties()["name"] = ZBTypedVar(int32_t{5});
    top->AddChild(odd);
    EXPECT_TRUE(top->FindByName("5", false).isNull());
    // The property search compares with a typed value, so it finds the control that the name
    // search passes over.
    EXPECT_EQ(top->FindByProperty("name", ZBTypedVar(int32_t{5}), false).get(), odd.get());

    a1->SetName("P");
    // The path is resolved from each candidate, not from the control where the search starts. Only
    // a2 has a1 as its parent.
    EXPECT_EQ(ids(top->FindAllByProperty("parent.name", ZBTypedVar("P"), true)),
              (std::vector<const ZBControl*>{a2.get()}));
    EXPECT_EQ(ids(top->FindAllByProperty("parent.name", ZBTypedVar("same"), true)),
              (std::vector<const ZBControl*>{a1.get(), b.get(), odd.get()}));
    // An unresolved name reads as FLOAT 0.
    EXPECT_EQ(top->FindAllByProperty("nothing", ZBTypedVar(0.0f), false).size(), 3u);
    // An INTEGER 100 matches the width, which component reads give as INTEGER; a1 is the first in
    // order that has it.
    EXPECT_EQ(top->FindByProperty("frame.w", ZBTypedVar(int32_t{100}), true).get(), a1.get());

    EXPECT_EQ(top->FindByType(ZBControlType::FADER, true).get(), a2.get());
    EXPECT_TRUE(top->FindByType(ZBControlType::FADER, false).isNull());
    // The starting group is itself a GROUP but does not count, which leaves a1.
    EXPECT_EQ(top->FindAllByType(ZBControlType::GROUP, true).size(), 1u);
    EXPECT_EQ(top->FindByID(a2->GetID(), true).get(), a2.get());
    EXPECT_TRUE(top->FindByID(a2->GetID(), false).isNull());
    EXPECT_TRUE(top->FindByID(top->GetID(), true).isNull());
}

// --- Value maps, reset, update and preflight

TEST(ZBControl, ValueNamesAndPrimaryValue) {
    EXPECT_EQ(Make(ZBControlType::XY)->GetValueNames(), (std::vector<std::string>{"x", "y", "touch"}));
    // The primary value is the first in map order, which is why "touch" is sorted last: it becomes
    // primary only where it is the only value, as in a box.
    EXPECT_EQ(Make(ZBControlType::PAGER)->GetPrimaryValueName(), "page");
    EXPECT_EQ(Make(ZBControlType::BOX)->GetPrimaryValueName(), "touch");
    ZBControl::Ptr grid = Make(ZBControlType::GRID);
    // A grid answers with the values of its first cell, so without cells the result is empty, even
    // though its own map holds "touch".
    EXPECT_TRUE(grid->GetValues().empty()); // no cell yet
    grid->AddChild(Make(ZBControlType::RADIO));
    EXPECT_EQ(grid->GetPrimaryValueName(), "x");
    // Compares addresses: the grid returns the cell's own map and not a copy, so a change in one
    // shows in the other.
    EXPECT_EQ(&grid->GetValues(), &grid->GetChildren()[0]->GetValueMap());
    EXPECT_EQ(grid->GetValueMap().size(), 1u); // its own map holds "touch" only
}

TEST(ZBControl, ResetReturnsEveryValueToItsDefault) {
    ZBControl::Ptr group = Make(ZBControlType::GROUP);
    ZBControl::Ptr fader = Make(ZBControlType::FADER);
    group->AddChild(fader);
    // Moves the default away from the initial 0, so that a reset to the default differs from a
    // reset to zero.
    fader->GetValueMap().at("x").Set(0.25f, ValueField::DEFAULT);
    fader->SetValue("x", 0.75f, ZBValueSource::TOUCH);
    fader->SetProperty("script", std::string("-- new"));
    Recorder recorder;
    fader->GetValueEvent().AddHandler(v::EventHandler<Recorder, ZBValueEventData>(&recorder, &Recorder::On));
    // Called on the group, it reaches the fader below. Both the current and the last value take
    // the default, and no event is raised, so handlers do not learn of a reset this way.
    group->Reset();
    EXPECT_EQ(fader->GetValueFloat("x"), 0.25f);
    EXPECT_EQ(fader->GetValueMap().at("x").GetLast().ToFloat(), 0.25f);
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(fader->GetScriptRuntime().GetSource(), "-- new");
}

TEST(ZBControl, UpdatePullsValuesParentsFirstExceptWhileTouched) {
    ZBControl::Ptr group = Make(ZBControlType::GROUP);
    ZBControl::Ptr first = Make(ZBControlType::FADER);
    ZBControl::Ptr second = Make(ZBControlType::FADER);
    group->AddChild(first);
    group->AddChild(second);
    // Records the sender together with the event, because both faders report to the same handler
    // and the test is about which comes first.
    std::vector<std::pair<const void*, ZBValueEventData>> order;
    struct Log {
        std::vector<std::pair<const void*, ZBValueEventData>>* order;
        bool On(void* sender, ZBValueEventData& data) {
            order->emplace_back(sender, data);
            return false;
        }
    } log{&order};
    // The value is set before the handler is added, so the log contains only what Update causes.
    for (auto* c : {&first, &second}) {
        (*c)->GetValueMap().at("x").SetDefaultPull(50);
        (*c)->SetValue("x", 1.0f, ZBValueSource::TOUCH);
        (*c)->GetValueEvent().AddHandler(v::EventHandler<Log, ZBValueEventData>(&log, &Log::On));
    }
    second->SetTouchCount(1);
    // Only the fader without a touch is pulled towards its default. The touched one keeps its
    // value and raises nothing, which leaves one event in the log.
    group->Update();
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0].first, first.get());
    EXPECT_EQ(order[0].second.key, "x");
    // A pull is reported with the source NONE, so handlers can tell it from a touch or an incoming
    // message.
    EXPECT_EQ(order[0].second.source, ZBValueSource::NONE);
    EXPECT_LT(first->GetValueFloat("x"), 1.0f);
    EXPECT_EQ(second->GetValueFloat("x"), 1.0f); // held while touched

    second->SetTouchCount(0);
    order.clear();
    // With the touch gone both are pulled, in the order of the child list.
    group->Update();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].first, first.get());
    EXPECT_EQ(order[1].first, second.get());
}

TEST(ZBControl, PreFlightForgetsDuplicateStateAndCompilesChangedScripts) {
    ZBControl::Ptr group = Make(ZBControlType::GROUP);
    ZBControl::Ptr button = Make(ZBControlType::BUTTON);
    group->AddChild(button);
    v::RefPtr<ZBMIDIMessageDesc> midi(new ZBMIDIMessageDesc(v::MIDIMessage::NOTE_ON));
    v::RefPtr<ZBMIDIMessageDesc> keeps(new ZBMIDIMessageDesc(v::MIDIMessage::NOTE_ON));
    v::RefPtr<ZBOSCMessageDesc> osc(new ZBOSCMessageDesc());
    // Only midi and osc suppress duplicates; keeps does not, and its last sent message must
    // survive. The three together show that the flag decides what is forgotten.
    midi->SetNoDuplicates(true);
    osc->SetNoDuplicates(true);
    midi->SetLastSent(v::MIDIMessage(0, v::MIDIMessage::NOTE_ON, 60, 1));
    keeps->SetLastSent(v::MIDIMessage(0, v::MIDIMessage::NOTE_ON, 61, 1));
    osc->SetLastSent("bytes");
    button->GetMIDIMessages() = {midi, keeps};
    button->GetOSCMessages() = {osc};
    // Goes round SetProperty, so the runtime has not been given the text and PreFlight has to
    // fetch it from the property.
    button->GetProperties()["script"] = ZBTypedVar("function init() end"); // raw: not yet handed over

    // Called on the group and expected to act on the button. Forgetting the last sent message lets
    // the first one afterwards go out, even if it equals the one sent before.
    group->PreFlight();
    EXPECT_TRUE(midi->GetLastSent().IsEmpty());
    EXPECT_FALSE(keeps->GetLastSent().IsEmpty());
    EXPECT_TRUE(osc->GetLastSent().empty());
    EXPECT_EQ(button->GetScriptRuntime().GetSource(), "function init() end");
    // No longer dirty means the script was compiled here, although this control belongs to no
    // document.
    EXPECT_FALSE(button->GetScriptRuntime().IsDirty());
}

// --- Routing keys and the order of a value change

// A FADER in a group in a document, with one MIDI and one OSC message whose keys read its value
// and its and its parent's names.
class ValueFlowTest : public ::testing::Test {
protected:
    // Names, values and messages are all in place before the routes are built, because the keys
    // are read from them. With "x" at 0 the MIDI message is filed under data byte 0 and the OSC
    // message under "/g/f/0"; "x" at 0.5 would give 50 and "/g/f/5".
    void SetUp() override {
        group = Make(ZBControlType::GROUP);
        group->SetName("g");
        fader = Make(ZBControlType::FADER);
        fader->SetName("f");
        group->AddChild(fader);
        document->GetRoot()->AddChild(group);

        midi = new ZBMIDIMessageDesc(v::MIDIMessage::CONTROLCHANGE);
        midi->GetValues()[ZBMIDIMessageDesc::DATA1] = ZBMIDIMessageValue{S::VALUE, "x", 0, 100};
        osc = new ZBOSCMessageDesc();
        osc->SetPath({ZBOSCMessagePart(S::CONSTANT, "/"), ZBOSCMessagePart(S::PROPERTY, "parent.name"),
                      ZBOSCMessagePart(S::CONSTANT, "/"), ZBOSCMessagePart(S::PROPERTY, "name"),
                      ZBOSCMessagePart(S::CONSTANT, "/"),
                      ZBOSCMessagePart(S::VALUE, "x", T::INTEGER, 0, 10)});
        fader->GetMIDIMessages().push_back(midi);
        fader->GetOSCMessages().push_back(osc);
        // Needed because the messages were put straight into the fader's lists; this files them
        // with the router.
        document->RebuildRoutes();
    }

    ZBRouter& Router() { return document->GetRouter(); }

    // Must stay ahead of document: members are initialised in the order they are declared, and
    // document is made from it. They are destroyed in reverse, so the environment also outlives
    // the document.
    TestEnvironment environment;
    ZBDocument::Ptr document{environment.MakeDocument()};
    ZBControl::Ptr group;
    ZBControl::Ptr fader;
    v::RefPtr<ZBMIDIMessageDesc> midi;
    v::RefPtr<ZBOSCMessageDesc> osc;
};

TEST_F(ValueFlowTest, RouteDependenciesAreFiledWhereTheKeysRead) {
    ASSERT_EQ(fader->GetValueMIDIRoutes().count("x"), 1u);
    // Each entry pairs a weak link to the control with the message, filed under the name of the
    // value that the key reads. A change of that value then leads straight to the messages that
    // must be filed again.
    EXPECT_EQ(fader->GetValueMIDIRoutes().at("x")[0].first.Get(), fader.get());
    EXPECT_EQ(fader->GetValueOSCRoutes().at("x").size(), 1u);
    EXPECT_EQ(fader->GetPropertyOSCRoutes().at("name").size(), 1u);
    // A "parent." path files the pair with the parent.
    ASSERT_EQ(group->GetPropertyOSCRoutes().count("name"), 1u);
    EXPECT_EQ(group->GetPropertyOSCRoutes().at("name")[0].first.Get(), fader.get());
    EXPECT_EQ(group->GetPropertyOSCRoutes().at("name")[0].second.get(), osc.get());
    EXPECT_EQ(osc->GetInsertPath(), "/g/f/0");
    // The search uses 9 as the second data byte, which was set nowhere, and still finds the
    // message: for a control change that byte is not part of the key.
    EXPECT_EQ(Router().GetMIDITree().Find(v::MIDIMessage(0, v::MIDIMessage::CONTROLCHANGE, 0, 9)).size(), 1u);

    // Rebuilding does not pile entries up.
    document->RebuildRoutes();
    // The lists are emptied before they are filled again. Entries that piled up would make each
    // change re-key the same message several times.
    EXPECT_EQ(group->GetPropertyOSCRoutes().at("name").size(), 1u);
    EXPECT_EQ(fader->GetValueMIDIRoutes().at("x").size(), 1u);

    // Only the key parts of a status count: a program change keys on its channel alone.
    v::RefPtr<ZBMIDIMessageDesc> program(new ZBMIDIMessageDesc(v::MIDIMessage::PROGRAMCHANGE));
    program->GetValues()[ZBMIDIMessageDesc::DATA1] = ZBMIDIMessageValue{S::VALUE, "y", 0, 1};
    // The channel is a key part of every such message, and it reads the parent here. The entry
    // must therefore be filed with the group, under "frame", the property without its component.
    program->GetValues()[ZBMIDIMessageDesc::CHANNEL] =
        ZBMIDIMessageValue{S::PROPERTY, "parent.frame.x", 0, 1};
    fader->GetMIDIMessages().push_back(program);
    fader->RebuildRouteDependencies();
    // The first data byte of a program change is not a key, so a change of "y" needs no new filing
    // and gets no entry.
    EXPECT_EQ(fader->GetValueMIDIRoutes().count("y"), 0u);
    EXPECT_EQ(group->GetPropertyMIDIRoutes().at("frame").size(), 1u);
}

TEST_F(ValueFlowTest, ValueChangeRunsTheEventBeforeReKeying) {
    // Notes the address under which the message is filed at the moment the event runs, which is
    // what shows the order of the two steps.
    struct Probe {
        ZBOSCMessageDesc* osc;
        std::vector<std::string> addressAtEvent;
        bool On(void*, ZBValueEventData&) {
            addressAtEvent.push_back(osc->GetInsertPath());
            return false;
        }
    } probe{osc.get(), {}};
    // Put in front, because the router listens to this event too and a handler ahead of it could
    // end the delivery.
    fader->GetValueEvent().AddHandlerFirst(v::EventHandler<Probe, ZBValueEventData>(&probe, &Probe::On));

    fader->SetValue("x", 0.5f, ZBValueSource::TOUCH);
    ASSERT_EQ(probe.addressAtEvent.size(), 1u);
    EXPECT_EQ(probe.addressAtEvent[0], "/g/f/0"); // not yet moved when handlers run
    // Once the handlers are done the message is filed anew: 0.5 over 0 to 10 gives 5, and the MIDI
    // key over 0 to 100 gives 50.
    EXPECT_EQ(osc->GetInsertPath(), "/g/f/5");
    EXPECT_EQ(Router().GetMIDITree().Find(v::MIDIMessage(0, v::MIDIMessage::CONTROLCHANGE, 50, 9)).size(),
              1u);
    // The old key must be gone, or a message for the former value would still find the control.
    // The node count of 1 below shows that the emptied node is removed as well.
    EXPECT_TRUE(Router().GetMIDITree().Find(v::MIDIMessage(0, v::MIDIMessage::CONTROLCHANGE, 0, 9)).empty());
    EXPECT_TRUE(Router().GetOSCTree().Find("/g/f/0").empty());
    EXPECT_EQ(Router().GetOSCTree().Find("/g/f/5").size(), 1u);
    EXPECT_EQ(Router().GetMIDITree().GetNodeCount(), 1u);

    // An unchanged value does nothing at all.
    fader->SetValue("x", 0.5f, ZBValueSource::TOUCH);
    EXPECT_EQ(probe.addressAtEvent.size(), 1u);

    // A locked value: nothing follows.
    fader->GetValueMap().at("x").SetLocked(true);
    fader->SetValue("x", 0.9f, ZBValueSource::MIDI);
    EXPECT_EQ(probe.addressAtEvent.size(), 1u);
    EXPECT_EQ(osc->GetInsertPath(), "/g/f/5");
}

TEST_F(ValueFlowTest, AScriptThatConsumesTheChangeStopsTheEventButTheRoutesFollow) {
    // A callback that returns true consumes the change, so the event's handlers are not called.
    // The value is kept all the same, and the routes must follow it, because the keys are read
    // from the value.
    fader->SetProperty("script", std::string("function onValueChanged(key) return true end"));
    // Within a document the write compiles the script at once, and the test needs that: a script
    // still dirty would not be there to consume the change.
    ASSERT_FALSE(fader->GetScriptRuntime().IsDirty());
    Recorder recorder;
    fader->GetValueEvent().AddHandler(v::EventHandler<Recorder, ZBValueEventData>(&recorder, &Recorder::On));
    fader->SetValue("x", 0.5f, ZBValueSource::TOUCH);
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(fader->GetValueFloat("x"), 0.5f);
    EXPECT_EQ(osc->GetInsertPath(), "/g/f/5");
    EXPECT_EQ(Router().GetOSCTree().Find("/g/f/5").size(), 1u);
    EXPECT_EQ(Router().GetMIDITree().Find(v::MIDIMessage(0, v::MIDIMessage::CONTROLCHANGE, 50, 9)).size(),
              1u);
}

TEST_F(ValueFlowTest, PairsOfADeadControlAreSkippedWhenTheParentReKeys) {
    // The group's map holds the fader's pair only weakly: once the fader is gone, renaming the
    // group must neither touch it nor route it again.
    ASSERT_EQ(group->GetPropertyOSCRoutes().at("name").size(), 1u);
    // The router lets go first, then the group, then the local pointers. Only after all of these
    // does the fader have no references left.
    Router().RemoveControl(fader.get());
    group->RemoveChild(fader.get());
    fader = nullptr;
    osc = nullptr;
    midi = nullptr;
    // The entry itself stays in the group's list; only its link has become null. Code that walks
    // these lists must check the link before it uses it.
    ASSERT_EQ(group->GetPropertyOSCRoutes().at("name").size(), 1u);
    EXPECT_EQ(group->GetPropertyOSCRoutes().at("name")[0].first.Get(), nullptr);
    // Renaming the group walks the entries filed under "name" and meets the one with the empty
    // link. No address may appear in the tree because of it.
    group->SetName("h");
    EXPECT_EQ(Router().GetOSCTree().GetNodeCount(), 0u);
    EXPECT_TRUE(Router().GetOSCTree().Find("/h/f/0").empty());
}

TEST_F(ValueFlowTest, PropertyChangesReKeyTheirOwnAndTheirChildrensRoutes) {
    fader->SetName("renamed");
    EXPECT_EQ(osc->GetInsertPath(), "/g/renamed/0");
    // The address contains the parent's name, so the group's change must reach the fader's
    // message. It does so through the entry filed with the group.
    group->SetName("h");
    EXPECT_EQ(osc->GetInsertPath(), "/h/renamed/0");
    EXPECT_EQ(Router().GetOSCTree().Find("/h/renamed/0").size(), 1u);
    // After two renames there is still one node, so each earlier address was taken out when the
    // new one went in.
    EXPECT_EQ(Router().GetOSCTree().GetNodeCount(), 1u);
}

TEST_F(ValueFlowTest, EditorModeLeavesTheRouterAlone) {
    // While the editor is shown, changes are stored but the routes stay as they were; the address
    // below therefore still has the old name and value.
    environment.SetEditorShown(true);
    fader->SetValue("x", 1.0f, ZBValueSource::TOUCH);
    fader->SetName("renamed");
    EXPECT_EQ(osc->GetInsertPath(), "/g/f/0");
    // Leaving the editor rebuilds the routes.
    environment.SetEditorShown(false);
    document->RebuildRoutes();
    // The rebuild picks up both changes made in the meantime: the new name, and "x" at 1.0, which
    // over 0 to 10 gives 10.
    EXPECT_EQ(osc->GetInsertPath(), "/g/renamed/10");
}

TEST_F(ValueFlowTest, AControlTakenOutByAHandlerFinishesItsChange) {
    struct Remover {
        // Plain pointers, because a counted reference here would keep the fader alive and the test
        // would no longer cover the case it is meant for.
        ZBControl* group;
        ZBControl* fader;
        bool On(void*, ZBValueEventData&) {
            group->RemoveChild(fader);
            return false;
        }
    } remover{group.get(), fader.get()};
    // Ahead of the router, whose handler ends the delivery.
    fader->GetValueEvent().AddHandlerFirst(
        v::EventHandler<Remover, ZBValueEventData>(&remover, &Remover::On));
    ZBControl* raw = fader.get();
    // From here on the group's child list is what keeps the fader alive, and the handler empties
    // that list in the middle of SetValue. The call must hold the control until its remaining
    // steps, such as filing the routes, are done.
    fader = nullptr; // the group holds the last reference
    raw->SetValue("x", 0.3f, ZBValueSource::TOUCH);
    // Checked through the group, since raw must not be used once the call has returned: the
    // control may have been destroyed by then.
    EXPECT_TRUE(group->GetChildren().empty());
}

TEST(ZBControl, ScriptChangesReloadOutsideTheEditor) {
    ZBControl::Ptr box = Make(ZBControlType::BOX);
    TestEnvironment environment(nullptr, false);
    // Without an environment a script write only stores the text. With one, the loading and editor
    // states decide whether it is compiled as well, and each of them is switched in turn below.
    box->SetEnvironment(&environment);
    environment.SetLoading(true);
    box->SetProperty("script", std::string("a = 1"));
    EXPECT_TRUE(box->GetScriptRuntime().IsDirty()); // stored only while loading
    // Ending the loading state does not by itself compile the stored script; the test writes a new
    // text to trigger it.
    environment.SetLoading(false);
    box->SetProperty("script", std::string("a = 2"));
    EXPECT_FALSE(box->GetScriptRuntime().IsDirty()); // compiled and run
    EXPECT_EQ(box->GetScriptRuntime().GetSource(), "a = 2");
    environment.SetEditorShown(true);
    box->SetProperty("script", std::string("a = 3")); // EDITOR mode
    EXPECT_TRUE(box->GetScriptRuntime().IsDirty());
    // Detached before the test ends, because the environment was declared after the box and is
    // therefore destroyed first.
    box->SetEnvironment(nullptr);
    box->SetProperty("script", std::string("a = 4")); // in no document: as without an application
    EXPECT_TRUE(box->GetScriptRuntime().IsDirty());
    EXPECT_EQ(box->GetScriptRuntime().GetSource(), "a = 4");
}

} // namespace
