#pragma once

// One undo step of an MCP editing tool. The scope opens a control group holding the editor's
// context of the moment (current container, its page, the selection), applies each action as it
// is added and, at Commit, records the group on the document's history as one step, or nothing
// when no action was added. A scope left without Commit (the tool failed) undoes its applied
// actions in reverse order and records nothing, so a failing call leaves the document as it was.
// Changes a tool makes outside actions (the selection) are not rolled back.
//
// Beside the scope: the property setter that turns JSON values into property actions, the bare
// step of the document-wide tools, and the checks several tools share. Every refusal is a
// ZBMCPError. Main thread only; a scope lives on the stack of one tool handler.

#include "document/ZBDocument.h"
#include "document/ZBDocumentLimits.h"
#include "editor/undo/ZBUAControlGroup.h"
#include "model/ZBControl.h"
#include "v_base/v_UndoableAction.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Object.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ZBMCPEditScope {
public:
    /// A null document or a document without a current container raises
    /// Poco::NullPointerException.
    ZBMCPEditScope(const ZBDocument::Ptr& document, bool noRestoreOnRedo);
    ZBMCPEditScope(const ZBMCPEditScope&) = delete;
    ZBMCPEditScope& operator=(const ZBMCPEditScope&) = delete;
    /// Without Commit: undoes the applied actions, newest first, and records nothing.
    ~ZBMCPEditScope();

    /// Applies the action (its result is not looked at) and keeps it; an action whose Redo throws
    /// is not kept.
    void Add(v::UndoableAction::Ptr action);
    /// A frame step for each control whose frame differs from its target (NaN differs).
    void ApplyFrames(const ZBControl::ControlList& controls, const std::vector<v::Rectangle<float>>& frames);
    /// Records the group as one step when it holds an action; the scope is closed either way. A
    /// step that grows the document past one of its limits (ZBDocumentLimits, its saved text
    /// included) is refused with the limit's text, and the scope stays open to take it back.
    void Commit();

    /// Sets one property from a JSON value by the property's type, through an action; nothing
    /// when the value is unchanged. The meta data and names the control does not have (matched
    /// exactly) are refused.
    void SetControlProperty(const ZBControl::Ptr& control, const std::string& name,
                            const Poco::Dynamic::Var& value);
    /// SetControlProperty for each member, in the parsed object's order (names in byte order).
    void SetControlProperties(const ZBControl::Ptr& control, const Poco::JSON::Object::Ptr& properties);

    // --- Shared by the tools

    /// Applies the action and records it alone, outside a control group: undoing it restores no
    /// container, page or selection. An action that takes the document past one of its limits (a
    /// shared script's text) is taken back and refused with the limit's text.
    static void ApplyAndPush(ZBDocument::Ptr document, v::UndoableAction::Ptr action);
    /// Refuses a control that is not a GROUP: "<label> '<id>' is a <TYPE>, expected a GROUP".
    static void RequireGroup(const ZBControl& control, const std::string& label);
    /// Refuses the editor's current container and every control above it.
    static void RequireNotOpenInEditor(const ZBDocument::Ptr& document, const ZBControl& control);
    /// The parent, null for the root.
    static ZBControl::Ptr GetParent(const ZBControl& control);
    /// The controls of the "ids" argument, in order: each found, none the root, none twice, all
    /// with the first one's parent, at least the minimum, and that parent a GROUP.
    static ZBControl::ControlList ValidateControlList(const ZBDocument::Ptr& document,
                                                      const Poco::JSON::Object::Ptr& args, size_t minimum);

private:
    ZBDocument::Ptr mDocument;
    ZBUAControlGroup::Ptr mGroup;
    /// Applies the action and keeps it.
    void Apply(v::UndoableAction::Ptr action);

    /// The document's count before the first action that may grow it; none while only
    /// properties changed.
    std::optional<ZBDocumentLimits::Tally> mBefore;
    /// What the properties' texts set so far may add to the saved text, set or set back, and the
    /// controls' latest revision when the scope opened.
    ZBDocumentLimits::Growth mTextGrowth;
    std::uint64_t mSince = 0;
};
