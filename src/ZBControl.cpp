/*
 * Implements the node of a control tree: it holds typed properties and values, runs a script, owns
 * its children by counted pointers and carries the descriptions of its MIDI, OSC, local and
 * gamepad messages. A value change reaches the script first, then, unless the script consumes it,
 * the handlers of the value event, and last the routes whose keys read that value. Outgoing
 * messages are computed on demand from constants, the control's index, values or properties. Route
 * maps sit on the control whose value or property is read, so a change there can move another
 * control's message in the router's trees. Grids and pagers mark their layout as stale when
 * children come or go, and UpdateGrid brings it up to date.
 */
#include "ZBControl.h"

#include "ZBControlEnvironment.h"
#include "ZBControlFactory.h"
#include "ZBControlPointerHandler.h"
#include "ZBCopyLuaValue.h"
#include "ZBDocument.h"
#include "ZBLua.h"
#include "ZBRouter.h"
#include "v/v_OSC.h"

#include <Poco/NumberParser.h>
#include <Poco/UUIDGenerator.h>

#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace {

// Each leading occurrence climbs one level in ResolvePropertyPath, so "parent.parent.color" reads
// from the grandparent.
const std::string kParentPrefix = "parent.";

// Changes ASCII letters alone, whatever the locale; other bytes, such as those of UTF-8 sequences,
// pass through unchanged.
std::string LowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Rounds halves away from zero; NaN gives 0 and numbers beyond the int32 range its limits.
int32_t RoundToInt(float value) {
    // A double holds each int32 exactly. In float the upper limit 2147483647 would become
    // 2147483648 and the comparisons below would be off.
    const double rounded = std::round(static_cast<double>(value));
    if (std::isnan(rounded))
        return 0;
    // The limits are tested before the cast, because converting an out-of-range floating-point
    // number to an integer is undefined behaviour.
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded);
}

// A FLOAT result holds its number as is: no bounds.
ZBTypedVar FloatResult(float value) {
    ZBTypedVar result(value);
    // The lower bound is -max() because min() of a float type is its smallest positive normal
    // number, not its lowest.
    result.SetFloatRange(-std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    return result;
}

// Meant for a working copy: it lets a scaled number leave the range its property was defined with,
// as when a textSize of 14, bounded to 8 to 100, is scaled by 127 to 1778.
void RemoveBounds(ZBTypedVar& cell) {
    cell.SetIntRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    cell.SetFloatRange(-std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
}

// Decides whether GetMessagePartValue scales before turning a value into a boolean or text;
// booleans and strings go through unscaled.
bool IsNumericType(int32_t type) {
    return type == ValueType::INTEGER || type == ValueType::FLOAT;
}

// The router that follows route changes: the active document's, unless the editor is shown.
ZBRouter* LiveRouter() {
    const ZBControlEnvironment& environment = ZBControlEnvironment::Get();
    // Null tells the callers to leave the trees alone. An editor network client still gets a
    // router here, unlike in GridRouter.
    if (environment.IsEditorShown())
        return nullptr;
    ZBDocument* document = environment.GetActiveDocument();
    return document != nullptr ? &document->GetRouter() : nullptr;
}

// The router that cell regeneration keeps in step: not in EDITOR mode and not as an editor
// network client.
ZBRouter* GridRouter() {
    const ZBControlEnvironment& environment = ZBControlEnvironment::Get();
    if (environment.IsEditorShown() || environment.IsEditorNetworkClient())
        return nullptr;
    ZBDocument* document = environment.GetActiveDocument();
    return document != nullptr ? &document->GetRouter() : nullptr;
}

// Takes the messages filed under the name out of the tree and puts them back, so that they are
// filed by their current key. It runs after the change is stored, so the control no longer shows
// the old value when Remove is called. A name without entries costs one lookup.
template <typename RouteMap, typename Tree>
void Rekey(RouteMap& routes, const std::string& name, Tree& tree) {
    auto it = routes.find(name);
    if (it == routes.end())
        return;
    for (auto& route : it->second) {
        // Entries hold a link rather than a counted pointer, so the owner may be gone. Such an
        // entry is skipped here and disappears when the map is next cleared.
        ZBControl* owner = route.first.Get();
        if (owner == nullptr)
            continue;
        tree.Remove(route.second.get(), owner);
        tree.Insert(route.second.get(), owner);
    }
}

// The exclusive reset of grid cells must not start again from the events it raises itself.
bool gCellResetRunning = false;

} // namespace

// --- Construction, copy and destruction

ZBControl::ZBControl(ZBControlType::Type type, const v::Rectangle<float>& frame, const v::ColorRGBA& color,
                     const std::string& id)
    : mID(id), mType(type), mScript(std::make_unique<ZBScript>(this, true)) {
    // An empty id asks for a new one. A given id is kept as it is, without a check that it is
    // unique.
    if (mID.empty())
        mID = NewID();
    CreateDefaults(frame, color);
}

// Makes a separate control, not a twin: it has a new ID, no parent, no value handlers and empty
// route maps, while properties, values, size limits, messages and children are duplicated. The
// caller has to insert it into a tree and have its routes built.
ZBControl::ZBControl(const ZBControl& other)
    : v::RefCounted(), v::LinkTarget<ZBControl>(), mID(NewID()), mType(other.mType),
      mMinWidth(other.mMinWidth), mMinHeight(other.mMinHeight), mSquare(other.mSquare),
      mProperties(other.mProperties), mValues(other.mValues),
      mScript(std::make_unique<ZBScript>(this, true)) {
    // The descriptions are cloned rather than shared because they carry state of their own, such
    // as mLastSent for suppressing duplicates.
    for (const auto& description : other.mOSCMessages)
        mOSCMessages.emplace_back(new ZBOSCMessageDesc(*description));
    for (const auto& description : other.mMIDIMessages)
        mMIDIMessages.emplace_back(new ZBMIDIMessageDesc(*description));
    for (const auto& description : other.mLocalMessages)
        mLocalMessages.emplace_back(new ZBLocalMessageDesc(*description));
    for (const auto& description : other.mGamePadMessages)
        mGamePadMessages.emplace_back(new ZBGamePadMessageDesc(*description));
    // Going through AddChild instead of copying the list gives the copied child its parent link,
    // keeps a pager's page range right and attaches a grid's cell handler to the new grid.
    for (const auto& child : other.mChildren)
        AddChild(Ptr(new ZBControl(*child)));
    // The script is compiled and run last, when properties, values and children are in place. INIT
    // is not called here; CallInit does that later.
    ReloadScript(true);
}

ZBControl::~ZBControl() {
    // A cell may outlive its grid if someone else holds a pointer to it. Its event would then
    // still call a method of the destroyed grid, so the handlers are detached first.
    if (mType == ZBControlType::GRID) {
        for (auto& child : mChildren) {
            if (!child.isNull())
                child->mValueEvent.RemoveHandler(CellHandler());
        }
    }
    // The script was built on this control, so it is released while the properties, values and
    // children still exist.
    mScript.reset();
    mValueEvent.RemoveAllHandlers();
    mValues.clear();
    mProperties.clear();
    mPropertyOSCRoutes.clear();
    mValueOSCRoutes.clear();
    mPropertyMIDIRoutes.clear();
    mValueMIDIRoutes.clear();
    mMIDIMessages.clear();
    mOSCMessages.clear();
    mLocalMessages.clear();
    mGamePadMessages.clear();
    mChildren.clear();
    mParent.Reset();
}

// Poco's create() makes a time-based UUID; its text form has 36 characters.
std::string ZBControl::NewID() {
    return Poco::UUIDGenerator::defaultGenerator().create().toString();
}

// Defining a name a second time sets the existing cell. That is how a type's case in
// CreateDefaults overrides a shared default: RADIAL first gets the RECTANGLE shape and then
// CIRCLE.
template <typename T>
void ZBControl::DefineProperty(const std::string& name, const T& value) {
    if (HasProperty(name))
        SetProperty(name, value);
    else
        mProperties.emplace(name, MakeCell(value));
}

void ZBControl::DefineIntProperty(const std::string& name, int32_t value, int32_t minimum, int32_t maximum) {
    // This has to be asked before DefineProperty, after which the name exists either way. For
    // RADIO's second "orientation" the new default 1 is taken while the bounds 0 to 3 come from
    // the first definition.
    const bool existed = HasProperty(name);
    DefineProperty(name, value);
    // Bounds are attached after the default and do not clamp it again; an existing property
    // keeps its own.
    if (!existed)
        mProperties[name].SetIntRange(minimum, maximum);
}

void ZBControl::DefineFloatProperty(const std::string& name, float value, float minimum, float maximum) {
    // Same order as for integers: the check, then the default, then bounds for a cell that was
    // made by this call.
    const bool existed = HasProperty(name);
    DefineProperty(name, value);
    if (!existed)
        mProperties[name].SetFloatRange(minimum, maximum);
}

// The shared properties come first and the type's own follow, and this order matters because a
// repeated name overrides the earlier default. BOX, for example, ends with "outline" false
// although the shared part sets it true.
void ZBControl::CreateDefaults(const v::Rectangle<float>& frame, const v::ColorRGBA& color) {
    const uint32_t type = mType;
    // GROUP counts as passive, but PAGER and GRID do not, so those two containers start with
    // "interactive" true.
    const bool passive = type == ZBControlType::BOX || type == ZBControlType::LABEL ||
                         type == ZBControlType::TEXT || type == ZBControlType::GROUP;

    DefineProperty("name", LowerCase(ZBControlType::ToString(type)));
    DefineProperty("tag", std::string());
    DefineProperty("frame", frame);
    DefineProperty("color", color);
    DefineIntProperty("shape", ZBControlShape::RECTANGLE, 1, 6);
    DefineProperty("interactive", !passive);
    DefineProperty("locked", false);
    DefineProperty("visible", true);
    DefineProperty("background", true);
    DefineIntProperty("orientation", 0, 0, 3);
    DefineFloatProperty("cornerRadius", 1.0f, 0.0f, 10.0f);
    DefineProperty("grabFocus", true);
    DefineIntProperty("pointerPriority", 0, 0, 1);
    DefineProperty("script", std::string());
    DefineProperty("outline", true);
    DefineIntProperty("outlineStyle", ZBOutlineStyle::CORNERS, 0, 2);

    // Present on controls of every type. OnCellValueChanged treats this key apart from the others,
    // so that touching a cell does not reset its neighbours.
    mValues.emplace("touch", ZBControlValue(ValueType::BOOLEAN));

    auto floatValue = [this](const std::string& key) {
        mValues.emplace(key, ZBControlValue(ValueType::FLOAT));
    };
    // Writes the text to the DEFAULT field, after the default and current fields have been locked
    // together; keep these two calls in this order.
    auto textValue = [this](const std::string& key, const std::string& text) {
        ZBControlValue value(ValueType::STRING);
        value.SetLockedDefaultCurrent(true);
        value.Set(text, ValueField::DEFAULT);
        mValues.emplace(key, value);
    };
    const v::ColorRGBA gridColor(0.0f, 0.0f, 0.0f, 0.25f);
    const v::ColorRGBA white(1.0f, 1.0f, 1.0f, 1.0f);

    switch (type) {
    case ZBControlType::BOX:
        DefineProperty("outline", false);
        break;
    case ZBControlType::BUTTON:
        floatValue("x");
        DefineIntProperty("buttonType", 0, 0, 2);
        DefineProperty("valuePosition", false);
        DefineProperty("press", true);
        DefineProperty("release", true);
        break;
    case ZBControlType::LABEL:
        textValue("text", "Label");
        DefineProperty("textClip", true);
        DefineIntProperty("textSize", 14, 8, 100);
        // The explicit int32_t makes the cell an INTEGER. It is defined without bounds, unlike the
        // text size above it.
        DefineProperty("textLength", int32_t{0});
        DefineProperty("textColor", white);
        DefineIntProperty("textAlignH", 2, 1, 3);
        DefineIntProperty("textAlignV", 2, 1, 3);
        DefineIntProperty("font", 0, 0, 1);
        break;
    case ZBControlType::TEXT:
        textValue("text", "Text");
        DefineProperty("textClip", true);
        DefineProperty("textWrap", true);
        DefineIntProperty("textSize", 14, 8, 100);
        DefineProperty("textColor", white);
        DefineIntProperty("textAlignH", 1, 1, 3);
        DefineIntProperty("textAlignV", 1, 1, 3);
        DefineIntProperty("font", 0, 0, 1);
        break;
    case ZBControlType::FADER:
        floatValue("x");
        DefineProperty("cursor", true);
        DefineIntProperty("cursorDisplay", 0, 0, 2);
        DefineProperty("bar", true);
        DefineIntProperty("barDisplay", 0, 0, 2);
        DefineProperty("centered", false);
        DefineIntProperty("response", 0, 0, 1);
        DefineIntProperty("responseFactor", 100, 1, 100);
        DefineProperty("grid", true);
        DefineIntProperty("gridSteps", 13, 2, 100);
        DefineProperty("gridColor", gridColor);
        break;
    case ZBControlType::XY:
        floatValue("x");
        floatValue("y");
        DefineProperty("cursor", true);
        DefineIntProperty("cursorDisplay", 0, 0, 2);
        DefineProperty("lines", true);
        DefineIntProperty("linesDisplay", 0, 0, 2);
        DefineProperty("lockX", false);
        DefineProperty("lockY", false);
        DefineIntProperty("response", 0, 0, 1);
        DefineIntProperty("responseFactor", 100, 1, 100);
        DefineProperty("gridX", true);
        DefineIntProperty("gridStepsX", 10, 2, 100);
        DefineProperty("gridY", true);
        DefineIntProperty("gridStepsY", 10, 2, 100);
        DefineProperty("gridColor", gridColor);
        break;
    case ZBControlType::RADIAL:
        // Makes SetFrame keep width and height equal. The frame passed to the constructor is
        // stored as given, since it does not go through SetFrame.
        mSquare = true;
        floatValue("x");
        DefineIntProperty("shape", ZBControlShape::CIRCLE, 1, 6);
        DefineIntProperty("outlineStyle", ZBOutlineStyle::FULL, 0, 2);
        DefineProperty("inverted", false);
        DefineProperty("centered", false);
        DefineIntProperty("response", 0, 0, 1);
        DefineIntProperty("responseFactor", 100, 1, 100);
        DefineProperty("grid", true);
        DefineIntProperty("gridSteps", 20, 2, 100);
        DefineProperty("gridColor", gridColor);
        break;
    case ZBControlType::ENCODER:
        mSquare = true;
        floatValue("x");
        floatValue("y");
        DefineIntProperty("shape", ZBControlShape::CIRCLE, 1, 6);
        DefineIntProperty("outlineStyle", ZBOutlineStyle::FULL, 0, 2);
        DefineProperty("cursor", true);
        DefineIntProperty("cursorDisplay", 0, 0, 2);
        DefineIntProperty("response", 0, 0, 1);
        DefineIntProperty("responseFactor", 100, 1, 100);
        DefineProperty("grid", true);
        DefineIntProperty("gridSteps", 20, 2, 100);
        DefineProperty("gridColor", gridColor);
        break;
    case ZBControlType::RADAR:
        mSquare = true;
        floatValue("x");
        floatValue("y");
        DefineIntProperty("shape", ZBControlShape::CIRCLE, 1, 6);
        DefineIntProperty("outlineStyle", ZBOutlineStyle::FULL, 0, 2);
        DefineProperty("cursor", true);
        DefineIntProperty("cursorDisplay", 0, 0, 2);
        DefineProperty("lines", true);
        DefineIntProperty("linesDisplay", 0, 0, 2);
        DefineProperty("lockX", false);
        DefineProperty("lockY", false);
        DefineProperty("gridX", true);
        DefineIntProperty("gridStepsX", 10, 2, 100);
        DefineProperty("gridY", true);
        DefineIntProperty("gridStepsY", 10, 2, 100);
        DefineProperty("gridColor", gridColor);
        break;
    case ZBControlType::RADIO:
        // The value is an INTEGER here, where the other types with an "x" use FLOAT, so message
        // scaling takes the integer branch for it.
        mValues.emplace("x", ZBControlValue(ValueType::INTEGER));
        DefineIntProperty("orientation", 1, 0, 3);
        DefineIntProperty("steps", 5, 2, 20);
        DefineIntProperty("radioType", 0, 0, 1);
        break;
    case ZBControlType::GROUP:
        DefineProperty("grabFocus", false);
        DefineProperty("outline", true);
        DefineIntProperty("outlineStyle", ZBOutlineStyle::FULL, 0, 2);
        break;
    case ZBControlType::PAGER: {
        // The range 0 to 1 holds until pages arrive: InsertChild then sets it to the last page
        // index, so three pages give 0 to 2.
        ZBControlValue page(ValueType::INTEGER);
        page.SetIntRange(0, 1);
        mValues.emplace("page", page);
        DefineProperty("grabFocus", false);
        DefineProperty("outline", true);
        DefineIntProperty("outlineStyle", ZBOutlineStyle::FULL, 0, 2);
        DefineProperty("tabbar", true);
        DefineIntProperty("tabbarSize", 40, 10, 300);
        DefineProperty("tabbarDoubleTap", false);
        DefineProperty("tabLabels", true);
        DefineIntProperty("textSizeOff", 14, 8, 100);
        DefineIntProperty("textSizeOn", 14, 8, 100);
        break;
    }
    case ZBControlType::GRID:
        // Holds the number of a control type, which UpdateGridCells hands to the factory. No
        // bounds are attached.
        DefineProperty("gridType", static_cast<int32_t>(ZBControlType::FADER));
        DefineIntProperty("gridX", 2, 1, 20);
        DefineIntProperty("gridY", 2, 1, 20);
        DefineIntProperty("gridStart", 0, 0, 3);
        DefineIntProperty("gridOrder", 0, 0, 1);
        DefineIntProperty("gridNaming", 0, 0, 2);
        DefineProperty("grabFocus", true);
        DefineProperty("background", true);
        DefineProperty("exclusive", false);
        break;
    // A type without a case keeps the shared properties and the touch value.
    default:
        break;
    }
}

// --- Tree

bool ZBControl::IsContainer() const {
    return mType == ZBControlType::GROUP || mType == ZBControlType::PAGER || mType == ZBControlType::GRID;
}

// A null child throws, but a child offered to a control that is no container, or a page that is
// not a GROUP, is ignored without telling the caller. An index past the end appends. The child is
// not taken out of a former parent's list, so the caller has to remove it there first.
void ZBControl::InsertChild(Ptr child, size_t index) {
    if (child.isNull())
        throw Poco::NullPointerException("ZBControl::InsertChild: null child");
    if (!IsContainer())
        return;
    if (mType == ZBControlType::PAGER && child->GetType() != ZBControlType::GROUP)
        return;
    if (child->mParent.Get() != this)
        child->mParent.Set(this);
    if (index > mChildren.size())
        index = mChildren.size();
    mChildren.insert(mChildren.begin() + static_cast<std::ptrdiff_t>(index), child);
    if (mType == ZBControlType::PAGER) {
        child->SetProperty("outline", false);
        // The range is set after the insertion, so there is at least one page and the upper bound
        // cannot fall below 0.
        auto page = mValues.find("page");
        if (page != mValues.end())
            page->second.SetIntRange(0, static_cast<int32_t>(mChildren.size()) - 1);
    }
    // Registered first, the grid sees a cell's change before the router does.
    if (mType == ZBControlType::GRID)
        child->mValueEvent.AddHandlerFirst(CellHandler());
    // Marks the layout as stale. GetValuesForUpdate tests this for grids, and UpdateGrid clears
    // it.
    mChanged = true;
}

void ZBControl::AddChild(Ptr child) {
    InsertChild(child, mChildren.size());
}

// A pointer that is not among the children, null included, changes nothing.
void ZBControl::RemoveChild(const ZBControl* child) {
    const int index = IndexOfChild(child);
    if (index < 0)
        return;
    // The list may hold the last reference. This one keeps the child alive past the erase, since
    // its event is still needed below.
    Ptr keep = mChildren[static_cast<size_t>(index)];
    keep->mParent.Reset();
    mChildren.erase(mChildren.begin() + index);
    if (mType == ZBControlType::PAGER) {
        // With the last page gone the count minus one would be -1; std::max then leaves the range
        // 0 to 0.
        auto page = mValues.find("page");
        if (page != mValues.end())
            page->second.SetIntRange(0, std::max(0, static_cast<int32_t>(mChildren.size()) - 1));
    }
    if (mType == ZBControlType::GRID)
        keep->mValueEvent.RemoveHandler(CellHandler());
    mChanged = true;
}

// Compares addresses, not IDs or names, and searches linearly. The result is -1 when the control
// is not a direct child.
int ZBControl::IndexOfChild(const ZBControl* child) const {
    for (size_t i = 0; i < mChildren.size(); ++i) {
        if (mChildren[i].get() == child)
            return static_cast<int>(i);
    }
    return -1;
}

// A control without a parent has index -1, and messages that use the index as their source get
// that number too.
int ZBControl::GetIndex() const {
    const ZBControl* parent = mParent.Get();
    return parent != nullptr ? parent->IndexOfChild(this) : -1;
}

// --- Properties

bool ZBControl::ResolvePropertyPath(const std::string& path, const ZBControl*& control, std::string& name,
                                    int& component) const {
    // Climbs for the leading parent prefixes, then tries the rest as a whole name before splitting
    // it at the first dot, so an exact name wins over a component. From a child, "parent.frame.x"
    // finds no "frame.x" on the parent and becomes property "frame" with the component for "x". A
    // component of -1 means the whole value. The outputs are written on success alone.
    const ZBControl* current = this;
    std::string rest = path;
    while (rest.compare(0, kParentPrefix.size(), kParentPrefix) == 0) {
        current = current->mParent.Get();
        // Climbing above the root fails the whole path instead of stopping at the root.
        if (current == nullptr)
            return false;
        rest.erase(0, kParentPrefix.size());
    }
    if (current->HasProperty(rest)) {
        control = current;
        name = rest;
        component = -1;
        return true;
    }
    const size_t dot = rest.find('.');
    if (dot == std::string::npos)
        return false;
    const std::string base = rest.substr(0, dot);
    if (!current->HasProperty(base))
        return false;
    control = current;
    name = base;
    // The path counts as resolved even if the text after the dot names no component; the caller
    // has to judge the number it gets.
    component = ZBTypedVar::ParseComponent(rest.substr(dot + 1));
    return true;
}

bool ZBControl::ResolvePropertyPath(const std::string& path, ZBControl*& control, std::string& name,
                                    int& component) {
    const ZBControl* found = nullptr;
    if (!static_cast<const ZBControl*>(this)->ResolvePropertyPath(path, found, name, component))
        return false;
    // Casting const away is sound here: the search began at a non-const control, and the parent
    // links lead to non-const controls as well.
    control = const_cast<ZBControl*>(found);
    return true;
}

// Returns a copy, so changing the result does not change the control. The exact name is tried
// before any path.
ZBTypedVar ZBControl::GetProperty(const std::string& name) const {
    auto it = mProperties.find(name);
    if (it != mProperties.end())
        return it->second;
    const ZBControl* control = nullptr;
    std::string property;
    int component = -1;
    // An unknown name gives a fresh FLOAT cell rather than an error, so a caller who must tell the
    // two apart has to ask HasProperty first.
    if (!ResolvePropertyPath(name, control, property, component))
        return ZBTypedVar(ValueType::FLOAT);
    const ZBTypedVar& cell = control->mProperties.at(property);
    // Components apply to colours and rectangles: a colour part comes back as a FLOAT, a rectangle
    // part as an INTEGER. With another type or component number the whole cell is returned.
    if (component >= 0 && component <= 3) {
        if (cell.GetType() == ValueType::COLOR)
            return ZBTypedVar(cell.ToFloat(component));
        if (cell.GetType() == ValueType::RECTANGLE)
            return ZBTypedVar(cell.ToInt(component));
    }
    return cell;
}

namespace {

// The cell a typed getter reads and the component it reads with: an exact name whole, else a
// resolved path (colour and rectangle reads always take the whole value).
template <typename Read>
bool ReadProperty(const ZBControl& control, const std::string& name, Read read) {
    const auto& properties = control.GetProperties();
    auto it = properties.find(name);
    if (it != properties.end())
        return read(it->second, -1);
    const ZBControl* owner = nullptr;
    std::string property;
    int component = -1;
    if (!control.ResolvePropertyPath(name, owner, property, component))
        return false;
    return read(owner->GetProperties().at(property), component);
}

} // namespace

// The by-value fallback doubles as the result: the cell writes into it through the lambda, and an
// unknown name leaves it as given. The integer and float getters work the same way.
bool ZBControl::GetPropertyBool(const std::string& name, bool fallback) const {
    ReadProperty(*this, name,
                 [&](const ZBTypedVar& cell, int component) { return cell.GetBool(fallback, component); });
    return fallback;
}

int32_t ZBControl::GetPropertyInt(const std::string& name, int32_t fallback) const {
    ReadProperty(*this, name,
                 [&](const ZBTypedVar& cell, int component) { return cell.GetInt(fallback, component); });
    return fallback;
}

float ZBControl::GetPropertyFloat(const std::string& name, float fallback) const {
    ReadProperty(*this, name,
                 [&](const ZBTypedVar& cell, int component) { return cell.GetFloat(fallback, component); });
    return fallback;
}

std::string ZBControl::GetPropertyString(const std::string& name, const std::string& fallback) const {
    // The fallback is a const reference here, so a local copy receives the text. The colour and
    // rectangle getters do likewise.
    std::string result = fallback;
    ReadProperty(*this, name,
                 [&](const ZBTypedVar& cell, int component) { return cell.GetString(result, component); });
    return result;
}

v::ColorRGBA ZBControl::GetPropertyColor(const std::string& name, const v::ColorRGBA& fallback) const {
    v::ColorRGBA result = fallback;
    ReadProperty(*this, name, [&](const ZBTypedVar& cell, int) { return cell.GetColor(result); });
    return result;
}

v::Rectangle<float> ZBControl::GetPropertyRectangle(const std::string& name,
                                                    const v::Rectangle<float>& fallback) const {
    v::Rectangle<float> result = fallback;
    ReadProperty(*this, name, [&](const ZBTypedVar& cell, int) { return cell.GetRectangle(result); });
    return result;
}

// Expects the new value to be stored already, because GetScript and the router's trees read it
// back from the control.
void ZBControl::OnPropertyChanged(const std::string& name) {
    const ZBControlEnvironment& environment = ZBControlEnvironment::Get();
    const bool editor = environment.IsEditorShown();
    if (name == "script") {
        // In these states the text is just handed to the script object. Compiling is left to
        // ResetDuplicateState, which does it for a dirty script.
        if (editor || environment.IsLoading() || environment.IsEditorNetworkClient()) {
            mScript->SetSource(GetScript());
        } else {
            // At run time a new script takes effect at once: its top level runs first and defines
            // the callbacks, so INIT can be called after it.
            ReloadScript(true);
            mScript->Call(ZBScript::INIT);
        }
    }
    if (editor)
        return;
    // The entries may belong to descendants that read this property through a parent path, so
    // changing one property here can move messages of several controls.
    if (ZBRouter* router = LiveRouter()) {
        Rekey(mPropertyMIDIRoutes, name, router->GetMIDITree());
        Rekey(mPropertyOSCRoutes, name, router->GetOSCTree());
    }
}

// Compiles even when the source is unchanged and leaves the call of INIT to the caller; run
// decides whether the compiled chunk is executed.
void ZBControl::ReloadScript(bool run) {
    mScript->SetSource(GetScript());
    mScript->Compile(run);
}

// --- Values

void ZBControl::SetValue(const std::string& key, const ZBControlValue& value, int32_t source) {
    // A key the control does not have is ignored; values are not created by setting them.
    auto it = mValues.find(key);
    if (it == mValues.end())
        return;
    // When SetFrom returns false the change ends here, and neither script, handlers nor routes
    // hear of it.
    if (!it->second.SetFrom(value, ValueField::CURRENT))
        return;
    AfterValueChange(key, source);
}

void ZBControl::AfterValueChange(const std::string& key, int32_t source) {
    // Handlers may take the control out of its tree; it stays alive until the change is through.
    Ptr keep(this, true);
    // The script may consume the change, which keeps it from the event's handlers. The routes are
    // brought up to date in either case, because the value itself has already changed.
    const bool consumed = mScript->CallWithStringInt(ZBScript::ON_VALUE_CHANGED, key, source);
    if (!consumed) {
        ZBValueEventData data;
        data.key = key;
        data.source = source;
        mValueEvent.Notify(this, data);
    }
    OnValueChanged(key);
}

// Leaves before looking up the router when no routing key reads a value of this control.
void ZBControl::OnValueChanged(const std::string& key) {
    if (mValueMIDIRoutes.empty() && mValueOSCRoutes.empty())
        return;
    if (ZBRouter* router = LiveRouter()) {
        Rekey(mValueMIDIRoutes, key, router->GetMIDITree());
        Rekey(mValueOSCRoutes, key, router->GetOSCTree());
    }
}

// The typed getters answer a missing key with false, 0 or an empty text, so the caller cannot tell
// it from a value that really is so.
bool ZBControl::GetValueBool(const std::string& key) const {
    auto it = mValues.find(key);
    return it != mValues.end() ? it->second.GetBool() : false;
}

int32_t ZBControl::GetValueInt(const std::string& key) const {
    auto it = mValues.find(key);
    return it != mValues.end() ? it->second.GetInt() : 0;
}

float ZBControl::GetValueFloat(const std::string& key) const {
    auto it = mValues.find(key);
    return it != mValues.end() ? it->second.GetFloat() : 0.0f;
}

std::string ZBControl::GetValueString(const std::string& key) const {
    auto it = mValues.find(key);
    return it != mValues.end() ? it->second.ToString() : std::string();
}

// --- Message evaluation

ZBTypedVar ZBControl::GetMessagePartValue(const ZBControl& control, int32_t source, const std::string& key,
                                          int32_t wanted, float minimum, float maximum) {
    // Relies on the numeric order of the ValueType constants from BOOLEAN to STRING. Any other
    // wanted type, like an unknown source, key or path below, yields a BOOLEAN false instead of an
    // error.
    if (wanted < ValueType::BOOLEAN || wanted > ValueType::STRING)
        return ZBTypedVar(false);
    // Scaling is raw * range + minimum, so 0 to 1 leaves a number alone and 0 to 127 turns 0.5
    // into 63.5. Constants are not scaled.
    const float range = maximum - minimum;

    switch (source) {
    case ZBMessagePartSource::CONSTANT:
        switch (wanted) {
        case ValueType::BOOLEAN: {
            bool b = false;
            ZBTypedVar::ParseBool(key, b);
            return ZBTypedVar(b);
        }
        case ValueType::INTEGER: {
            int i = 0;
            // The comma is accepted as a thousands separator, so "1,000" reads as 1000. Text that
            // is no integer gives 0.
            if (!Poco::NumberParser::tryParse(key, i, ','))
                i = 0;
            return ZBTypedVar(static_cast<int32_t>(i));
        }
        case ValueType::FLOAT: {
            float f = 0.0f;
            ZBTypedVar::ParseNumber(key, f);
            return FloatResult(f);
        }
        default:
            return ZBTypedVar(key);
        }

    case ZBMessagePartSource::INDEX: {
        // The index is not normalised to 0 to 1 first. With a scale of 1 to 2, index 3 becomes 3 *
        // 1 + 1 = 4, which makes the numbering start at 1.
        const float scaled = static_cast<float>(control.GetIndex()) * range + minimum;
        if (wanted == ValueType::FLOAT)
            return FloatResult(scaled);
        // Boolean, integer and text results share the rounded number, so text shows no decimals
        // even when the scale has them.
        const int32_t h = RoundToInt(scaled);
        if (wanted == ValueType::BOOLEAN)
            return ZBTypedVar(h != 0);
        if (wanted == ValueType::INTEGER)
            return ZBTypedVar(h);
        return ZBTypedVar(std::to_string(h));
    }

    case ZBMessagePartSource::VALUE:
    case ZBMessagePartSource::PROPERTY: {
        if (source == ZBMessagePartSource::VALUE) {
            auto it = control.mValues.find(key);
            if (it == control.mValues.end())
                return ZBTypedVar(false);
            // Scaling in the copy goes through the value's setter, so a locked value is read
            // unscaled where the scaling happens in the copy.
            ZBControlValue copy = it->second;
            // The bounds are lifted on the copy, so the scaled result may exceed the value's range
            // while the control keeps its own.
            copy.SetUnbounded();
            const int32_t type = copy.GetType();
            if (wanted == ValueType::FLOAT)
                return FloatResult(copy.GetFloat() * range + minimum);
            // A FLOAT value is scaled in the copy and then read as an integer by the value itself.
            // Other types are read as an integer first and rounded after scaling: 3 with a scale
            // of 0 to 10 gives 30.
            if (wanted == ValueType::INTEGER) {
                if (type == ValueType::FLOAT) {
                    copy.Set(copy.GetFloat() * range + minimum);
                    return ZBTypedVar(copy.GetInt());
                }
                return ZBTypedVar(RoundToInt(static_cast<float>(copy.GetInt()) * range + minimum));
            }
            // Scaling comes before the conversion to boolean or text, so the minimum counts in the
            // result as well.
            if (IsNumericType(type))
                copy.Set(copy.GetFloat() * range + minimum);
            if (wanted == ValueType::BOOLEAN)
                return ZBTypedVar(copy.GetBool());
            return ZBTypedVar(copy.ToString());
        }

        const ZBControl* owner = nullptr;
        std::string name;
        int component = -1;
        if (!control.ResolvePropertyPath(key, owner, name, component))
            return ZBTypedVar(false);
        // Works on a copy, because the cell may belong to an ancestor and both the lifted bounds
        // and the scaled number must stay out of it.
        ZBTypedVar cell = owner->mProperties.at(name);
        RemoveBounds(cell);
        // The type is asked for the component that is read, which can differ from the type of the
        // whole cell; -1 stands for the whole.
        const int32_t type = cell.GetType(component);
        if (wanted == ValueType::FLOAT)
            return FloatResult(cell.ToFloat(component) * range + minimum);
        // Same split as for values above: FLOAT parts are scaled inside the cell, others are
        // rounded after scaling.
        if (wanted == ValueType::INTEGER) {
            if (type == ValueType::FLOAT) {
                cell.Set(cell.ToFloat(component) * range + minimum, component);
                return ZBTypedVar(cell.ToInt(component));
            }
            return ZBTypedVar(RoundToInt(static_cast<float>(cell.ToInt(component)) * range + minimum));
        }
        if (IsNumericType(type))
            cell.Set(cell.ToFloat(component) * range + minimum, component);
        if (wanted == ValueType::BOOLEAN)
            return ZBTypedVar(cell.ToBool(component));
        return ZBTypedVar(cell.ToString(component));
    }

    default:
        return ZBTypedVar(false);
    }
}

// Starts from the description's message, which supplies the type and the constant fields, and
// replaces the fields that have another source. The slots 0, 1 and 2 stand for channel, first and
// second data field, in that order.
v::MIDIMessage ZBControl::MakeMIDIMessage(const ZBControl& control, const ZBMIDIMessageDesc& description) {
    v::MIDIMessage message = description.mMessage;
    int32_t* fields[3] = {&message.mChannel, &message.mData1, &message.mData2};
    for (size_t i = 0; i < 3; ++i) {
        const ZBMIDIMessageValue& slot = description.mValues[i];
        // A constant field keeps the number already in the message; its scale is not applied.
        if (slot.type == ZBMessagePartSource::CONSTANT)
            continue;
        float b = 0.0f;
        switch (slot.type) {
        case ZBMessagePartSource::VALUE:
            // A value the control does not have reads as 0, so the field becomes the scale's
            // minimum.
            b = control.GetValueFloat(slot.key);
            break;
        case ZBMessagePartSource::INDEX:
            b = static_cast<float>(control.GetIndex());
            break;
        case ZBMessagePartSource::PROPERTY:
            b = control.GetPropertyFloat(slot.key, 0.0f);
            break;
        default:
            break;
        }
        // The scale applies as in GetMessagePartValue: 0.5 with 0 to 127 gives 63.5, which is
        // rounded away from zero to 64.
        const float minimum = static_cast<float>(slot.scaleMin);
        const float maximum = static_cast<float>(slot.scaleMax);
        *fields[i] = RoundToInt((maximum - minimum) * b + minimum);
    }
    return message;
}

void ZBControl::WriteMessagePart(const ZBControl& control, const ZBOSCMessagePart& part,
                                 std::ostream& stream) {
    // Constant parts of an address are taken as text whatever their conversion says, so "007"
    // stays as written instead of becoming "7".
    const int32_t wanted = part.type == ZBMessagePartSource::CONSTANT ? ValueType::STRING : part.conversion;
    const ZBTypedVar value =
        GetMessagePartValue(control, part.type, part.value, wanted, part.scaleMin, part.scaleMax);
    stream << value.ToString();
}

// The conversion decides the type tag of the argument, not the type of the value it is read from.
void ZBControl::WriteOSCArgument(const ZBControl& control, const ZBOSCMessagePart& part,
                                 osc::OutboundPacketStream& stream) {
    const ZBTypedVar value =
        GetMessagePartValue(control, part.type, part.value, part.conversion, part.scaleMin, part.scaleMax);
    switch (part.conversion) {
    case ValueType::BOOLEAN:
        stream << value.ToBool();
        break;
    case ValueType::INTEGER:
        // The cast selects the stream's overload for oscpack's own int32, which need not be the
        // same type as int32_t.
        stream << static_cast<osc::int32>(value.ToInt());
        break;
    case ValueType::FLOAT:
        stream << value.ToFloat();
        break;
    case ValueType::STRING: {
        // The text is kept in a local so that the pointer from c_str() stays valid while the
        // stream copies it.
        const std::string text = value.ToString();
        stream << text.c_str();
        break;
    }
    // An unknown conversion adds no argument, and the arguments after it move up one place.
    default:
        break;
    }
}

// Builds one complete message in the stream, replacing what was there. It returns false, with the
// stream left empty, when the address parts give no text. If the message does not fit the stream's
// buffer, oscpack throws and the exception passes to the caller.
bool ZBControl::WriteOSCMessage(const ZBControl& control, const ZBOSCMessageDesc& description,
                                osc::OutboundPacketStream& stream) {
    stream.Clear();
    std::ostringstream address;
    for (const ZBOSCMessagePart& part : description.mPath)
        WriteMessagePart(control, part, address);
    // BeginMessage carries just the pointer, so the address must outlive the statement that writes
    // it.
    const std::string text = address.str();
    if (text.empty())
        return false;
    stream << osc::BeginMessage(text.c_str());
    for (const ZBOSCMessagePart& part : description.mArguments)
        WriteOSCArgument(control, part, stream);
    stream << osc::EndMessage;
    return true;
}

// --- Tree paths and pages

std::vector<int> ZBControl::GetIndexPath(const ZBControl* ancestor) const {
    // Collects indices from this control upwards and then reverses them. For the third child of a
    // root's second page the path from the root is 1, 2. If the ancestor is null or not above this
    // control, the path starts at the root; if it is this control, the path is empty.
    std::vector<int> path;
    const ZBControl* control = this;
    while (control != ancestor) {
        const ZBControl* parent = control->mParent.Get();
        if (parent == nullptr)
            break;
        const int index = parent->IndexOfChild(control);
        if (index < 0)
            break;
        path.push_back(index);
        control = parent;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// The inverse of GetIndexPath, applied to the ancestor. An empty path gives null rather than this
// control, and so does an index out of range at any level.
ZBControl::Ptr ZBControl::GetChildByIndexPath(const std::vector<uint64_t>& indices) const {
    if (indices.empty())
        return Ptr();
    const ZBControl* control = this;
    Ptr found;
    for (const uint64_t index : indices) {
        // Compared in 64 bits before the cast to size_t, which could cut off a large index on a
        // 32-bit platform.
        if (index >= control->mChildren.size())
            return Ptr();
        found = control->mChildren[static_cast<size_t>(index)];
        control = found.get();
    }
    return found;
}

// The root's name is left out, and the root itself yields the separator alone. With "/" a control
// "fader1" in "page1" under the root gives "/page1/fader1".
std::string ZBControl::GetNamePath(const std::string& separator) const {
    const ZBControl* parent = mParent.Get();
    if (parent == nullptr)
        return separator;
    std::string path = separator + GetName();
    for (const ZBControl* ancestor = parent; ancestor->mParent.Get() != nullptr;
         ancestor = ancestor->mParent.Get())
        path.insert(0, separator + ancestor->GetName());
    return path;
}

bool ZBControl::IsGroupOrPager() const {
    return mType == ZBControlType::GROUP || mType == ZBControlType::PAGER;
}

bool ZBControl::IsPage() const {
    const ZBControl* parent = mParent.Get();
    return mType == ZBControlType::GROUP && parent != nullptr && parent->mType == ZBControlType::PAGER;
}

int ZBControl::GetCurrentPage() const {
    if (mType == ZBControlType::PAGER)
        return GetValueInt("page");
    // A page answers with the page its pager shows, which need not be the page's own index. Other
    // controls answer 0.
    if (IsPage())
        return mParent.Get()->GetValueInt("page");
    return 0;
}

// Accepts the pager or one of its pages and has no effect on other controls. It goes through
// SetValue, so script and handlers learn of the page change.
void ZBControl::SetCurrentPage(int page, int32_t source) {
    if (mType == ZBControlType::PAGER)
        SetValue("page", static_cast<int32_t>(page), source);
    else if (IsPage())
        mParent.Get()->SetValue("page", static_cast<int32_t>(page), source);
}

// --- Geometry

void ZBControl::SetFrame(const v::Rectangle<float>& frame) {
    // The frame is rounded to whole units and then raised to the minimum size, so SetMinSize must
    // come before a call that needs a smaller control.
    const v::Rectangle<float> current = GetFrame();
    const float x = std::round(frame.x);
    const float y = std::round(frame.y);
    float w = std::max(mMinWidth, std::round(frame.w));
    float h = std::max(mMinHeight, std::round(frame.h));
    // Picks the side that leads for a square control. Starting from 100 by 100, a request of 150
    // by 100 gives 150, since just the width changed; 100 by 60 gives 60; with both changed the
    // smaller one wins, so 150 by 120 gives 120.
    if (mSquare) {
        if (w == current.w || (h != current.h && h < w))
            w = h;
        else
            h = w;
    }
    const v::Rectangle<float> next(x, y, w, h);
    // An unchanged frame is not set again, which spares the work that follows a property change.
    if (next == current)
        return;
    SetProperty("frame", next);
}

ZBControl::Point ZBControl::GetSize() const {
    const v::Rectangle<float> frame = GetFrame();
    return Point{frame.w, frame.h};
}

// Adds the origins of the ancestors but not of this control, so the point is in the parent's
// coordinates. Inside a page at 0, 40 of a root pager at 10, 20, the point 5, 5 becomes 15, 65.
ZBControl::Point ZBControl::LocalToGlobal(const Point& point) const {
    Point result = point;
    for (const ZBControl* ancestor = mParent.Get(); ancestor != nullptr; ancestor = ancestor->mParent.Get()) {
        const v::Rectangle<float> frame = ancestor->GetFrame();
        result.x += frame.x;
        result.y += frame.y;
    }
    return result;
}

// Undoes LocalToGlobal by subtracting the same ancestor origins; this control's own origin stays
// in the result.
ZBControl::Point ZBControl::GlobalToLocal(const Point& point) const {
    Point result = point;
    for (const ZBControl* ancestor = mParent.Get(); ancestor != nullptr; ancestor = ancestor->mParent.Get()) {
        const v::Rectangle<float> frame = ancestor->GetFrame();
        result.x -= frame.x;
        result.y -= frame.y;
    }
    return result;
}

// --- Value maps

namespace {

// One shared map with static lifetime, so that GetValues can return a reference even when there is
// no cell to take it from.
const ZBControl::ValueMap& EmptyValues() {
    static const ZBControl::ValueMap empty;
    return empty;
}

} // namespace

// A grid answers with the values of its first cell, and grids inside grids are followed down to a
// control of another type. The grid's own map is not returned. No layout is done here, so the cell
// may still be of an earlier type.
const ZBControl::ValueMap& ZBControl::GetValues() const {
    const ZBControl* control = this;
    while (control->mType == ZBControlType::GRID) {
        if (control->mChildren.empty())
            return EmptyValues();
        control = &*control->mChildren.front();
    }
    return control->mValues;
}

ZBControl::ValueMap& ZBControl::GetValuesForUpdate() {
    ZBControl* control = this;
    while (control->mType == ZBControlType::GRID) {
        // A stale grid is laid out first, since the layout may replace the first cell and writes
        // to the old one would be lost. This can delete cells, so pointers to them should not be
        // held across the call without a reference.
        if (control->mChanged)
            control->UpdateGrid();
        if (control->mChildren.empty()) {
            // Never reached for a laid-out grid, which always has a cell.
            static thread_local ValueMap scratch;
            // Emptied at each use, so that what one caller wrote does not turn up for the next.
            scratch.clear();
            return scratch;
        }
        control = &*control->mChildren.front();
    }
    return control->mValues;
}

std::vector<std::string> ZBControl::GetValueNames() const {
    std::vector<std::string> names;
    for (const auto& value : GetValues())
        names.push_back(value.first);
    return names;
}

// The first key in the map's own order; for a grid it comes from the first cell, and without
// values it is empty.
std::string ZBControl::GetPrimaryValueName() const {
    const ValueMap& values = GetValues();
    return values.empty() ? std::string() : values.begin()->first;
}

// Works on the values directly: neither the script's callback nor the value event is called for
// them. The script gets its source again but is not compiled here.
void ZBControl::Reset() {
    for (auto& value : mValues)
        value.second.Reset();
    mScript->SetSource(GetScript());
    for (size_t i = 0; i < mChildren.size(); ++i) {
        Ptr child = mChildren[i];
        child->Reset();
    }
}

// --- The grid's cell handler

v::EventHandler<ZBControl, ZBValueEventData> ZBControl::CellHandler() {
    // No handler object is stored. Adding and removing build the same pair of object and method,
    // so both must go through this function.
    return v::EventHandler<ZBControl, ZBValueEventData>(this, &ZBControl::OnCellValueChanged);
}

// Runs on the grid with the changed cell as sender, and with "exclusive" set it returns the same
// value of the other cells to its default. The result is true for the touch key and false for the
// rest.
bool ZBControl::OnCellValueChanged(void* sender, ZBValueEventData& data) {
    const bool touch = data.key == "touch";
    // The flag is shared by all grids, so events raised during one grid's reset do not start a
    // reset in another either.
    if (gCellResetRunning || touch)
        return touch;
    if (!GetPropertyBool("exclusive", false))
        return false;
    gCellResetRunning = true;
    const ZBControl* cell = static_cast<const ZBControl*>(sender);
    const ZBControl* parent = cell != nullptr ? cell->mParent.Get() : nullptr;
    // A cell that has left its parent by now has no position, and then no other cell is reset.
    const int position = parent != nullptr ? parent->IndexOfChild(cell) : -1;
    if (position >= 0) {
        for (size_t i = 0; i < mChildren.size(); ++i) {
            if (static_cast<int>(i) == position)
                continue;
            Ptr other = mChildren[i];
            auto value = other->mValues.find(data.key);
            if (value == other->mValues.end())
                continue;
            // Keeping the last value lets GetChange show whether the reset altered anything, so
            // cells that stayed the same raise no event.
            value->second.ResetKeepingLast();
            if (value->second.GetChange() != 0) {
                ZBValueEventData reset;
                reset.key = data.key;
                reset.source = data.source;
                // Notifies the other cell's event directly, with the source of the original
                // change; that cell's script callback is not called on this path.
                other->mValueEvent.Notify(other.get(), reset);
            }
        }
    }
    gCellResetRunning = false;
    return false;
}

// --- Lifecycle

void ZBControl::Update() {
    // A value is not pulled towards its default while the control is being touched, since the pull
    // would work against the finger.
    if (mTouchCount == 0) {
        for (auto& value : mValues) {
            if (!value.second.PullToDefault())
                continue;
            // Same order as in AfterValueChange: the script may consume the step, otherwise the
            // handlers see it. The source is NONE because no message or pointer caused it.
            if (!mScript->CallWithStringInt(ZBScript::ON_VALUE_CHANGED, value.first, ZBValueSource::NONE)) {
                ZBValueEventData data;
                data.key = value.first;
                data.source = ZBValueSource::NONE;
                mValueEvent.Notify(this, data);
            }
        }
    }
    mScript->Call(ZBScript::UPDATE);
    // Scripts run below may add or remove children. The index is checked against the current size
    // on every turn and the counted pointer keeps the child alive, where an iterator could be
    // invalidated.
    for (size_t i = 0; i < mChildren.size(); ++i) {
        Ptr child = mChildren[i];
        child->Update();
    }
}

// Two passes over the whole subtree: the first compiles scripts, the second calls INIT. When the
// first INIT runs, the scripts of the other controls are therefore already loaded and can be
// notified.
void ZBControl::PreFlight() {
    ResetDuplicateState();
    CallInit();
}

void ZBControl::ResetDuplicateState() {
    // Forgetting the last message sent lets the first one go out after the start, even if it
    // equals the last of the previous run.
    for (auto& description : mMIDIMessages) {
        if (description->mNoDuplicates)
            description->mLastSent = v::MIDIMessage();
    }
    for (auto& description : mOSCMessages) {
        if (description->mNoDuplicates)
            description->mLastSent.clear();
    }
    mScript->SetSource(GetScript());
    // Compiles just the scripts whose source is not yet compiled, such as those set while loading
    // or in the editor.
    if (mScript->IsDirty())
        mScript->Compile(true);
    for (size_t i = 0; i < mChildren.size(); ++i) {
        Ptr child = mChildren[i];
        child->ResetDuplicateState();
    }
}

// A control's INIT runs before those of its children, in list order.
void ZBControl::CallInit() {
    mScript->Call(ZBScript::INIT);
    for (size_t i = 0; i < mChildren.size(); ++i) {
        Ptr child = mChildren[i];
        child->CallInit();
    }
}

// The route maps are cleared with the messages, because their entries hold the same descriptions
// and would put them back into the trees at the next change.
void ZBControl::ClearMessages() {
    mMIDIMessages.clear();
    mOSCMessages.clear();
    mLocalMessages.clear();
    mGamePadMessages.clear();
    mPropertyOSCRoutes.clear();
    mValueOSCRoutes.clear();
    mPropertyMIDIRoutes.clear();
    mValueMIDIRoutes.clear();
}

// Files this control's messages under the values and properties their routing keys read. It clears
// its own maps first but may add to those of its ancestors, so parents have to be rebuilt before
// their children; the other order would wipe out what the children filed.
void ZBControl::RebuildRouteDependencies() {
    if (mType == ZBControlType::GRID) {
        // A grid's messages live on its cells and build nothing here; what its maps hold was filed
        // by its cells, which file it again after this.
        mPropertyOSCRoutes.clear();
        mValueOSCRoutes.clear();
        mPropertyMIDIRoutes.clear();
        mValueMIDIRoutes.clear();
        return;
    }

    mPropertyMIDIRoutes.clear();
    mValueMIDIRoutes.clear();
    for (const auto& description : mMIDIMessages) {
        // Looks at the leading fields that take part in the routing key for this message type. A
        // change in the remaining ones does not move the message in the tree.
        const int parts = ZBMIDITree::GetKeyPartCount(description->mMessage.mType);
        for (int i = 0; i < parts; ++i) {
            const ZBMIDIMessageValue& slot = description->mValues[static_cast<size_t>(i)];
            if (slot.type == ZBMessagePartSource::VALUE) {
                mValueMIDIRoutes[slot.key].emplace_back(v::Link<ZBControl>(this), description);
            } else if (slot.type == ZBMessagePartSource::PROPERTY) {
                ZBControl* owner = nullptr;
                std::string name;
                int component = -1;
                // Filed on the control that owns the property, because that is where
                // OnPropertyChanged will run. A fader reading "parent.tag" is entered on its
                // parent under "tag", with a link back to the fader.
                if (ResolvePropertyPath(slot.key, owner, name, component))
                    owner->mPropertyMIDIRoutes[name].emplace_back(v::Link<ZBControl>(this), description);
            }
        }
    }

    mPropertyOSCRoutes.clear();
    mValueOSCRoutes.clear();
    for (const auto& description : mOSCMessages) {
        // Only the address parts are looked at; arguments do not affect under which address a
        // message is filed.
        for (const ZBOSCMessagePart& part : description->mPath) {
            if (part.type == ZBMessagePartSource::VALUE) {
                mValueOSCRoutes[part.value].emplace_back(v::Link<ZBControl>(this), description);
            } else if (part.type == ZBMessagePartSource::PROPERTY) {
                ZBControl* owner = nullptr;
                std::string name;
                int component = -1;
                if (ResolvePropertyPath(part.value, owner, name, component))
                    owner->mPropertyOSCRoutes[name].emplace_back(v::Link<ZBControl>(this), description);
            }
        }
    }
}

// --- Grid and pager layout

void ZBControl::UpdateGrid() {
    // Cleared before the work starts, and for a control that is neither grid nor pager this is all
    // that happens.
    mChanged = false;
    if (mType == ZBControlType::GRID)
        UpdateGridCells();
    else if (mType == ZBControlType::PAGER)
        UpdatePagerPages();
}

namespace {

// Cell counts per side are 1 to 20 whatever a document holds.
int32_t CellCount(int32_t count) {
    return std::clamp(count, 1, 20);
}

// Goes parent first, as RebuildRouteDependencies requires. The children list is read anew on each
// turn.
void RebuildRouteDependenciesBelow(ZBControl& control) {
    control.RebuildRouteDependencies();
    for (size_t i = 0; i < control.GetChildren().size(); ++i) {
        ZBControl::Ptr child = control.GetChildren()[i];
        RebuildRouteDependenciesBelow(*child);
    }
}

} // namespace

// Cell 0 is the template: it keeps its own settings apart from those the grid dictates, and the
// other cells are made equal to it. The steps are to take the cells out of the router, correct
// type and count, set up each cell and route them again.
void ZBControl::UpdateGridCells() {
    const uint32_t cellType = static_cast<uint32_t>(GetPropertyInt("gridType", 0));
    // A missing count reads as 0 and becomes 1 in CellCount, so there is at least one cell.
    const int32_t columns = CellCount(GetPropertyInt("gridX", 0));
    const int32_t rows = CellCount(GetPropertyInt("gridY", 0));
    const int32_t start = GetPropertyInt("gridStart", 0);
    const int32_t order = GetPropertyInt("gridOrder", 0);
    const int32_t naming = GetPropertyInt("gridNaming", 0);
    const bool background = GetPropertyBool("background", false);
    const int32_t orientation = GetPropertyInt("orientation", 0);
    const float cornerRadius = GetPropertyFloat("cornerRadius", 0.0f);
    const std::string script = GetScript();
    const v::ColorRGBA color = GetPropertyColor("color", v::ColorRGBA(0, 0, 0, 0));
    const v::Rectangle<float> frame = GetFrame();

    // Fetched once and used at both ends, so that the cells taken out here are put back into the
    // same router. They leave before their properties and messages change. Null means that no
    // routing is done.
    ZBRouter* router = GridRouter();
    if (router != nullptr) {
        for (auto& cell : mChildren)
            router->RemoveControl(cell.get());
    }

    // Removes from the back, so no cells have to move up, and through RemoveChild, so that the
    // grid's handler is detached.
    auto dropFrom = [this](size_t first) {
        while (mChildren.size() > first) {
            Ptr cell = mChildren.back();
            RemoveChild(cell.get());
        }
    };
    // A first cell of the right type is kept, since it carries the template's settings. If it has
    // the wrong type, all cells go and a new template is created.
    if (mChildren.empty()) {
        AddChild(ZBControlFactory::CreateControl(cellType));
    } else if (mChildren.front()->GetType() == cellType) {
        if (mChildren.size() >= 2 && mChildren[1]->GetType() != cellType)
            dropFrom(1);
    } else {
        dropFrom(0);
        AddChild(ZBControlFactory::CreateControl(cellType));
    }

    const size_t count = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    // When the count differs, all cells but the template are made anew rather than just the
    // difference: going from 2 by 2 to 3 by 2 drops three cells and creates five.
    if (mChildren.size() != count) {
        dropFrom(1);
        while (mChildren.size() < count)
            InsertChild(ZBControlFactory::CreateControl(cellType), mChildren.size());
    }

    Ptr cellTemplate = mChildren.front();
    // Leaves a gap of 3 around the cells. A width of 300 with two columns gives (300 - 9) / 2 =
    // 145.5. SetFrame rounds later, so the cells start at 3 and 152 and are 146 wide.
    float cellWidth = (frame.w - static_cast<float>(columns + 1) * 3.0f) / static_cast<float>(columns);
    float cellHeight = (frame.h - static_cast<float>(rows + 1) * 3.0f) / static_cast<float>(rows);
    if (cellTemplate->mSquare)
        cellWidth = cellHeight = std::min(cellWidth, cellHeight);

    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            // Order 0 numbers along the rows, other orders along the columns. With 3 columns and 2
            // rows, the cell at row 1, column 0 is index 3 or index 1. The first turn gives index
            // 0 in both cases, so the template is ready before another cell copies it.
            const int32_t index = order == 0 ? r * columns + c : c * rows + r;
            Ptr cell = mChildren[static_cast<size_t>(index)];
            // Has to precede SetFrame, which would otherwise enlarge small cells to their type's
            // minimum and make them overlap.
            cell->SetMinSize(1.0f, 1.0f);
            if (index == 0) {
                cell->SetProperty("color", color);
                cell->SetProperty("outline", false);
                cell->SetProperty("background", background);
                cell->SetProperty("grabFocus", false);
                cell->SetProperty("orientation", orientation);
                cell->SetProperty("cornerRadius", cornerRadius);
            } else {
                // Replaces the whole map at once, without the steps that follow SetProperty. Name,
                // frame and script are copied too and are set for the cell below.
                cell->mProperties = cellTemplate->mProperties;
                for (auto& value : cell->mValues) {
                    auto source = cellTemplate->mValues.find(value.first);
                    if (source == cellTemplate->mValues.end())
                        continue;
                    ZBControlValue& target = value.second;
                    // The lock is lifted before the other settings are written and put back last,
                    // so that a locked cell can still take over the template's default.
                    target.SetLocked(false);
                    target.SetLockedDefaultCurrent(source->second.IsLockedDefaultCurrent());
                    target.SetDefaultPull(std::clamp(source->second.GetDefaultPull(), 0, 100));
                    target.SetFrom(source->second, ValueField::DEFAULT);
                    target.SetLocked(source->second.IsLocked());
                }
            }

            // Names count from 1. For the third column of the first row, naming 1 gives "3/1",
            // naming 2 gives "1/3", and otherwise the running number is used.
            std::string name;
            if (naming == 1)
                name = std::to_string(c + 1) + "/" + std::to_string(r + 1);
            else if (naming == 2)
                name = std::to_string(r + 1) + "/" + std::to_string(c + 1);
            else
                name = std::to_string(index + 1);
            cell->SetProperty("name", name);

            // The start corner mirrors the position, not the index: 1 and 3 flip the columns, 2
            // and 3 flip the rows. With three columns and start 1, the cell of column 0 stands at
            // column 2.
            const int32_t column = (start == 1 || start == 3) ? columns - 1 - c : c;
            const int32_t row = (start == 2 || start == 3) ? rows - 1 - r : r;
            cell->SetFrame(v::Rectangle<float>(static_cast<float>(column) * (cellWidth + 3.0f) + 3.0f,
                                               static_cast<float>(row) * (cellHeight + 3.0f) + 3.0f,
                                               cellWidth, cellHeight));

            // Written twice so that the second call is a change even where the cell already holds
            // the grid's script, as copied cells may. It comes after name and frame, which the
            // script can therefore already read.
            cell->SetProperty("script", std::string());
            cell->SetProperty("script", script);

            // The cell gets its own copies of the grid's OSC, MIDI and gamepad descriptions,
            // replacing what it had. Its local messages stay as they are.
            cell->mOSCMessages.clear();
            for (const auto& description : mOSCMessages)
                cell->mOSCMessages.emplace_back(new ZBOSCMessageDesc(*description));
            cell->mMIDIMessages.clear();
            for (const auto& description : mMIDIMessages)
                cell->mMIDIMessages.emplace_back(new ZBMIDIMessageDesc(*description));
            cell->mGamePadMessages.clear();
            for (const auto& description : mGamePadMessages)
                cell->mGamePadMessages.emplace_back(new ZBGamePadMessageDesc(*description));
        }
    }

    if (router != nullptr) {
        // The cells' messages are new: what their routing keys read is filed again before they
        // are routed.
        mPropertyOSCRoutes.clear();
        mValueOSCRoutes.clear();
        mPropertyMIDIRoutes.clear();
        mValueMIDIRoutes.clear();
        for (size_t i = 0; i < mChildren.size(); ++i) {
            Ptr cell = mChildren[i];
            RebuildRouteDependenciesBelow(*cell);
            router->AddControl(cell.get());
        }
    }
    // Replacing cells is part of the layout, not a change that asks for another one.
    mChanged = false;
}

void ZBControl::UpdatePagerPages() {
    const bool tabbar = GetPropertyBool("tabbar", false);
    const int32_t tabbarSize = GetPropertyInt("tabbarSize", 0);
    const float cornerRadius = GetPropertyFloat("cornerRadius", 0.0f);
    const int32_t orientation = GetPropertyInt("orientation", 0);
    const v::Rectangle<float> frame = GetFrame();

    // Pages fill the pager except for the strip of the tab bar. The orientation decides where it
    // is cut: 0 at the start of y, 1 at the end of x, 2 at the end of y, 3 at the start of x. A
    // 400 by 300 pager with a bar of 40 and orientation 0 gives pages at 0, 40 of 400 by 260.
    v::Rectangle<float> page(0.0f, 0.0f, frame.w, frame.h);
    if (tabbar) {
        const float size = static_cast<float>(tabbarSize);
        switch (orientation) {
        case 0:
            page.y += size;
            page.h -= size;
            break;
        case 1:
            page.w -= size;
            break;
        case 2:
            page.h -= size;
            break;
        case 3:
            page.x += size;
            page.w -= size;
            break;
        default:
            break;
        }
    }
    for (size_t i = 0; i < mChildren.size(); ++i) {
        Ptr child = mChildren[i];
        // Goes through SetFrame, so a bar larger than the pager does not give a negative size as
        // long as the page's minimum is not negative.
        child->SetFrame(page);
        child->SetProperty("cornerRadius", cornerRadius);
    }
}

// --- Search

namespace {

// Searches depth first: a child is tested before its descendants, and its whole subtree before the
// next sibling. The starting control itself is not tested, and no match gives null.
template <typename Test>
ZBControl::Ptr FindFirst(const ZBControl& control, const Test& test, bool recursive) {
    for (const auto& child : control.GetChildren()) {
        if (test(*child))
            return child;
        if (recursive) {
            ZBControl::Ptr found = FindFirst(*child, test, true);
            if (!found.isNull())
                return found;
        }
    }
    return ZBControl::Ptr();
}

// Collects in the same order as FindFirst searches, so the first entry is what FindFirst would
// return. Matches inside a match are included.
template <typename Test>
void FindAll(const ZBControl& control, const Test& test, bool recursive, ZBControl::ControlList& found) {
    for (const auto& child : control.GetChildren()) {
        if (test(*child))
            found.push_back(child);
        if (recursive)
            FindAll(*child, test, true, found);
    }
}

// Holds the name as a typed value, built once per search instead of once per control compared.
struct NameTest {
    ZBTypedVar name;
    bool operator()(const ZBControl& control) const { return control.GetProperty("name") == name; }
};

// Refers to the caller's arguments, so it must not outlive the search. The name may be a path such
// as "frame.x", which compares as an INTEGER. A control without the property is compared as a new
// FLOAT cell.
struct PropertyTest {
    const std::string& name;
    const ZBTypedVar& value;
    bool operator()(const ZBControl& control) const { return control.GetProperty(name) == value; }
};

struct TypeTest {
    uint32_t type;
    bool operator()(const ZBControl& control) const { return control.GetType() == type; }
};

struct IDTest {
    const std::string& id;
    bool operator()(const ZBControl& control) const { return control.GetID() == id; }
};

} // namespace

ZBControl::Ptr ZBControl::FindByName(const std::string& name, bool recursive) const {
    return FindFirst(*this, NameTest{ZBTypedVar(name)}, recursive);
}

ZBControl::ControlList ZBControl::FindAllByName(const std::string& name, bool recursive) const {
    ControlList found;
    FindAll(*this, NameTest{ZBTypedVar(name)}, recursive, found);
    return found;
}

ZBControl::Ptr ZBControl::FindByProperty(const std::string& name, const ZBTypedVar& value,
                                         bool recursive) const {
    return FindFirst(*this, PropertyTest{name, value}, recursive);
}

ZBControl::ControlList ZBControl::FindAllByProperty(const std::string& name, const ZBTypedVar& value,
                                                    bool recursive) const {
    ControlList found;
    FindAll(*this, PropertyTest{name, value}, recursive, found);
    return found;
}

ZBControl::Ptr ZBControl::FindByType(uint32_t type, bool recursive) const {
    return FindFirst(*this, TypeTest{type}, recursive);
}

ZBControl::ControlList ZBControl::FindAllByType(uint32_t type, bool recursive) const {
    ControlList found;
    FindAll(*this, TypeTest{type}, recursive, found);
    return found;
}

ZBControl::Ptr ZBControl::FindByID(const std::string& id, bool recursive) const {
    return FindFirst(*this, IDTest{id}, recursive);
}

// --- Script-side access

namespace {

// Whether two Lua threads belong to one Lua state (they share its registry).
bool SameLuaState(lua_State* a, lua_State* b) {
    // A coroutine has a lua_State pointer of its own, so comparing the pointers alone would take
    // it for a foreign state.
    return a == b || lua_topointer(a, LUA_REGISTRYINDEX) == lua_topointer(b, LUA_REGISTRYINDEX);
}

// Expects the table on top of the stack. The pushed number moves it to -2, and setting the field
// pops the number, so the stack ends as it began.
void SetNumberField(lua_State* L, const char* name, lua_Number value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, name);
}

} // namespace

// Hands a key and optionally a Lua value from the caller's state to this control's script. Without
// a callback for it nothing is touched, not even the caller's stack.
void ZBControl::Notify(lua_State* caller, const std::string& key, int valueIndex) {
    ZBScript& script = *mScript;
    if (!script.HasCallback(ZBScript::ON_RECEIVE_NOTIFY))
        return;
    lua_State* own = script.GetLuaState();
    // A script notifying its own control, also from a coroutine, is ignored, so a callback cannot
    // call itself endlessly this way.
    if (caller != nullptr && own != nullptr && SameLuaState(caller, own))
        return;
    // The callback may take the control out of its tree; it stays alive until the call is through.
    Ptr keep(this, true);
    // Without a caller or a value, nil included, the callback gets the key alone.
    if (caller == nullptr || valueIndex == 0 || lua_isnoneornil(caller, valueIndex)) {
        script.CallWithString(ZBScript::ON_RECEIVE_NOTIFY, key);
        return;
    }
    // A negative index counts from the top and would point elsewhere once the copy pushes onto the
    // caller's stack, so it is made absolute: with 3 entries, -1 becomes 3. Pseudo-indices, from
    // LUA_REGISTRYINDEX downwards, are not relative to the top and stay as they are.
    if (valueIndex < 0 && valueIndex > LUA_REGISTRYINDEX)
        valueIndex = lua_gettop(caller) + valueIndex + 1;
    // The copy walks the caller's value on the caller's stack: room for it is made here, where a
    // failure is an error of the caller.
    luaL_checkstack(caller, kZBCopyLuaValueStack, "value nested too deeply");
    // The value is copied straight from one state to the other when the target's arguments are
    // pushed.
    script.CallWithStringObject(ZBScript::ON_RECEIVE_NOTIFY, key, [caller, valueIndex](lua_State* target) {
        ZBCopyLuaValue(caller, valueIndex, target);
    });
}

// Leaves one new array on the stack. The pointer list is walked backwards, so its last entry gets
// index 1.
void ZBControl::PointersToLua(lua_State* L) const {
    const ZBControlPointerHandler::PointerList pointers =
        ZBControlPointerHandler::GetInstance().GetPointers(*this);
    const v::Rectangle<float> frame = GetFrame();
    lua_createtable(L, static_cast<int>(pointers.size()), 0);
    int index = 0;
    for (auto it = pointers.rbegin(); it != pointers.rend(); ++it) {
        lua_createtable(L, 0, 6);
        SetNumberField(L, "ID", it->id);
        // Positions are made relative to the control's own corner: 110 with a frame starting at
        // 100 gives 10.
        SetNumberField(L, "x", it->x - frame.x);
        SetNumberField(L, "y", it->y - frame.y);
        SetNumberField(L, "state", ZBPointerStateForScript(it->state));
        SetNumberField(L, "created", it->created);
        SetNumberField(L, "modified", it->modified);
        lua_rawseti(L, -2, ++index);
    }
}

// Leaves an array of the raw bytes on the stack; Lua counts from 1, so byte 0 goes to index 1.
void ZBControl::MIDIMessageToLua(const v::MIDIMessage& message, lua_State* L) {
    const std::vector<uint8_t> bytes = message.GetBytes();
    lua_createtable(L, static_cast<int>(bytes.size()), 0);
    for (size_t i = 0; i < bytes.size(); ++i) {
        lua_pushnumber(L, bytes[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

void ZBControl::OSCMessageToLua(const v::OSCReceivedMessage& message, lua_State* L) {
    OSCMessageToLua(message.GetMessage(), L);
}

// Leaves a table with the address at 1 and the list of arguments at 2, where each argument is a
// table with "tag" and, if it has one, "value". A message "/a" with the integer 5 gives "/a" and
// one argument with tag "i" and value 5.
void ZBControl::OSCMessageToLua(const osc::ReceivedMessage& message, lua_State* L) {
    lua_createtable(L, 2, 0);
    const char* address = message.AddressPattern();
    if (address != nullptr) {
        lua_pushstring(L, address);
        lua_rawseti(L, -2, 1);
    }
    // The count comes from the received message, so the space reserved in advance is capped at
    // 1024. Further arguments are still added, and the table grows for them.
    lua_createtable(L, static_cast<int>(std::min<uint32_t>(message.ArgumentCount(), 1024u)), 0);
    int index = 0;
    for (auto it = message.ArgumentsBegin(); it != message.ArgumentsEnd(); ++it) {
        const char tag = it->TypeTag();
        lua_createtable(L, 0, 2);
        // Pushed with its length, because a single char has no terminating zero.
        lua_pushlstring(L, &tag, 1);
        lua_setfield(L, -2, "tag");
        bool hasValue = true;
        // The unchecked accessors are used because the switch has already established the type
        // that each of them expects.
        switch (tag) {
        case osc::TRUE_TYPE_TAG:
        case osc::FALSE_TYPE_TAG:
            lua_pushboolean(L, tag == osc::TRUE_TYPE_TAG);
            break;
        case osc::STRING_TYPE_TAG:
            lua_pushstring(L, it->AsStringUnchecked());
            break;
        case osc::SYMBOL_TYPE_TAG:
            lua_pushstring(L, it->AsSymbolUnchecked());
            break;
        case osc::BLOB_TYPE_TAG: {
            const void* data = nullptr;
            osc::osc_bundle_element_size_t size = 0;
            it->AsBlobUnchecked(data, size);
            const auto* bytes = static_cast<const unsigned char*>(data);
            // A size of 0 or below gives an empty table, and the data pointer is then not read.
            const int count = size > 0 ? static_cast<int>(size) : 0;
            lua_createtable(L, count, 0);
            for (int i = 0; i < count; ++i) {
                lua_pushnumber(L, bytes[i]);
                lua_rawseti(L, -2, i + 1);
            }
            break;
        }
        case osc::CHAR_TYPE_TAG: {
            const char c = it->AsCharUnchecked();
            lua_pushlstring(L, &c, 1);
            break;
        }
        case osc::DOUBLE_TYPE_TAG:
            lua_pushnumber(L, it->AsDoubleUnchecked());
            break;
        case osc::FLOAT_TYPE_TAG:
            lua_pushnumber(L, it->AsFloatUnchecked());
            break;
        case osc::INT64_TYPE_TAG: {
            const int64_t value = it->AsInt64Unchecked();
            // Lua numbers are doubles here, which hold whole numbers exactly up to 2^53, that is
            // 9007199254740992. A larger magnitude is reported as an error instead of arriving
            // rounded.
            constexpr int64_t kExact = int64_t(1) << 53;
            if (value > kExact || value < -kExact)
                ZBLua::Error(L, ZBLua::kMisrepresentedInteger);
            lua_pushnumber(L, static_cast<lua_Number>(value));
            break;
        }
        case osc::INT32_TYPE_TAG:
            lua_pushnumber(L, it->AsInt32Unchecked());
            break;
        case osc::MIDI_MESSAGE_TYPE_TAG:
            // The unsigned cast keeps packed bytes with the top bit set from reaching Lua as a
            // negative number; the colour below is treated the same way.
            lua_pushnumber(L, static_cast<uint32_t>(it->AsMidiMessageUnchecked()));
            break;
        case osc::RGBA_COLOR_TYPE_TAG:
            lua_pushnumber(L, static_cast<uint32_t>(it->AsRgbaColorUnchecked()));
            break;
        // Tags without a case, such as nil, keep their entry with the tag alone, so the positions
        // of the arguments still match.
        default:
            hasValue = false;
            break;
        }
        // Without a pushed value this call would take the argument's own table off the stack, so
        // it depends on the flag.
        if (hasValue)
            lua_setfield(L, -2, "value");
        lua_rawseti(L, -2, ++index);
    }
    // Pops the argument list into slot 2 and leaves the outer table as the single result.
    lua_rawseti(L, -2, 2);
}
