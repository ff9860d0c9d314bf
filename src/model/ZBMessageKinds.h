#pragma once

// The four kinds of a control's messages (MIDI, OSC, local, gamepad) as types: each names its
// description type and reaches the control's list of that kind. Code written once for every kind
// (the undo actions on the lists, the side panel's message editors) takes one as a parameter.

#include "model/ZBControl.h"
#include "model/ZBGamePadMessageDesc.h"
#include "model/ZBLocalMessageDesc.h"
#include "model/ZBMIDIMessageDesc.h"
#include "model/ZBOSCMessageDesc.h"

/// How code over the message kinds reaches the list of one kind.
struct ZBMIDIMessageKind {
    using Description = ZBMIDIMessageDesc;
    static ZBControl::MIDIMessageList& List(ZBControl& control) { return control.GetMIDIMessages(); }
};
struct ZBOSCMessageKind {
    using Description = ZBOSCMessageDesc;
    static ZBControl::OSCMessageList& List(ZBControl& control) { return control.GetOSCMessages(); }
};
struct ZBLocalMessageKind {
    using Description = ZBLocalMessageDesc;
    static ZBControl::LocalMessageList& List(ZBControl& control) { return control.GetLocalMessages(); }
};
struct ZBGamePadMessageKind {
    using Description = ZBGamePadMessageDesc;
    static ZBControl::GamePadMessageList& List(ZBControl& control) { return control.GetGamePadMessages(); }
};
