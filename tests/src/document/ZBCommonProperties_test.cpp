// The common properties read in one walk of each control's property map answer as the selection's
// per-name read (ZBSelection::GetCommonProperty) for every name and type, over selections whose
// controls agree, disagree, lack the property, hold it as another type, or hold NaN.

#include "document/ZBCommonProperties.h"
#include "document/ZBControl_testutil.h"
#include "document/ZBSelection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Rect = v::Rectangle<float>;

ZBControl::Ptr Make(uint32_t type, float x) {
    return ZBControl::Ptr(
        new ZBControl(static_cast<ZBControlType::Type>(type), Rect(x, 0, 50, 50), v::ColorRGBA(1, 0, 0, 1)));
}

// Names of the faders' and buttons' own properties, names no control has (before, between and after
// all of them), names that begin another name, and paths.
const std::vector<std::string> kNames = {"visible",
                                         "tag",
                                         "name",
                                         "locked",
                                         "grid",
                                         "gridColor",
                                         "gridSteps",
                                         "cursor",
                                         "cursorDisplay",
                                         "color",
                                         "cornerRadius",
                                         "response",
                                         "responseFactor",
                                         "buttonType",
                                         "outline",
                                         "outlineStyle",
                                         "frame",
                                         "",
                                         "a",
                                         "gridS",
                                         "zzz",
                                         "frame.x",
                                         "frame.w",
                                         "color.a",
                                         "parent.color",
                                         "parent.name",
                                         "interactive",
                                         "background"};

// Equal values, with NaN equal to NaN: a single control's NaN is its common value.
bool Equal(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}
template <typename T>
bool Equal(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, v::ColorRGBA>)
        return Equal(a.r, b.r) && Equal(a.g, b.g) && Equal(a.b, b.b) && Equal(a.a, b.a);
    else
        return a == b;
}

// Compares both reads of every name as T, with a fallback no property holds and with the zero default.
template <typename T>
void ExpectSameAsByName(const ZBCommonProperties& read, const ZBSelection& selection, const T& marker) {
    for (const std::string& name : kNames)
        for (const T& fallback : {marker, T()}) {
            const T one = read.Get<T>(name, fallback);
            const T byName = selection.GetCommonProperty<T>(name, fallback);
            EXPECT_TRUE(Equal(one, byName)) << "'" << name << "' as " << typeid(T).name();
        }
}

void ExpectSameAsByName(const ZBCommonProperties& read, const ZBSelection& selection) {
    ExpectSameAsByName<bool>(read, selection, true);
    ExpectSameAsByName<int32_t>(read, selection, std::numeric_limits<int32_t>::min());
    ExpectSameAsByName<float>(read, selection, -12345.0f);
    ExpectSameAsByName<std::string>(read, selection, std::string("<mixed>"));
    ExpectSameAsByName<v::ColorRGBA>(read, selection, v::ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST(ZBCommonProperties, AnswersAsTheReadByNameOfEveryNameAndType) {
    ZBControl::Ptr group = Make(ZBControlType::GROUP, 0);
    ZBControl::Ptr a = Make(ZBControlType::FADER, 0), b = Make(ZBControlType::FADER, 60),
                   c = Make(ZBControlType::FADER, 120), button = Make(ZBControlType::BUTTON, 180);
    group->AddChild(a);
    group->AddChild(b);
    a->SetName("a");
    b->SetName("b");
    c->SetName("a");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void()> prepare;
        ZBControl::ControlList selection;
    };
    const Case cases[] = {
        {"one control", [] {}, {a}},
        {"the same defaults, names that differ", [] {}, {a, b}},
        {"one name twice", [] {}, {a, c}},
        {"a control listed twice", [] {}, {a, b, a}},
        {"a corner radius and a colour's alpha that differ",
         [&] {
             b->SetProperty("cornerRadius", 3.0f);
             b->SetColor(v::ColorRGBA(1, 0, 0, 0.5f));
         },
         {a, b, c}},
        {"the last lacks a property that is true elsewhere, the second one that is false elsewhere",
         [&] {
             c->GetProperties().erase("grid");
             b->GetProperties().erase("centered");
         },
         {a, b, c}},
        {"the first lacks a property the others have",
         [&] { a->GetProperties().erase("cursor"); },
         {a, b, c}},
        {"every control lacks a property",
         [&] {
             for (ZBControl* control : {a.get(), b.get(), c.get()})
                 control->GetProperties().erase("outline");
         },
         {a, b, c}},
        {"a property held as text, as an int and as a bool",
         [&] {
             a->SetProperty("locked", std::string("true"));
             b->SetProperty("locked", 1);
             c->SetProperty("locked", true);
             a->SetProperty("response", std::string("1"));
             b->SetProperty("response", 1.0f);
         },
         {a, b, c}},
        // Written into the map: a setter refuses a number that is not finite.
        {"NaN on every control and on one",
         [&] {
             for (ZBControl* control : {a.get(), b.get(), c.get()})
                 control->GetProperties()["cornerRadius"] = ZBTypedVar(nan);
             b->GetProperties()["color"] = ZBTypedVar(v::ColorRGBA(nan, 0, 0, 1));
         },
         {a, b, c}},
        {"NaN on a single control", [] {}, {a}},
        {"controls of two types", [] {}, {a, button, b}},
        {"paths that resolve on some controls only",
         [&] { group->SetColor(v::ColorRGBA(0, 1, 0, 1)); },
         {a, b, c}},
        {"an empty selection", [] {}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.prepare();
        ZBSelection selection;
        selection.AddAll(test.selection);
        // Asked in the table's order, every name as every type, some twice.
        ZBCommonProperties read;
        for (int twice = 0; twice < 2; ++twice)
            for (const std::string& name : kNames) {
                read.Ask<bool>(name);
                read.Ask<int32_t>(name);
                read.Ask<float>(name);
                read.Ask<std::string>(name);
                read.Ask<v::ColorRGBA>(name);
            }
        read.Read(selection);
        ExpectSameAsByName(read, selection);
    }
}

// A name not asked for as a type is read by name over the controls of the last Read; a new Read
// answers for the controls as they are then.
TEST(ZBCommonProperties, ANameNotAskedIsReadByNameAndEachReadAnswersAnew) {
    ZBControl::Ptr a = Make(ZBControlType::FADER, 0), b = Make(ZBControlType::FADER, 60);
    ZBSelection selection;
    selection.AddAll({a, b});
    ZBCommonProperties read;
    read.Ask<bool>("grid");
    read.Read(selection);
    EXPECT_TRUE(read.Get<bool>("grid", false));
    EXPECT_EQ(read.Get<int32_t>("gridSteps", -1), selection.GetCommonProperty<int32_t>("gridSteps", -1));
    EXPECT_EQ(read.Get<int32_t>("gridSteps", -1), a->GetPropertyInt("gridSteps", 0));

    b->SetProperty("grid", false);
    b->SetProperty("gridSteps", 5);
    EXPECT_TRUE(read.Get<bool>("grid", false)) << "the answer of the last Read";
    read.Read(selection);
    EXPECT_FALSE(read.Get<bool>("grid", false));
    EXPECT_TRUE(read.Get<bool>("grid", true));
    EXPECT_EQ(read.Get<int32_t>("gridSteps", -1), -1);

    selection.Clear();
    read.Read(selection);
    EXPECT_TRUE(read.Get<bool>("grid", true));
    EXPECT_EQ(read.Get<int32_t>("gridSteps", -1), -1);
}

// Sections showing the same controls share one reader: a second Read of the same controls walks
// them only while nothing was asked since and no control changed since, and answers as a reader of
// its own would after every kind of change between two reads.
TEST(ZBCommonProperties, ASharedReaderWalksAgainOnlyAfterAChangeOrANewAsk) {
    ZBControl::Ptr group = Make(ZBControlType::GROUP, 0);
    ZBControl::Ptr a = Make(ZBControlType::FADER, 0), b = Make(ZBControlType::FADER, 60),
                   c = Make(ZBControlType::FADER, 120);
    group->AddChild(a);
    group->AddChild(b);
    ZBSelection selection;
    selection.AddAll({a, b, c});
    ZBCommonProperties shared;
    for (const std::string& name : kNames) {
        shared.Ask<bool>(name);
        shared.Ask<float>(name);
    }
    struct Step {
        const char* name;
        std::function<void()> change;
        // Whether the next Read walks the controls.
        bool walks;
    };
    const Step steps[] = {
        {"the first read", [] {}, true},
        {"the same controls again", [] {}, false},
        {"a property set", [&] { b->SetProperty("cornerRadius", 3.0f); }, true},
        {"a property written through the map", [&] { c->GetProperties()["outline"] = ZBTypedVar(false); },
         true},
        {"a property of a parent a path reads", [&] { group->SetColor(v::ColorRGBA(0, 1, 0, 1)); }, true},
        {"another selection of the same controls", [&] { selection = ZBSelection(selection); }, false},
        {"the controls in another order",
         [&] {
             selection.Clear();
             selection.AddAll({c, b, a});
         },
         true},
        {"a control fewer", [&] { selection.Remove(a); }, true},
        {"a name asked as a new type", [&] { shared.Ask<int32_t>("cursor"); }, true},
        {"a name asked again as the same type", [&] { shared.Ask<int32_t>("cursor"); }, false},
        {"nothing selected", [&] { selection.Clear(); }, true},
        {"nothing selected again", [] {}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        const std::uint64_t walks = shared.GetWalks();
        shared.Read(selection);
        EXPECT_EQ(shared.GetWalks() - walks, step.walks ? 1u : 0u);
        ExpectSameAsByName(shared, selection);
        // The other section's read of the same controls right after never walks.
        shared.Read(selection);
        EXPECT_EQ(shared.GetWalks() - walks, step.walks ? 1u : 0u);
    }
}

} // namespace
