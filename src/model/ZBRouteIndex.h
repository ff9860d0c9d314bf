#pragma once

class ZBControl;
class ZBMIDIMessageDesc;
class ZBOSCMessageDesc;

/// The route index of the live document, as the controls see it: a control files its receive
/// routes again when a value or property that keys them changes, and a grid takes its cells out
/// before it regenerates them and files them again after.
class ZBRouteIndex {
public:
    virtual ~ZBRouteIndex() = default;

    /// Files the MIDI route of the owner again under the description's current key.
    virtual void Rekey(ZBMIDIMessageDesc* description, ZBControl* owner) = 0;
    /// Files the OSC route of the owner again under the description's current address.
    virtual void Rekey(ZBOSCMessageDesc* description, ZBControl* owner) = 0;
    /// Files the routes of a control (a GRID has none of its own; children are not visited).
    virtual void AddControl(ZBControl* control) = 0;
    /// Takes the routes of a control out (a GRID has none of its own; children are not visited).
    virtual void RemoveControl(ZBControl* control) = 0;
};
