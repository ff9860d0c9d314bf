/*
 * Turns create, delete, move, group and ungroup requests into undo actions on the control tree. A
 * tool resolves its arguments to controls, opens an edit scope and adds actions to it. Each action
 * runs as it is added, so later steps, lookups and indices see the tree as already changed, and
 * the order of the actions matters. Commit closes the step. An exception thrown before that leaves
 * the scope open, and its destructor takes the applied actions back. Answers are built after
 * Commit, from the controls as they then stand.
 */
#include "mcp/ZBMCPControlTools.h"

#include "document/ZBSelection.h"
#include "editor/ZBControlFactory.h"
#include "editor/undo/ZBUAControlStructure.h"
#include "mcp/ZBMCPEditScope.h"
#include "mcp/ZBMCPError.h"
#include "mcp/ZBMCPForms.h"
#include "mcp/ZBMCPServer.h"
#include "model/ZBControlEnvironment.h"
#include "v_settings/v_Config.h"

#include <algorithm>

namespace {

using S = ZBMCPServer;
using Var = Poco::Dynamic::Var;
using Scope = ZBMCPEditScope;

// A bool setting of the application the document was made in; false without a settings store or
// without the key.
bool ReadSetting(const ZBDocument& document, const char* key) {
    v::Config* config = document.GetEnvironment().GetConfig();
    return config != nullptr && config->GetValue<bool>(key, false);
}

ZBControl::Ptr FindByArgument(const ZBDocument::Ptr& document, const ZBMCPControlTools::Args& args,
                              const std::string& name) {
    return S::FindControl(document, S::ToString(S::GetArgument(args, name), name));
}

// The control has to be a child of the parent: the cast to an unsigned type would turn a negative
// answer into a huge index.
size_t IndexIn(const ZBControl& parent, const ZBControl::Ptr& control) {
    return static_cast<size_t>(parent.IndexOfChild(control.get()));
}

// The controls in ascending order of their index in their (common) parent.
void SortByIndex(ZBControl::ControlList& controls) {
    // Indices are read from the tree during the sort, so call this while no change to the siblings
    // is half done.
    std::stable_sort(controls.begin(), controls.end(), [](const ZBControl::Ptr& a, const ZBControl::Ptr& b) {
        return a->GetIndex() < b->GetIndex();
    });
}

// The smallest rectangle around the frames, as the editor's selection takes it.
v::Rectangle<float> Bounds(const ZBControl::ControlList& controls) {
    // A local selection does the computing; the document's own selection is not filled.
    ZBSelection listed;
    listed.AddAll(controls);
    return listed.GetFrame();
}

// The walk starts at the control itself, so a control counts as within itself. MoveControl relies
// on this to refuse a control as its own target as well as any target below it.
bool IsWithin(const ZBControl* control, const ZBControl& ancestor) {
    for (; control != nullptr; control = control->GetParent()) {
        if (control == &ancestor)
            return true;
    }
    return false;
}

} // namespace

Var ZBMCPControlTools::CreateControl(ZBMCPServer&, const ZBDocument::Ptr& active, const Args& args) {
    ZBDocument::Ptr document(active);
    const ZBControlType::Type type = ZBMCPForms::ParseControlType(S::GetArgument(args, "type"), "type");
    ZBControl::Ptr parent =
        S::HasArgument(args, "parentID") ? FindByArgument(document, args, "parentID") : document->GetRoot();
    Scope::RequireGroup(*parent, "Parent");
    const int32_t index =
        S::GetInsertIndex(args, "index", static_cast<int32_t>(parent->GetChildren().size()));

    // The control is still outside the tree here, so name and frame are set directly and need no
    // undo actions: undoing the insert takes the control away with both.
    ZBControl::Ptr control = ZBControlFactory::CreateControl(type, document.get());
    if (S::HasArgument(args, "name"))
        control->SetName(S::ToString(args->get("name"), "name"));
    else
        ZBControlFactory::AssignUniqueName(document.get(), control);
    if (S::HasArgument(args, "frame"))
        control->SetFrame(ZBMCPForms::ParseRectangle(args->get("frame"), "frame", control->GetFrame()));

    Scope scope(document, false);
    // The insert comes before the properties. If one of them is refused, the exception leaves the
    // scope open and the insert is rolled back with those already set.
    scope.Add(new ZBUAControlInsert(control, parent, static_cast<size_t>(index)));
    const bool withProperties = S::HasArgument(args, "properties");
    Poco::JSON::Object::Ptr properties;
    if (withProperties) {
        properties = S::GetObject(args, "properties");
        scope.SetControlProperties(control, properties);
    }
    // Made once the control is in place: the default OSC address names its parent.
    if (ReadSetting(*document, "editor.auto.create.midi"))
        ZBControlFactory::AddMIDIMessages(control);
    if (ReadSetting(*document, "editor.auto.create.osc"))
        ZBControlFactory::AddOSCMessage(control);
    // Has to follow the message calls: messages are added directly, not as actions, and Commit
    // checks the document against the tally taken before the insert.
    scope.Commit();

    Poco::JSON::Object::Ptr result = ZBMCPForms::ControlTreeToJSON(*control, 0);
    // The pointer is null when no properties were given. The script is reloaded only after Commit,
    // so a refused creation never gets that far.
    if (properties && properties->has("script")) {
        control->ReloadScript(false);
        result->set("scriptStatus", ZBMCPForms::ScriptStatusToJSON(*control));
    }
    return result;
}

Var ZBMCPControlTools::DeleteControls(ZBMCPServer&, const ZBDocument::Ptr& active, const Args& args) {
    ZBDocument::Ptr document(active);
    const Poco::JSON::Array::Ptr ids = S::GetArray(args, "ids");
    // Opened before the loop because the scope hands the current selection to its undo group, and
    // the loop removes controls from that selection.
    Scope scope(document, true);
    for (unsigned i = 0; i < ids->size(); ++i) {
        const std::string id = S::ToString(ids->get(i), "ids");
        // Looked up only after the earlier deletions have run. With the ids a, b, a the third
        // lookup no longer finds a in the tree, the call is refused, and both deletions are
        // undone.
        ZBControl::Ptr control = S::FindControl(document, id);
        ZBControl::Ptr parent = Scope::GetParent(*control);
        if (!parent)
            throw ZBMCPError("The root control can't be deleted");
        Scope::RequireGroup(*parent, "Parent of '" + id + "'");
        Scope::RequireNotOpenInEditor(document, *control);
        scope.Add(new ZBUAControlDelete(control, parent));
        document->GetSelection().Remove(control);
    }
    scope.Commit();
    return ZBMCPForms::UndoStateToJSON(*document);
}

Var ZBMCPControlTools::MoveControl(ZBMCPServer&, const ZBDocument::Ptr& active, const Args& args) {
    ZBDocument::Ptr document(active);
    const std::string id = S::ToString(S::GetArgument(args, "id"), "id");
    ZBControl::Ptr control = S::FindControl(document, id);
    ZBControl::Ptr parent = Scope::GetParent(*control);
    if (!parent)
        throw ZBMCPError("The root control can't be moved");
    Scope::RequireGroup(*parent, "Parent of '" + id + "'");
    ZBControl::Ptr target =
        S::HasArgument(args, "parentID") ? FindByArgument(document, args, "parentID") : parent;
    Scope::RequireGroup(*target, "Parent");
    if (IsWithin(target.get(), *control))
        throw ZBMCPError("A control can't be moved into itself");
    const bool sameParent = target == parent;
    // Reordering among the same siblings is allowed even for the control open in the editor; only
    // a change of parent needs this check.
    if (!sameParent)
        Scope::RequireNotOpenInEditor(document, *control);
    // Among the same siblings the index is the final place, counted without the control itself.
    const int32_t count = static_cast<int32_t>(target->GetChildren().size()) - (sameParent ? 1 : 0);
    // For children a, b, c, d and a move of a within them, the count is 3. Index 3 then puts a
    // last, because the delete has already left b, c, d.
    const int32_t index = S::GetInsertIndex(args, "index", count);
    // An unchanged place opens no scope and records no step. The index is compared only within the
    // same parent; in another parent an equal number is still a move.
    if (!sameParent || index != parent->IndexOfChild(control.get())) {
        Scope scope(document, false);
        // Delete first, then insert: the index was counted without the control, so the reverse
        // order would be off by one for a move upwards among the same siblings.
        scope.Add(new ZBUAControlDelete(control, parent));
        scope.Add(new ZBUAControlInsert(control, target, static_cast<size_t>(index)));
        scope.Commit();
    }
    return ZBMCPForms::ControlTreeToJSON(*control, 0);
}

Var ZBMCPControlTools::GroupControls(ZBMCPServer&, const ZBDocument::Ptr& active, const Args& args) {
    ZBDocument::Ptr document(active);
    ZBControl::ControlList controls = Scope::ValidateControlList(document, args, 1);
    for (const ZBControl::Ptr& control : controls)
        Scope::RequireNotOpenInEditor(document, *control);
    // The minimum of 1 makes front() valid, and the validated list shares one parent, so whichever
    // control is first will do.
    ZBControl::Ptr parent = Scope::GetParent(*controls.front());
    // Topmost first.
    SortByIndex(controls);
    std::reverse(controls.begin(), controls.end());
    // For children a, b, c, d with a and c to be grouped, c is in front at index 2, so the group
    // goes to index 3.
    const size_t insertAt = IndexIn(*parent, controls.front()) + 1;

    const v::Rectangle<float> bounds = Bounds(controls);
    ZBControl::Ptr group = ZBControlFactory::CreateControl(ZBControlType::GROUP, document.get());
    group->SetColor(v::ColorRGBA(0, 0, 0, 0));
    // Bounds of x 20, y 30, w 100, h 50 give a group at 15, 25 with a size of 110 by 60.
    group->SetFrame(v::Rectangle<float>(bounds.x - 5, bounds.y - 5, bounds.w + 10, bounds.h + 10));
    if (S::HasArgument(args, "name"))
        group->SetName(S::ToString(args->get("name"), "name"));
    // Read back from the group, since its setter may adjust the frame; offsets taken from the
    // requested values could then shift the children.
    const v::Rectangle<float> origin = group->GetFrame();

    Scope scope(document, true);
    // The group goes in while its future children are still in place, because insertAt counts
    // them. From a, b, c, d this gives a, b, c, group, d, and the deletes below leave b, group, d.
    scope.Add(new ZBUAControlInsert(group, parent, insertAt));
    for (const ZBControl::Ptr& control : controls) {
        const v::Rectangle<float> frame = control->GetFrame();
        scope.Add(new ZBUAControlFrame(
            control, v::Rectangle<float>(frame.x - origin.x, frame.y - origin.y, frame.w, frame.h)));
    }
    for (const ZBControl::Ptr& control : controls)
        scope.Add(new ZBUAControlDelete(control, parent));
    // Topmost first, each at the bottom: the old stacking order.
    for (const ZBControl::Ptr& control : controls) {
        scope.Add(new ZBUAControlInsert(control, group, 0));
        document->GetSelection().Remove(control);
    }
    scope.Commit();
    return ZBMCPForms::ControlTreeToJSON(*group, 1);
}

Var ZBMCPControlTools::UngroupControls(ZBMCPServer&, const ZBDocument::Ptr& active, const Args& args) {
    ZBDocument::Ptr document(active);
    ZBControl::ControlList containers = Scope::ValidateControlList(document, args, 1);
    // All containers are checked before the scope opens, so a wrong type is refused before
    // anything has changed.
    for (const ZBControl::Ptr& container : containers) {
        if (!container->IsContainer())
            throw ZBMCPError("Control '" + container->GetID() + "' is a " +
                             ZBControlType::ToString(container->GetType()) + ", not a container");
        Scope::RequireNotOpenInEditor(document, *container);
    }
    ZBControl::Ptr parent = Scope::GetParent(*containers.front());
    SortByIndex(containers);

    ZBControl::ControlList moved;
    Scope scope(document, true);
    for (auto it = containers.rbegin(); it != containers.rend(); ++it) {
        ZBControl::Ptr container = *it;
        container->UpdateGrid();
        // Taken from the tree as earlier rounds left it. For x, G, y with G holding a and b, this
        // is 2. Inserting b and then a there gives x, G, a, b, y, and deleting G leaves x, a, b,
        // y.
        const size_t insertAt = IndexIn(*parent, container) + 1;
        const v::Rectangle<float> origin = container->GetFrame();
        // A copy in reverse order: the deletes below change the container's own list, and
        // inserting topmost first at one fixed index keeps the stacking order.
        const ZBControl::ControlList children(container->GetChildren().rbegin(),
                                              container->GetChildren().rend());
        for (const ZBControl::Ptr& child : children)
            scope.Add(new ZBUAControlDelete(child, container));
        for (const ZBControl::Ptr& child : children)
            scope.Add(new ZBUAControlInsert(child, parent, insertAt));
        // A child at 5, 5 in a container at 15, 25 ends up at 20, 30 in the parent.
        for (const ZBControl::Ptr& child : children)
            scope.Add(new ZBUAControlPositionOffset(child, ZBControl::Point{origin.x, origin.y}));
        // Removed last, because insertAt was counted with the container still below its children.
        scope.Add(new ZBUAControlDelete(container, parent));
        document->GetSelection().Remove(container);
        moved.insert(moved.end(), children.begin(), children.end());
    }
    scope.Commit();
    // The children were gathered container by container from the top down; sorting after the last
    // change lists them by their final index.
    SortByIndex(moved);
    return ZBMCPForms::ControlListToJSON(moved);
}
