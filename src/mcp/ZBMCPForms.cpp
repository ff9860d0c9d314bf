/*
 * Turns controls, scripts and document state into the JSON that the MCP tools answer with, and
 * reads colours, rectangles, routing and enumeration names back from tool arguments. Control trees
 * have one description, WriteControlTree, run over either of two writers: ObjectWriter builds Poco
 * objects, TextWriter appends the same members straight to a string. The larger forms are put
 * together from the smaller ones, so a full control starts from its tree form and adds to it. The
 * readers first test which type the argument holds, then extract it, and raise ZBMCPError when no
 * accepted shape matches.
 */
#include "mcp/ZBMCPForms.h"

#include "mcp/ZBMCPError.h"
#include "mcp/ZBMCPMessageForms.h"
#include "mcp/ZBMCPServer.h"

#include <Poco/NumberFormatter.h>
#include <Poco/String.h>

#include <algorithm>
#include <array>

namespace {

using Object = Poco::JSON::Object::Ptr;
using Array = Poco::JSON::Array::Ptr;

// The routing names: the index is the source and, for 1 to 3, the bit of the target.
constexpr std::array<const char*, 5> kRoutingNames = {"touch", "midi", "osc", "local", "gamepad"};
// Bits 1, 2 and 3, so 14: the part of a mask that ParseRouting may change. The other bits of a
// mask have to survive an edit.
constexpr uint32_t kTargetBits = (1u << 1) | (1u << 2) | (1u << 3);

// Compares the held type exactly and converts nothing. Poco's extract demands the same exact type,
// so a true answer here is what lets the readers call extract without a type exception.
bool IsObject(const Poco::Dynamic::Var& value) {
    return value.type() == typeid(Poco::JSON::Object::Ptr);
}

bool IsArray(const Poco::Dynamic::Var& value) {
    return value.type() == typeid(Poco::JSON::Array::Ptr);
}

// A NaN would come through std::clamp unchanged, because both of its comparisons are false. The
// clamp therefore relies on the number reader having refused NaN before.
float Clamp01(float component) {
    return std::clamp(component, 0.0f, 1.0f);
}

// The forms written to either of two writers: the library's objects (ObjectWriter), or the text the
// JSON writer makes of those objects, appended without them (TextWriter). Each form is said once,
// as its members in order; the writers agree byte for byte because the text writer formats each
// value with the library's own number formatter and string escapes.
class ObjectWriter {
public:
    // Holds a reference only, so the object must outlive the writer. In the nested calls both live
    // in the same block.
    explicit ObjectWriter(Poco::JSON::Object& object) : mObject(object) {}
    void Member(const char* key, const std::string& value) { mObject.set(key, value); }
    void Member(const char* key, int32_t value) { mObject.set(key, value); }
    void Member(const char* key, float value) { mObject.set(key, value); }
    template <typename Fill>
    void Nested(const char* key, Fill fill) {
        // NewObject is used rather than a plain Poco object because the latter sorts its keys.
        // Without insertion order this output would no longer match the text writer's.
        Object nested = ZBMCPServer::NewObject();
        ObjectWriter writer(*nested);
        fill(writer);
        mObject.set(key, nested);
    }
    template <typename List, typename Fill>
    void NestedList(const char* key, const List& list, Fill fill) {
        // An empty list still sets the member, as an empty array, just as the text writer appends
        // "[]".
        Array array(new Poco::JSON::Array());
        for (const auto& item : list) {
            Object nested = ZBMCPServer::NewObject();
            ObjectWriter writer(*nested);
            fill(writer, item);
            array->add(nested);
        }
        mObject.set(key, array);
    }

private:
    Poco::JSON::Object& mObject;
};

// A writer stands for one JSON object, since its comma state belongs to that object. Nested
// objects get a writer of their own on the same string, so the text grows strictly from front to
// back and nothing written can be changed later.
class TextWriter {
public:
    explicit TextWriter(std::string& out) : mOut(out) {}
    void Member(const char* key, const std::string& value) {
        Key(key);
        ZBMCPServer::AppendJSONString(mOut, value);
    }
    void Member(const char* key, int32_t value) {
        Key(key);
        mOut += Poco::NumberFormatter::format(value);
    }
    // Must use the formatter that the library's JSON writer applies to a float. Another one, such
    // as std::to_string, would give other digits and break the byte for byte match.
    void Member(const char* key, float value) {
        Key(key);
        mOut += Poco::NumberFormatter::format(value);
    }
    template <typename Fill>
    void Nested(const char* key, Fill fill) {
        // The key goes through this writer, which settles the comma before it. Write then starts a
        // new writer, whose first member gets no comma.
        Key(key);
        Write(mOut, fill);
    }
    template <typename List, typename Fill>
    void NestedList(const char* key, const List& list, Fill fill) {
        Key(key);
        mOut += '[';
        bool first = true;
        for (const auto& item : list) {
            // The commas between list items are counted here and not by mFirst, which covers the
            // members within one object.
            if (!first)
                mOut += ',';
            first = false;
            Write(mOut, [&](TextWriter& writer) { fill(writer, item); });
        }
        mOut += ']';
    }
    /// One object: its braces around the members the fill writes.
    template <typename Fill>
    static void Write(std::string& out, Fill fill) {
        out += '{';
        TextWriter writer(out);
        fill(writer);
        out += '}';
    }

private:
    // Puts a comma before each member but the first: an "index" of 2 followed by a "page" of 0
    // gives "index":2,"page":0. Every Member and Nested call has to start here, or the separators
    // go wrong.
    void Key(const char* key) {
        if (!mFirst)
            mOut += ',';
        mFirst = false;
        ZBMCPServer::AppendJSONString(mOut, key);
        mOut += ':';
    }

    std::string& mOut;
    // True until this object's first member is written; never set back, so a writer cannot be
    // reused for a second object.
    bool mFirst = true;
};

// Shared by the tree's "frame" and RectangleToJSON, which keeps the member order the same in both.
template <typename Writer>
void WriteRectangle(Writer& writer, const v::Rectangle<float>& rectangle) {
    writer.Member("x", rectangle.x);
    writer.Member("y", rectangle.y);
    writer.Member("w", rectangle.w);
    writer.Member("h", rectangle.h);
}

// Writes the members of one control into an object the caller has already opened, then recurses
// through NestedList with depth less one. Depth 1 lists the children, and those that are
// containers show only their count. A negative depth moves away from 0 and so is never cut short.
// Both output paths run this code, so a member added here appears in both.
template <typename Writer>
void WriteControlTree(Writer& writer, const ZBControl& control, int32_t depth) {
    writer.Member("id", control.GetID());
    writer.Member("name", control.GetName());
    writer.Member("type", ZBControlType::ToString(control.GetType()));
    writer.Nested("frame", [&](Writer& frame) { WriteRectangle(frame, control.GetFrame()); });
    // Other controls end here, with neither "childCount" nor "children". A container without
    // children still gets one of them, as 0 or an empty array.
    if (!control.IsContainer())
        return;
    // A PAGER that has no "page" value reports page 0.
    if (control.GetType() == ZBControlType::PAGER)
        writer.Member("page", control.HasValue("page") ? control.GetValueInt("page") : 0);
    if (depth == 0) {
        // The cast is needed: a size_t would convert equally well to the int32_t and the float
        // overload of Member, and the call would be ambiguous.
        writer.Member("childCount", static_cast<int32_t>(control.GetChildren().size()));
        return;
    }
    writer.NestedList("children", control.GetChildren(), [&](Writer& child, const ZBControl::Ptr& each) {
        WriteControlTree(child, *each, depth - 1);
    });
}

} // namespace

// --- Values

Object ZBMCPForms::ColorToJSON(const v::ColorRGBA& color) {
    Object object = ZBMCPServer::NewObject();
    object->set("r", color.r);
    object->set("g", color.g);
    object->set("b", color.b);
    object->set("a", color.a);
    return object;
}

Object ZBMCPForms::RectangleToJSON(const v::Rectangle<float>& rectangle) {
    Object object = ZBMCPServer::NewObject();
    ObjectWriter writer(*object);
    WriteRectangle(writer, rectangle);
    return object;
}

// The switch has no default on purpose of the return below it: a type outside the six cases gives
// an empty Var, which Poco's JSON writer shows as null.
Poco::Dynamic::Var ZBMCPForms::PropertyValueToJSON(const ZBTypedVar& property) {
    switch (property.GetType()) {
    case ValueType::BOOLEAN:
        return property.ToBool();
    case ValueType::INTEGER:
        return property.ToInt();
    case ValueType::FLOAT:
        return property.ToFloat();
    case ValueType::STRING:
        return property.ToString();
    case ValueType::COLOR: {
        // GetColor fills its argument, so the local is needed before the value can be passed on.
        v::ColorRGBA color;
        property.GetColor(color);
        return ColorToJSON(color);
    }
    case ValueType::RECTANGLE: {
        v::Rectangle<float> rectangle;
        property.GetRectangle(rectangle);
        return RectangleToJSON(rectangle);
    }
    }
    return Poco::Dynamic::Var();
}

// "type" is taken from the cell GetCell returns without an argument, while "current" and "default"
// are each formed by the type of their own cell in ValueFieldToJSON.
Object ZBMCPForms::ValueToJSON(const ZBControlValue& value) {
    Object object = ZBMCPServer::NewObject();
    object->set("type", ValueType::ToString(value.GetCell().GetType()));
    object->set("current", ValueFieldToJSON(value, ValueField::CURRENT));
    object->set("default", ValueFieldToJSON(value, ValueField::DEFAULT));
    object->set("locked", value.IsLocked());
    object->set("lockedDefaultCurrent", value.IsLockedDefaultCurrent());
    object->set("pullDefault", value.GetDefaultPull());
    return object;
}

// Chooses by the type of the requested slot's cell, so the getter called always fits what that
// slot holds.
Poco::Dynamic::Var ZBMCPForms::ValueFieldToJSON(const ZBControlValue& value, int32_t field) {
    switch (value.GetCell(field).GetType()) {
    case ValueType::BOOLEAN:
        return value.GetBool(field);
    case ValueType::INTEGER:
        return value.GetInt(field);
    case ValueType::FLOAT:
        return value.GetFloat(field);
    default:
        return value.ToString(field);
    }
}

// --- Controls

Object ZBMCPForms::ScriptStatusToJSON(const ZBControl& control) {
    const ZBScript& script = control.GetScriptRuntime();
    Object object = ZBMCPServer::NewObject();
    // A status of 0 or more means failure; a negative one means there is no error to report.
    const bool failed = script.GetErrorStatus() >= 0;
    object->set("ok", !failed);
    if (failed) {
        object->set("error", script.GetErrorText());
        // The stored line counts from 0 and a negative one means no line is known, so a stored 4
        // is shown as 5 and a stored -1 leaves the member out.
        if (script.GetErrorLine() >= 0)
            object->set("line", script.GetErrorLine() + 1);
    }
    return object;
}

Object ZBMCPForms::ControlTreeToJSON(const ZBControl& control, int32_t depth) {
    Object object = ZBMCPServer::NewObject();
    ObjectWriter writer(*object);
    WriteControlTree(writer, control, depth);
    return object;
}

// Write supplies the outer braces that WriteControlTree leaves to its caller. Text already in the
// string stays in front of the new object.
void ZBMCPForms::AppendControlTree(std::string& out, const ZBControl& control, int32_t depth) {
    TextWriter::Write(out, [&](TextWriter& writer) { WriteControlTree(writer, control, depth); });
}

Object ZBMCPForms::ControlToJSON(const ZBControl& control) {
    // Depth 1 keeps the answer bounded: direct children appear in compact form, and what lies
    // below them only as a count.
    Object object = ControlTreeToJSON(control, 1);
    // The root has no parent, so both members are missing from its form rather than null.
    if (const ZBControl* parent = control.GetParent()) {
        object->set("parentID", parent->GetID());
        object->set("index", control.GetIndex());
    }
    object->set("path", control.GetNamePath("/"));
    Object properties = ZBMCPServer::NewObject();
    for (const auto& [name, property] : control.GetProperties()) {
        Object entry = ZBMCPServer::NewObject();
        entry->set("type", ValueType::ToString(property.GetType()));
        entry->set("value", PropertyValueToJSON(property));
        properties->set(name, entry);
    }
    object->set("properties", properties);
    object->set("scriptStatus", ScriptStatusToJSON(control));
    Object values = ZBMCPServer::NewObject();
    for (const auto& [name, value] : control.GetValues())
        values->set(name, ValueToJSON(value));
    object->set("values", values);
    Object messages = ZBMCPServer::NewObject();
    messages->set("midi", ZBMCPMessageForms::MIDIMessagesToJSON(control));
    messages->set("osc", ZBMCPMessageForms::OSCMessagesToJSON(control));
    messages->set("local", ZBMCPMessageForms::LocalMessagesToJSON(control));
    messages->set("gamepad", ZBMCPMessageForms::GamePadMessagesToJSON(control));
    object->set("messages", messages);
    return object;
}

Array ZBMCPForms::ControlListToJSON(const ZBControl::ControlList& controls) {
    Array list(new Poco::JSON::Array());
    for (const ZBControl::Ptr& control : controls)
        list->add(ControlTreeToJSON(*control, 0));
    return list;
}

// --- Document

Object ZBMCPForms::UndoStateToJSON(ZBDocument& document) {
    Object object = ZBMCPServer::NewObject();
    object->set("canUndo", document.GetUndoManager().CanUndo());
    object->set("canRedo", document.GetUndoManager().CanRedo());
    return object;
}

// Gives the error line as stored, unlike ScriptStatusToJSON, which adds one. The error members
// depend on the error text alone: with an empty text neither is written.
Object ZBMCPForms::ScriptIncludeToJSON(const ZBDocument& document, const ZBScriptInclude& include,
                                       bool withSource) {
    Object object = ZBMCPServer::NewObject();
    object->set("name", include.GetName());
    object->set("index", static_cast<int32_t>(GetScriptIncludeIndex(document, include)));
    if (withSource)
        object->set("source", include.GetSource());
    if (!include.GetLastError().empty()) {
        object->set("error", include.GetLastError());
        object->set("errorLine", include.GetErrorLine());
    }
    return object;
}

// Compares addresses, not names, so the include must be the very object the document's list holds.
// A copy with the same name is not found and yields the list's length.
size_t ZBMCPForms::GetScriptIncludeIndex(const ZBDocument& document, const ZBScriptInclude& include) {
    const ZBDocument::IncludeList& includes = document.GetIncludes();
    const auto found = std::find_if(includes.begin(), includes.end(), [&](const ZBScriptInclude::Ptr& entry) {
        return entry.get() == &include;
    });
    return static_cast<size_t>(found - includes.begin());
}

// An active index beyond the list is harmless here: no entry is then marked active.
Array ZBMCPForms::DocumentListToJSON(const std::vector<ZBDocument::Ptr>& documents, size_t activeIndex) {
    Array list(new Poco::JSON::Array());
    for (size_t i = 0; i < documents.size(); ++i) {
        Object entry = ZBMCPServer::NewObject();
        entry->set("index", static_cast<int32_t>(i));
        entry->set("name", documents[i]->GetName());
        entry->set("file", documents[i]->GetFilePath());
        entry->set("modified", documents[i]->HasChanges());
        entry->set("active", i == activeIndex);
        list->add(entry);
    }
    return list;
}

// Reads bits 1 to 3 of each source's mask: a mask of 10 has bits 1 and 3 set and gives "midi" and
// "local". Other bits are not shown, and a source without targets keeps an empty array.
Object ZBMCPForms::RoutingToJSON(const ZBDocument::RoutingWords& masks) {
    Object object = ZBMCPServer::NewObject();
    for (size_t source = 0; source < kRoutingNames.size(); ++source) {
        Array targets(new Poco::JSON::Array());
        for (size_t target = 1; target <= 3; ++target) {
            if ((masks[source] >> target) & 1u)
                targets->add(std::string(kRoutingNames[target]));
        }
        object->set(kRoutingNames[source], targets);
    }
    return object;
}

// --- Readers

v::ColorRGBA ZBMCPForms::ParseColor(const Poco::Dynamic::Var& value, const std::string& name) {
    v::ColorRGBA color;
    if (IsObject(value)) {
        const Object object = value.extract<Object>();
        // Only "a" may be missing and then means opaque. The members are read in key order, so of
        // several bad numbers the first in the order a, b, g, r is the one reported.
        color.a = ZBMCPServer::HasArgument(object, "a") ? ZBMCPServer::ToFloat(object->get("a"), "a") : 1.0f;
        color.b = ZBMCPServer::ToFloat(ZBMCPServer::GetArgument(object, "b"), "b");
        color.g = ZBMCPServer::ToFloat(ZBMCPServer::GetArgument(object, "g"), "g");
        color.r = ZBMCPServer::ToFloat(ZBMCPServer::GetArgument(object, "r"), "r");
    } else if (IsArray(value) &&
               (value.extract<Array>()->size() == 3 || value.extract<Array>()->size() == 4)) {
        const Array array = value.extract<Array>();
        // The elements have no names of their own, so an error in one of them names the whole
        // argument.
        color.r = ZBMCPServer::ToFloat(array->get(0), name);
        color.g = ZBMCPServer::ToFloat(array->get(1), name);
        color.b = ZBMCPServer::ToFloat(array->get(2), name);
        color.a = array->size() == 4 ? ZBMCPServer::ToFloat(array->get(3), name) : 1.0f;
    } else if (value.isString()) {
        const std::string text = TrimBlanks(value.extract<std::string>());
        // Counts the characters without a leading "#": "#FF8000" has 7 and counts as 6. The length
        // is settled here, before FromHexString gets the text.
        const size_t digits = !text.empty() && text.front() == '#' ? text.size() - 1 : text.size();
        if (digits != 6 && digits != 8)
            throw ZBMCPError("Invalid color for '" + name + "': " + ZBMCPServer::ToJSONText(value));
        color = v::ColorRGBA::FromHexString(text);
    } else {
        throw ZBMCPError("Invalid color for '" + name + "': " + ZBMCPServer::ToJSONText(value));
    }
    // Documents and every renderer take components in 0..1; an assistant's 2 or -1 must not reach
    // a back end that wraps instead of clamping when it packs bytes.
    return v::ColorRGBA(Clamp01(color.r), Clamp01(color.g), Clamp01(color.b), Clamp01(color.a));
}

v::Rectangle<float> ZBMCPForms::ParseRectangle(const Poco::Dynamic::Var& value, const std::string& name,
                                               const v::Rectangle<float>& current) {
    // Starts from the current rectangle so that an object can change part of it: {"x":5} on a
    // current 1, 2, 30, 40 gives 5, 2, 30, 40, and an empty object gives the current one back.
    v::Rectangle<float> rectangle = current;
    if (IsObject(value)) {
        const Object object = value.extract<Object>();
        if (ZBMCPServer::HasArgument(object, "h"))
            rectangle.h = ZBMCPServer::ToFloat(object->get("h"), "h");
        if (ZBMCPServer::HasArgument(object, "w"))
            rectangle.w = ZBMCPServer::ToFloat(object->get("w"), "w");
        if (ZBMCPServer::HasArgument(object, "y"))
            rectangle.y = ZBMCPServer::ToFloat(object->get("y"), "y");
        if (ZBMCPServer::HasArgument(object, "x"))
            rectangle.x = ZBMCPServer::ToFloat(object->get("x"), "x");
        return rectangle;
    }
    // The array form takes nothing from the current rectangle, so it must have all four numbers;
    // any other length falls through to the refusal.
    if (IsArray(value) && value.extract<Array>()->size() == 4) {
        const Array array = value.extract<Array>();
        return v::Rectangle<float>(
            ZBMCPServer::ToFloat(array->get(0), name), ZBMCPServer::ToFloat(array->get(1), name),
            ZBMCPServer::ToFloat(array->get(2), name), ZBMCPServer::ToFloat(array->get(3), name));
    }
    throw ZBMCPError("Invalid rectangle for '" + name + "': " + ZBMCPServer::ToJSONText(value));
}

void ZBMCPForms::ParseRouting(const Poco::JSON::Object::Ptr& routing, ZBDocument::RoutingWords& masks) {
    // A parsed object keeps its members in key order, so the sources are visited in that order.
    for (const auto& [key, value] : *routing) {
        // The masks change in place as the sources are visited, so a refusal at a later source
        // leaves the earlier ones already changed. A caller that must keep the old routing on
        // failure has to pass a copy.
        const auto source = std::find(kRoutingNames.begin(), kRoutingNames.end(), key);
        if (source == kRoutingNames.end())
            throw ZBMCPError("Invalid routing source '" + key + "'");
        if (!IsArray(value))
            throw ZBMCPError("Invalid routing for '" + key + "', expected an array");
        uint32_t& mask = masks[static_cast<size_t>(source - kRoutingNames.begin())];
        // Clearing first makes the list replace the old targets instead of adding to them. A mask
        // of 3 with ["osc"] becomes 1 here and 5 at the end; an empty list leaves no target.
        mask &= ~kTargetBits;
        const Array targets = value.extract<Array>();
        for (size_t i = 0; i < targets->size(); ++i) {
            const std::string text = ZBMCPServer::ToString(targets->get(static_cast<unsigned>(i)), key);
            // Searches only "midi", "osc" and "local", so "touch" and "gamepad" are refused as
            // targets though they are valid sources. The end of this range, not of the array,
            // marks a name that was not found.
            const auto target = std::find(kRoutingNames.begin() + 1, kRoutingNames.begin() + 4, text);
            if (target == kRoutingNames.begin() + 4)
                throw ZBMCPError("Invalid routing target '" + text + "'");
            // The distance from the start of the array is the bit number, so "local" sets bit 3,
            // which is 8. A target listed twice changes nothing more.
            mask |= 1u << static_cast<uint32_t>(target - kRoutingNames.begin());
        }
    }
}

ZBControlType::Type ZBMCPForms::ParseControlType(const Poco::Dynamic::Var& value, const std::string& name) {
    // The two enumeration functions are handed over as a pair, because ParseMember turns the
    // member back into its name to check what was read.
    return ParseMember<ZBControlType::Type>(value, name, &ZBControlType::FromString,
                                            &ZBControlType::ToString);
}

std::string ZBMCPForms::TrimBlanks(const std::string& text) {
    const char* blanks = " \t\n\v\f\r";
    const size_t first = text.find_first_not_of(blanks);
    // Text that is empty or all blanks has to leave here, since substr throws when it starts at
    // npos. Otherwise "  GROUP " has its first character at 2 and its last at 6, which gives a
    // length of 5.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Both sides are raised to upper case, so "group" passes for a member named "GROUP", while a
// misspelt name that was read as some fallback member differs from that member's name and is
// refused.
void ZBMCPForms::RequireMemberName(const std::string& text, const std::string& memberName,
                                   const std::string& field) {
    // The enumerations' readers fall back to a default member for a name they do not know; only
    // the member's own name may pass.
    if (Poco::toUpper(text) != Poco::toUpper(memberName))
        throw ZBMCPError("Invalid value for '" + field + "': '" + text + "'");
}
