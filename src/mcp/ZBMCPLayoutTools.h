#pragma once

// The MCP tools that change the places, sizes, properties and values of existing controls of the
// active document: align, distribute, set properties, set a frame and edit a value. Each takes the
// server, the active document and the "arguments" object and answers a JSON value. Every change
// goes through an edit scope: a call is one undo step at most, and a refused call (a ZBMCPError
// naming the argument or the control) changes nothing. Frames are relative to the parent and made
// whole by the control's frame setter, halves away from zero. Frames and properties that already
// hold the asked value record nothing; a value edit records every field it is given, also one
// that changes nothing, so that a repeated current value still reaches the editor network's clients.
// Main thread only, inside a tool call.

#include "document/ZBDocument.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Object.h>

class ZBMCPServer;

class ZBMCPLayoutTools {
public:
    using Args = Poco::JSON::Object::Ptr;

    /// Aligns "ids" on "horizontal" (LEFT, CENTER, RIGHT) and "vertical" (TOP, MIDDLE, BOTTOM),
    /// upper-cased, not trimmed; against the parent ("toParent", by default for one control) or
    /// against their common bounds. Sizes stay.
    static Poco::Dynamic::Var AlignControls(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                            const Args& args);
    /// Spaces the centres of three or more "ids" evenly along "direction" (HORIZONTAL or VERTICAL)
    /// between the outermost two, which stay; equal centres keep the order of "ids".
    static Poco::Dynamic::Var DistributeControls(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                                 const Args& args);
    /// Sets "properties" of "id" in byte order of their names; answers each with its new value,
    /// and the script's compile state when "script" is among them.
    static Poco::Dynamic::Var SetControlProperties(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                                   const Args& args);
    /// A new frame of "id" from the top-level "x", "y", "w" and "h", each absent one kept. Any other
    /// argument that is not null is refused as a bad value, the frame untouched.
    static Poco::Dynamic::Var SetControlFrame(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                              const Args& args);
    /// Edits the value "key" of "id": "locked", "lockedDefaultCurrent", "pullDefault", "default"
    /// and "current", in that order, each given one an action under the value's lock rules.
    static Poco::Dynamic::Var SetControlValue(ZBMCPServer& server, const ZBDocument::Ptr& document,
                                              const Args& args);
};
