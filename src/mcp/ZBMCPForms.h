#pragma once

// The JSON forms in which the MCP tools show a document to an assistant: colours, rectangles,
// typed properties, control values, script states, controls (compact, as a tree, in full and as a
// list), the undo state, shared scripts, the document list and the routing matrix; and the readers
// that take colours, rectangles, routing and control types back from tool arguments.
//
// Every object keeps its members in insertion order, so the order written here is the order on
// the wire. The writers never fail on a well-formed document. The readers raise ZBMCPError with a
// text that names the argument; colours are clamped to 0..1, and every number read is finite (the
// number reader refuses infinities, NaN and numbers beyond the float range). Main thread only,
// inside a tool call.

#include "document/ZBDocument.h"
#include "mcp/ZBMCPServer.h"
#include "model/ZBControl.h"
#include "model/ZBControlType.h"
#include "model/ZBControlValue.h"
#include "model/ZBTypedVar.h"
#include "v_base/v_Color.h"
#include "v_base/v_Rectangle.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ZBMCPForms {
public:
    // --- Values

    /// {"r","g","b","a"}, each 0..1.
    static Poco::JSON::Object::Ptr ColorToJSON(const v::ColorRGBA& color);
    /// {"x","y","w","h"}.
    static Poco::JSON::Object::Ptr RectangleToJSON(const v::Rectangle<float>& rectangle);
    /// The "value" of a property by its type: boolean, integer, number, text, colour or rectangle.
    static Poco::Dynamic::Var PropertyValueToJSON(const ZBTypedVar& property);
    /// {"type","current","default","locked","lockedDefaultCurrent","pullDefault"}.
    static Poco::JSON::Object::Ptr ValueToJSON(const ZBControlValue& value);
    /// One slot: BOOLEAN, INTEGER and FLOAT as JSON values, every other type as its text.
    static Poco::Dynamic::Var ValueFieldToJSON(const ZBControlValue& value, int32_t field);

    // --- Controls

    /// {"ok"} and, after a failed compile, "error" and "line" counted from 1.
    static Poco::JSON::Object::Ptr ScriptStatusToJSON(const ZBControl& control);
    /// id, name, type, frame; a PAGER's "page"; a container's "childCount" at depth 0 or its
    /// "children" one level less deep (a negative depth writes the whole subtree).
    static Poco::JSON::Object::Ptr ControlTreeToJSON(const ZBControl& control, int32_t depth);
    /// ControlTreeToJSON as ZBMCPServer::ToJSONText writes it (before its UTF-8 repair), appended
    /// to the text without the objects: a document of 10,000 controls is some 200,000 small
    /// blocks as objects, made, written and freed for one answer.
    static void AppendControlTree(std::string& out, const ZBControl& control, int32_t depth);
    /// The compact form at depth 1, then parentID and index (below the root), path, properties,
    /// scriptStatus, values and messages.
    static Poco::JSON::Object::Ptr ControlToJSON(const ZBControl& control);
    /// The compact forms at depth 0, in list order.
    static Poco::JSON::Array::Ptr ControlListToJSON(const ZBControl::ControlList& controls);

    // --- Document

    /// {"canUndo","canRedo"}.
    static Poco::JSON::Object::Ptr UndoStateToJSON(ZBDocument& document);
    /// {"name","index"}, "source" when asked for, "error" and the stored zero-based "errorLine"
    /// after a failed compile.
    static Poco::JSON::Object::Ptr ScriptIncludeToJSON(const ZBDocument& document,
                                                       const ZBScriptInclude& include, bool withSource);
    /// The position in the document's list, the list's length when it is not there.
    static size_t GetScriptIncludeIndex(const ZBDocument& document, const ZBScriptInclude& include);
    /// One {"index","name","file","modified","active"} per document, in list order.
    static Poco::JSON::Array::Ptr DocumentListToJSON(const std::vector<ZBDocument::Ptr>& documents,
                                                     size_t activeIndex);
    /// The five sources "touch", "midi", "osc", "local", "gamepad" in this order, each with the
    /// targets its mask lets through, in the order "midi", "osc", "local".
    static Poco::JSON::Object::Ptr RoutingToJSON(const ZBDocument::RoutingWords& masks);

    // --- Readers

    /// An object {"r","g","b"[,"a"]}, an array of 3 or 4 numbers, or a text of 6 or 8 hexadecimal
    /// digits with an optional "#" and blanks around; components clamped to 0..1.
    static v::ColorRGBA ParseColor(const Poco::Dynamic::Var& value, const std::string& name);
    /// An object whose missing members keep the current rectangle's, or an array [x, y, w, h].
    static v::Rectangle<float> ParseRectangle(const Poco::Dynamic::Var& value, const std::string& name,
                                              const v::Rectangle<float>& current);
    /// Sets each named source's targets of the masks to exactly those listed; the target bits
    /// only, the other bits and the sources not named stay.
    static void ParseRouting(const Poco::JSON::Object::Ptr& routing, ZBDocument::RoutingWords& masks);
    /// A control type name in any letter case, blanks around ignored.
    static ZBControlType::Type ParseControlType(const Poco::Dynamic::Var& value, const std::string& name);
    /// The text without blanks (space, tab, line feed, vertical tab, form feed, carriage return)
    /// at either end.
    static std::string TrimBlanks(const std::string& text);
    /// Refuses the text of an enumeration field ("Invalid value for 'field': 'text'") unless it is,
    /// in any letter case, the name of the member it was read as.
    static void RequireMemberName(const std::string& text, const std::string& memberName,
                                  const std::string& field);
    /// An enumeration member read by its name: the value as text without blanks around, looked up
    /// by the enumeration's FromString and accepted only when it is the member's ToString, so a
    /// wrong name never yields the enumeration's fallback member.
    template <typename T, typename FromString, typename ToString>
    static T ParseMember(const Poco::Dynamic::Var& value, const std::string& field, FromString fromString,
                         ToString toString) {
        const std::string text = TrimBlanks(ZBMCPServer::ToString(value, field));
        const T member = static_cast<T>(fromString(text));
        RequireMemberName(text, toString(member), field);
        return member;
    }
};
