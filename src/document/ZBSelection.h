#pragma once

#include "model/ZBControl.h"
#include "v/v_Event.h"
#include "v/v_Rectangle.h"

#include <cstddef>
#include <string>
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

    // --- Frames (no event; no undo step)

    /// The bounding rectangle of the listed frames, (0, 0, 0, 0) when empty. Frames are in their
    /// parents' coordinates, so it means something for controls of one container.
    v::Rectangle<float> GetFrame() const;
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

    /// The controls the property panels edit: nothing without an active document; every cell of
    /// every selected grid (changed grids laid out first) when all selected controls are GRIDs;
    /// otherwise a copy of the document's selection.
    static ZBSelection GetEditTargets();

private:
    ControlList mControls;
};
