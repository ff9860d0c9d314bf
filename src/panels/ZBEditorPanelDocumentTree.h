#pragma once

// The side panel's document tree: one row for the active document and below it one row per
// control, nested as in the document, each with a visible and a locked toggle (pages have none,
// grids show no cells). The rows are built once per active document and then kept in step with
// every step of its history by mirroring the step's actions by what each says it changes
// (ZBUAStep); a step holding an action that is no step of the editor rebuilds every row instead,
// so the rows never drift from the document.
// Row clicks select controls (Ctrl toggles, Shift adds a range of unlocked siblings), a click with
// button 2 opens the canvas's context menu, and a selection made elsewhere highlights the rows and
// scrolls to the first. The tree widget makes row views only for the rows in view; a row view's
// toggles read their control each time the view is bound to a row. The panel follows the active document
// through a weak link and edits through the document view its source answers; without one a click only moves
// the focus. Main thread only; nothing is reported.

#include "document/ZBDocument.h"
#include "document/ZBUndoManager.h"
#include "panels/ZBEditorPanelBase.h"
#include "panels/ZBTreeView.h"
#include "v_base/v_UndoableAction.h"
#include "v_events/v_Link.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace v {
class GUIButton;
}

class ZBEditorHost;
class ZBEditorPanelDocumentTree;

/// The two toggles of a control's row; both hide when the row is narrower than 33 units times the
/// view scale. Their clicks reach the panel through a link, and only while the row's toggles live
/// in it: a toggle still held by a pointer after its row or the panel died, or after its row view
/// was moved to another row, reaches nobody.
class ZBDocumentTreeAccessoryView : public v::GUIView {
public:
    /// Toggles whose glyphs are drawn in the icon face.
    explicit ZBDocumentTreeAccessoryView(int32_t iconFont, ZBEditorPanelDocumentTree* panel = nullptr);
    ~ZBDocumentTreeAccessoryView() override;
    void OnLayout() override;
    v::GUIButton* GetToggle(const std::string& name) const;
    bool OnToggle(void* sender, bool& pressed);
    /// The row the toggles' row view shows now, or null.
    ZBTreeViewNode* GetNode() const;

private:
    v::GUIViewLink<ZBEditorPanelDocumentTree> mPanel;
    /// The row a toggle was pressed on.
    v::Link<ZBTreeViewNode> mPressed;
    /// The toggles' presses.
    v::Subscriptions mSubscriptions;
};

class ZBEditorPanelDocumentTree : public ZBEditorPanelBase {
public:
    using Ptr = v::RefPtr<ZBEditorPanelDocumentTree>;

    /// A tree that follows the host's active document; the host outlives it.
    ZBEditorPanelDocumentTree(ZBEditorHost& host, ZBDocumentViewSource source);
    ~ZBEditorPanelDocumentTree() override;

    /// The panel watches the document itself.
    void Update() override {}

    /// Every row again from the followed document, then the selection.
    void RebuildTree();
    /// The row of the control appended below the parent row (index below 0) or inserted at the
    /// index; a GROUP's or PAGER's row starts closed, its children's rows made when it first
    /// opens or a row inside it is looked for.
    void AddControlRow(ZBTreeViewNode* parent, const ZBControl::Ptr& control, int index);
    /// Shows the toggles of the row's control on the row view the tree bound to it, as the control
    /// is now; the document's and the pages' rows have none.
    void BindRow(ZBTreeViewNode& row, ZBTreeViewRow& view);
    /// The row itself when it stands for a control with the id (as the control has it now), else
    /// the first match below it, depth first; made rows only.
    ZBTreeViewNode* FindRow(ZBTreeViewNode* row, const std::string& id) const;
    /// Highlights the rows of the selected controls, opening their ancestors.
    void SyncSelection();
    /// Mirrors one action in the rows (backward for an undo); false when the action is of a class
    /// the rows cannot mirror, which asks for a rebuild.
    bool ApplyAction(ZBTreeViewNode* documentRow, const v::UndoableAction::Ptr& action, bool backward);
    /// Shows the canvas's context menu at the point (GUI space) with its items enabled for the
    /// control.
    void ShowContextMenu(const glm::vec2& point, const ZBControl::Ptr& control, bool several);

    /// The title of a control's row: its name, or its type in lower case between brackets.
    static std::string RowTitle(const ZBControl& control);

    ZBTreeView* GetTreeView() const { return mTree; }
    /// The document's row, or null without a document.
    ZBTreeViewNode* GetDocumentRow() const;

    bool OnActiveDocumentChanged(void* sender, v::VoidEventArg& arg);
    bool OnDocumentInfoChanged(void* sender, v::VoidEventArg& arg);
    bool OnUndoEvent(void* sender, ZBUndoAction::Type& kind);
    bool OnSelectionChanged(void* sender, v::VoidEventArg& arg);
    bool OnTreeEvent(void* sender, ZBTreeView::EventData& data);
    bool OnToggle(void* sender, bool& pressed);

private:
    void Follow(ZBDocument* document);
    void FocusCanvas();

    ZBEditorHost& mHost;
    /// Puts the child rows of every container a structure action touched in their controls' order,
    /// each container once however many of the step's actions named it; false when the rows and
    /// the children differ.
    bool MatchChildOrder();
    /// Shift-click: the unlocked siblings between the control and the selection.
    void ExtendSelection(ZBDocument& document, const ZBControl::Ptr& control);

    v::Link<ZBDocument> mDocument;
    v::GUIPart<ZBTreeView> mTree;
    /// While a click on a row or a toggle is handled, syncs leave the tree's scroll alone.
    bool mClicking = false;
    /// Enters a new row as the control's, the control's address kept in the row as its key.
    void KeepRow(ZBTreeViewNode& row, const ZBControl::Ptr& control);
    /// The live row made for the control (the root's: the document row), or null.
    ZBTreeViewNode* RowOf(const ZBControl& control) const;
    /// The live control the row was made for while the row is its entry's, or null.
    ZBControl* RowControl(const ZBTreeViewNode& row) const;
    /// The control's row, making the rows of the branches above it first; null when the control
    /// is not in the followed document's tree.
    ZBTreeViewNode* RowFor(const ZBControl& control);
    /// Whether the control lies in a branch whose rows are not made yet.
    bool InUnmadeBranch(const ZBControl& control) const;
    /// The control a row below the document row stands for while it lies in the followed
    /// document's tree, else null (the document row's too).
    ZBControl::Ptr ControlOf(const ZBTreeViewNode& row) const;

    /// A made row and the control it was made for; each link empties when its object dies.
    struct MadeRow {
        v::Link<ZBTreeViewNode> row;
        v::Link<ZBControl> control;
    };
    /// Every made row by its control, so that a row is found whatever id its control has; an entry
    /// whose control died answers nothing, also for a new control at the same address, and a row
    /// whose entry a later row of its control took stands for nothing.
    std::unordered_map<const ZBControl*, MadeRow> mRows;
    /// The containers whose rows the step being mirrored added, removed or moved, named once per
    /// action.
    std::vector<ZBControl::Ptr> mReordered;
    /// The tree's clicks and the host's document changes.
    v::Subscriptions mSubscriptions;
    /// The followed document's name, history and selection events; emptied when it is left.
    v::Subscriptions mDocumentSubscriptions;
};
