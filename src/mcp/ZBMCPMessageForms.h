#pragma once

// The JSON forms of a control's messages, one per kind (MIDI, OSC, local, gamepad), used both ways:
// the keys the read tools write are the keys the message tools take back. An output form lists its
// keys in a fixed order; the entry form adds "index" and "description"; the list form holds the
// entries of one kind of a control. An input form is patched onto a description key by key: a
// key given as null counts as absent (except a local message's "dstID", where null clears the
// target), keys no form knows ("index", "description") are ignored, so an entry read can be sent
// back unchanged.
//
// A MIDI template's system-exclusive bytes travel as "sysex" in the text the MIDI editor shows for
// them: two upper-case hexadecimal digits a byte, no separators ("F00102F7"). Read back, blanks or
// other separators between the bytes are allowed and the letters take either case, as in the
// editor's field; any other text is refused. So every byte, 0xF0 and 0xF7 among them, comes back
// as it was.
//
// The readers raise ZBMCPError at the first key they refuse; the keys read before it have already
// changed the description, so callers patch a copy or a new description, never one in the
// document. Main thread only, inside a tool call.

#include "document/ZBDocument.h"
#include "model/ValueType.h"
#include "model/ZBConnectionBits.h"
#include "model/ZBControl.h"
#include "model/ZBGamePadMessageDesc.h"
#include "model/ZBLocalMessageDesc.h"
#include "model/ZBMIDIMessageDesc.h"
#include "model/ZBMessagePartSource.h"
#include "model/ZBOSCMessageDesc.h"
#include "model/ZBOSCMessagePart.h"
#include "model/ZBTriggerCondition.h"
#include "v_gamepad/v_GamePadInput.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include <cstdint>
#include <string>
#include <vector>

class ZBMCPMessageForms {
public:
    using Object = Poco::JSON::Object::Ptr;
    using Array = Poco::JSON::Array::Ptr;

    // --- Output, entry and list forms

    static Object MIDIMessageToJSON(const ZBMIDIMessageDesc& message);
    static Object OSCMessageToJSON(const ZBOSCMessageDesc& message);
    static Object LocalMessageToJSON(const ZBLocalMessageDesc& message);
    static Object GamePadMessageToJSON(const ZBGamePadMessageDesc& message);

    static Object MIDIMessageEntryToJSON(const ZBControl& control, const ZBMIDIMessageDesc& message,
                                         int32_t index);
    static Object OSCMessageEntryToJSON(const ZBControl& control, const ZBOSCMessageDesc& message,
                                        int32_t index);
    static Object LocalMessageEntryToJSON(const ZBControl& control, const ZBLocalMessageDesc& message,
                                          int32_t index);
    static Object GamePadMessageEntryToJSON(const ZBControl& control, const ZBGamePadMessageDesc& message,
                                            int32_t index);

    static Array MIDIMessagesToJSON(const ZBControl& control);
    static Array OSCMessagesToJSON(const ZBControl& control);
    static Array LocalMessagesToJSON(const ZBControl& control);
    static Array GamePadMessagesToJSON(const ZBControl& control);

    // --- Input forms

    static void ApplyMIDIMessageJSON(const ZBDocument::Ptr& document, const Object& object,
                                     ZBMIDIMessageDesc& message);
    static void ApplyOSCMessageJSON(const ZBDocument::Ptr& document, const Object& object,
                                    ZBOSCMessageDesc& message);
    /// A non-empty "dstID" must name a control of the document.
    static void ApplyLocalMessageJSON(const ZBDocument::Ptr& document, const Object& object,
                                      ZBLocalMessageDesc& message);
    static void ApplyGamePadMessageJSON(const ZBDocument::Ptr& document, const Object& object,
                                        ZBGamePadMessageDesc& message);

    // --- Shared sub-forms

    /// The 1-based numbers of the connections that are on, ascending.
    static Array ConnectionsToJSON(const ZBConnectionBits<10>& connections);
    static Array GamePadConnectionsToJSON(const ZBConnectionBits<4>& connections);
    /// When "connections" is given: exactly the listed numbers, 1..10 (1..4 for gamepads), on.
    static void ReadConnections(const Object& object, ZBConnectionBits<10>& connections);
    static void ReadGamePadConnections(const Object& object, ZBConnectionBits<4>& connections);
    static Object TriggersToJSON(const ZBTriggerMap& triggers);
    /// When "triggers" is given: the map replaced by its members.
    static void ReadTriggers(const Object& object, ZBTriggerMap& triggers);
    static Object MIDIValueSlotToJSON(const ZBMIDIMessageValue& slot);
    /// When the "values" object names the slot: its given fields changed.
    static void ReadMIDIValueSlot(const Object& values, const std::string& slotName,
                                  ZBMIDIMessageValue& slot);
    static Object MessagePartToJSON(const ZBOSCMessagePart& part);
    static Array MessagePartsToJSON(const std::vector<ZBOSCMessagePart>& parts);
    /// When the list is given: the parts replaced by a list built from its objects.
    static void ReadMessageParts(const Object& object, const std::string& listName,
                                 std::vector<ZBOSCMessagePart>& parts);

    // --- Enumeration readers: member names in any letter case, blanks around ignored

    static ZBMessagePartSource::Type ParseMessagePartSource(const Poco::Dynamic::Var& value,
                                                            const std::string& field);
    static ValueType::Type ParseValueType(const Poco::Dynamic::Var& value, const std::string& field);
    static ZBTriggerCondition::Type ParseTriggerCondition(const Poco::Dynamic::Var& value,
                                                          const std::string& field);
    /// The eighteen type names, and "UNKNOWN" for 0.
    static int32_t ParseMIDIMessageType(const Poco::Dynamic::Var& value, const std::string& field);
    /// The twenty-one input names, and the empty text for no input.
    static v::GamePadInput::Type ParseGamePadInput(const Poco::Dynamic::Var& value, const std::string& field);
};
