#pragma once

// The MCP tools that edit the message lists of one control: add, update, remove and move a MIDI,
// OSC, local or gamepad message. Each names the control by "id" and the list by "kind" (the four
// names in any ASCII letter case, nothing trimmed), checks every argument before it touches the
// document, and then records one step of the editor's own message action through an edit scope.
// An update that changes nothing (by the description's inequality) and a move onto the same
// place record nothing and still answer. Every refusal is a ZBMCPError. Main thread only, inside
// a tool call.

#include "document/ZBDocument.h"
#include "model/ZBControl.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Object.h>

class ZBMCPServer;

class ZBMCPMessageTools {
public:
    using Args = Poco::JSON::Object::Ptr;

    /// The entry form of the new message.
    static Poco::Dynamic::Var AddMessage(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                         const Args& args);
    /// The entry form of the message at "index" after the call.
    static Poco::Dynamic::Var UpdateMessage(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                            const Args& args);
    /// The list form of the messages of that kind left.
    static Poco::Dynamic::Var RemoveMessage(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                            const Args& args);
    /// The list form of the messages of that kind after the move.
    static Poco::Dynamic::Var MoveMessage(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                          const Args& args);

    /// A new local message: a trigger on the control's primary value and that value as source,
    /// when the control has one.
    static v::RefPtr<ZBLocalMessageDesc> CreateDefaultLocalMessage(const ZBControl& control);
};
