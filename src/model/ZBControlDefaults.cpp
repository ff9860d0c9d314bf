/*
 * Builds the properties and named values a new control of a given type starts with, and hands them
 * out as read-only references. ForType fills a static table on its first call by running Make for
 * each listed type; Make starts from Common and layers the Put groups and single entries on top.
 * Properties merge by name in Put, so order matters: Common has to come first, because a later
 * restatement keeps its bounds. Named values are appended without merging.
 */
#include "model/ZBControlDefaults.h"

#include "model/ZBControlShape.h"
#include "model/ZBControlType.h"
#include "v_base/v_Text.h"

#include <array>
#include <initializer_list>

namespace {

using Property = ZBControlDefaults::Property;
using Rect = v::Rectangle<float>;

Property Flag(const char* name, bool value) {
    return {name, ZBTypedVar(value)};
}

// Leaves the cell's range as ZBTypedVar made it. This suits a property that gets no bounds, such
// as "textLength", or one restated after Common, where Put carries the earlier bounds over.
Property Whole(const char* name, int32_t value) {
    return {name, ZBTypedVar(value)};
}

// Bounds are attached after the default and do not clamp it.
Property Whole(const char* name, int32_t value, int32_t minimum, int32_t maximum) {
    Property property = Whole(name, value);
    property.cell.SetIntRange(minimum, maximum);
    return property;
}

Property Decimal(const char* name, float value, float minimum, float maximum) {
    Property property{name, ZBTypedVar(value)};
    property.cell.SetFloatRange(minimum, maximum);
    return property;
}

Property Text(const char* name, const std::string& value) {
    return {name, ZBTypedVar(value)};
}

Property Colour(const char* name, const v::ColorRGBA& value) {
    return {name, ZBTypedVar(value)};
}

// Adds a group of properties. A property already present takes the group's default and keeps
// its bounds, so a type can restate a common property with its own default.
void Put(ZBControlDefaults& defaults, std::initializer_list<Property> group) {
    for (const Property& property : group) {
        bool found = false;
        for (Property& existing : defaults.properties) {
            if (existing.name != property.name)
                continue;
            // The copy brings the group's type and default, then both ranges come from the
            // existing cell, so bounds written in a restating entry are dropped. For a radio,
            // "orientation" goes from 0 to 1 and keeps the 0 to 3 set in Common.
            ZBTypedVar cell = property.cell;
            cell.SetIntRange(existing.cell.GetIntMin(), existing.cell.GetIntMax());
            cell.SetFloatRange(existing.cell.GetFloatMin(), existing.cell.GetFloatMax());
            existing.cell = cell;
            found = true;
            break;
        }
        // New names go to the end, while a restated property keeps its place, so the list follows
        // the order in which names first appear.
        if (!found)
            defaults.properties.push_back(property);
    }
}

// Does not look for an existing name, so a type must add each value once; "touch" is already there
// from Common.
void PutValue(ZBControlDefaults& defaults, const char* name, ValueType::Type type) {
    defaults.values.push_back({name, ZBControlValue(type)});
}

// A text value whose default follows every write of the current cell.
void PutTextValue(ZBControlDefaults& defaults, const char* name, const std::string& text) {
    ZBControlValue value(ValueType::STRING);
    value.SetLockedDefaultCurrent(true);
    value.Set(text, ValueField::DEFAULT);
    defaults.values.push_back({name, value});
}

// --- Groups shared by several types

const v::ColorRGBA kGridColor(0.0f, 0.0f, 0.0f, 0.25f);
const v::ColorRGBA kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// The starting set of every table entry. The type affects only "name", its ToString text in lower
// case; the rest is the same for all.
ZBControlDefaults Common(uint32_t type) {
    ZBControlDefaults defaults;
    Put(defaults, {
                      Text("name", v::ToLowerASCII(ZBControlType::ToString(type))),
                      Text("tag", std::string()),
                      {"frame", ZBTypedVar(Rect())},
                      Colour("color", v::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f)),
                      Whole("shape", ZBControlShape::RECTANGLE, 1, 6),
                      Flag("interactive", true),
                      Flag("locked", false),
                      Flag("visible", true),
                      Flag("background", true),
                      Whole("orientation", 0, 0, 3),
                      Decimal("cornerRadius", 1.0f, 0.0f, 10.0f),
                      Flag("grabFocus", true),
                      Whole("pointerPriority", 0, 0, 1),
                      Text("script", std::string()),
                      Flag("outline", true),
                      Whole("outlineStyle", ZBOutlineStyle::CORNERS, 0, 2),
                  });
    PutValue(defaults, "touch", ValueType::BOOLEAN);
    return defaults;
}

// Round controls: a circle with a full outline in a square frame.
void PutRound(ZBControlDefaults& defaults) {
    defaults.square = true;
    // Neither entry gives bounds: Common has already set 1 to 6 for "shape" and 0 to 2 for
    // "outlineStyle". Run before Common, this would leave both without those limits.
    Put(defaults, {Whole("shape", ZBControlShape::CIRCLE), Whole("outlineStyle", ZBOutlineStyle::FULL)});
}

// "outline" repeats what Common gives; the differences are "grabFocus" and the outline style.
// "interactive" is left alone, so a pager stays interactive while a group also goes through
// PutPassive.
void PutContainer(ZBControlDefaults& defaults) {
    Put(defaults,
        {Flag("grabFocus", false), Flag("outline", true), Whole("outlineStyle", ZBOutlineStyle::FULL)});
}

void PutPassive(ZBControlDefaults& defaults) {
    Put(defaults, {Flag("interactive", false)});
}

// One alignment serves both axes: 2 for a label, 1 for a text.
void PutText(ZBControlDefaults& defaults, int32_t alignment) {
    Put(defaults, {
                      Flag("textClip", true),
                      Whole("textSize", 14, 8, 100),
                      Colour("textColor", kWhite),
                      Whole("textAlignH", alignment, 1, 3),
                      Whole("textAlignV", alignment, 1, 3),
                      Whole("font", 0, 0, 1),
                  });
}

void PutCursor(ZBControlDefaults& defaults) {
    Put(defaults, {Flag("cursor", true), Whole("cursorDisplay", 0, 0, 2)});
}

void PutLines(ZBControlDefaults& defaults) {
    Put(defaults,
        {Flag("lines", true), Whole("linesDisplay", 0, 0, 2), Flag("lockX", false), Flag("lockY", false)});
}

void PutResponse(ZBControlDefaults& defaults) {
    Put(defaults, {Whole("response", 0, 0, 1), Whole("responseFactor", 100, 1, 100)});
}

// The caller must pass steps within 2 to 100, since the bounds do not clamp a default; a fader
// passes 13, radials and encoders 20.
void PutGrid(ZBControlDefaults& defaults, int32_t steps) {
    Put(defaults, {Flag("grid", true), Whole("gridSteps", steps, 2, 100), Colour("gridColor", kGridColor)});
}

void PutGrid2D(ZBControlDefaults& defaults) {
    Put(defaults, {
                      Flag("gridX", true),
                      Whole("gridStepsX", 10, 2, 100),
                      Flag("gridY", true),
                      Whole("gridStepsY", 10, 2, 100),
                      Colour("gridColor", kGridColor),
                  });
}

// --- One entry per type

ZBControlDefaults Make(uint32_t type) {
    ZBControlDefaults d = Common(type);
    switch (type) {
    case ZBControlType::BOX:
        PutPassive(d);
        Put(d, {Flag("outline", false)});
        break;
    case ZBControlType::BUTTON:
        PutValue(d, "x", ValueType::FLOAT);
        Put(d, {Whole("buttonType", 0, 0, 2), Flag("valuePosition", false), Flag("press", true),
                Flag("release", true)});
        break;
    case ZBControlType::LABEL:
        PutPassive(d);
        PutTextValue(d, "text", "Label");
        PutText(d, 2);
        Put(d, {Whole("textLength", 0)});
        break;
    case ZBControlType::TEXT:
        PutPassive(d);
        PutTextValue(d, "text", "Text");
        PutText(d, 1);
        Put(d, {Flag("textWrap", true)});
        break;
    case ZBControlType::FADER:
        PutValue(d, "x", ValueType::FLOAT);
        PutCursor(d);
        Put(d, {Flag("bar", true), Whole("barDisplay", 0, 0, 2), Flag("centered", false)});
        PutResponse(d);
        PutGrid(d, 13);
        break;
    case ZBControlType::XY:
        PutValue(d, "x", ValueType::FLOAT);
        PutValue(d, "y", ValueType::FLOAT);
        PutCursor(d);
        PutLines(d);
        PutResponse(d);
        PutGrid2D(d);
        break;
    case ZBControlType::RADIAL:
        PutRound(d);
        PutValue(d, "x", ValueType::FLOAT);
        Put(d, {Flag("inverted", false), Flag("centered", false)});
        PutResponse(d);
        PutGrid(d, 20);
        break;
    case ZBControlType::ENCODER:
        PutRound(d);
        PutValue(d, "x", ValueType::FLOAT);
        PutValue(d, "y", ValueType::FLOAT);
        PutCursor(d);
        PutResponse(d);
        PutGrid(d, 20);
        break;
    case ZBControlType::RADAR:
        PutRound(d);
        PutValue(d, "x", ValueType::FLOAT);
        PutValue(d, "y", ValueType::FLOAT);
        PutCursor(d);
        PutLines(d);
        PutGrid2D(d);
        break;
    case ZBControlType::RADIO:
        PutValue(d, "x", ValueType::INTEGER);
        Put(d, {Whole("orientation", 1), Whole("steps", 5, 2, 20), Whole("radioType", 0, 0, 1)});
        break;
    case ZBControlType::GROUP:
        PutPassive(d);
        PutContainer(d);
        break;
    case ZBControlType::PAGER: {
        ZBControlValue page(ValueType::INTEGER);
        // A new pager accepts pages 0 and 1. The range is set before the value is copied into the
        // list; setting it on this local afterwards would not reach the entry.
        page.SetIntRange(0, 1);
        d.values.push_back({"page", page});
        PutContainer(d);
        Put(d, {
                   Flag("tabbar", true),
                   Whole("tabbarSize", 40, 10, 300),
                   Flag("tabbarDoubleTap", false),
                   Flag("tabLabels", true),
                   Whole("textSizeOff", 14, 8, 100),
                   Whole("textSizeOn", 14, 8, 100),
               });
        break;
    }
    case ZBControlType::GRID:
        // Here "gridX" and "gridY" are whole numbers from 1 to 20, whereas PutGrid2D uses the same
        // names for flags. No type takes both, but code reading these cells has to know the type
        // first.
        Put(d, {
                   Whole("gridType", ZBControlType::FADER),
                   Whole("gridX", 2, 1, 20),
                   Whole("gridY", 2, 1, 20),
                   Whole("gridStart", 0, 0, 3),
                   Whole("gridOrder", 0, 0, 1),
                   Whole("gridNaming", 0, 0, 2),
                   Flag("exclusive", false),
               });
        break;
    default:
        break;
    }
    return d;
}

} // namespace

// A new type needs a case in Make and its code in kTypes, with the array size raised. With the
// case alone, the search below misses the code and returns the unknown entry.
const ZBControlDefaults& ZBControlDefaults::ForType(uint32_t type) {
    static const std::array<uint32_t, 13> kTypes = {
        ZBControlType::BOX,   ZBControlType::BUTTON, ZBControlType::LABEL,  ZBControlType::TEXT,
        ZBControlType::FADER, ZBControlType::XY,     ZBControlType::RADIAL, ZBControlType::ENCODER,
        ZBControlType::RADAR, ZBControlType::RADIO,  ZBControlType::GROUP,  ZBControlType::PAGER,
        ZBControlType::GRID,
    };
    struct Table {
        std::array<ZBControlDefaults, kTypes.size()> entries;
        ZBControlDefaults unknown;
    };
    // The language runs this initialiser once, even when several threads arrive together.
    // entries[i] belongs to kTypes[i], which the search below relies on.
    static const Table table = [] {
        Table built;
        for (size_t i = 0; i < kTypes.size(); ++i)
            built.entries[i] = Make(kTypes[i]);
        // Common rather than Make: Make would turn a box passive and switch its outline off.
        built.unknown = Common(ZBControlType::BOX);
        return built;
    }();
    for (size_t i = 0; i < kTypes.size(); ++i) {
        if (kTypes[i] == type)
            return table.entries[i];
    }
    return table.unknown;
}

// Compares names exactly, one after another. The pointer leads into the vector, so it holds only
// while this object lives and its list is unchanged.
const ZBControlDefaults::Property* ZBControlDefaults::FindProperty(const std::string& name) const {
    for (const Property& property : properties) {
        if (property.name == name)
            return &property;
    }
    return nullptr;
}
