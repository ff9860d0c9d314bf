/*
 * Mirrors the active document's controls as rows of a tree and turns clicks on those rows into
 * selection changes and property edits. A step that is done, undone or redone arrives at
 * OnUndoEvent, which replays it on the rows and builds the tree anew when that fails. mRows pairs
 * a control with its row through links, and lookups in both directions check the pair before they
 * trust it. The rows inside a group are made late, so code that looks for a control's row must
 * reckon with one that does not exist yet. mClicking is set while a click or toggle is handled and
 * keeps SyncSelection from scrolling.
 */
#include "panels/ZBEditorPanelDocumentTree.h"

#include "document/ZBDocumentEnvironment.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorHost.h"
#include "editor/undo/ZBUAControlGroup.h"
#include "editor/undo/ZBUAControlProperty.h"
#include "editor/undo/ZBUAStep.h"
#include "model/ZBControlType.h"
#include "v_base/v_Color.h"
#include "v_base/v_Scope.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIStyle.h"
#include "views/ZBResizeView.h"

#include <Poco/String.h>

#include <algorithm>
#include <typeinfo>
#include <unordered_set>
#include <vector>

namespace {

using Self = ZBEditorPanelDocumentTree;

const v::ColorRGBA kBackground{0.33f, 0.33f, 0.33f, 0.85f};
const v::ColorRGBA kHandleBackground{0.21f, 0.21f, 0.21f, 1.0f};
constexpr float kHeight = 155.0f;
constexpr float kHandleHeight = 10.0f;
constexpr float kToggleWidth = 20.0f;
constexpr float kToggleMinimumWidth = 33.0f;
constexpr int32_t kToggleFontSize = 10;
constexpr int kBelow = 1;
const char* const kControlKey = "control";
const char* const kAccessoryName = "accessoryView";

// The toggles of a row: property name and glyph.
struct Toggle {
    const char* name;
    const char* glyph;
};
// Each name is at once the property BindRow reads, the name GetToggle finds the button by and the
// property OnToggle edits. ApplyAction spells out the same two names itself, so a further toggle
// has to be added there too.
constexpr Toggle kToggles[] = {{"visible", "\xee\xa7\x8e"}, {"locked", "\xee\xa6\x8f"}};

// The address of the control the row was made for: its key among the made rows, never followed.
const ZBControl* RowKey(const ZBTreeViewNode& row) {
    const auto found = row.Properties.find(kControlKey);
    // The type is compared first because extract needs exactly the type that was stored; KeepRow
    // therefore casts to a pointer to const before it stores the address.
    return found != row.Properties.end() && found->second.type() == typeid(const ZBControl*)
               ? found->second.extract<const ZBControl*>()
               : nullptr;
}

// The row whose children hold the row.
ZBTreeViewNode* ParentRow(const ZBTreeViewNode& row) {
    return row.GetParentNode();
}

// The toggles of the row's view, while the row has one.
ZBDocumentTreeAccessoryView* AccessoryOf(const ZBTreeViewNode& row) {
    ZBTreeViewRow* view = row.GetRow();
    return view != nullptr ? dynamic_cast<ZBDocumentTreeAccessoryView*>(view->FindView(kAccessoryName))
                           : nullptr;
}

// A null row, or one without a view at the moment, is passed over. Nothing is lost by that, since
// BindRow reads the toggles from the control when a view is bound to the row.
void SetToggle(ZBTreeViewNode* row, const std::string& name, bool on) {
    if (row == nullptr)
        return;
    if (ZBDocumentTreeAccessoryView* accessory = AccessoryOf(*row))
        if (v::GUIButton* toggle = accessory->GetToggle(name))
            toggle->SetOn(on);
}

// The rule for which controls have rows below them. AddControlRow and ApplyAction both ask it and
// must agree, or steps would be mirrored into rows that were never made. The root is the
// exception: its children get rows without this being asked.
bool ShowsChildren(const ZBControl& control) {
    return control.IsGroupOrPager();
}

} // namespace

// --- ZBDocumentTreeAccessoryView

ZBDocumentTreeAccessoryView::ZBDocumentTreeAccessoryView(int32_t iconFont, ZBEditorPanelDocumentTree* panel)
    : mPanel(panel) {
    SetName(kAccessoryName);
    SetBackgroundColor(v::ColorRGBA::transparent);
    SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    auto* layout = new v::GUILayoutHorizontal();
    layout->SetDefaultAlignment({v::GUIAlign::END, v::GUIAlign::CENTER});
    layout->SetDefaultSizing({v::GUISizing::DEFAULT, v::GUISizing::FILL, 1.0f, 1.0f});
    layout->SetSpacing(1.0f, 0.0f);
    SetLayout(layout);
    const v::ColorRGBA off = v::GUIStyle::Get().GetColor("button.foreground.on");
    for (const Toggle& each : kToggles) {
        // The view is not linked yet: the width is an unscaled one.
        auto& toggle = Add<v::GUIButton>();
        toggle.SetName(each.name);
        toggle.SetToggleMode(true);
        toggle.SetWidth(kToggleWidth);
        toggle.SetBackgroundOff(v::ColorRGBA::transparent);
        toggle.SetBackgroundOn(v::ColorRGBA::transparent);
        toggle.SetFlag(v::GUIViewFlag::HOVER_TRACKING, false);
        toggle.SetFlag(v::GUIViewFlag::SHADING, false);
        toggle.SetForegroundColor(off);
        toggle.SetForegroundOn(v::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
        toggle.GetLabel()->SetText(each.glyph);
        toggle.GetLabel()->SetFont(iconFont);
        toggle.GetLabel()->SetFontSize(kToggleFontSize);
        toggle.UpdateColors();
        mSubscriptions += toggle.Pressed.Connect(this, &ZBDocumentTreeAccessoryView::OnToggle);
    }
}

ZBDocumentTreeAccessoryView::~ZBDocumentTreeAccessoryView() = default;

// The row the toggles stand on right now, which changes as the row view is reused; null while this
// view is not inside a row view.
ZBTreeViewNode* ZBDocumentTreeAccessoryView::GetNode() const {
    auto* row = dynamic_cast<ZBTreeViewRow*>(GetParent());
    return row != nullptr ? row->GetNode() : nullptr;
}

bool ZBDocumentTreeAccessoryView::OnToggle(void* sender, bool& pressed) {
    // Row views are reused for other rows as the tree scrolls: a release counts only on the row
    // that was pressed.
    if (pressed)
        mPressed.Set(GetNode());
    else if (mPressed.IsEmpty() || mPressed.Get() != GetNode())
        return true;
    ZBEditorPanelDocumentTree* panel = mPanel.Get();
    return panel != nullptr ? panel->OnToggle(sender, pressed) : true;
}

void ZBDocumentTreeAccessoryView::OnLayout() {
    // The frame is in scaled units, so the limit is scaled too: at a scale of 2 the toggles
    // disappear below a width of 66. They are shown or hidden together.
    const bool show = GetFrame().w >= kToggleMinimumWidth * GetScale();
    for (v::GUIView* child : GetChildren())
        child->SetVisible(show);
}

v::GUIButton* ZBDocumentTreeAccessoryView::GetToggle(const std::string& name) const {
    return dynamic_cast<v::GUIButton*>(FindView(name));
}

// --- ZBEditorPanelDocumentTree

ZBEditorPanelDocumentTree::ZBEditorPanelDocumentTree(ZBEditorHost& host, ZBDocumentViewSource source)
    : ZBEditorPanelBase(std::move(source)), mHost(host) {
    // A click leaves the keyboard focus where it is.
    SetFlag(v::GUIViewFlag::USER_17, false);
    SetBackgroundColor(kBackground);
    SetHeight(kHeight);
    auto* layout = new v::GUILayoutVertical();
    layout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    SetLayout(layout);
    mTree = &Add<ZBTreeView>();
    auto& handle = Add<ZBResizeView>(this);
    handle.SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    handle.SetHeight(kHandleHeight);
    handle.SetBackgroundColor(kHandleBackground);
    mSubscriptions += mTree->Clicked.Connect(this, &Self::OnTreeEvent);
    // The binder is kept by the tree, so it holds a link to the panel and does nothing once the
    // panel is gone.
    const v::GUIViewLink<ZBEditorPanelDocumentTree> panel(this);
    mTree->SetRowBinder([panel](ZBTreeViewNode& node, ZBTreeViewRow& row) {
        if (ZBEditorPanelDocumentTree* self = panel.Get())
            self->BindRow(node, row);
    });
    v::VoidEventArg arg;
    // Fills the tree for the document that is already active; the connection below reports later
    // changes only.
    OnActiveDocumentChanged(nullptr, arg);
    mSubscriptions += mHost.GetActiveDocumentChanged().Connect(this, &Self::OnActiveDocumentChanged);
}

ZBEditorPanelDocumentTree::~ZBEditorPanelDocumentTree() = default;

// The old document's events end before the link moves, so none of its steps can be replayed on
// another document's rows. The rows themselves stay as they are, and the caller must rebuild them:
// mirroring a step assumes rows that matched the document before it.
void ZBEditorPanelDocumentTree::Follow(ZBDocument* document) {
    mDocumentSubscriptions.Clear();
    mDocument.Reset();
    if (document == nullptr)
        return;
    mDocument.Set(document);
    mDocumentSubscriptions =
        v::Subscriptions(document->MetaChanged.Connect(this, &Self::OnDocumentInfoChanged),
                         document->GetUndoManager().Connect(this, &Self::OnUndoEvent),
                         document->GetSelection().Connect(this, &Self::OnSelectionChanged));
}

bool ZBEditorPanelDocumentTree::OnActiveDocumentChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    Follow(mHost.GetEnvironmentDocument());
    RebuildTree();
    return false;
}

// The document's row is the single top-level node RebuildTree adds, hence index 0. Null without a
// document.
ZBTreeViewNode* ZBEditorPanelDocumentTree::GetDocumentRow() const {
    return mDocument.Get() != nullptr ? mTree->GetNode(0) : nullptr;
}

// An unnamed control goes by its type in brackets and lower case: a type written "GRID" gives
// "(grid)".
std::string ZBEditorPanelDocumentTree::RowTitle(const ZBControl& control) {
    const std::string name = control.GetPropertyString("name", "");
    if (!name.empty())
        return name;
    return "(" + Poco::toLower(ZBControlType::ToString(control.GetType())) + ")";
}

// --- Rows

void ZBEditorPanelDocumentTree::RebuildTree() {
    // Rows and entries are dropped together, so that no entry outlives the row it was made for.
    // The document's row is kept under the root control, which gives RowFor and InUnmadeBranch a
    // place to end their climb. Groups come back closed, whatever was open before.
    mTree->Clear();
    mRows.clear();
    if (ZBDocument* document = mDocument.Get()) {
        const ZBControl::Ptr root = document->GetRoot();
        ZBTreeViewNode* row = mTree->AddNode(document->GetName());
        KeepRow(*row, root);
        for (const ZBControl::Ptr& child : root->GetChildren())
            AddControlRow(row, child, -1);
    }
    // Clearing the tree took the marked rows with it, so the selection is shown again.
    SyncSelection();
}

// Makes one row and enters it in mRows; a negative index appends. The callers here all append: the
// order then comes from walking the children in order or, after a mirrored step, from
// MatchChildOrder. A null parent or control is ignored.
void ZBEditorPanelDocumentTree::AddControlRow(ZBTreeViewNode* parent, const ZBControl::Ptr& control,
                                              int index) {
    if (parent == nullptr || control.isNull())
        return;
    const std::string title = RowTitle(*control);
    ZBTreeViewNode* row =
        index < 0 ? parent->AddChild(title) : parent->InsertChild(title, static_cast<size_t>(index));
    KeepRow(*row, control);
    if (ShowsChildren(*control)) {
        // A branch's rows are made when it first opens or a row inside it is looked for, from the
        // document as it is then.
        row->SetExpanded(false);
        // An empty group gets no maker. It has nothing waiting to be made, and a control placed in
        // it later is given its row by ApplyAction.
        if (!control->GetChildren().empty()) {
            const v::GUIViewLink<ZBEditorPanelDocumentTree> panel(this);
            // The maker's copy of the handle keeps the group alive for as long as the maker
            // exists, while the panel is held by a link. The children are read when the maker
            // runs, so steps that changed them in the meantime did not have to be mirrored.
            row->SetChildrenMaker([panel, control](ZBTreeViewNode& node) {
                if (ZBEditorPanelDocumentTree* self = panel.Get())
                    for (const ZBControl::Ptr& child : control->GetChildren())
                        self->AddControlRow(&node, child, -1);
            });
        }
    }
}

void ZBEditorPanelDocumentTree::KeepRow(ZBTreeViewNode& row, const ZBControl::Ptr& held) {
    // Only the handle is const: a link may point at the control.
    auto* control = const_cast<ZBControl*>(held.get());
    row.Properties[kControlKey] = static_cast<const ZBControl*>(control);
    // A second row for the same control takes over the entry. The older row still carries the key,
    // but RowControl then finds another row in the entry and answers null for it.
    MadeRow& made = mRows[control];
    made.row.Set(&row);
    made.control.Set(control);
}

void ZBEditorPanelDocumentTree::BindRow(ZBTreeViewNode& node, ZBTreeViewRow& view) {
    // The toggles show on the rows of controls (not the document's nor the pages'), read from the
    // control itself.
    const ZBControl::Ptr control = &node != GetDocumentRow() ? ControlOf(node) : ZBControl::Ptr();
    // Views are reused, so this one may still carry the toggles of the row it showed before. They
    // are taken off for the document and for pages, and otherwise kept and set again below.
    auto* accessory = dynamic_cast<ZBDocumentTreeAccessoryView*>(view.FindView(kAccessoryName));
    if (control.isNull() || control->IsPage()) {
        if (accessory != nullptr)
            view.RemoveView(accessory);
        return;
    }
    if (accessory == nullptr)
        accessory = &view.Add<ZBDocumentTreeAccessoryView>(mHost.GetIconFont(), this);
    for (const Toggle& each : kToggles)
        accessory->GetToggle(each.name)->SetOn(control->GetPropertyBool(each.name, false));
}

// Finds a row without making one. A new control can come to lie at the address of a destroyed one,
// so the address alone proves nothing: the entry's link must still lead to this very control.
ZBTreeViewNode* ZBEditorPanelDocumentTree::RowOf(const ZBControl& control) const {
    const auto found = mRows.find(&control);
    return found != mRows.end() && found->second.control.Get() == &control ? found->second.row.Get()
                                                                           : nullptr;
}

// The way back from a row to its control. It checks that the entry still names this row, which
// turns away a row whose control has since been given another. A row without a key looks up null
// and finds nothing.
ZBControl* ZBEditorPanelDocumentTree::RowControl(const ZBTreeViewNode& row) const {
    const auto found = mRows.find(RowKey(row));
    return found != mRows.end() && found->second.row.Get() == &row ? found->second.control.Get() : nullptr;
}

// Like RowOf, but makes the rows that are missing on the way. For a button in a closed group
// inside another closed group, the calls climb to the outer group's row; that row makes its
// children, the inner group's row then makes its own, and the button is found among them. Null
// comes back when the parent has no row or has no rows left to make, as with a cell of a GRID.
ZBTreeViewNode* ZBEditorPanelDocumentTree::RowFor(const ZBControl& control) {
    if (ZBTreeViewNode* row = RowOf(control))
        return row;
    const ZBControl* parent = control.GetParent();
    ZBTreeViewNode* parentRow = parent != nullptr ? RowFor(*parent) : nullptr;
    if (parentRow == nullptr || !parentRow->HasPendingChildren())
        return nullptr;
    parentRow->MakeChildren();
    return RowOf(control);
}

// Tells a row that is merely not made yet from one that ought to exist. The nearest ancestor with
// a row decides: if its children are still pending, everything below it will be read from the
// document later. If they are made, or no ancestor has a row, the answer is false and ApplyAction
// reports a failure.
bool ZBEditorPanelDocumentTree::InUnmadeBranch(const ZBControl& control) const {
    for (const ZBControl* p = control.GetParent(); p != nullptr; p = p->GetParent())
        if (const ZBTreeViewNode* row = RowOf(*p))
            return row->HasPendingChildren();
    return false;
}

// The control a row stands for, or null when an action on the row should not reach a control. The
// root counts as null although the document's row is kept under it, and OnTreeEvent relies on this
// to notice a click on that row.
ZBControl::Ptr ZBEditorPanelDocumentTree::ControlOf(const ZBTreeViewNode& row) const {
    ZBDocument* document = mDocument.Get();
    ZBControl* control = document != nullptr ? RowControl(row) : nullptr;
    if (control == nullptr)
        return ZBControl::Ptr();
    // A control taken out of the document, or of another document, stands for nothing here.
    return document->Holds(*control) && control != document->GetRoot().get() ? ZBControl::Ptr(control, true)
                                                                             : ZBControl::Ptr();
}

// Searches depth first, a row before those below it, and the first match wins. RowControl is asked
// here, not ControlOf, so the document's row can match by the root's ID.
ZBTreeViewNode* ZBEditorPanelDocumentTree::FindRow(ZBTreeViewNode* row, const std::string& id) const {
    if (row == nullptr)
        return nullptr;
    if (const ZBControl* control = RowControl(*row); control != nullptr && control->GetID() == id)
        return row;
    for (size_t i = 0; i < row->GetChildNodeCount(); ++i)
        if (ZBTreeViewNode* found = FindRow(row->GetChildNode(i), id))
            return found;
    return nullptr;
}

// --- Selection

void ZBEditorPanelDocumentTree::SyncSelection() {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    // Cleared before the test for an empty selection, so that deselecting everything also leaves
    // no row marked.
    mTree->ClearSelection();
    const ZBControl::ControlList& selected = document->GetSelection().GetControls();
    if (selected.empty())
        return;
    // A row clicked in the tree is already in view.
    const bool scroll = !mClicking;
    // May make the rows of closed groups on the way to the control, since RowFor is used rather
    // than RowOf.
    ZBTreeViewNode* first = RowFor(*selected.front());
    if (first == nullptr)
        return;
    mTree->SelectNode(first, scroll, true);
    // The others are siblings of the first: only rows below its parent's are taken.
    const ZBTreeViewNode* parent = ParentRow(*first);
    for (size_t i = 1; i < selected.size() && parent != nullptr; ++i) {
        ZBTreeViewNode* row = RowFor(*selected[i]);
        for (const ZBTreeViewNode* up = row != nullptr ? ParentRow(*row) : nullptr; up != nullptr;
             up = ParentRow(*up))
            if (up == parent) {
                mTree->SelectNode(row, scroll, true);
                break;
            }
    }
}

bool ZBEditorPanelDocumentTree::OnSelectionChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    SyncSelection();
    return false;
}

bool ZBEditorPanelDocumentTree::OnDocumentInfoChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    if (ZBTreeViewNode* row = GetDocumentRow())
        row->SetText(mDocument.Get()->GetName());
    return false;
}

// --- History

bool ZBEditorPanelDocumentTree::OnUndoEvent(void* /*sender*/, ZBUndoAction::Type& kind) {
    ZBDocument* document = mDocument.Get();
    // Emptying the history leaves the document's controls as they are, so the rows still match.
    if (document == nullptr || kind == ZBUndoAction::CLEAR)
        return false;
    const bool backward = kind == ZBUndoAction::UNDO;
    ZBUndoManager& history = document->GetUndoManager();
    // By the time of the event the step has changed stacks: one just undone is the next to redo,
    // while one just done or redone is the next to undo.
    const v::UndoableAction::Ptr action = backward ? history.GetRedoAction() : history.GetUndoAction();
    if (action.isNull())
        return false;
    mReordered.clear();
    // The order check runs after the whole step, because halfway through a group the rows and the
    // document's children need not agree.
    if (!ApplyAction(GetDocumentRow(), action, backward) || !MatchChildOrder()) {
        // A step the rows cannot follow leaves them out of step with the document: build them anew.
        mReordered.clear();
        RebuildTree();
        return false;
    }
    // Rows the step has just added may belong to selected controls and are not marked yet.
    SyncSelection();
    return false;
}

// Replays a step on the rows after the document has already taken it. Names, toggles and child
// lists are therefore read from the controls as they are now, and the direction matters only for
// structure and for the order within a group. True means the rows follow or the step shows nowhere
// in them; false makes the caller rebuild.
bool ZBEditorPanelDocumentTree::ApplyAction(ZBTreeViewNode* documentRow, const v::UndoableAction::Ptr& held,
                                            bool backward) {
    const v::UndoableAction* action = held.get();
    if (documentRow == nullptr || action == nullptr)
        return true;
    if (auto* group = dynamic_cast<const v::UndoableActionGroup*>(action)) {
        std::vector<v::UndoableAction::Ptr> members(group->GetActions().begin(), group->GetActions().end());
        // A group is undone from its last member. If it added a container and then a control into
        // it, undoing takes the control's row away first, while the container's row is still there
        // to hold it.
        if (backward)
            std::reverse(members.begin(), members.end());
        for (const v::UndoableAction::Ptr& member : members)
            if (!ApplyAction(documentRow, member, backward))
                return false;
        return true;
    }
    // Structure: rows are added and removed by their control, never by an index alone, and
    // take their parent's order once the whole step is mirrored. A GRID's cells have no rows.
    const auto place = [&](const ZBControl::Ptr& control, const ZBControl::Ptr& parent, bool present) {
        // The root has no parent and passes whatever its type, because its children always have
        // rows.
        if (!ShowsChildren(*parent) && parent->GetParent() != nullptr)
            return false;
        ZBTreeViewNode* parentRow = RowOf(*parent);
        // A branch whose rows are not made yet makes them from the document when it opens.
        if (parentRow == nullptr)
            return InUnmadeBranch(*parent);
        if (parentRow->HasPendingChildren())
            return true;
        // A row the control's entry no longer names is left over and fails the order check below.
        ZBTreeViewNode* row = RowOf(*control);
        // A row that hangs below another parent counts as absent here. If the control should be
        // present, a new row is made under this parent and takes over the control's entry.
        const int at = row != nullptr && ParentRow(*row) == parentRow ? parentRow->IndexOfChild(row) : -1;
        if (present && at < 0)
            AddControlRow(parentRow, control, -1);
        else if (!present && at >= 0)
            parentRow->RemoveChildAt(static_cast<size_t>(at));
        // Noted even when no row came or went, since the step may have changed the control's place
        // among its siblings.
        mReordered.push_back(parent);
        return true;
    };
    switch (ZBUAStep::KindOf(action)) {
    case ZBUAStep::StepKind::STRUCTURE: {
        // Only a step on one control answers STRUCTURE.
        const ZBUARoot::Placement placed = static_cast<const ZBUARoot*>(action)->GetPlacement();
        // A placement without a control concerns the container alone: no row comes or goes, but
        // its rows may need a new order.
        if (placed.control == nullptr) {
            mReordered.push_back(placed.container);
            return true;
        }
        // A step that adds has inAfterRedo true: done, true != false says present; undone, true !=
        // true says absent. For one that removes, the two answers are swapped.
        return place(placed.control, placed.container, placed.inAfterRedo != backward);
    }
    case ZBUAStep::StepKind::CONTROL:
        // Of a control's other steps only its name and the two toggles show in its row.
        if (auto* flag = dynamic_cast<const ZBUAControlProperty<bool>*>(action)) {
            if (flag->GetName() == "visible" || flag->GetName() == "locked")
                SetToggle(RowOf(*flag->GetTarget()), flag->GetName(),
                          flag->GetTarget()->GetPropertyBool(flag->GetName(), false));
        } else if (auto* text = dynamic_cast<const ZBUAControlProperty<std::string>*>(action)) {
            // The title comes from RowTitle and not from the step's text, so a name that was
            // emptied shows the type in brackets.
            if (text->GetName() == "name")
                if (ZBTreeViewNode* row = RowOf(*text->GetTarget()))
                    row->SetText(RowTitle(*text->GetTarget()));
        }
        return true;
    case ZBUAStep::StepKind::VALUE:
    case ZBUAStep::StepKind::INCLUDE:
    case ZBUAStep::StepKind::DOCUMENT:
        // Never changes which rows there are, nor their titles and toggles.
        return true;
    case ZBUAStep::StepKind::OTHER:
        break;
    }
    // A step the tree does not know.
    return false;
}

bool ZBEditorPanelDocumentTree::MatchChildOrder() {
    // Swapping empties mReordered at once, so an early return leaves nothing behind for the next
    // step.
    std::vector<ZBControl::Ptr> parents;
    parents.swap(mReordered);
    // A step names a container once per control it places there (a paste of ten thousand names the
    // root ten thousand times): each is ordered once, after the whole step.
    std::unordered_set<const ZBControl*> ordered;
    for (const ZBControl::Ptr& parent : parents) {
        if (!ordered.insert(parent.get()).second)
            continue;
        ZBTreeViewNode* parentRow = RowOf(*parent);
        // A container removed by the same step has no row left to order, an unmade branch no rows.
        if (parentRow == nullptr || parentRow->HasPendingChildren())
            continue;
        const ZBControl::ChildList& children = parent->GetChildren();
        // Catches rows left over from a move: three children but four rows cannot be put right by
        // ordering, so the tree is rebuilt.
        if (parentRow->GetChildNodeCount() != children.size())
            return false;
        std::vector<ZBTreeViewNode*> order;
        order.reserve(children.size());
        for (const ZBControl::Ptr& child : children) {
            // Equal counts could still hide a wrong row, so each child must have its own row
            // directly below this parent.
            ZBTreeViewNode* row = RowOf(*child);
            if (row == nullptr || ParentRow(*row) != parentRow)
                return false;
            order.push_back(row);
        }
        if (!parentRow->ReorderChildren(order))
            return false;
    }
    return true;
}

// --- Clicks

void ZBEditorPanelDocumentTree::FocusCanvas() {
    // Hands the keyboard to the active canvas after a click in the panel. Nothing happens without
    // an active view or while its canvas is in no GUI.
    ZBEditorDocumentView* view = ActiveView();
    if (view == nullptr)
        return;
    if (v::GUI* gui = view->GetCanvas().GetGUI())
        gui->SetFocus(&view->GetCanvas());
}

bool ZBEditorPanelDocumentTree::OnTreeEvent(void* /*sender*/, ZBTreeView::EventData& e) {
    // Selection changes made below come back through OnSelectionChanged while this is still set,
    // so the tree does not scroll under the pointer. The old value returns on every way out.
    const v::ScopedValue<bool> clicking(mClicking, true);
    FocusCanvas();
    ZBDocument* document = mDocument.Get();
    ZBEditorDocumentView* view = ActiveView();
    if (document == nullptr || view == nullptr || e.node == nullptr)
        return false;
    // Button 2 opens the context menu, and together with ctrl or shift it does nothing.
    if (e.pointer.button == 2 && (e.ctrl || e.shift))
        return false;
    const ZBDocument::Ptr keep(document, true);
    const ZBControl::Ptr control = ControlOf(*e.node);
    if (control.isNull()) {
        // A plain click on the document's row leaves the current container; with ctrl or shift it
        // changes nothing.
        if (!e.ctrl && !e.shift)
            document->SetCurrentContainer(nullptr);
        return false;
    }
    // While a target is being picked, the click answers that question and leaves the selection
    // alone. A page cannot be the target and is handled as an ordinary click.
    if (document->IsPickingLocalTarget() && !control->IsPage()) {
        view->CompleteLocalMessagePick(control);
        return false;
    }
    const std::string id = control->GetID();
    ZBSelection& selection = document->GetSelection();
    const glm::vec2 point(e.pointer.x, e.pointer.y);
    if (selection.IsEmpty()) {
        view->SelectControlByID(id);
        // The selection is looked at again because the call above may have selected nothing, and
        // the menu needs something to act on.
        if (e.pointer.button == 2 && !selection.IsEmpty())
            ShowContextMenu(point, control, false);
    } else if (e.ctrl || e.shift) {
        const ZBControl::Ptr first = selection.GetControls().front();
        // Ctrl and shift keep the selection among siblings, which SyncSelection counts on when it
        // marks the rows after the first. Pages and locked controls cannot join this way.
        if (control->IsPage() || control->IsLocked() || control->GetParent() != first->GetParent())
            return false;
        if (e.ctrl) {
            if (selection.Contains(control))
                selection.Remove(control);
            else
                selection.Add(control);
        } else {
            ExtendSelection(*document, control);
        }
    } else if (e.pointer.button == 2) {
        // A right click inside the selection keeps it, so that the menu applies to all of it;
        // outside, the clicked control is selected first.
        if (!selection.Contains(control))
            view->SelectControlByID(id);
        if (!selection.IsEmpty())
            ShowContextMenu(point, control, selection.GetCount() > 1);
    } else {
        view->SelectControlByID(id);
    }
    return false;
}

// Stretches the selection to a clicked sibling. The caller has made sure that a view is active,
// that the selection is not empty and that the control shares its parent. Sorting comes first
// because front and back are taken as the two ends. With 2 and 4 selected, a click on 6 adds 5 and
// 6, a click on 0 adds 0 and 1, and a click on 3 adds just 3.
void ZBEditorPanelDocumentTree::ExtendSelection(ZBDocument& document, const ZBControl::Ptr& control) {
    ZBEditorDocumentView* view = ActiveView();
    view->SortSelection();
    ZBSelection& selection = document.GetSelection();
    const ZBControl* parent = control->GetParent();
    const int i = control->GetIndex();
    const int f = parent->IndexOfChild(selection.GetControls().front().get());
    const int l = parent->IndexOfChild(selection.GetControls().back().get());
    const ZBControl::ChildList& siblings = parent->GetChildren();
    // The range joins the selection in one change, so that its listeners (these rows among them)
    // follow it once.
    const auto addRange = [&](int from, int to) {
        // A container lists each child once: only the selection is looked up.
        std::unordered_set<const ZBControl*> selected;
        for (const ZBControl::Ptr& each : selection.GetControls())
            selected.insert(each.get());
        ZBControl::ControlList added;
        added.reserve(static_cast<size_t>(to - from + 1));
        for (int k = from; k <= to; ++k) {
            const ZBControl::Ptr& sibling = siblings[static_cast<size_t>(k)];
            // Locked siblings inside the range are skipped and stay unselected.
            if (!sibling->IsLocked() && !selected.contains(sibling.get()))
                added.push_back(sibling);
        }
        if (!added.empty())
            selection.AddAll(added);
    };
    if (i < f)
        addRange(i, f - 1);
    else if (i > l)
        addRange(l + 1, i);
    else if (!selection.Contains(control))
        selection.Add(control);
}

void ZBEditorPanelDocumentTree::ShowContextMenu(const glm::vec2& point, const ZBControl::Ptr& control,
                                                bool several) {
    ZBEditorDocumentView* view = ActiveView();
    if (view == nullptr || control.isNull())
        return;
    v::GUIMenu* menu = view->GetCanvas().GetContextMenu();
    // The menu belongs to the canvas and is used again, so these items are switched on or off at
    // each opening; one left out would keep its state from the last time.
    menu->SetItemEnabledByName("paste", !mHost.GetControlClipboard().IsEmpty());
    menu->SetItemEnabledByName("ungroup", control->IsContainer());
    menu->SetItemEnabledByName("group", several);
    menu->SetItemEnabledByName("descend", control->IsGroupOrPager());
    v::GUI* gui = GetGUI();
    // A panel that is in no GUI itself borrows the host's main one.
    if (gui == nullptr)
        gui = mHost.GetMainGUI();
    if (gui != nullptr)
        gui->ShowPopup(menu, &view->GetCanvas(), v::Rectangle<float>(point.x, point.y, 0.0f, 0.0f), kBelow,
                       false);
}

// --- Toggles

bool ZBEditorPanelDocumentTree::OnToggle(void* sender, bool& pressed) {
    ZBDocument* document = mDocument.Get();
    ZBEditorDocumentView* view = ActiveView();
    auto* toggle = static_cast<v::GUIButton*>(sender);
    // Acts on the release; the press has already been noted by the row's accessory view.
    if (pressed || document == nullptr || view == nullptr || toggle == nullptr)
        return true;
    const v::ScopedValue<bool> clicking(mClicking, true);
    FocusCanvas();
    const ZBDocument::Ptr keep(document, true);
    // The toggle sits in the accessory view, which sits in the row view, hence two steps up.
    auto* rowView = dynamic_cast<ZBTreeViewRow*>(
        toggle->GetParent() != nullptr ? toggle->GetParent()->GetParent() : nullptr);
    // A row view taken out of the tree while its toggle was held stands for nothing any more.
    bool ours = false;
    for (v::GUIView* p = rowView; p != nullptr && !ours; p = p->GetParent())
        ours = p == mTree.Get();
    ZBTreeViewNode* row = ours ? rowView->GetNode() : nullptr;
    if (row == nullptr || row->GetTree() != mTree.Get())
        return true;
    const ZBControl::Ptr control = ControlOf(*row);
    if (control.isNull())
        return true;
    const std::string name = toggle->GetName();
    // The toggle still shows the old state, so the new value is its opposite.
    const bool value = !toggle->IsOn();
    ZBSelection& selection = document->GetSelection();
    // A toggle on one of several selected controls sets them all to the same value, taken from the
    // clicked row: with one of three visible and its toggle clicked, all three end up hidden.
    if (selection.Contains(control) && selection.GetCount() > 1) {
        // A copy, because Clear below empties the list the selection hands out.
        const ZBControl::ControlList controls = selection.GetControls();
        if (name == "locked")
            selection.Clear();
        view->SetBoolProperty(controls, name, value);
    } else {
        // A control whose lock is toggled leaves the selection before the edit, whichever way the
        // lock goes; toggling visibility keeps it selected.
        if (name == "locked" && selection.Contains(control))
            selection.Remove(control);
        view->SetControlBoolProperty(control, name, value);
    }
    return true;
}
