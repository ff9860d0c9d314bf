/*
 * Applies a tool's changes at once while collecting them into a single undo group. Commit checks
 * the result against the document's limits and pushes the group; if it is never reached or
 * refuses, the destructor undoes the group. Structural actions enter through Add, which tallies
 * the document first, while property and frame changes go straight to Apply. That tally decides
 * which check Commit runs. ApplyAndPush does the same job for one action without a scope, and the
 * remaining static functions are checks the tools run on their controls.
 */
#include "mcp/ZBMCPEditScope.h"

#include "editor/undo/ZBUAControlProperty.h"
#include "editor/undo/ZBUAControlStructure.h"
#include "files/ZBDocumentLoader.h"
#include "mcp/ZBMCPError.h"
#include "mcp/ZBMCPForms.h"
#include "mcp/ZBMCPServer.h"

#include <Poco/Exception.h>
#include <Poco/Logger.h>

#include <algorithm>

namespace {

Poco::Logger& Log() {
    return Poco::Logger::get("zb.ZBMCPEditScope");
}

// Exact comparison without a tolerance: even the smallest difference counts as a change and is
// recorded.
bool SameRectangle(const v::Rectangle<float>& a, const v::Rectangle<float>& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

bool SameColor(const v::ColorRGBA& a, const v::ColorRGBA& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The action for a changed value, or null when the old and the new value are equal.
template <typename T>
v::UndoableAction::Ptr Change(const ZBControl::Ptr& control, const std::string& name, const T& oldValue,
                              const T& newValue, bool same) {
    // The caller supplies the result of the comparison, because colours and rectangles are
    // compared by the helpers above and plain values with ==.
    if (same)
        return v::UndoableAction::Ptr();
    return v::UndoableAction::Ptr(new ZBUAControlProperty<T>(control, name, oldValue, newValue));
}

} // namespace

ZBMCPEditScope::ZBMCPEditScope(const ZBDocument::Ptr& document, bool noRestoreOnRedo) : mDocument(document) {
    if (!mDocument)
        throw Poco::NullPointerException("edit scope without a document");
    const ZBControl::Ptr container = mDocument->GetCurrentContainer();
    if (!container)
        throw Poco::NullPointerException("edit scope without a current container");
    // The revision is taken before any action runs, since Commit passes it to the text check as
    // the starting point. Page and selection are likewise handed to the group as they are before
    // the changes, so a tool must open its scope before it touches the selection.
    mSince = ZBControl::GetLatestRevision();
    mGroup = new ZBUAControlGroup(container, container->GetCurrentPage(),
                                  mDocument->GetSelection().GetControls(), noRestoreOnRedo);
}

ZBMCPEditScope::~ZBMCPEditScope() {
    // A null group means Commit went through, and there is nothing to take back.
    if (!mGroup)
        return;
    // The destructor often runs while a ZBMCPError is already on its way up. An exception leaving
    // it would end the program, so a failed rollback is only logged.
    try {
        mGroup->Undo();
    } catch (const std::exception& error) {
        poco_error(Log(), std::string("Rolling back a failed tool's changes failed: ") + error.what());
    }
}

void ZBMCPEditScope::Add(v::UndoableAction::Ptr action) {
    // Counted before the first action that may add controls, levels or messages; the property
    // changes before it add none.
    if (!mBefore)
        mBefore = ZBDocumentLimits::Count(*mDocument);
    Apply(action);
}

void ZBMCPEditScope::Apply(v::UndoableAction::Ptr action) {
    // Run first, recorded second: an action whose Redo throws is not in the group, so the rollback
    // covers only those that completed.
    action->Redo();
    mGroup->Add(action);
}

void ZBMCPEditScope::ApplyFrames(const ZBControl::ControlList& controls,
                                 const std::vector<v::Rectangle<float>>& frames) {
    // Controls and frames are paired by position, and the shorter list sets the end: with three
    // controls and two frames the third control stays as it is. Equal frames add no action.
    for (size_t i = 0; i < controls.size() && i < frames.size(); ++i) {
        if (!SameRectangle(controls[i]->GetFrame(), frames[i]))
            Apply(v::UndoableAction::Ptr(new ZBUAControlFrame(controls[i], frames[i])));
    }
}

void ZBMCPEditScope::Commit() {
    // With no actions there is nothing to check and nothing is pushed, but the scope is still
    // closed below. One call of Add is enough to select the full step check; a scope with only
    // property or frame changes gets the text check.
    if (!mGroup->GetActions().empty()) {
        // Left open, the scope takes the step back.
        const std::string refusal = mBefore ? ZBDocumentLoader::CheckStep(*mDocument, *mBefore)
                                            : ZBDocumentLoader::CheckTexts(*mDocument, mTextGrowth, mSince);
        if (!refusal.empty())
            throw ZBMCPError(refusal);
    }
    // The member is cleared before the push, so from here on the destructor no longer undoes the
    // step.
    ZBUAControlGroup::Ptr group = mGroup;
    mGroup = nullptr;
    if (!group->GetActions().empty())
        mDocument->GetUndoManager().Push(group);
}

void ZBMCPEditScope::SetControlProperty(const ZBControl::Ptr& control, const std::string& name,
                                        const Poco::Dynamic::Var& value) {
    // These two are kept outside the undo history, so they must not become property actions here.
    if (name == "metaCreator" || name == "metaComments")
        throw ZBMCPError("Use set_document_meta to change '" + name + "'");
    // Only properties the control already has can be set; a misspelt name is refused instead of
    // creating a new one.
    const auto found = control->GetProperties().find(name);
    if (found == control->GetProperties().end())
        throw ZBMCPError("Unknown property '" + name + "' for control '" + control->GetID() + "' (" +
                         ZBControlType::ToString(control->GetType()) + ")");
    // Stays null when the value is unchanged, and then nothing is applied. An INTEGER holding 3
    // that is set to 3 leaves no trace in the group.
    v::UndoableAction::Ptr action;
    // The type of the stored property, not that of the JSON value, picks the conversion, so a
    // property keeps its type.
    switch (found->second.GetType()) {
    case ValueType::BOOLEAN: {
        const bool now = ZBMCPServer::ToBool(value, name);
        const bool was = control->GetPropertyBool(name, false);
        action = Change(control, name, was, now, was == now);
        break;
    }
    case ValueType::INTEGER: {
        const int32_t now = ZBMCPServer::ToInt(value, name);
        const int32_t was = control->GetPropertyInt(name, 0);
        action = Change(control, name, was, now, was == now);
        break;
    }
    case ValueType::FLOAT: {
        const float now = ZBMCPServer::ToFloat(value, name);
        const float was = control->GetPropertyFloat(name, 0.0f);
        action = Change(control, name, was, now, was == now);
        break;
    }
    case ValueType::STRING: {
        const std::string now = ZBMCPServer::ToString(value, name);
        const std::string was = control->GetPropertyString(name, "");
        action = Change(control, name, was, now, was == now);
        // Summed over all changed texts of the scope for the text check in Commit. Unchanged texts
        // add nothing.
        if (action)
            mTextGrowth += ZBDocumentLimits::TextChange(was.size(), now.size());
        break;
    }
    case ValueType::COLOR: {
        const v::ColorRGBA now = ZBMCPForms::ParseColor(value, name);
        const v::ColorRGBA was = control->GetPropertyColor(name, v::ColorRGBA(0, 0, 0, 0));
        action = Change(control, name, was, now, SameColor(was, now));
        break;
    }
    case ValueType::RECTANGLE: {
        // The old rectangle is read first because the parser takes it as an argument.
        const v::Rectangle<float> was = control->GetPropertyRectangle(name, v::Rectangle<float>());
        const v::Rectangle<float> now = ZBMCPForms::ParseRectangle(value, name, was);
        if (name == "frame") {
            // The frame goes through the control's own setter (whole numbers, minimum size).
            if (!SameRectangle(control->GetFrame(), now))
                action = new ZBUAControlFrame(control, now);
        } else {
            action = Change(control, name, was, now, SameRectangle(was, now));
        }
        break;
    }
    }
    // A property adds no control, level or message: only the texts are checked for it.
    if (action)
        Apply(action);
}

void ZBMCPEditScope::SetControlProperties(const ZBControl::Ptr& control,
                                          const Poco::JSON::Object::Ptr& properties) {
    // The properties are applied one by one. A refusal in the middle throws with the earlier ones
    // already set, and it is the rollback of the scope that removes them.
    for (const auto& [name, value] : *properties)
        SetControlProperty(control, name, value);
}

// --- Shared by the tools

void ZBMCPEditScope::ApplyAndPush(ZBDocument::Ptr document, v::UndoableAction::Ptr action) {
    // Tallied before Redo, because the check compares the document after the action with this
    // count. The action is pushed even if it changed nothing, so callers compare the values first.
    const ZBDocumentLimits::Tally before = ZBDocumentLimits::Count(*document);
    action->Redo();
    const std::string refusal = ZBDocumentLoader::CheckStep(*document, before);
    if (!refusal.empty()) {
        // There is no scope to roll back here, so the refused action has to be undone by hand
        // before the throw.
        action->Undo();
        throw ZBMCPError(refusal);
    }
    document->GetUndoManager().Push(action);
}

void ZBMCPEditScope::RequireGroup(const ZBControl& control, const std::string& label) {
    if (control.GetType() == ZBControlType::GROUP)
        return;
    // The label opens the sentence: "Parent" with the id abc gives "Parent 'abc' is a", then the
    // type and "expected a GROUP".
    std::string text = label + " '" + control.GetID() + "' is a " +
                       ZBControlType::ToString(control.GetType()) + ", expected a GROUP";
    if (control.GetType() == ZBControlType::PAGER)
        text += " (use the page tools for pagers)";
    throw ZBMCPError(text);
}

void ZBMCPEditScope::RequireNotOpenInEditor(const ZBDocument::Ptr& document, const ZBControl& control) {
    const ZBControl::Ptr container = document->GetCurrentContainer();
    if (!container)
        return;
    // Refuses the opened container itself and any control above it, since removing either would
    // take the container shown in the editor out of the tree. Controls inside the opened container
    // pass.
    if (container.get() == &control || control.FindByID(container->GetID(), true))
        throw ZBMCPError("Control '" + control.GetID() +
                         "' is (or contains) the control currently opened in the editor");
}

ZBControl::Ptr ZBMCPEditScope::GetParent(const ZBControl& control) {
    // Null for the root control, which is how the delete and move tools recognise it.
    return ZBControl::Ptr(control.GetParent(), true);
}

// The list keeps the order of the ids, without duplicates and without the root. As all its
// controls share one parent, none of them lies inside another, so a tool can move or remove each
// without losing a later one.
ZBControl::ControlList ZBMCPEditScope::ValidateControlList(const ZBDocument::Ptr& document,
                                                           const Poco::JSON::Object::Ptr& args,
                                                           size_t minimum) {
    const Poco::JSON::Array::Ptr ids = ZBMCPServer::GetArray(args, "ids");
    ZBControl::ControlList controls;
    for (size_t i = 0; i < ids->size(); ++i) {
        const std::string id = ZBMCPServer::ToString(ids->get(static_cast<unsigned>(i)), "ids");
        const ZBControl::Ptr control = ZBMCPServer::FindControl(document, id);
        if (control->GetParent() == nullptr)
            throw ZBMCPError("The root control can't be used here");
        if (std::find(controls.begin(), controls.end(), control) != controls.end())
            throw ZBMCPError("Control '" + id + "' is listed more than once");
        // Comparing with the first control is enough to prove one common parent for the whole
        // list.
        if (!controls.empty() && control->GetParent() != controls.front()->GetParent())
            throw ZBMCPError("All controls need to have the same parent");
        controls.push_back(control);
    }
    if (controls.size() < minimum)
        throw ZBMCPError("At least " + std::to_string(minimum) + " control(s) required");
    // Reached with an empty list only when the minimum is 0; front() below would not be valid
    // then.
    if (controls.empty())
        return controls;
    RequireGroup(*controls.front()->GetParent(), "Parent");
    return controls;
}
