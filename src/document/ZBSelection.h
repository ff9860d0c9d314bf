#pragma once

#include "model/ZBControl.h"
#include "model/ZBControlType.h"
#include "v_base/v_Color.h"
#include "v_base/v_Rectangle.h"
#include "v_events/v_Event.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

/// An ordered list of controls that announces its changes: the editor selection of a document, the
/// control clipboard, and the copies kept by undo steps. The selection is itself an argument-less
/// event; every changing operation fires it once with the selection as sender (Insert and Remove
/// only when they change something). A control may be listed twice. Entries hold their controls,
/// so a deleted control lives on while a selection lists it. Copies never carry listeners.
/// Main thread only; the list is unsynchronised.
class ZBSelection : public v::Event<v::VoidEventArg> {
public:
    using ControlList = std::vector<ZBControl::Ptr>;

    ZBSelection() = default;
    /// The same controls in the same order, without listeners.
    ZBSelection(const ZBSelection& other);
    /// Takes the other's controls; the listeners stay and are not notified.
    ZBSelection& operator=(const ZBSelection& other);
    ~ZBSelection() override;

    // --- Changes

    /// Appends a control; a null control is not listed and nothing fires.
    void Add(const ZBControl::Ptr& control);
    /// Appends every control of the list in order and fires once, also for an empty list.
    void AddAll(const ControlList& controls);
    void InsertFirst(const ZBControl::Ptr& control);
    /// Inserts at an index up to the count (the count appends); a larger index changes nothing and
    /// fires nothing.
    void Insert(const ZBControl::Ptr& control, size_t index);
    /// Removes the first entry of the control, keeping the order of the rest; fires when found.
    void Remove(const ZBControl::Ptr& control);
    /// Releases every entry and fires, also when it was empty.
    void Clear();

    // --- Queries

    const ControlList& GetControls() const { return mControls; }
    size_t GetCount() const { return mControls.size(); }
    bool IsEmpty() const { return mControls.empty(); }
    bool Contains(const ZBControl::Ptr& control) const;
    /// Position of the first entry of the control, -1 when it is not listed.
    int IndexOf(const ZBControl::Ptr& control) const;
    /// A new selection of deep copies (new ids) of the listed controls, in order.
    ZBSelection Clone() const;
    /// Whether every control has the first one's type; true for an empty selection.
    bool AllSameType() const;
    /// Whether every control has a property of exactly that name; false for an empty selection.
    bool AllHaveProperty(const std::string& name) const;
    /// The messages of a kind that every listed control has an equal copy of: the first control's
    /// description objects, in its order. Empty for an empty selection.
    ZBControl::MIDIMessageList GetCommonMIDIMessages() const;
    ZBControl::OSCMessageList GetCommonOSCMessages() const;
    ZBControl::LocalMessageList GetCommonLocalMessages() const;
    /// The type of the first control when every listed control has it; BOX (0) for an empty list
    /// or mixed types.
    ZBControlType::Type GetCommonType() const;

    // --- Properties

    /// The property's value on every listed control when they all agree (see SameValue), else the
    /// fallback; the fallback for an empty list. Each value is read with the zero default
    /// (ReadProperty). T is bool, int32_t, float, std::string, v::ColorRGBA or an integer-coded
    /// enumeration.
    template <typename T>
    T GetCommonProperty(const std::string& name, const T& fallback) const {
        if (mControls.empty())
            return fallback;
        const T first = ReadProperty<T>(*mControls.front(), name);
        for (size_t i = 1; i < mControls.size(); ++i)
            if (!SameValue(first, ReadProperty<T>(*mControls[i], name)))
                return fallback;
        return first;
    }
    /// The colour of the property of every listed control in list order (zero default).
    std::vector<v::ColorRGBA> GetPropertyColors(const std::string& name) const;
    /// Live colour edits, not recorded: the colour on every listed control (the property is made
    /// where missing), or colour i on control i for as many pairs as both lists have.
    void SetPropertyColor(const std::string& name, const v::ColorRGBA& color);
    void SetPropertyColors(const std::string& name, const std::vector<v::ColorRGBA>& colors);

    /// A control's property with the zero default: false, 0, 0.0, the empty string, (0, 0, 0, 0);
    /// an enumeration reads its integer code. Property paths resolve as in ZBControl.
    template <typename T>
    static T ReadProperty(const ZBControl& control, const std::string& name) {
        if constexpr (std::is_same_v<T, bool>)
            return control.GetPropertyBool(name, false);
        else if constexpr (std::is_enum_v<T>)
            return static_cast<T>(control.GetPropertyInt(name, 0));
        else if constexpr (std::is_same_v<T, int32_t>)
            return control.GetPropertyInt(name, 0);
        else if constexpr (std::is_same_v<T, float>)
            return control.GetPropertyFloat(name, 0.0f);
        else if constexpr (std::is_same_v<T, std::string>)
            return control.GetPropertyString(name, std::string());
        else
            return control.GetPropertyColor(name, v::ColorRGBA(0, 0, 0, 0));
    }
    /// Property equality: floats and colour components differ when unequal or either is NaN;
    /// strings compare byte for byte.
    template <typename T>
    static bool SameValue(const T& a, const T& b) {
        if constexpr (std::is_same_v<T, v::ColorRGBA>)
            return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
        else
            return a == b;
    }

    // --- Frames (no event; no undo step)

    /// The bounding rectangle of the listed frames, (0, 0, 0, 0) when empty. Frames are in their
    /// parents' coordinates, so it means something for controls of one container.
    v::Rectangle<float> GetFrame() const;
    /// The bounding rectangle of the frames frameOf gives for the items, as GetFrame makes it;
    /// (0, 0, 0, 0) when there are none. For readers that keep the frames of a selection.
    template <typename Items, typename FrameOf>
    static v::Rectangle<float> Bounds(const Items& items, FrameOf frameOf) {
        auto it = std::begin(items);
        const auto end = std::end(items);
        if (it == end)
            return v::Rectangle<float>(0, 0, 0, 0);
        const v::Rectangle<float> first = frameOf(*it);
        float left = first.x, top = first.y, right = first.x + first.w, bottom = first.y + first.h;
        for (++it; it != end; ++it) {
            const v::Rectangle<float> frame = frameOf(*it);
            left = std::min(left, frame.x);
            top = std::min(top, frame.y);
            right = std::max(right, frame.x + frame.w);
            bottom = std::max(bottom, frame.y + frame.h);
        }
        return v::Rectangle<float>(left, top, right - left, bottom - top);
    }
    /// Makes the block occupy the rectangle: moved by whole units when the size is the block's,
    /// scaled into it otherwise.
    void SetFrame(const v::Rectangle<float>& frame);
    /// Moves the block by whole units so that its bounding frame starts at the point (one control
    /// takes the point itself).
    void MoveTo(const ZBControl::Point& point);
    /// The listed controls' frames in list order (a zero rectangle for a control without one).
    std::vector<v::Rectangle<float>> GetFrames() const;
    /// Gives listed control i frame i for as long as both lists last, written unchanged (no whole
    /// units, no minimum size); a control whose frame changes runs its change processing.
    void SetFrames(const std::vector<v::Rectangle<float>>& frames);

    /// The controls the property panels edit for this selection (a document's): every cell of
    /// every selected grid (changed grids laid out first) when all selected controls are GRIDs;
    /// otherwise a copy of the selection.
    ZBSelection GetEditTargets() const;

private:
    ControlList mControls;
};
