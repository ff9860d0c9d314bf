#pragma once

// The MCP tools that change the control tree of the active document: create, delete, move, group
// and ungroup controls. Each takes the server, the active document and the "arguments" object and
// answers a JSON value. Every change goes through an edit scope, so a call is one undo step at
// most, a call that changes nothing records none, and a refused call leaves the tree as it was:
// the refusal is a ZBMCPError whose text names the argument or the control. Controls are named by
// their id, frames are relative to the parent. Controls that a call removes leave the document's
// selection and stay out of it when the call fails. Main thread only, inside a tool call.

#include "document/ZBDocument.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Object.h>

class ZBMCPServer;

class ZBMCPControlTools {
public:
    using Args = Poco::JSON::Object::Ptr;

    /// A new control of "type" on top of (or at "index" among) the children of the GROUP
    /// "parentID", the root when absent; named, framed and given "properties" as asked, then the
    /// default messages the settings editor.auto.create.midi and .osc ask for (absent: none).
    static Poco::Dynamic::Var CreateControl(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                            const Args& args);
    /// Deletes the "ids" in order; an id met again (or below a deleted control) refuses the call.
    static Poco::Dynamic::Var DeleteControls(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                             const Args& args);
    /// Moves "id" to "index" among the children of "parentID" (its own parent when absent); the
    /// frame stays as it is, now relative to the new parent.
    static Poco::Dynamic::Var MoveControl(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                          const Args& args);
    /// A new transparent GROUP, 5 units beyond the bounds of the "ids" on each side and just above
    /// the topmost of them, holding them at unchanged places on screen in their stacking order.
    static Poco::Dynamic::Var GroupControls(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                            const Args& args);
    /// Replaces each container of "ids" by its children, just above where it was, at unchanged
    /// places on screen.
    static Poco::Dynamic::Var UngroupControls(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                              const Args& args);
};
