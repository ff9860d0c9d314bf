#pragma once

#include "lua/ZBLuaHolder.h"
#include "model/ZBControlProxies.h"
#include "model/ZBControlShape.h"
#include "model/ZBControlType.h"
#include "model/ZBControlValue.h"
#include "model/ZBGamePadMessageDesc.h"
#include "model/ZBLocalMessageDesc.h"
#include "model/ZBMIDIMessageDesc.h"
#include "model/ZBOSCMessageDesc.h"
#include "model/ZBScript.h"
#include "model/ZBTypedVar.h"
#include "v_base/v_Color.h"
#include "v_base/v_Rectangle.h"
#include "v_base/v_RefCounted.h"
#include "v_display/v_Redraw.h"
#include "v_events/v_Event.h"
#include "v_events/v_Link.h"
#include "v_midi/v_MIDIMessage.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace osc {
class OutboundPacketStream;
class ReceivedMessage;
} // namespace osc

namespace v {
class OSCReceivedMessage;
}

struct lua_State;

class ZBControlEnvironment;

/// The order of a control's value map: byte-wise by name, except that "touch" sorts after every
/// other name.
struct ZBValueKeyLess {
    bool operator()(const std::string& a, const std::string& b) const {
        if (IsTouch(a))
            return false;
        if (IsTouch(b))
            return true;
        // As the strings compare, byte by byte unsigned and then by length, without a library
        // call: the names are short ("x", "y", "text").
        const std::size_t common = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < common; ++i) {
            if (a[i] != b[i])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
        }
        return a.size() < b.size();
    }
    static bool IsTouch(const std::string& name) {
        return name.size() == 5 && std::memcmp(name.data(), "touch", 5) == 0;
    }
};

/// A property name read again and again, as the renderer reads its names every frame: each
/// control keeps what a read through the key answered until one of its properties changes, so
/// repeated reads neither search the names nor convert. Keys are long-lived constants; each
/// takes one slot in every control that is read with it.
class ZBPropertyKey {
public:
    explicit ZBPropertyKey(std::string name);
    const std::string& GetName() const { return mName; }
    uint32_t GetSlot() const { return mSlot; }
    operator const std::string&() const { return mName; }

private:
    std::string mName;
    uint32_t mSlot;
};

/// One control of any type. Behaviour that differs by type is chosen by the type code. A control
/// owns its properties, named values, message descriptions, children and script runtime; its
/// parent is a weak link.
class ZBControl : public v::RefCounted, public v::LinkTarget<ZBControl> {
public:
    using Ptr = v::RefPtr<ZBControl>;
    using PropertyMap = std::map<std::string, ZBTypedVar>;
    using ValueMap = std::map<std::string, ZBControlValue, ZBValueKeyLess>;
    using ChildList = std::vector<Ptr>;
    using MIDIMessageList = std::vector<v::RefPtr<ZBMIDIMessageDesc>>;
    using OSCMessageList = std::vector<v::RefPtr<ZBOSCMessageDesc>>;
    using LocalMessageList = std::vector<v::RefPtr<ZBLocalMessageDesc>>;
    using GamePadMessageList = std::vector<v::RefPtr<ZBGamePadMessageDesc>>;
    /// A (control, message) pair whose routing key reads a value or property. The control is held
    /// weakly: a pair whose control is gone is skipped.
    using OSCRoute = std::pair<v::Link<ZBControl>, v::RefPtr<ZBOSCMessageDesc>>;
    using MIDIRoute = std::pair<v::Link<ZBControl>, v::RefPtr<ZBMIDIMessageDesc>>;
    using OSCRouteMap = std::unordered_map<std::string, std::vector<OSCRoute>>;
    using MIDIRouteMap = std::unordered_map<std::string, std::vector<MIDIRoute>>;
    using ControlList = std::vector<Ptr>;

    /// A point in a control's coordinate space.
    struct Point {
        float x = 0.0f;
        float y = 0.0f;
        bool operator==(const Point&) const = default;
    };

    /// A control of the type with its properties and values at their defaults; the frame and
    /// colour become the properties "frame" and "color". An empty id asks for a new one.
    ZBControl(ZBControlType::Type type, const v::Rectangle<float>& frame, const v::ColorRGBA& color,
              const std::string& id = std::string());
    /// A deep copy under a new id (its children too get new ids); detached from any parent.
    ZBControl(const ZBControl& other);
    ZBControl& operator=(const ZBControl&) = delete;
    ~ZBControl() override;

    const std::string& GetID() const { return mID; }
    /// Takes another identity (a document root read from a snapshot).
    void SetID(const std::string& id) { mID = id; }
    ZBControlType::Type GetType() const { return static_cast<ZBControlType::Type>(mType); }

    float GetMinWidth() const { return mMinWidth; }
    float GetMinHeight() const { return mMinHeight; }
    void SetMinSize(float width, float height) {
        mMinWidth = width;
        mMinHeight = height;
    }
    int32_t GetTouchCount() const { return mTouchCount; }
    /// Drawing shows some elements only while the control is touched, so a new count is a change,
    /// and the next frame shows it.
    void SetTouchCount(int32_t count) {
        if (count == mTouchCount)
            return;
        mTouchCount = count;
        NoteChange();
        v::RequestRedraw();
    }
    bool IsSquare() const { return mSquare; }
    void SetSquare(bool square) { mSquare = square; }
    /// A number that changes with every change of a value, a property, the child list or the
    /// touch count, for readers that keep what they derived from the control. Each change takes
    /// the next number of one process-wide sequence, so no two states of any controls share
    /// one: a record kept under a control's address and revision never answers for another
    /// control that later takes the same address. Changes made through a reference from
    /// GetProperties() or GetValueMap() count when the reference is taken.
    std::uint64_t GetRevision() const { return mRevision; }
    /// The revision of the last change of a property or the child list, from the same sequence;
    /// values and the touch count leave it. Readers that keep where the control and its children
    /// lie compare it: what a value changes stays where the properties put it.
    std::uint64_t GetLayoutRevision() const { return mLayoutRevision; }
    /// What the document limits counted of the texts of the control's properties and values, with
    /// the revision it was counted at: kept with the control, so that counting a large document
    /// again reads only what changed. Main thread only, as the counting.
    struct TextTally {
        std::uint64_t revision = 0;
        std::size_t bytes = 0;
        std::size_t elements = 0;
    };
    TextTally& GetTextTally() const { return mTextTally; }
    /// The last number the revision sequence handed out, to any control.
    static std::uint64_t GetLatestRevision();
    bool IsChanged() const { return mChanged; }
    void SetChanged(bool changed) { mChanged = changed; }
    int32_t GetDrivingPointer() const { return mDrivingPointer; }
    void SetDrivingPointer(int32_t id) { mDrivingPointer = id; }
    /// Set when a relative drag (re)starts: its next move only takes the reference position.
    bool IsRelativeStart() const { return mRelativeStart; }
    void SetRelativeStart(bool start) { mRelativeStart = start; }
    float GetPointerReferenceX() const { return mPointerReferenceX; }
    float GetPointerReferenceY() const { return mPointerReferenceY; }
    void SetPointerReference(float x, float y) {
        mPointerReferenceX = x;
        mPointerReferenceY = y;
    }

    // --- Tree

    /// The containing control; null for a document root and for detached controls.
    ZBControl* GetParent() const { return mParent.Get(); }
    /// What the application answers for the controls of this tree (the mode, loading, the route
    /// index, shared scripts, settings): the environment the root carries, which its document sets
    /// there. A control whose root carries none, as one in no document, answers as without an
    /// application (ZBNoApplicationEnvironment). Walks up to the root.
    const ZBControlEnvironment& GetEnvironment() const;
    /// The environment this control answers for the tree below it while it is a root; the owner
    /// keeps it alive as long as the control may ask (null: none). A copy carries none.
    void SetEnvironment(const ZBControlEnvironment* environment) { mEnvironment = environment; }
    const ChildList& GetChildren() const { return mChildren; }
    /// GROUP and GRID take any control, a PAGER only GROUP pages, other types nothing. The child's
    /// parent link moves here (callers take it out of an old parent's list first).
    void InsertChild(Ptr child, size_t index);
    /// Whether InsertChild takes the control: GROUP and GRID any, a PAGER only a GROUP.
    bool AcceptsChild(const ZBControl& child) const;
    void AddChild(Ptr child);
    /// Detaches and releases a child; nothing when it is not a child.
    void RemoveChild(const ZBControl* child);
    /// Detaches and releases the child at the index, as RemoveChild does, without looking for it;
    /// nothing for an index out of range.
    void RemoveChildAt(size_t index);
    /// Takes the child at the index out of the child list and hands it over; its parent link is
    /// left as it is (a page held by the editor's history). Null for an index out of range.
    Ptr TakeChildAt(size_t index);
    /// Puts a child into the child list at the index (at most the end) without touching its
    /// parent link: the way back for TakeChildAt.
    void PutChildAt(Ptr child, size_t index);
    /// Takes the child at one index out and puts it in at the other; the children between shift
    /// one place toward the gap. Nothing when either index is out of range.
    void MoveChild(size_t from, size_t to);
    /// Position among the children, -1 when it is not a child.
    int IndexOfChild(const ZBControl* child) const;
    /// Position among the parent's children, -1 without a parent.
    int GetIndex() const;
    /// Child positions from the ancestor (exclusive) down to this control; from the root when the
    /// ancestor is null or not an ancestor.
    std::vector<int> GetIndexPath(const ZBControl* ancestor) const;
    /// The descendant reached by taking the child at each index in turn; null for an empty list
    /// or an index out of range.
    Ptr GetChildByIndexPath(const std::vector<uint64_t>& indices) const;
    /// The names from below the root down to this control, each after the separator; the
    /// separator alone for a control without parent.
    std::string GetNamePath(const std::string& separator) const;
    /// GROUP, PAGER or GRID.
    bool IsContainer() const;
    bool IsGroupOrPager() const;
    /// A GROUP whose parent is a PAGER.
    bool IsPage() const;
    /// The CURRENT slot of the value "page" of a PAGER (of the parent PAGER for a page); else 0.
    int GetCurrentPage() const;
    /// Sets the value "page" of a PAGER (of the parent PAGER for a page); else nothing.
    void SetCurrentPage(int page, int32_t source);

    // --- Geometry

    /// Sets the property "frame": whole units, the minimum size and the square rule applied;
    /// nothing when that equals the current frame.
    void SetFrame(const v::Rectangle<float>& frame);
    /// Moves the frame origin to the point, keeping width and height, through SetFrame.
    void SetPosition(const Point& position);
    Point GetSize() const;
    /// Adds the frame origin of every ancestor.
    Point LocalToGlobal(const Point& point) const;
    /// Subtracts the frame origin of every ancestor (not the control's own).
    Point GlobalToLocal(const Point& point) const;

    // --- Properties

    const PropertyMap& GetProperties() const { return mProperties; }
    /// Open to changes of any kind, so the reads kept for keys are forgotten.
    PropertyMap& GetProperties() {
        ForgetKeyedCells();
        return mProperties;
    }
    bool HasProperty(const std::string& name) const { return mProperties.count(name) != 0; }

    /// Writes one property: a new name creates a cell of the value's type (no change processing);
    /// an existing cell converts and clamps the value, and a change runs OnPropertyChanged. A NaN
    /// or infinity for a number, colour or rectangle is refused with a warning and nothing changes.
    /// Returns whether anything changed.
    template <typename T>
    bool SetProperty(const std::string& name, const T& value, int component = -1) {
        auto it = mProperties.find(name);
        const bool nonFinite = it != mProperties.end() ? it->second.IsNonFinite(value, component)
                                                       : MakeCell(value).IsNonFinite(value, component);
        if (nonFinite) {
            RefuseNonFinite("property '" + name + "'", ValueText(value),
                            it != mProperties.end() ? it->second.ToString() : std::string("nothing"));
            return false;
        }
        if (it == mProperties.end()) {
            ForgetKeyedCells();
            mProperties.emplace(name, MakeCell(value));
            mChanged = true;
            v::RequestRedraw();
            return true;
        }
        if (!it->second.Set(value, component))
            return false;
        ForgetKeyedCells();
        mChanged = true;
        OnPropertyChanged(name);
        return true;
    }

    /// Reads a property by name or property path ("parent.frame.w"); the default when it does not
    /// exist or does not convert.
    bool GetPropertyBool(const std::string& name, bool fallback) const;
    int32_t GetPropertyInt(const std::string& name, int32_t fallback) const;
    template <typename E>
    requires std::is_enum_v<E> int32_t GetPropertyInt(const std::string& name, E fallback)
    const { return GetPropertyInt(name, static_cast<int32_t>(fallback)); }
    float GetPropertyFloat(const std::string& name, float fallback) const;
    std::string GetPropertyString(const std::string& name, const std::string& fallback) const;
    v::ColorRGBA GetPropertyColor(const std::string& name, const v::ColorRGBA& fallback) const;
    v::Rectangle<float> GetPropertyRectangle(const std::string& name,
                                             const v::Rectangle<float>& fallback) const;
    /// The same reads through a key: the answer for a property of exactly the key's name is
    /// kept until a property of the control changes (a path is resolved every time).
    bool GetPropertyBool(const ZBPropertyKey& key, bool fallback) const;
    int32_t GetPropertyInt(const ZBPropertyKey& key, int32_t fallback) const;
    float GetPropertyFloat(const ZBPropertyKey& key, float fallback) const;
    v::ColorRGBA GetPropertyColor(const ZBPropertyKey& key, const v::ColorRGBA& fallback) const;
    v::Rectangle<float> GetPropertyRectangle(const ZBPropertyKey& key,
                                             const v::Rectangle<float>& fallback) const;
    /// Resolves "parent." steps and an optional ".r"/".x" ... component suffix to a control, a
    /// property name and a component (-1 for the whole property).
    bool ResolvePropertyPath(const std::string& path, const ZBControl*& control, std::string& name,
                             int& component) const;
    bool ResolvePropertyPath(const std::string& path, ZBControl*& control, std::string& name, int& component);
    /// A copy of a property by name or path; one colour component as FLOAT, one rectangle component
    /// as INTEGER; an unresolved name a FLOAT 0.
    ZBTypedVar GetProperty(const std::string& name) const;

    std::string GetName() const { return GetPropertyString("name", ""); }
    void SetName(const std::string& name) { SetProperty("name", name); }
    v::ColorRGBA GetColor() const { return GetPropertyColor("color", v::ColorRGBA(0, 0, 0, 0)); }
    int32_t GetOrientation() const { return GetPropertyInt("orientation", 0); }
    /// The text of the property "script".
    std::string GetScript() const { return GetPropertyString("script", ""); }
    /// The property "frame", read through FrameKey, the key the renderer reads every drawn
    /// control's frame through: a read of a whole selection's frames finds them kept.
    v::Rectangle<float> GetFrame() const { return GetPropertyRectangle(FrameKey(), v::Rectangle<float>()); }
    /// The key of the property "frame" that GetFrame reads through; readers of frames share it,
    /// so that what one read answers the others.
    static const ZBPropertyKey& FrameKey();
    /// The bool property "locked"; false when absent. Read through a key: the editor asks it of
    /// every child of a container for a range or a selection of all, where a search of each
    /// control's names misses the cache once a document outgrows it.
    bool IsLocked() const;
    /// Sets the COLOR property "color" (whole value).
    void SetColor(const v::ColorRGBA& color) { SetProperty("color", color); }

    /// The after-change work of a property: a new script is stored (EDITOR mode, loading, editor
    /// network client) or reloaded and initialised; outside EDITOR mode the routes whose keys read
    /// the property are re-keyed in the active document's router.
    void OnPropertyChanged(const std::string& name);

    // --- Values

    const ValueMap& GetValueMap() const { return mValues; }
    /// Open to changes of any kind, so the revision moves on.
    ValueMap& GetValueMap() {
        NoteChange();
        return mValues;
    }
    bool HasValue(const std::string& key) const { return mValues.count(key) != 0; }
    /// The value map; a GRID answers with its first cell's (repeatedly while that is a GRID), an
    /// empty map when it has no cell.
    const ValueMap& GetValues() const;
    /// Like GetValues, but every GRID on the way whose changed flag is set is laid out first.
    ValueMap& GetValuesForUpdate();
    std::vector<std::string> GetValueNames() const;
    /// A GRID: its first cell's; else the first value name; "" without values.
    std::string GetPrimaryValueName() const;
    /// Every value back to its default (no callbacks or events), the script source taken again;
    /// then the children.
    void Reset();

    /// Sets the CURRENT slot of a value (nothing when it does not exist; a NaN or infinity is
    /// refused with a warning naming the control and the value). A change calls the
    /// script's onValueChanged and, unless that returns true, raises the value event at once;
    /// then OnValueChanged runs.
    template <typename T>
    void SetValue(const std::string& key, const T& value, int32_t source) {
        auto it = mValues.find(key);
        if (it == mValues.end())
            return;
        if (it->second.GetCurrent().IsNonFinite(value)) {
            RefuseNonFinite(key, ValueText(value));
            return;
        }
        if (!it->second.Set(value, ValueField::CURRENT))
            return;
        AfterValueChange(key, source);
    }
    /// The same, copying the CURRENT slot of another value object.
    void SetValue(const std::string& key, const ZBControlValue& value, int32_t source);

    /// The warning of a non-finite number refused by a value, naming the control, the value, the
    /// number and what the value keeps; for every reader that writes values.
    void RefuseNonFinite(const std::string& key, const std::string& text) const;
    /// The same warning for anything else of the control (`what`, as the warning names it) that
    /// refused the number and keeps `kept`.
    void RefuseNonFinite(const std::string& what, const std::string& text, const std::string& kept) const;
    /// Puts every scale bound of the control's messages that is not a finite number back to the
    /// bound's default, with the warning for each; for the readers of documents and snapshots.
    void KeepFiniteScales();

    bool GetValueBool(const std::string& key) const;
    int32_t GetValueInt(const std::string& key) const;
    float GetValueFloat(const std::string& key) const;
    std::string GetValueString(const std::string& key) const;

    /// Outside EDITOR mode, re-keys the routes whose keys read the value.
    void OnValueChanged(const std::string& key);
    /// The GRID's first handler on its cells' value events: a "touch" change goes no further; in
    /// an exclusive GRID a change of one cell resets the same value of the others.
    bool OnCellValueChanged(void* sender, ZBValueEventData& data);

    v::Event<ZBValueEventData>& GetValueEvent() { return mValueEvent; }

    // --- Messages

    MIDIMessageList& GetMIDIMessages() { return mMIDIMessages; }
    const MIDIMessageList& GetMIDIMessages() const { return mMIDIMessages; }
    OSCMessageList& GetOSCMessages() { return mOSCMessages; }
    const OSCMessageList& GetOSCMessages() const { return mOSCMessages; }
    LocalMessageList& GetLocalMessages() { return mLocalMessages; }
    const LocalMessageList& GetLocalMessages() const { return mLocalMessages; }
    GamePadMessageList& GetGamePadMessages() { return mGamePadMessages; }
    const GamePadMessageList& GetGamePadMessages() const { return mGamePadMessages; }

    /// Empties the four message lists and the four route-key maps.
    void ClearMessages();
    /// Files this control's MIDI and OSC messages under the values and properties their routing
    /// keys read (properties through "parent." paths go to the control the path ends at).
    void RebuildRouteDependencies();

    OSCRouteMap& GetPropertyOSCRoutes() { return mPropertyOSCRoutes; }
    OSCRouteMap& GetValueOSCRoutes() { return mValueOSCRoutes; }
    MIDIRouteMap& GetPropertyMIDIRoutes() { return mPropertyMIDIRoutes; }
    MIDIRouteMap& GetValueMIDIRoutes() { return mValueMIDIRoutes; }

    /// The value of one message part for a control: a constant parsed into the wanted type, or a
    /// value, property or the index mapped by x * (max - min) + min. A wanted type other than
    /// BOOLEAN, INTEGER, FLOAT and STRING, a missing value and an unresolved property give
    /// BOOLEAN false.
    static ZBTypedVar GetMessagePartValue(const ZBControl& control, int32_t source, const std::string& key,
                                          int32_t wanted, float minimum, float maximum);
    /// The concrete MIDI message of a description for a control.
    static v::MIDIMessage MakeMIDIMessage(const ZBControl& control, const ZBMIDIMessageDesc& description);
    /// Appends the text of one OSC address part: constants as STRING, the others by their
    /// conversion.
    static void WriteMessagePart(const ZBControl& control, const ZBOSCMessagePart& part,
                                 std::ostream& stream);
    /// Appends one OSC argument of the part's conversion (nothing for COLOR and RECTANGLE).
    static void WriteOSCArgument(const ZBControl& control, const ZBOSCMessagePart& part,
                                 osc::OutboundPacketStream& stream);
    /// Clears the stream and writes the description's message; false (nothing written) when the
    /// address is empty.
    static bool WriteOSCMessage(const ZBControl& control, const ZBOSCMessageDesc& description,
                                osc::OutboundPacketStream& stream);

    // --- Script

    ZBScript& GetScriptRuntime() { return *mScript; }
    const ZBScript& GetScriptRuntime() const { return *mScript; }
    /// Hands the "script" property to the runtime and compiles it.
    void ReloadScript(bool run);

    // --- Script-side access

    /// Calls the script's onReceiveNotify with the key, and with the value the pusher pushes onto
    /// this script's state unless the pusher is empty. Nothing when the callback is not defined,
    /// not loaded, failed or running, or when the caller runs in this script's own state.
    /// Synchronous; the result is ignored.
    void Notify(lua_State* caller, const std::string& key, const ZBScript::ValuePusher& pushValue);
    /// Pushes a message as a new array table of its bytes (numbers 0..255).
    static void MIDIMessageToLua(const v::MIDIMessage& message, lua_State* L);
    /// Pushes {address, {{tag = "f", value = 0.5}, ...}}; the address is nil when the message has
    /// none, tags without a Lua form give a table with the tag alone.
    static void OSCMessageToLua(const osc::ReceivedMessage& message, lua_State* L);
    static void OSCMessageToLua(const v::OSCReceivedMessage& message, lua_State* L);

    // --- Lifecycle

    /// One frame of the subtree: values pulled toward their defaults (not while touched), the
    /// script's update, then the children. True when the subtree had per-frame work: a value that
    /// moved toward its default or a script with an update callback. Without any, a next frame
    /// does nothing until a control of the subtree changes (its revision) or a script loads
    /// (ZBScript::GetCallbackGeneration).
    bool Update();
    /// ResetDuplicateState, then CallInit.
    void PreFlight();
    /// Forgets the last sent messages of noDuplicates messages and compiles changed scripts, over
    /// the subtree.
    void ResetDuplicateState();
    /// The script's init, then the children's.
    void CallInit();

    /// Lays out a GRID (regenerates its cells) or a PAGER (frames its pages); clears the changed
    /// flag of any control.
    void UpdateGrid();

    // --- Search (children in order, each tested before its subtree; never this control)

    Ptr FindByName(const std::string& name, bool recursive) const;
    ControlList FindAllByName(const std::string& name, bool recursive) const;
    /// Matches GetProperty of a name or property path against the value.
    Ptr FindByProperty(const std::string& name, const ZBTypedVar& value, bool recursive) const;
    ControlList FindAllByProperty(const std::string& name, const ZBTypedVar& value, bool recursive) const;
    Ptr FindByType(uint32_t type, bool recursive) const;
    ControlList FindAllByType(uint32_t type, bool recursive) const;
    Ptr FindByID(const std::string& id, bool recursive) const;

    ZBPropertiesProxy& GetPropertiesProxy() { return mPropertiesProxy; }
    ZBValuesProxy& GetValuesProxy() { return mValuesProxy; }
    ZBChildrenProxy& GetChildrenProxy() { return mChildrenProxy; }
    ZBMessagesProxy& GetMessagesProxy() { return mMessagesProxy; }
    ZBMIDIMessagesProxy& GetMIDIMessagesProxy() { return mMIDIMessagesProxy; }
    ZBOSCMessagesProxy& GetOSCMessagesProxy() { return mOSCMessagesProxy; }
    ZBLocalMessagesProxy& GetLocalMessagesProxy() { return mLocalMessagesProxy; }
    ZBGamePadMessagesProxy& GetGamePadMessagesProxy() { return mGamePadMessagesProxy; }

    /// A new time-based UUID in its 36-character text form.
    static std::string NewID();

private:
    /// The next number of the revision sequence.
    static std::uint64_t NextRevision();
    /// Called on anything that may change a value or the child list.
    void NoteChange() { mRevision = NextRevision(); }
    /// Called on anything that may change a property or the child list.
    void NoteLayoutChange() {
        NoteChange();
        mLayoutRevision = mRevision;
    }
    /// Called on anything that may add, remove, replace or change cells of the property map.
    void ForgetKeyedCells() {
        mKeyedReads.clear();
        NoteLayoutChange();
    }
    /// What a read through a key answered: kind 0 when not read since the last change, the
    /// reading getter's kind, or kAbsent when no property has the key's name.
    struct KeyedRead {
        static constexpr uint8_t kAbsent = 0xFF;
        uint8_t kind = 0;
        bool converted = false;
        alignas(float) unsigned char bytes[sizeof(v::Rectangle<float>)] = {};
    };
    /// The kept answer of key for a getter of that kind, read(cell, value) when there is none;
    /// byName(fallback) when no property has the key's name; the fallback when the cell did not
    /// convert.
    template <typename T, typename Read, typename ByName>
    T ReadKeyed(const ZBPropertyKey& key, const T& fallback, uint8_t kind, Read read, ByName byName) const;
    template <typename T>
    static ZBTypedVar MakeCell(const T& value) {
        if constexpr (std::is_same_v<T, bool>)
            return ZBTypedVar(value);
        else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>)
            return ZBTypedVar(static_cast<int32_t>(value));
        else if constexpr (std::is_floating_point_v<T>)
            return ZBTypedVar(static_cast<float>(value));
        else if constexpr (std::is_convertible_v<const T&, std::string>)
            return ZBTypedVar(std::string(value));
        else
            return ZBTypedVar(value);
    }

    void AfterValueChange(const std::string& key, int32_t source);
    template <typename T>
    static std::string ValueText(const T& value) {
        if constexpr (std::is_floating_point_v<T>)
            return ZBTypedVar::FloatToString(static_cast<float>(value));
        else if constexpr (std::is_convertible_v<const T&, std::string>)
            return std::string(value);
        else if constexpr (std::is_same_v<T, v::ColorRGBA>)
            // Component by component: the colour's own text turns a NaN into a byte.
            return ZBTypedVar::FloatToString(value.r) + ";" + ZBTypedVar::FloatToString(value.g) + ";" +
                   ZBTypedVar::FloatToString(value.b) + ";" + ZBTypedVar::FloatToString(value.a);
        else if constexpr (std::is_same_v<T, v::Rectangle<float>>)
            // The same for the rectangle, whose own text truncates to whole numbers.
            return ZBTypedVar::FloatToString(value.x) + ";" + ZBTypedVar::FloatToString(value.y) + ";" +
                   ZBTypedVar::FloatToString(value.w) + ";" + ZBTypedVar::FloatToString(value.h);
        else
            return std::string();
    }
    void UpdateGridCells();
    /// Drops from the route-key maps of this control and its ancestors every pair filed by a
    /// control below this one, and every pair whose control is gone.
    void ForgetRoutesFiledFromBelow();
    void UpdatePagerPages();
    /// The per-type properties and values of a new control, from the defaults table.
    void CreateDefaults(const v::Rectangle<float>& frame, const v::ColorRGBA& color);

    std::string mID;
    uint32_t mType;
    float mMinWidth = 10.0f;
    float mMinHeight = 10.0f;
    int32_t mTouchCount = 0;
    bool mSquare = false;
    std::uint64_t mRevision = NextRevision();
    std::uint64_t mLayoutRevision = mRevision;
    mutable TextTally mTextTally;
    v::Link<ZBControl> mParent;
    const ZBControlEnvironment* mEnvironment = nullptr;
    ChildList mChildren;
    // The place IndexOfChild found last (a hint it checks before it trusts it).
    mutable std::atomic<size_t> mLastChildPlace{0};
    bool mChanged = true;
    int32_t mDrivingPointer = -1;
    bool mRelativeStart = false;
    float mPointerReferenceX = 0.0f;
    float mPointerReferenceY = 0.0f;
    MIDIMessageList mMIDIMessages;
    OSCMessageList mOSCMessages;
    LocalMessageList mLocalMessages;
    GamePadMessageList mGamePadMessages;
    OSCRouteMap mPropertyOSCRoutes;
    OSCRouteMap mValueOSCRoutes;
    MIDIRouteMap mPropertyMIDIRoutes;
    MIDIRouteMap mValueMIDIRoutes;
    PropertyMap mProperties;
    /// The reads kept for keys, by slot. Never copied with the map.
    mutable std::vector<KeyedRead> mKeyedReads;
    ValueMap mValues;
    v::Event<ZBValueEventData> mValueEvent;
    std::unique_ptr<ZBScript> mScript;
    ZBPropertiesProxy mPropertiesProxy{this};
    ZBValuesProxy mValuesProxy{this};
    ZBChildrenProxy mChildrenProxy{this};
    ZBMessagesProxy mMessagesProxy{this};
    ZBMIDIMessagesProxy mMIDIMessagesProxy{this};
    ZBOSCMessagesProxy mOSCMessagesProxy{this};
    ZBLocalMessagesProxy mLocalMessagesProxy{this};
    ZBGamePadMessagesProxy mGamePadMessagesProxy{this};
    /// A grid's cell: its parent grid's handler on this cell's value event, ended when the cell
    /// leaves the grid or the grid dies.
    v::Subscription mGridSubscription;
};

/// Controls die with their document while scripts may keep them: scripts hold them weakly.
template <>
struct ZBLuaHolder<ZBControl> {
    using Type = v::Link<ZBControl>;
};
