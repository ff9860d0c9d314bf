#pragma once

#include "model/ZBControl.h"
#include "model/ZBGamePadMessageDesc.h"
#include "model/ZBMIDIMessageDesc.h"
#include "model/ZBOSCMessageDesc.h"

#include <cstdint>
#include <utility>
#include <vector>

class ZBDocument;

/// New controls and their default messages, so that every new control of a type starts out the
/// same wherever it is made; and copies of controls for the clipboard.
class ZBControlFactory {
public:
    ZBControlFactory() = delete;

    /// A new, detached control of the type with its default frame and colour, a new id and the
    /// next default name of the document it is made for (the upper-case type name without one).
    /// A PAGER comes with three pages; a GRID with its cells.
    static ZBControl::Ptr CreateControl(uint32_t type, ZBDocument* document);
    /// The same for no document: named with the upper-case type name.
    static ZBControl::Ptr CreateControl(uint32_t type) { return CreateControl(type, nullptr); }
    /// Appends the type's default MIDI messages; a null control raises.
    static void AddMIDIMessages(const ZBControl::Ptr& control);
    /// Appends the type's default OSC message; a null control raises.
    static void AddOSCMessage(const ZBControl::Ptr& control);
    /// A control change for the control's primary value: data1 its position, data2 the value.
    static v::RefPtr<ZBMIDIMessageDesc> CreateMIDIMessage(const ZBControl::Ptr& control);
    /// A message addressed by the names of the control (and of its parent below the root),
    /// carrying the primary value.
    static v::RefPtr<ZBOSCMessageDesc> CreateOSCMessage(const ZBControl::Ptr& control);
    /// Every gamepad connection, BUTTON_A read as FLOAT 0..1 into the control's primary value; a
    /// null control raises.
    static v::RefPtr<ZBGamePadMessageDesc> CreateGamePadMessage(const ZBControl::Ptr& control);
    /// Gives the control the document's next default name for its type; nothing when either is null.
    static void AssignUniqueName(ZBDocument* document, const ZBControl::Ptr& control);
    /// Deep copies, in order, each under a new id.
    static ZBControl::ControlList CloneControls(const ZBControl::ControlList& controls);
    /// The index of the first entry that is or contains the control, and the child-index path from
    /// that entry down to it; (-1, empty) when none holds it.
    static std::pair<int, std::vector<int>> LocateControl(const ZBControl::ControlList& controls,
                                                          const ZBControl::Ptr& control);

    /// The default size of a new control of a type.
    static v::Rectangle<float> GetDefaultFrame(uint32_t type);
    /// The default colour of a new control of a type.
    static v::ColorRGBA GetDefaultColor(uint32_t type);
};
