/*
 * Moves, sizes and edits controls that already exist in the document. Each handler finds its
 * controls and checks its arguments, works out new frames, properties or slot texts, and records
 * them through an edit scope that it ends with a Commit. Aligning and distributing first compute a
 * full list of frames and then share one helper that applies it, pairing controls and frames by
 * index. Answers are read back from the controls after the commit, so they show what the setters
 * stored, not what was asked. Nothing is kept between calls.
 */
#include "mcp/ZBMCPLayoutTools.h"

#include "document/ZBSelection.h"
#include "editor/undo/ZBUAControlStructure.h"
#include "editor/undo/ZBUAControlValues.h"
#include "mcp/ZBMCPEditScope.h"
#include "mcp/ZBMCPError.h"
#include "mcp/ZBMCPForms.h"
#include "mcp/ZBMCPServer.h"
#include "model/ZBTypedVar.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace {

using S = ZBMCPServer;
using Var = Poco::Dynamic::Var;
using Scope = ZBMCPEditScope;
using Frames = std::vector<v::Rectangle<float>>;

ZBControl::Ptr FindByLayoutArgument(const ZBDocument::Ptr& document, const ZBMCPLayoutTools::Args& args,
                                    const std::string& name) {
    return S::FindControl(document, S::ToString(S::GetArgument(args, name), name));
}

// The text of a slot field of set_control_value. A text that does not convert to the value's type,
// or that reads as a NaN or an infinity, would change nothing: it is refused as a bad value.
std::string SlotText(const ZBControlValue& value, const Poco::JSON::Object::Ptr& args,
                     const std::string& name) {
    const Var given = args->get(name);
    const std::string text = S::ToValueText(given, name);
    // Only the success of the conversion counts: each converted value below is dropped, and the
    // text itself is what the edit action receives.
    const ZBTypedVar source(text);
    bool converts = false;
    // There is no default case: a type not listed leaves converts false, so its text is refused.
    switch (value.GetType()) {
    case ValueType::BOOLEAN: {
        bool out = false;
        converts = source.GetBool(out);
        break;
    }
    case ValueType::INTEGER: {
        int32_t out = 0;
        converts = source.GetInt(out);
        break;
    }
    case ValueType::FLOAT: {
        float out = 0.0f;
        converts = source.GetFloat(out);
        break;
    }
    case ValueType::STRING:
        converts = true;
        break;
    case ValueType::COLOR: {
        v::ColorRGBA out;
        converts = source.GetColor(out);
        break;
    }
    case ValueType::RECTANGLE: {
        v::Rectangle<float> out;
        converts = source.GetRectangle(out);
        break;
    }
    }
    // The order matters: the non-finite test runs only on a text that has converted. It is asked
    // of the current slot even when the text is meant for "default".
    if (!converts || value.GetCurrent().IsNonFinite(text))
        throw ZBMCPError("Invalid value for '" + name + "': " + S::ToJSONText(given));
    return text;
}

// ASCII letters upper-cased, every other byte kept.
std::string UpperASCII(std::string text) {
    // Works on the by-value copy, so the caller's text stays as it was. The explicit range makes
    // the result independent of the locale: "Left" becomes "LEFT", and the bytes of a multi-byte
    // character fall outside a to z.
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The text of an optional argument upper-cased, empty when absent.
std::string UpperArgument(const ZBMCPLayoutTools::Args& args, const std::string& name) {
    // An argument given as an empty text ends up the same as an absent one, so AlignControls takes
    // it as an axis not asked for.
    return S::HasArgument(args, name) ? UpperASCII(S::ToString(args->get(name), name)) : std::string();
}

// Callers pass the upper-cased text, so the message quotes "LEFTT" for a given "leftt".
std::string InvalidValue(const std::string& name, const std::string& text) {
    return "Invalid value for '" + name + "': '" + text + "'";
}

// A position made whole as the frame setter makes it (halves away from zero), so that a control
// already there makes no step.
float Whole(float position) {
    // For example 47.5 becomes 48 and -2.5 becomes -3.
    return std::round(position);
}

// The smallest rectangle around the frames, as the editor's selection takes it.
v::Rectangle<float> LayoutBounds(const ZBControl::ControlList& controls) {
    // A selection local to this call, filled just to borrow its frame computation.
    ZBSelection listed;
    listed.AddAll(controls);
    return listed.GetFrame();
}

// Applies the frames as one step and answers the controls in list order.
Var ApplyFrames(const ZBDocument::Ptr& document, const ZBControl::ControlList& controls,
                const Frames& frames) {
    Scope scope(document, false);
    // Controls and frames are matched by index, so a caller must push one frame for each control,
    // in the same order, even for a control that does not move.
    scope.ApplyFrames(controls, frames);
    scope.Commit();
    // Built after the commit, so the answer carries the frames as the setter left them.
    return ZBMCPForms::ControlListToJSON(controls);
}

} // namespace

Var ZBMCPLayoutTools::AlignControls(ZBMCPServer&, const ZBDocument::Ptr& active, const Args& args) {
    ZBDocument::Ptr document(active);
    const ZBControl::ControlList controls = Scope::ValidateControlList(document, args, 1);
    const std::string horizontal = UpperArgument(args, "horizontal");
    const std::string vertical = UpperArgument(args, "vertical");
    // One axis is enough; the other then stays empty, matches no branch in the loop below and
    // keeps its coordinate.
    if (horizontal.empty() && vertical.empty())
        throw ZBMCPError("Either 'horizontal' or 'vertical' is required");
    if (!horizontal.empty() && horizontal != "LEFT" && horizontal != "CENTER" && horizontal != "RIGHT")
        throw ZBMCPError(InvalidValue("horizontal", horizontal));
    if (!vertical.empty() && vertical != "TOP" && vertical != "MIDDLE" && vertical != "BOTTOM")
        throw ZBMCPError(InvalidValue("vertical", vertical));
    // A single control defaults to its parent because its common bounds are its own frame, against
    // which it would keep its place: CENTER, for one, gives (w - w) * 0.5 + x, which is x again.
    const bool toParent = S::HasArgument(args, "toParent") ? S::ToBool(args->get("toParent"), "toParent")
                                                           : controls.size() == 1;
    v::Rectangle<float> area;
    if (toParent) {
        // The parent of the first control serves the whole list. The area starts at 0, 0 rather
        // than at the parent's own position, because the frames of children are relative to the
        // parent.
        const v::Rectangle<float> parent = controls.front()->GetParent()->GetFrame();
        area = v::Rectangle<float>(0, 0, parent.w, parent.h);
    } else {
        // Measured once, before any frame changes, so that every control is aligned against the
        // same area.
        area = LayoutBounds(controls);
    }

    Frames frames;
    for (const ZBControl::Ptr& control : controls) {
        v::Rectangle<float> frame = control->GetFrame();
        // With an area of x 10 and w 100 and a control 25 wide, LEFT gives 10, CENTER gives 37.5 +
        // 10 = 47.5 made whole to 48, and RIGHT gives 110 - 25 = 85.
        if (horizontal == "LEFT")
            frame.x = area.x;
        else if (horizontal == "CENTER")
            frame.x = Whole((area.w - frame.w) * 0.5f + area.x);
        else if (horizontal == "RIGHT")
            frame.x = (area.w + area.x) - frame.w;
        if (vertical == "TOP")
            frame.y = area.y;
        else if (vertical == "MIDDLE")
            frame.y = Whole((area.h - frame.h) * 0.5f + area.y);
        else if (vertical == "BOTTOM")
            frame.y = (area.h + area.y) - frame.h;
        frames.push_back(frame);
    }
    return ApplyFrames(document, controls, frames);
}

Var ZBMCPLayoutTools::DistributeControls(ZBMCPServer&, const ZBDocument::Ptr& active, const Args& args) {
    ZBDocument::Ptr document(active);
    // At least three controls are asked for, which also keeps the divisor n - 1 below at two or
    // more. The list is not const because it is sorted in place, so the answer follows the order
    // along the axis, not the order of "ids".
    ZBControl::ControlList controls = Scope::ValidateControlList(document, args, 3);
    const std::string direction = UpperASCII(S::ToString(S::GetArgument(args, "direction"), "direction"));
    if (direction != "HORIZONTAL" && direction != "VERTICAL")
        throw ZBMCPError(InvalidValue("direction", direction));
    const bool across = direction == "HORIZONTAL";
    auto position = [across](const v::Rectangle<float>& frame) { return across ? frame.x : frame.y; };
    auto size = [across](const v::Rectangle<float>& frame) { return across ? frame.w : frame.h; };
    // Reads the live frame at each call, so the order, first and step must all be settled before
    // ApplyFrames moves anything.
    auto centre = [&](const ZBControl::Ptr& control) {
        const v::Rectangle<float> frame = control->GetFrame();
        return position(frame) + size(frame) * 0.5f;
    };
    // Equal centres keep the order they were given in.
    std::stable_sort(controls.begin(), controls.end(),
                     [&](const ZBControl::Ptr& a, const ZBControl::Ptr& b) { return centre(a) < centre(b); });
    const size_t n = controls.size();
    const float first = centre(controls.front());
    // Centres at 10, 20 and 70 give a step of 30, so the middle one goes to 40; at a width of 15
    // its x is 40 - 7.5 = 32.5, made whole to 33. If all centres are equal the step is 0 and they
    // stay stacked.
    const float step = (centre(controls.back()) - first) / static_cast<float>(n - 1);

    Frames frames;
    for (size_t i = 0; i < n; ++i) {
        v::Rectangle<float> frame = controls[i]->GetFrame();
        // The two outermost controls pass their frames through untouched; computing them again
        // could shift them by rounding.
        if (i > 0 && i + 1 < n) {
            const float placed = Whole(static_cast<float>(i) * step + first - size(frame) * 0.5f);
            (across ? frame.x : frame.y) = placed;
        }
        frames.push_back(frame);
    }
    return ApplyFrames(document, controls, frames);
}

Var ZBMCPLayoutTools::SetControlProperties(ZBMCPServer&, const ZBDocument::Ptr& active, const Args& args) {
    ZBDocument::Ptr document(active);
    ZBControl::Ptr control = FindByLayoutArgument(document, args, "id");
    const Poco::JSON::Object::Ptr properties = S::GetObject(args, "properties");
    Scope scope(document, false);
    scope.SetControlProperties(control, properties);
    scope.Commit();

    Poco::JSON::Object::Ptr result = S::NewObject();
    // Each value is read back from the control instead of echoing the argument.
    for (const auto& [name, value] : *properties)
        result->set(name, ZBMCPForms::PropertyValueToJSON(control->GetProperty(name)));
    if (properties->has("script")) {
        // Comes after the commit, so that the reload sees the new script text, and before the
        // status is read, so that the status belongs to that text.
        control->ReloadScript(false);
        result->set("scriptStatus", ZBMCPForms::ScriptStatusToJSON(*control));
    }
    return result;
}

Var ZBMCPLayoutTools::SetControlFrame(ZBMCPServer&, const ZBDocument::Ptr& active, const Args& args) {
    ZBDocument::Ptr document(active);
    ZBControl::Ptr control = FindByLayoutArgument(document, args, "id");
    // The components stand at the top level: any other argument (a "frame" object as other tools
    // take it) would be dropped without a word, so the call is refused as it stands.
    for (const auto& [key, value] : *args) {
        static const std::string kTaken[] = {"id", "x", "y", "w", "h"};
        if (!value.isEmpty() && std::find(std::begin(kTaken), std::end(kTaken), key) == std::end(kTaken))
            throw ZBMCPError("Invalid value for '" + key + "': " + S::ToJSONText(value));
    }
    // Serves twice: it fills in the components that are absent and is the frame the result is
    // compared with.
    const v::Rectangle<float> current = control->GetFrame();
    const v::Rectangle<float> frame = ZBMCPForms::ParseRectangle(args, "frame", current);
    // Written so that a NaN differs.
    if (!(frame.x == current.x && frame.y == current.y && frame.w == current.w && frame.h == current.h)) {
        // The scope is opened only for a frame that differs, so asking for the present frame
        // leaves no undo step.
        Scope scope(document, false);
        scope.Add(new ZBUAControlFrame(control, frame));
        scope.Commit();
    }
    // Read from the control again, since the setter makes the frame whole: an x of 10.5 is
    // answered as 11.
    return ZBMCPForms::RectangleToJSON(control->GetFrame());
}

Var ZBMCPLayoutTools::SetControlValue(ZBMCPServer&, const ZBDocument::Ptr& active, const Args& args) {
    ZBDocument::Ptr document(active);
    const std::string id = S::ToString(S::GetArgument(args, "id"), "id");
    ZBControl::Ptr control = S::FindControl(document, id);
    const std::string key = S::ToString(S::GetArgument(args, "key"), "key");
    // The key is looked up before any action is built, so an unknown one is refused before a scope
    // is opened. The iterator is used again below, after actions have been added, so the edits
    // must not remove entries from the map.
    const auto found = control->GetValueMap().find(key);
    if (found == control->GetValueMap().end())
        throw ZBMCPError("Unknown value '" + key + "' for control '" + id + "' (" +
                         ZBControlType::ToString(control->GetType()) + ")");

    // Every field given is one action, also when it changes nothing.
    Scope scope(document, false);
    if (S::HasArgument(args, "locked"))
        scope.Add(new ZBUAControlValueLockedEdit(control, key, S::ToBool(args->get("locked"), "locked")));
    if (S::HasArgument(args, "lockedDefaultCurrent"))
        scope.Add(new ZBUAControlValueLockedDefaultCurrentEdit(
            control, key, S::ToBool(args->get("lockedDefaultCurrent"), "lockedDefaultCurrent")));
    if (S::HasArgument(args, "pullDefault"))
        scope.Add(new ZBUAControlValuePullDefaultEdit(control, key,
                                                      S::ToInt(args->get("pullDefault"), "pullDefault")));
    // SlotText throws before its action is built, which leaves the function ahead of Commit, even
    // when earlier fields have already been added to the scope.
    if (S::HasArgument(args, "default"))
        scope.Add(new ZBUAControlValueDefaultEdit(control, key, SlotText(found->second, args, "default")));
    if (S::HasArgument(args, "current"))
        scope.Add(new ZBUAControlValueCurrentEdit(control, key, SlotText(found->second, args, "current")));
    scope.Commit();
    return ZBMCPForms::ValueToJSON(control->GetValueMap().at(key));
}
