/*
 * Implements one node of the control tree: typed properties, values, message descriptions and
 * owned children, with a link back to the parent. A changed value goes to the script first, then
 * to the value event's handlers, and last re-keys the routes that read it; OnPropertyChanged does
 * the same re-keying for properties. Adding, removing or moving children sets mChanged, and
 * UpdateGrid later lays out a grid's cells or a pager's pages. Outgoing messages are computed from
 * the same properties and values. The route maps hold what RebuildRouteDependencies filed, so they
 * must be rebuilt after the messages change.
 */
#include "model/ZBControl.h"

#include "lua/ZBLua.h"
#include "model/ZBControlDefaults.h"
#include "model/ZBControlEnvironment.h"
#include "model/ZBRouteIndex.h"
#include "v_base/v_Scope.h"
#include "v_display/v_Redraw.h"
#include "v_net/v_OSC.h"
#include "v_settings/v_Log.h"

#include <Poco/NumberParser.h>
#include <Poco/UUIDGenerator.h>

#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace {

// Each leading "parent." of a path climbs one level. The dot belongs to the prefix, so a property
// called "parentName" does not climb.
const std::string kParentPrefix = "parent.";

// The revision sequence of all controls. Controls are made and changed on more than one thread
// (documents load in the background).
std::atomic<std::uint64_t>& Sequence() {
    static std::atomic<std::uint64_t> sequence{0};
    return sequence;
}

// Rounds halves away from zero; NaN gives 0 and numbers beyond the int32 range its limits.
int32_t RoundToInt(float value) {
    // Worked in double, which holds both int32 limits exactly; as a float the upper one would
    // become 2147483648. 2.5 gives 3, -2.5 gives -3 and 1e10 gives 2147483647.
    const double rounded = std::round(static_cast<double>(value));
    if (std::isnan(rounded))
        return 0;
    // The limits are tested before the cast, since converting a double outside the int32 range is
    // undefined in C++.
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded);
}

// A FLOAT result holds its number as is: no bounds.
// Message evaluation never yields a NaN or an infinity: a NaN reads 0, an infinity the largest
// finite number of its sign (what a scale bound of +inf or a constant "nan" would otherwise send).
float Finite(float value) {
    // Every ordering comparison with a NaN is false, so std::clamp would let it through; it has to
    // be caught first.
    if (std::isnan(value))
        return 0.0f;
    return std::clamp(value, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
}

ZBTypedVar FloatResult(float value) {
    ZBTypedVar result(Finite(value));
    result.SetFloatRange(-std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    return result;
}

// Opens both ranges whatever the cell's type, because a scaled number is written back into the
// cell and must not be cut to the property's own range. It changes the cell, so it is meant for a
// copy and not for the one in mProperties.
void RemoveBounds(ZBTypedVar& cell) {
    cell.SetIntRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    cell.SetFloatRange(-std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
}

bool IsNumericType(int32_t type) {
    return type == ValueType::INTEGER || type == ValueType::FLOAT;
}

// The route index that follows route changes: the active document's, unless the editor is shown.
ZBRouteIndex* LiveRouteIndex(const ZBControlEnvironment& environment) {
    if (environment.IsEditorShown())
        return nullptr;
    return environment.GetLiveRouteIndex();
}

// The route index that cell regeneration keeps in step: not in EDITOR mode and not as an editor
// network client.
ZBRouteIndex* GridRouteIndex(const ZBControlEnvironment& environment) {
    if (environment.IsEditorShown() || environment.IsEditorNetworkClient())
        return nullptr;
    return environment.GetLiveRouteIndex();
}

// Has the index work out again the key of each description filed under this property or value
// name. The first of a pair links to the control that sends the message, which may be another one
// than the holder of the map; a pair whose sender is gone is passed over.
template <typename RouteMap>
void Rekey(RouteMap& routes, const std::string& name, ZBRouteIndex& index) {
    auto it = routes.find(name);
    if (it == routes.end())
        return;
    for (auto& route : it->second) {
        ZBControl* owner = route.first.Get();
        if (owner == nullptr)
            continue;
        index.Rekey(route.second.get(), owner);
    }
}

// The exclusive reset of grid cells must not start again from the events it raises itself.
bool gCellResetRunning = false;

} // namespace

// --- Construction, copy and destruction

ZBControl::ZBControl(ZBControlType::Type type, const v::Rectangle<float>& frame, const v::ColorRGBA& color,
                     const std::string& id)
    : mID(id), mType(type), mScript(std::make_unique<ZBScript>(this, true)) {
    // An empty id asks for a new one, as NewCell does; a given id is taken as it is, so the caller
    // answers for its being unique.
    if (mID.empty())
        mID = NewID();
    CreateDefaults(frame, color);
}

// Makes a deep copy with a new id and no parent. The descriptions are cloned, not shared, so
// editing the copy's messages leaves the original's alone, and the children are cloned recursively
// through AddChild, which links them to the copy. Route maps and event handlers are not taken
// over: the copy's routes need a RebuildRouteDependencies of their own.
ZBControl::ZBControl(const ZBControl& other)
    : v::RefCounted(), v::LinkTarget<ZBControl>(), mID(NewID()), mType(other.mType),
      mMinWidth(other.mMinWidth), mMinHeight(other.mMinHeight), mSquare(other.mSquare),
      mProperties(other.mProperties), mValues(other.mValues),
      mScript(std::make_unique<ZBScript>(this, true)) {
    for (const auto& description : other.mOSCMessages)
        mOSCMessages.emplace_back(new ZBOSCMessageDesc(*description));
    for (const auto& description : other.mMIDIMessages)
        mMIDIMessages.emplace_back(new ZBMIDIMessageDesc(*description));
    for (const auto& description : other.mLocalMessages)
        mLocalMessages.emplace_back(new ZBLocalMessageDesc(*description));
    for (const auto& description : other.mGamePadMessages)
        mGamePadMessages.emplace_back(new ZBGamePadMessageDesc(*description));
    for (const auto& child : other.mChildren)
        AddChild(Ptr(new ZBControl(*child)));
    // Comes last, so that a script run here finds the copy's messages and children in place.
    ReloadScript(true);
}

ZBControl::~ZBControl() {
    // A cell can outlive its grid when something else holds a counted pointer to it, so its
    // subscription to this grid's handler is ended first.
    if (mType == ZBControlType::GRID) {
        for (auto& child : mChildren) {
            if (!child.isNull())
                child->mGridSubscription.Disconnect();
        }
    }
    // The script goes before the values and properties, so that whatever its teardown still
    // reaches through the control is intact.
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

// fetch_add returns the number before the addition, so the first revision handed out is 1. Relaxed
// order is enough for distinct, growing numbers, but it does not publish anything else the
// changing thread wrote.
std::uint64_t ZBControl::NextRevision() {
    return Sequence().fetch_add(1, std::memory_order_relaxed) + 1;
}

// The number NextRevision handed out last, to whichever control, or 0 before the first. Comparing
// it with one kept earlier tells whether any control has changed since.
std::uint64_t ZBControl::GetLatestRevision() {
    return Sequence().load(std::memory_order_relaxed);
}

std::string ZBControl::NewID() {
    return Poco::UUIDGenerator::defaultGenerator().create().toString();
}

// Fills the maps from the table of the control's type. emplace leaves a cell that is already there
// alone, while "frame" and "color" are assigned over the table's, so the constructor's arguments
// win. The cells are written directly and OnPropertyChanged is not called.
void ZBControl::CreateDefaults(const v::Rectangle<float>& frame, const v::ColorRGBA& color) {
    const ZBControlDefaults& defaults = ZBControlDefaults::ForType(mType);
    // Kept keyed reads are copies of property cells, or a note that the name is absent; filling
    // the map directly would leave both out of date.
    ForgetKeyedCells();
    for (const ZBControlDefaults::Property& property : defaults.properties)
        mProperties.emplace(property.name, property.cell);
    mProperties["frame"] = ZBTypedVar(frame);
    mProperties["color"] = ZBTypedVar(color);
    for (const ZBControlDefaults::Value& value : defaults.values)
        mValues.emplace(value.name, value.value);
    mSquare = defaults.square;
}

// --- Tree

bool ZBControl::IsContainer() const {
    return mType == ZBControlType::GROUP || mType == ZBControlType::PAGER || mType == ZBControlType::GRID;
}

// A pager takes only groups, which become its pages (see IsPage); a group or a grid takes any
// type.
bool ZBControl::AcceptsChild(const ZBControl& child) const {
    if (!IsContainer())
        return false;
    return mType != ZBControlType::PAGER || child.GetType() == ZBControlType::GROUP;
}

// Adds the child at the index, or at the end when the index lies past it. A null child throws,
// whereas a child this type may not hold is left out without notice, so a caller that must know
// asks AcceptsChild first. The child is not taken off a former parent's list here; that has to be
// done before.
void ZBControl::InsertChild(Ptr child, size_t index) {
    if (child.isNull())
        throw Poco::NullPointerException("ZBControl::InsertChild: null child");
    if (!AcceptsChild(*child))
        return;
    if (child->mParent.Get() != this)
        child->mParent.Set(this);
    if (index > mChildren.size())
        index = mChildren.size();
    mChildren.insert(mChildren.begin() + static_cast<std::ptrdiff_t>(index), child);
    if (mType == ZBControlType::PAGER) {
        child->SetProperty("outline", false);
        // Pages count from 0, so the range of "page" follows the number of children: with three
        // pages it is 0 to 2.
        auto page = mValues.find("page");
        if (page != mValues.end())
            page->second.SetIntRange(0, static_cast<int32_t>(mChildren.size()) - 1);
    }
    // Registered first, the grid sees a cell's change before the router does.
    if (mType == ZBControlType::GRID)
        child->mGridSubscription = child->mValueEvent.ConnectFirst(this, &ZBControl::OnCellValueChanged);
    NoteLayoutChange();
    // Asks for a new layout. UpdateGrid clears the flag, and GetValuesForUpdate lays a grid out
    // first when it finds it set.
    mChanged = true;
    v::RequestRedraw();
}

void ZBControl::AddChild(Ptr child) {
    InsertChild(child, mChildren.size());
}

void ZBControl::RemoveChild(const ZBControl* child) {
    const int index = IndexOfChild(child);
    if (index >= 0)
        RemoveChildAt(static_cast<size_t>(index));
}

void ZBControl::RemoveChildAt(size_t index) {
    if (index >= mChildren.size())
        return;
    // Erasing the list's pointer may drop the last reference, and the lines below still use the
    // child.
    Ptr keep = mChildren[index];
    keep->mParent.Reset();
    mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(index));
    if (mType == ZBControlType::PAGER) {
        auto page = mValues.find("page");
        // With the last page gone, count - 1 would be -1 and the range would end below its start;
        // max keeps it at 0 to 0.
        if (page != mValues.end())
            page->second.SetIntRange(0, std::max(0, static_cast<int32_t>(mChildren.size()) - 1));
    }
    // The cell may live on elsewhere; with the subscription left, its changes would still reset
    // the cells of this grid.
    if (mType == ZBControlType::GRID)
        keep->mGridSubscription.Disconnect();
    NoteLayoutChange();
    mChanged = true;
    v::RequestRedraw();
}

// Lifts a child out for PutChildAt to set down again on the same parent. Unlike RemoveChildAt it
// leaves the child's parent link, its grid subscription and the pager's page range as they are,
// which holds because the number of children is whole again after the second call.
ZBControl::Ptr ZBControl::TakeChildAt(size_t index) {
    if (index >= mChildren.size())
        return Ptr();
    Ptr child = mChildren[index];
    mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(index));
    NoteLayoutChange();
    mChanged = true;
    v::RequestRedraw();
    return child;
}

// The second half of TakeChildAt. Neither the parent link nor the child's type is looked at, so
// the child must already belong to this control; an index past the end appends.
void ZBControl::PutChildAt(Ptr child, size_t index) {
    if (child.isNull())
        throw Poco::NullPointerException("ZBControl::PutChildAt: null child");
    index = std::min(index, mChildren.size());
    mChildren.insert(mChildren.begin() + static_cast<std::ptrdiff_t>(index), child);
    NoteLayoutChange();
    mChanged = true;
    v::RequestRedraw();
}

// The target counts in the list without the moved child: with A B C, moving 0 to 2 gives B C A,
// and moving 2 to 0 gives C A B. Nothing happens when either index is out of range.
void ZBControl::MoveChild(size_t from, size_t to) {
    if (from >= mChildren.size() || to >= mChildren.size())
        return;
    Ptr child = mChildren[from];
    mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(from));
    mChildren.insert(mChildren.begin() + static_cast<std::ptrdiff_t>(to), child);
    NoteLayoutChange();
    mChanged = true;
    v::RequestRedraw();
}

int ZBControl::IndexOfChild(const ZBControl* child) const {
    const size_t count = mChildren.size();
    // A walk of the children in order (registering routes, a message that sends a control's index)
    // asks for each in turn: the place found last and the next are tried before the scan, so the
    // walk does not grow with the square of the children. A tried place counts only when it holds
    // the child, so a place left from before a change of the list is harmless.
    const size_t last = mLastChildPlace.load(std::memory_order_relaxed);
    // After child 3 was found, a question for child 3 or 4 is answered here. The test against
    // count covers a place kept from before the list shrank.
    for (const size_t i : {last, last + 1})
        if (i < count && mChildren[i].get() == child) {
            mLastChildPlace.store(i, std::memory_order_relaxed);
            return static_cast<int>(i);
        }
    for (size_t i = 0; i < count; ++i) {
        if (mChildren[i].get() == child) {
            mLastChildPlace.store(i, std::memory_order_relaxed);
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A control without a parent has the index -1, and message parts that read the index scale that
// number like any other.
int ZBControl::GetIndex() const {
    const ZBControl* parent = mParent.Get();
    return parent != nullptr ? parent->IndexOfChild(this) : -1;
}

// Only the root's environment counts, so a whole subtree sees another one as soon as it is put
// under another root. The shared environment for no application stands in when the root has none,
// so callers need no null test.
const ZBControlEnvironment& ZBControl::GetEnvironment() const {
    const ZBControl* root = this;
    while (const ZBControl* parent = root->mParent.Get())
        root = parent;
    return root->mEnvironment != nullptr ? *root->mEnvironment : ZBNoApplicationEnvironment::Shared();
}

// --- Properties

bool ZBControl::ResolvePropertyPath(const std::string& path, const ZBControl*& control, std::string& name,
                                    int& component) const {
    // Each "parent." climbs a level, the rest is tried as a whole property name, and only then is
    // it split at its first dot: "parent.frame.x" gives the parent, "frame" and the component of
    // "x". Component -1 stands for the whole cell. Climbing past the root or an unknown name gives
    // false and leaves the three results untouched.
    const ZBControl* current = this;
    std::string rest = path;
    while (rest.compare(0, kParentPrefix.size(), kParentPrefix) == 0) {
        current = current->mParent.Get();
        if (current == nullptr)
            return false;
        rest.erase(0, kParentPrefix.size());
    }
    // The unsplit name goes first, so a property whose own name holds a dot is found under that
    // name.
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
    // The path counts as resolved whatever follows the dot; readers such as GetProperty check the
    // component themselves.
    component = ZBTypedVar::ParseComponent(rest.substr(dot + 1));
    return true;
}

// The walk is written once, for const controls; the cast only gives back the write access this
// overload was called with.
bool ZBControl::ResolvePropertyPath(const std::string& path, ZBControl*& control, std::string& name,
                                    int& component) {
    const ZBControl* found = nullptr;
    if (!static_cast<const ZBControl*>(this)->ResolvePropertyPath(path, found, name, component))
        return false;
    control = const_cast<ZBControl*>(found);
    return true;
}

// An exact name is answered without the path walk. A component of a colour comes back as a float
// cell ("color.r") and one of a rectangle as an integer cell ("frame.x"); with any other type, or
// a component outside 0 to 3, the whole cell is returned. A path that leads nowhere gives a new
// FLOAT cell, not an error.
ZBTypedVar ZBControl::GetProperty(const std::string& name) const {
    auto it = mProperties.find(name);
    if (it != mProperties.end())
        return it->second;
    const ZBControl* control = nullptr;
    std::string property;
    int component = -1;
    if (!ResolvePropertyPath(name, control, property, component))
        return ZBTypedVar(ValueType::FLOAT);
    const ZBTypedVar& cell = control->mProperties.at(property);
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

// The by-value fallback doubles as the variable the cell writes into, so when no property is found
// it simply remains. The int and float getters work the same way.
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
    // The fallback is a const reference here, so a copy of it takes the result.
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

// Gives each key object a slot of its own, the index of its kept read in the mKeyedReads of every
// control. Slots are not handed back, so a key belongs in a static, as in FrameKey and IsLocked;
// keys made again and again would make those tables grow without end.
ZBPropertyKey::ZBPropertyKey(std::string name) : mName(std::move(name)) {
    static std::atomic<uint32_t> next{0};
    mSlot = next.fetch_add(1, std::memory_order_relaxed);
}

// Answers a keyed read from a table in the control instead of the property map. The first read of
// a slot finds the cell, converts it and keeps the bytes; later reads of the same kind only copy
// them back. This holds only as long as code that writes mProperties directly drops the kept reads
// with ForgetKeyedCells.
template <typename T, typename Read, typename ByName>
T ZBControl::ReadKeyed(const ZBPropertyKey& key, const T& fallback, uint8_t kind, Read read,
                       ByName byName) const {
    // The result is kept as raw bytes, and memcpy into and out of them is defined only for
    // trivially copyable types that fit the field.
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(KeyedRead::bytes));
    const uint32_t slot = key.GetSlot();
    if (slot >= mKeyedReads.size()) {
        mKeyedReads.resize(static_cast<std::size_t>(slot) + 1);
    }
    KeyedRead& kept = mKeyedReads[slot];
    // The name is no plain property of this control but may still be a path such as
    // "parent.color". Its answer can change without this control taking notice, so it is looked up
    // by name each time.
    if (kept.kind == KeyedRead::kAbsent) {
        return byName(fallback);
    }
    // One key may be read as different types. The slot holds only the latest kind, so a read of
    // another kind converts the cell again.
    if (kept.kind != kind) {
        const auto it = mProperties.find(key.GetName());
        if (it == mProperties.end()) {
            kept.kind = KeyedRead::kAbsent;
            return byName(fallback);
        }
        T value{};
        kept.converted = read(it->second, value);
        std::memcpy(kept.bytes, &value, sizeof(T));
        kept.kind = kind;
    }
    // A failed conversion is kept as well and not tried again. The fallback itself is not kept, as
    // each call may bring a different one.
    if (!kept.converted) {
        return fallback;
    }
    T value;
    std::memcpy(&value, kept.bytes, sizeof(T));
    return value;
}

// The getters' kinds of kept reads.
namespace {
// Each result type has a kind of its own, so bytes kept as a float are not read back as an int.
// Strings have none, because std::string is not trivially copyable.
enum KeyedKind : uint8_t { kKeyedBool = 1, kKeyedInt, kKeyedFloat, kKeyedColor, kKeyedRectangle };
} // namespace

bool ZBControl::GetPropertyBool(const ZBPropertyKey& key, bool fallback) const {
    return ReadKeyed(
        key, fallback, kKeyedBool, [](const ZBTypedVar& cell, bool& value) { return cell.GetBool(value); },
        [&](bool f) { return GetPropertyBool(key.GetName(), f); });
}

const ZBPropertyKey& ZBControl::FrameKey() {
    static const ZBPropertyKey key("frame");
    return key;
}

bool ZBControl::IsLocked() const {
    static const ZBPropertyKey key("locked");
    return GetPropertyBool(key, false);
}

int32_t ZBControl::GetPropertyInt(const ZBPropertyKey& key, int32_t fallback) const {
    return ReadKeyed(
        key, fallback, kKeyedInt, [](const ZBTypedVar& cell, int32_t& value) { return cell.GetInt(value); },
        [&](int32_t f) { return GetPropertyInt(key.GetName(), f); });
}

float ZBControl::GetPropertyFloat(const ZBPropertyKey& key, float fallback) const {
    return ReadKeyed(
        key, fallback, kKeyedFloat, [](const ZBTypedVar& cell, float& value) { return cell.GetFloat(value); },
        [&](float f) { return GetPropertyFloat(key.GetName(), f); });
}

v::ColorRGBA ZBControl::GetPropertyColor(const ZBPropertyKey& key, const v::ColorRGBA& fallback) const {
    return ReadKeyed(
        key, fallback, kKeyedColor,
        [](const ZBTypedVar& cell, v::ColorRGBA& value) { return cell.GetColor(value); },
        [&](const v::ColorRGBA& f) { return GetPropertyColor(key.GetName(), f); });
}

v::Rectangle<float> ZBControl::GetPropertyRectangle(const ZBPropertyKey& key,
                                                    const v::Rectangle<float>& fallback) const {
    return ReadKeyed(
        key, fallback, kKeyedRectangle,
        [](const ZBTypedVar& cell, v::Rectangle<float>& value) { return cell.GetRectangle(value); },
        [&](const v::Rectangle<float>& f) { return GetPropertyRectangle(key.GetName(), f); });
}

// Follows up a property write. A new script is compiled, run and initialised at once only in a
// running document; otherwise its source is just stored. Outside the editor, the messages that
// read this property are then re-keyed in the live route index, those of other controls included.
void ZBControl::OnPropertyChanged(const std::string& name) {
    // What the control looks like may have changed, on whichever thread changed it.
    v::RequestRedraw();
    const ZBControlEnvironment& environment = GetEnvironment();
    const bool editor = environment.IsEditorShown();
    if (name == "script") {
        // The stored source waits for ResetDuplicateState, which compiles a script it finds dirty.
        if (editor || environment.IsLoading() || environment.IsEditorNetworkClient()) {
            mScript->SetSource(GetScript());
        } else {
            ReloadScript(true);
            mScript->Call(ZBScript::INIT);
        }
    }
    if (editor)
        return;
    if (ZBRouteIndex* index = LiveRouteIndex(environment)) {
        Rekey(mPropertyMIDIRoutes, name, *index);
        Rekey(mPropertyOSCRoutes, name, *index);
    }
}

void ZBControl::ReloadScript(bool run) {
    mScript->SetSource(GetScript());
    mScript->Compile(run);
}

// --- Values

void ZBControl::SetValue(const std::string& key, const ZBControlValue& value, int32_t source) {
    // An unknown key, a refused number and a write that SetFrom reports as without effect all end
    // here, with no script call and no event. The source is handed on unchanged to the script and
    // the handlers.
    auto it = mValues.find(key);
    if (it == mValues.end())
        return;
    // Asked before the write, so a refused number leaves the value as it was and the warning can
    // name what is kept.
    if (it->second.GetCurrent().IsNonFinite(value.GetCurrent())) {
        RefuseNonFinite(key, value.ToString());
        return;
    }
    if (!it->second.SetFrom(value, ValueField::CURRENT))
        return;
    AfterValueChange(key, source);
}

void ZBControl::RefuseNonFinite(const std::string& key, const std::string& text) const {
    auto it = mValues.find(key);
    RefuseNonFinite("value '" + key + "'", text, it != mValues.end() ? it->second.ToString() : std::string());
}

void ZBControl::RefuseNonFinite(const std::string& what, const std::string& text,
                                const std::string& kept) const {
    static Poco::Logger& logger = v::GetLogger("zb.Control");
    poco_warning_f4(logger, "Control '%s': %s refused the non-finite number %s and keeps %s", GetName(), what,
                    text, kept);
}

// Replaces each scale bound that is NaN or infinite by the one a newly made description has, and
// warns of it. A single infinite bound would make maximum - minimum infinite and with it nearly
// every scaled result.
void ZBControl::KeepFiniteScales() {
    // The bound itself when finite; else the fallback, with a warning.
    const auto keep = [this](float bound, float fallback, const char* what) {
        if (std::isfinite(bound))
            return bound;
        RefuseNonFinite(what, ZBTypedVar::FloatToString(bound), ZBTypedVar::FloatToString(fallback));
        return fallback;
    };
    // Made only for its default bounds, as are the local and gamepad descriptions further down.
    const ZBOSCMessagePart part;
    for (auto& message : mOSCMessages) {
        for (auto* parts : {&message->GetPath(), &message->GetArguments()}) {
            for (ZBOSCMessagePart& p : *parts) {
                p.scaleMin = keep(p.scaleMin, part.scaleMin, "the scale minimum of an OSC message");
                p.scaleMax = keep(p.scaleMax, part.scaleMax, "the scale maximum of an OSC message");
            }
        }
    }
    const v::RefPtr<ZBLocalMessageDesc> local(new ZBLocalMessageDesc());
    for (auto& message : mLocalMessages) {
        message->SetScaleMin(
            keep(message->GetScaleMin(), local->GetScaleMin(), "the scale minimum of a local message"));
        message->SetScaleMax(
            keep(message->GetScaleMax(), local->GetScaleMax(), "the scale maximum of a local message"));
    }
    const v::RefPtr<ZBGamePadMessageDesc> gamePad(new ZBGamePadMessageDesc());
    for (auto& message : mGamePadMessages) {
        message->SetScaleMin(
            keep(message->GetScaleMin(), gamePad->GetScaleMin(), "the scale minimum of a gamepad message"));
        message->SetScaleMax(
            keep(message->GetScaleMax(), gamePad->GetScaleMax(), "the scale maximum of a gamepad message"));
    }
}

// Passes a change on in a fixed order: script, value event, route index. A change the script
// consumes raises no event, so neither a grid above nor the router hears of it. The routes are
// re-keyed either way, since the stored value has changed all the same.
void ZBControl::AfterValueChange(const std::string& key, int32_t source) {
    NoteChange();
    // A value arriving from a device or a script is shown at once.
    v::RequestRedraw();
    // Handlers may take the control out of its tree; it stays alive until the change is through.
    Ptr keep(this, true);
    const bool consumed = mScript->CallWithStringInt(ZBScript::ON_VALUE_CHANGED, key, source);
    if (!consumed) {
        ZBValueEventData data;
        data.key = key;
        data.source = source;
        mValueEvent.Notify(this, data);
    }
    OnValueChanged(key);
}

void ZBControl::OnValueChanged(const std::string& key) {
    // Tested first because GetEnvironment climbs to the root, which a control whose values no
    // routing key reads can be spared.
    if (mValueMIDIRoutes.empty() && mValueOSCRoutes.empty())
        return;
    if (ZBRouteIndex* index = LiveRouteIndex(GetEnvironment())) {
        Rekey(mValueMIDIRoutes, key, *index);
        Rekey(mValueOSCRoutes, key, *index);
    }
}

// This getter and the three after it read the control's own map, not the first cell's as GetValues
// does for a grid. A missing key reads as false, 0, 0.0 or an empty text.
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
    // Yields one message part as a cell of the wanted type. Numbers are scaled as number *
    // (maximum - minimum) + minimum: 0.5 with the bounds 0 and 127 gives 63.5 as a FLOAT. The
    // bounds do not limit the result, so 2 gives 254. Constants are converted but not scaled. A
    // wanted COLOR or RECTANGLE gives a false BOOLEAN, as do an unknown source, value or property.
    if (wanted < ValueType::BOOLEAN || wanted > ValueType::STRING)
        return ZBTypedVar(false);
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
            // The comma is the thousands separator, so "1,000" reads 1000. A text that is no whole
            // number, such as "1.5", gives 0 whatever the failed parse left in i.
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
        // The index counts from 0; the bounds 1 and 2 make it count from 1, as index 3 gives 3 * 1
        // + 1 = 4.
        const float scaled = static_cast<float>(control.GetIndex()) * range + minimum;
        if (wanted == ValueType::FLOAT)
            return FloatResult(scaled);
        // Rounded before the other types are made, so a scaled 0.4 is false, and the text has no
        // decimals.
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
            // Done on the copy, so the value keeps its own bounds while the scaled number is not
            // cut to them.
            copy.SetUnbounded();
            const int32_t type = copy.GetType();
            // Here the number read is scaled, not the copy, so a locked value is scaled all the
            // same.
            if (wanted == ValueType::FLOAT)
                return FloatResult(copy.GetFloat() * range + minimum);
            if (wanted == ValueType::INTEGER) {
                // A FLOAT goes back into the copy, so that the value's own conversion to a whole
                // number applies. Any other type is read as a whole number first, scaled and
                // rounded here.
                if (type == ValueType::FLOAT) {
                    copy.Set(Finite(copy.GetFloat() * range + minimum));
                    return ZBTypedVar(copy.GetInt());
                }
                return ZBTypedVar(RoundToInt(Finite(static_cast<float>(copy.GetInt()) * range + minimum)));
            }
            // For a truth value or a text only INTEGER and FLOAT are scaled; a BOOLEAN or STRING
            // value is read as it stands, whatever the bounds.
            if (IsNumericType(type))
                copy.Set(Finite(copy.GetFloat() * range + minimum));
            if (wanted == ValueType::BOOLEAN)
                return ZBTypedVar(copy.GetBool());
            return ZBTypedVar(copy.ToString());
        }

        const ZBControl* owner = nullptr;
        std::string name;
        int component = -1;
        if (!control.ResolvePropertyPath(key, owner, name, component))
            return ZBTypedVar(false);
        // A copy, since its bounds are opened and the scaled number may be written into it.
        ZBTypedVar cell = owner->mProperties.at(name);
        RemoveBounds(cell);
        // The type of the component decides, not that of the whole cell, so a single number out of
        // a colour or a rectangle can be scaled.
        const int32_t type = cell.GetType(component);
        if (wanted == ValueType::FLOAT)
            return FloatResult(cell.ToFloat(component) * range + minimum);
        if (wanted == ValueType::INTEGER) {
            if (type == ValueType::FLOAT) {
                cell.Set(Finite(cell.ToFloat(component) * range + minimum), component);
                return ZBTypedVar(cell.ToInt(component));
            }
            return ZBTypedVar(RoundToInt(static_cast<float>(cell.ToInt(component)) * range + minimum));
        }
        if (IsNumericType(type))
            cell.Set(Finite(cell.ToFloat(component) * range + minimum), component);
        if (wanted == ValueType::BOOLEAN)
            return ZBTypedVar(cell.ToBool(component));
        return ZBTypedVar(cell.ToString(component));
    }

    default:
        return ZBTypedVar(false);
    }
}

// Starts from the description's own message and replaces channel, first and second data byte where
// their slot reads a value, the index or a property; a CONSTANT slot keeps the number already in
// the message. Slots and setters are matched by position, so their orders must agree. 0.5 with the
// bounds 0 and 127 gives 63.5, which the setter receives as 64.
v::MIDIMessage ZBControl::MakeMIDIMessage(const ZBControl& control, const ZBMIDIMessageDesc& description) {
    v::MIDIMessage message = description.GetMessage();
    using Setter = void (v::MIDIMessage::*)(int32_t);
    static constexpr Setter setters[3] = {&v::MIDIMessage::SetChannel, &v::MIDIMessage::SetData1,
                                          &v::MIDIMessage::SetData2};
    for (size_t i = 0; i < 3; ++i) {
        const ZBMIDIMessageValue& slot = description.GetValues()[i];
        if (slot.type == ZBMessagePartSource::CONSTANT)
            continue;
        // An unknown source leaves this at 0, which yields the slot's minimum.
        float b = 0.0f;
        switch (slot.type) {
        case ZBMessagePartSource::VALUE:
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
        const float minimum = static_cast<float>(slot.scaleMin);
        const float maximum = static_cast<float>(slot.scaleMax);
        (message.*setters[i])(RoundToInt((maximum - minimum) * b + minimum));
    }
    return message;
}

void ZBControl::WriteMessagePart(const ZBControl& control, const ZBOSCMessagePart& part,
                                 std::ostream& stream) {
    // An address is text, so a constant goes in as written: "01" with an INTEGER conversion would
    // otherwise become "1".
    const int32_t wanted = part.type == ZBMessagePartSource::CONSTANT ? ValueType::STRING : part.conversion;
    const ZBTypedVar value =
        GetMessagePartValue(control, part.type, part.value, wanted, part.scaleMin, part.scaleMax);
    stream << value.ToString();
}

// The conversion decides both how the part is evaluated and which OSC type the argument gets.
// COLOR and RECTANGLE write no argument at all, so the ones after them move up a place.
void ZBControl::WriteOSCArgument(const ZBControl& control, const ZBOSCMessagePart& part,
                                 osc::OutboundPacketStream& stream) {
    const ZBTypedVar value =
        GetMessagePartValue(control, part.type, part.value, part.conversion, part.scaleMin, part.scaleMax);
    switch (part.conversion) {
    case ValueType::BOOLEAN:
        stream << value.ToBool();
        break;
    case ValueType::INTEGER:
        stream << static_cast<osc::int32>(value.ToInt());
        break;
    case ValueType::FLOAT:
        stream << value.ToFloat();
        break;
    case ValueType::STRING: {
        const std::string text = value.ToString();
        stream << text.c_str();
        break;
    }
    default:
        break;
    }
}

// Writes a whole message into the cleared stream: the path parts joined into the address, then the
// arguments. Nothing is put between the parts, so the slashes must come from them: "/" and
// "fader1" make "/fader1". An empty address gives false and leaves the stream empty. oscpack
// throws when the message does not fit the stream's buffer.
bool ZBControl::WriteOSCMessage(const ZBControl& control, const ZBOSCMessageDesc& description,
                                osc::OutboundPacketStream& stream) {
    stream.Clear();
    std::ostringstream address;
    for (const ZBOSCMessagePart& part : description.GetPath())
        WriteMessagePart(control, part, address);
    const std::string text = address.str();
    if (text.empty())
        return false;
    stream << osc::BeginMessage(text.c_str());
    for (const ZBOSCMessagePart& part : description.GetArguments())
        WriteOSCArgument(control, part, stream);
    stream << osc::EndMessage;
    return true;
}

// --- Tree paths and pages

std::vector<int> ZBControl::GetIndexPath(const ZBControl* ancestor) const {
    // Collected upward and then reversed, so the indices read from the ancestor down, as
    // GetChildByIndexPath takes them. The second child of the ancestor's first child gives 0, 1.
    // The ancestor itself gives an empty path; if it is null or not above this control, the path
    // starts at the root.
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

// An empty path gives null, not this control, so a caller handles that case itself. An index past
// the children at any level gives null too.
ZBControl::Ptr ZBControl::GetChildByIndexPath(const std::vector<uint64_t>& indices) const {
    if (indices.empty())
        return Ptr();
    const ZBControl* control = this;
    Ptr found;
    for (const uint64_t index : indices) {
        if (index >= control->mChildren.size())
            return Ptr();
        found = control->mChildren[static_cast<size_t>(index)];
        control = found.get();
    }
    return found;
}

// The root's name is left out. With "/" the root gives "/", and a control "a" in the root's child
// "g" gives "/g/a".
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

// A pager's pages answer for their pager, so a page tells which page is shown and not which one it
// is. Other controls give 0.
int ZBControl::GetCurrentPage() const {
    if (mType == ZBControlType::PAGER)
        return GetValueInt("page");
    if (IsPage())
        return mParent.Get()->GetValueInt("page");
    return 0;
}

// Goes through SetValue on the pager, so the pager's script and handlers hear of the new page.
// Other controls ignore the call.
void ZBControl::SetCurrentPage(int page, int32_t source) {
    if (mType == ZBControlType::PAGER)
        SetValue("page", static_cast<int32_t>(page), source);
    else if (IsPage())
        mParent.Get()->SetValue("page", static_cast<int32_t>(page), source);
}

// --- Geometry

void ZBControl::SetFrame(const v::Rectangle<float>& frame) {
    // Rounds to whole units, holds width and height at their minimum and makes a square control's
    // sides equal before the property is written. A result equal to the present frame is not
    // written, so it raises no change.
    const v::Rectangle<float> current = GetFrame();
    const float x = std::round(frame.x);
    const float y = std::round(frame.y);
    float w = std::max(mMinWidth, std::round(frame.w));
    float h = std::max(mMinHeight, std::round(frame.h));
    if (mSquare) {
        // The side that changed decides: from 100 x 100, both 100 x 140 and 140 x 100 become 140 x
        // 140. If both changed, the smaller wins, so 120 x 150 becomes 120 x 120.
        if (w == current.w || (h != current.h && h < w))
            w = h;
        else
            h = w;
    }
    const v::Rectangle<float> next(x, y, w, h);
    if (next == current)
        return;
    SetProperty("frame", next);
}

void ZBControl::SetPosition(const Point& position) {
    const v::Rectangle<float> frame = GetFrame();
    SetFrame(v::Rectangle<float>(position.x, position.y, frame.w, frame.h));
}

ZBControl::Point ZBControl::GetSize() const {
    const v::Rectangle<float> frame = GetFrame();
    return Point{frame.w, frame.h};
}

// The control's own frame is not added: the point is given in the space that frame lies in, the
// parent's. With a parent at 10, 20 below a root at 0, 0 the point 5, 5 gives 15, 25.
ZBControl::Point ZBControl::LocalToGlobal(const Point& point) const {
    Point result = point;
    for (const ZBControl* ancestor = mParent.Get(); ancestor != nullptr; ancestor = ancestor->mParent.Get()) {
        const v::Rectangle<float> frame = ancestor->GetFrame();
        result.x += frame.x;
        result.y += frame.y;
    }
    return result;
}

// Undoes LocalToGlobal over the same ancestors: there 15, 25 gives 5, 5 again.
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

const ZBControl::ValueMap& EmptyValues() {
    static const ZBControl::ValueMap empty;
    return empty;
}

} // namespace

// A grid answers with its first cell's values, and the loop goes on because that cell may be a
// grid itself. The reference is good only while that control lives, and a new layout may replace
// the cell.
const ZBControl::ValueMap& ZBControl::GetValues() const {
    const ZBControl* control = this;
    while (control->mType == ZBControlType::GRID) {
        if (control->mChildren.empty())
            return EmptyValues();
        control = &*control->mChildren.front();
    }
    return control->mValues;
}

// The walk of GetValues, but a grid that waits for its layout is laid out first, so the map handed
// out is that of a cell that stays. The change is noted before the caller writes; what is written
// through the map reaches neither the script nor the handlers.
ZBControl::ValueMap& ZBControl::GetValuesForUpdate() {
    ZBControl* control = this;
    while (control->mType == ZBControlType::GRID) {
        if (control->mChanged)
            control->UpdateGrid();
        if (control->mChildren.empty()) {
            // Never reached for a laid-out grid, which always has a cell.
            static thread_local ValueMap scratch;
            scratch.clear();
            return scratch;
        }
        control = &*control->mChildren.front();
    }
    control->NoteChange();
    return control->mValues;
}

std::vector<std::string> ZBControl::GetValueNames() const {
    std::vector<std::string> names;
    for (const auto& value : GetValues())
        names.push_back(value.first);
    return names;
}

std::string ZBControl::GetPrimaryValueName() const {
    const ValueMap& values = GetValues();
    return values.empty() ? std::string() : values.begin()->first;
}

// Resets the values here and below without calling scripts or raising events. The script is only
// handed its source and not compiled.
void ZBControl::Reset() {
    NoteChange();
    for (auto& value : mValues)
        value.second.Reset();
    mScript->SetSource(GetScript());
    for (size_t i = 0; i < mChildren.size(); ++i) {
        Ptr child = mChildren[i];
        child->Reset();
    }
}

// --- The grid's cell handler

bool ZBControl::OnCellValueChanged(void* sender, ZBValueEventData& data) {
    // Makes an exclusive grid behave like radio buttons: a change in one cell resets the same
    // value in the others. A "touch" resets nothing and is answered with true, in any grid and
    // also during a reset.
    const bool touch = data.key == "touch";
    if (gCellResetRunning || touch)
        return touch;
    if (!GetPropertyBool("exclusive", false))
        return false;
    // The resets below come back here; they must not reset again.
    const v::ScopedValue<bool> running(gCellResetRunning, true);
    const ZBControl* cell = static_cast<const ZBControl*>(sender);
    const ZBControl* parent = cell != nullptr ? cell->mParent.Get() : nullptr;
    // Looked up under the cell's present parent; a cell that has been taken out meanwhile has none
    // and resets nothing.
    const int position = parent != nullptr ? parent->IndexOfChild(cell) : -1;
    if (position >= 0) {
        for (size_t i = 0; i < mChildren.size(); ++i) {
            if (static_cast<int>(i) == position)
                continue;
            Ptr other = mChildren[i];
            auto value = other->mValues.find(data.key);
            if (value == other->mValues.end())
                continue;
            value->second.ResetKeepingLast();
            other->NoteChange();
            // Only a cell in which GetChange still shows a difference after the reset raises an
            // event, carrying the source of the change that set it off. The event is raised
            // directly, so the cell's script callback is not run.
            if (value->second.GetChange() != 0) {
                ZBValueEventData reset;
                reset.key = data.key;
                reset.source = data.source;
                other->mValueEvent.Notify(other.get(), reset);
            }
        }
    }
    return false;
}

// --- Lifecycle

bool ZBControl::Update() {
    // One tick of the tree: values move back towards their defaults, the script's update callback
    // runs, then the children follow. The result tells whether there was work here or below; a
    // script with an update callback counts as work on each tick.
    bool work = false;
    // A touched control is left alone, as its value would otherwise move against the finger that
    // holds it.
    if (mTouchCount == 0) {
        for (auto& value : mValues) {
            if (!value.second.PullToDefault())
                continue;
            work = true;
            NoteChange();
            // Each step of the way back is shown, as any other value change.
            v::RequestRedraw();
            // As in AfterValueChange the script is asked first, and a change it consumes raises no
            // event.
            if (!mScript->CallWithStringInt(ZBScript::ON_VALUE_CHANGED, value.first, ZBValueSource::NONE)) {
                ZBValueEventData data;
                data.key = value.first;
                data.source = ZBValueSource::NONE;
                mValueEvent.Notify(this, data);
            }
        }
    }
    if (mScript->HasCallback(ZBScript::UPDATE)) {
        work = true;
        mScript->Call(ZBScript::UPDATE);
    }
    // Counted by index with the child held, because a script or handler called below may change
    // mChildren, which would invalidate an iterator.
    for (size_t i = 0; i < mChildren.size(); ++i) {
        Ptr child = mChildren[i];
        if (child->Update())
            work = true;
    }
    return work;
}

// Two walks of the whole tree, not one: each script is compiled before the first init runs, so an
// init can already notify any other control.
void ZBControl::PreFlight() {
    ResetDuplicateState();
    CallInit();
}

// Forgets what was sent last, so the first message of descriptions without duplicates goes out
// even if it equals the one before. On the same walk, scripts whose source has changed are
// compiled.
void ZBControl::ResetDuplicateState() {
    for (auto& description : mMIDIMessages) {
        if (description->IsNoDuplicates())
            description->SetLastSent(v::MIDIMessage());
    }
    for (auto& description : mOSCMessages) {
        if (description->IsNoDuplicates())
            description->GetLastSent().clear();
    }
    mScript->SetSource(GetScript());
    if (mScript->IsDirty())
        mScript->Compile(true);
    for (size_t i = 0; i < mChildren.size(); ++i) {
        Ptr child = mChildren[i];
        child->ResetDuplicateState();
    }
}

void ZBControl::CallInit() {
    mScript->Call(ZBScript::INIT);
    for (size_t i = 0; i < mChildren.size(); ++i) {
        Ptr child = mChildren[i];
        child->CallInit();
    }
}

// The route maps hold pointers to the descriptions, so they are emptied together with the lists.
// Pairs filed here by controls below go as well and come back only when those controls rebuild
// theirs.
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

// Files each message under what its routing key reads: values in this control's maps, a property
// in the maps of the control that holds it, which a "parent." path puts further up. As the maps
// are cleared first, a parent must be rebuilt before its children, or the pairs they filed would
// be lost.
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
        // Only the slots before the one this names are filed: if it gives 2, those are slots 0 and
        // 1, the channel and the first data byte.
        const int parts = ZBMIDIMessageDesc::GetValueSlot(description->GetMessage().GetType());
        for (int i = 0; i < parts; ++i) {
            const ZBMIDIMessageValue& slot = description->GetValues()[static_cast<size_t>(i)];
            if (slot.type == ZBMessagePartSource::VALUE) {
                // The link does not keep the sending control alive; Rekey skips a pair whose link
                // has become empty.
                mValueMIDIRoutes[slot.key].emplace_back(v::Link<ZBControl>(this), description);
            } else if (slot.type == ZBMessagePartSource::PROPERTY) {
                ZBControl* owner = nullptr;
                std::string name;
                int component = -1;
                if (ResolvePropertyPath(slot.key, owner, name, component))
                    owner->mPropertyMIDIRoutes[name].emplace_back(v::Link<ZBControl>(this), description);
            }
        }
    }

    mPropertyOSCRoutes.clear();
    mValueOSCRoutes.clear();
    for (const auto& description : mOSCMessages) {
        // Only the address parts are filed, as the arguments are no part of the routing key.
        for (const ZBOSCMessagePart& part : description->GetPath()) {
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
    // Cleared before the layout; a grid's layout sets it again when it replaces cells and clears
    // it once more at its end.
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

// A new cell of the type. The grid frames and names its cells itself, and the first cell's colour
// is set from the grid's, which the others copy; a cell that is a GRID comes with its own cells,
// laid out in a new control's frame until the grid frames it.
ZBControl::Ptr NewCell(uint32_t type, const v::ColorRGBA& color) {
    ZBControl::Ptr cell(new ZBControl(static_cast<ZBControlType::Type>(type),
                                      v::Rectangle<float>(0.0f, 0.0f, 240.0f, 240.0f), color, std::string()));
    if (type == ZBControlType::GRID)
        cell->UpdateGrid();
    return cell;
}

// Goes from the top down, since each rebuild clears the maps that the controls below file into.
void RebuildRouteDependenciesBelow(ZBControl& control) {
    control.RebuildRouteDependencies();
    for (size_t i = 0; i < control.GetChildren().size(); ++i) {
        ZBControl::Ptr child = control.GetChildren()[i];
        RebuildRouteDependenciesBelow(*child);
    }
}

} // namespace

// Works in four steps: takes the cells out of the route index, brings their type and number in
// line with the properties, sets each one up from the grid and the first cell, then files and
// routes the new messages. A first cell of the right type is kept, as it is the template the
// others copy.
void ZBControl::UpdateGridCells() {
    const uint32_t cellType = static_cast<uint32_t>(GetPropertyInt("gridType", 0));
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

    ZBRouteIndex* index = GridRouteIndex(GetEnvironment());
    if (index != nullptr) {
        // Done while the cells still hold the messages they were indexed with; further down these
        // are replaced and cells may go.
        for (auto& cell : mChildren)
            index->RemoveControl(cell.get());
    }

    auto dropFrom = [this](size_t first) {
        while (mChildren.size() > first) {
            Ptr cell = mChildren.back();
            RemoveChild(cell.get());
        }
    };
    if (mChildren.empty()) {
        AddChild(NewCell(cellType, color));
    } else if (mChildren.front()->GetType() == cellType) {
        // The second cell speaks for the rest, as this method makes them all of one type.
        if (mChildren.size() >= 2 && mChildren[1]->GetType() != cellType)
            dropFrom(1);
    } else {
        dropFrom(0);
        AddChild(NewCell(cellType, color));
    }

    const size_t count = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    // A changed count remakes all cells but the template: going from 2 x 2 to 3 x 2 drops three
    // and makes five.
    if (mChildren.size() != count) {
        dropFrom(1);
        while (mChildren.size() < count)
            InsertChild(NewCell(cellType, color), mChildren.size());
    }

    Ptr cellTemplate = mChildren.front();
    // A gap of 3 lies before, between and after the cells: a width of 100 with 4 columns leaves
    // 100 - 15 = 85, which is 21.25 a cell, and SetFrame rounds that to 21.
    float cellWidth = (frame.w - static_cast<float>(columns + 1) * 3.0f) / static_cast<float>(columns);
    float cellHeight = (frame.h - static_cast<float>(rows + 1) * 3.0f) / static_cast<float>(rows);
    if (cellTemplate->mSquare)
        cellWidth = cellHeight = std::min(cellWidth, cellHeight);

    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            // Order 0 numbers the cells by row, any other by column: with 3 columns and 2 rows, c
            // = 2 in r = 0 is cell 2 or cell 4.
            const int32_t index = order == 0 ? r * columns + c : c * rows + r;
            Ptr cell = mChildren[static_cast<size_t>(index)];
            // Lowers the minimum size, so that SetFrame does not widen the cells of a dense grid
            // beyond their places.
            cell->SetMinSize(1.0f, 1.0f);
            // Index 0 comes up first in either order, so the template is set up before another
            // cell copies from it.
            if (index == 0) {
                cell->SetProperty("color", color);
                cell->SetProperty("outline", false);
                cell->SetProperty("background", background);
                cell->SetProperty("grabFocus", false);
                cell->SetProperty("orientation", orientation);
                cell->SetProperty("cornerRadius", cornerRadius);
            } else {
                // The map is replaced as a whole, past SetProperty, so the kept keyed reads have
                // to go. The copied name, frame and script are set anew for each cell below.
                cell->ForgetKeyedCells();
                cell->mProperties = cellTemplate->mProperties;
                for (auto& value : cell->mValues) {
                    auto source = cellTemplate->mValues.find(value.first);
                    if (source == cellTemplate->mValues.end())
                        continue;
                    ZBControlValue& target = value.second;
                    // Unlocked so that a lock does not refuse the copy; the template's own lock
                    // state is put on last.
                    target.SetLocked(false);
                    target.SetLockedDefaultCurrent(source->second.IsLockedDefaultCurrent());
                    target.SetDefaultPull(std::clamp(source->second.GetDefaultPull(), 0, 100));
                    target.SetFrom(source->second, ValueField::DEFAULT);
                    target.SetLocked(source->second.IsLocked());
                }
            }

            std::string name;
            // Names count from 1: the cell at c = 2, r = 0 is "3/1" with naming 1 and "1/3" with
            // naming 2. Any other naming uses the place in the list.
            if (naming == 1)
                name = std::to_string(c + 1) + "/" + std::to_string(r + 1);
            else if (naming == 2)
                name = std::to_string(r + 1) + "/" + std::to_string(c + 1);
            else
                name = std::to_string(index + 1);
            cell->SetProperty("name", name);

            // The start corner mirrors only the place, not the number: 1 reverses the columns, 2
            // the rows, 3 both. With 3 columns and start 1, c = 0 stands in column 2.
            const int32_t column = (start == 1 || start == 3) ? columns - 1 - c : c;
            const int32_t row = (start == 2 || start == 3) ? rows - 1 - r : r;
            cell->SetFrame(v::Rectangle<float>(static_cast<float>(column) * (cellWidth + 3.0f) + 3.0f,
                                               static_cast<float>(row) * (cellHeight + 3.0f) + 3.0f,
                                               cellWidth, cellHeight));

            // Emptied first, so that the next line is a change even when the cell already held the
            // same text through the copied properties.
            cell->SetProperty("script", std::string());
            cell->SetProperty("script", script);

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

    if (index != nullptr) {
        // The cells' messages are new: what their routing keys read is filed again before they
        // are routed, and the old cells' pairs (here and in the ancestors their paths reach) go.
        ForgetRoutesFiledFromBelow();
        for (size_t i = 0; i < mChildren.size(); ++i) {
            Ptr cell = mChildren[i];
            RebuildRouteDependenciesBelow(*cell);
            index->AddControl(cell.get());
        }
    }
    // Replacing cells is part of the layout, not a change that asks for another one.
    mChanged = false;
}

namespace {

// Strictly below: the ancestor itself and null give false, so pairs the ancestor filed for its own
// messages stay.
bool IsBelow(const ZBControl* control, const ZBControl* ancestor) {
    for (const ZBControl* step = control != nullptr ? control->GetParent() : nullptr; step != nullptr;
         step = step->GetParent()) {
        if (step == ancestor)
            return true;
    }
    return false;
}

// Drops the pairs whose sender is gone or sits below the ancestor, then a name left without pairs.
// erase gives the iterator to go on with, as the erased one is no longer valid.
template <typename RouteMap>
void ForgetPairsFromBelow(RouteMap& routes, const ZBControl* ancestor) {
    for (auto it = routes.begin(); it != routes.end();) {
        auto& pairs = it->second;
        pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                                   [ancestor](const auto& pair) {
                                       const ZBControl* filer = pair.first.Get();
                                       return filer == nullptr || IsBelow(filer, ancestor);
                                   }),
                    pairs.end());
        it = pairs.empty() ? routes.erase(it) : std::next(it);
    }
}

} // namespace

// Climbs to the root, because a path such as "parent.parent.name" files a cell's pair further up
// than the grid. Without this each layout would add a new set beside the old one.
void ZBControl::ForgetRoutesFiledFromBelow() {
    for (ZBControl* holder = this; holder != nullptr; holder = holder->mParent.Get()) {
        ForgetPairsFromBelow(holder->mPropertyOSCRoutes, this);
        ForgetPairsFromBelow(holder->mValueOSCRoutes, this);
        ForgetPairsFromBelow(holder->mPropertyMIDIRoutes, this);
        ForgetPairsFromBelow(holder->mValueMIDIRoutes, this);
    }
}

// Gives all pages the same frame, the pager's area in its own coordinates less the tab bar. With
// 300 x 200 and a bar of 40, orientation 0 gives y 40 and height 160, orientation 3 gives x 40 and
// width 260.
void ZBControl::UpdatePagerPages() {
    const bool tabbar = GetPropertyBool("tabbar", false);
    const int32_t tabbarSize = GetPropertyInt("tabbarSize", 0);
    const float cornerRadius = GetPropertyFloat("cornerRadius", 0.0f);
    const int32_t orientation = GetPropertyInt("orientation", 0);
    const v::Rectangle<float> frame = GetFrame();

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
        child->SetFrame(page);
        child->SetProperty("cornerRadius", cornerRadius);
    }
}

// --- Search

namespace {

// Goes depth first: everything below a child is tested before its next sibling, so a deep match
// under the first child wins over the second child. The control itself is not tested.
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

template <typename Test>
void FindAll(const ZBControl& control, const Test& test, bool recursive, ZBControl::ControlList& found) {
    for (const auto& child : control.GetChildren()) {
        if (test(*child))
            found.push_back(child);
        if (recursive)
            FindAll(*child, test, true, found);
    }
}

struct NameTest {
    ZBTypedVar name;
    bool operator()(const ZBControl& control) const { return control.GetProperty("name") == name; }
};

// Holds references, so it is made for a single search. GetProperty takes paths, so "frame.w" or
// "parent.name" can be searched for as well.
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
    // The coroutines of one state share one registry table, so a script is recognised even when it
    // calls from a coroutine.
    return a == b || lua_topointer(a, LUA_REGISTRYINDEX) == lua_topointer(b, LUA_REGISTRYINDEX);
}

} // namespace

// Hands a notification to the control's script. One that comes from that same script is ignored,
// which keeps its callback from calling itself without end; a null caller passes this test.
// Without pushValue the callback gets the key alone.
void ZBControl::Notify(lua_State* caller, const std::string& key, const ZBScript::ValuePusher& pushValue) {
    ZBScript& script = *mScript;
    if (!script.HasCallback(ZBScript::ON_RECEIVE_NOTIFY))
        return;
    lua_State* own = script.GetLuaState();
    if (caller != nullptr && own != nullptr && SameLuaState(caller, own))
        return;
    // The callback may take the control out of its tree; it stays alive until the call is through.
    Ptr keep(this, true);
    if (!pushValue) {
        script.CallWithString(ZBScript::ON_RECEIVE_NOTIFY, key);
        return;
    }
    script.CallWithStringObject(ZBScript::ON_RECEIVE_NOTIFY, key, pushValue);
}

// Leaves one table on the Lua stack with the message's bytes as numbers, counted from 1 as Lua
// does.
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

// Leaves one table on the Lua stack: the address at 1 and the list of arguments at 2, each
// argument a table with "tag" and "value". "/a" with the integer 5 becomes {"/a", {{tag = "i",
// value = 5}}}.
void ZBControl::OSCMessageToLua(const osc::ReceivedMessage& message, lua_State* L) {
    lua_createtable(L, 2, 0);
    const char* address = message.AddressPattern();
    if (address != nullptr) {
        lua_pushstring(L, address);
        lua_rawseti(L, -2, 1);
    }
    // The count only sizes the table in advance and comes from the received message, hence the cap
    // of 1024; further arguments still fit, as Lua tables grow.
    lua_createtable(L, static_cast<int>(std::min<uint32_t>(message.ArgumentCount(), 1024u)), 0);
    int index = 0;
    for (auto it = message.ArgumentsBegin(); it != message.ArgumentsEnd(); ++it) {
        const char tag = it->TypeTag();
        lua_createtable(L, 0, 2);
        lua_pushlstring(L, &tag, 1);
        lua_setfield(L, -2, "tag");
        bool hasValue = true;
        // The Unchecked readers leave out the type test, which this switch on the tag has already
        // made.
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
            const int count = size > 0 ? static_cast<int>(size) : 0;
            // A blob becomes a table of byte values counted from 1; an empty one gives an empty
            // table.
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
            // A double holds each whole number up to 2^53 exactly, but 2^53 + 1 would arrive as
            // 2^53; beyond the limit an error is raised instead.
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
            lua_pushnumber(L, static_cast<uint32_t>(it->AsMidiMessageUnchecked()));
            break;
        case osc::RGBA_COLOR_TYPE_TAG:
            lua_pushnumber(L, static_cast<uint32_t>(it->AsRgbaColorUnchecked()));
            break;
        default:
            hasValue = false;
            break;
        }
        // A tag without a case above pushed nothing; lua_setfield would then take the argument's
        // own table for the value. Such an argument carries its tag alone.
        if (hasValue)
            lua_setfield(L, -2, "value");
        lua_rawseti(L, -2, ++index);
    }
    lua_rawseti(L, -2, 2);
}
