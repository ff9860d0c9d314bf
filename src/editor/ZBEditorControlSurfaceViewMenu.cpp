// The canvas's context menus: the menu over a control with its five submenus, the shell's Create
// menu over empty space, and the commands of their items.

#include "document/ZBDocument.h"
#include "document/ZBDocumentEnvironment.h"
#include "document/ZBSelection.h"
#include "editor/ZBEditorControlSurfaceView.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorHost.h"
#include "editor/ZBEditorView.h"
#include "editor/ZBNotifications.h"
#include "model/ZBControlType.h"
#include "v_gui/v_GUI.h"
#include "v_settings/v_Notification.h"

#include <string>

namespace {

// Placement of a popup below its anchor.
constexpr int kBelow = 1;
// Width of the Messages submenu and of the message-kind submenu.
constexpr float kMessageMenuWidth = 95.0f;

// A null label makes the entry a separator. The name is the key that OnContextCommand compares
// against, so a renamed item needs the same change in the handler, while a label here can change
// freely.
struct Item {
    const char* label;
    const char* name;
};

// Message-clipboard actions by the name of the Messages submenu's item.
struct MessageAction {
    const char* name;
    int32_t action;
};
constexpr MessageAction kMessageActions[] = {{"cut", 2}, {"copy", 0}, {"paste", 1}, {"delete", 3}};

// Message kinds by the name of the kind submenu's item; any other item ("all") is kind 0.
struct MessageKind {
    const char* name;
    int32_t kind;
};
constexpr MessageKind kMessageKinds[] = {{"midi", 1}, {"osc", 2}, {"local", 3}, {"gamepad", 4}};

void AddItems(v::GUIMenu& menu, std::initializer_list<Item> items) {
    for (const Item& item : items) {
        if (item.label == nullptr)
            menu.AddSeparator("");
        else
            menu.AddItemWithShortcut(item.label, "", item.name);
    }
}

// The editor shell the canvas lives in, or null.
ZBEditorView* FindShell(v::GUIView& canvas) {
    // The walk starts at the parent and stops at the first ancestor of the shell type, so the
    // nearest shell wins. Running out of parents means the canvas is hosted elsewhere.
    for (v::GUIView* view = canvas.GetParent(); view != nullptr; view = view->GetParent()) {
        if (auto* shell = dynamic_cast<ZBEditorView*>(view))
            return shell;
    }
    return nullptr;
}

// The handler ignores its event argument, so the highlighted item is how it learns what was
// chosen. This works for a parent menu too, as the Messages branch of OnContextCommand needs.
std::string CurrentItemName(const v::GUIMenu& menu) {
    return menu.GetItemName(menu.GetHighlightedItem());
}

} // namespace

// --- Building

void ZBEditorControlSurfaceView::BuildContextMenus() {
    // The kind menu is built before the Messages menu because each Messages item takes a pointer
    // to it.
    mMessageKindMenu = v::GUIMenu::Ptr(new v::GUIMenu());
    mMessageKindMenu->SetWidth(kMessageMenuWidth);
    AddItems(*mMessageKindMenu, {{"All", "all"},
                                 {nullptr, nullptr},
                                 {"MIDI", "midi"},
                                 {"OSC", "osc"},
                                 {"LOCAL", "local"},
                                 {"GAMEPAD", "gamepad"}});

    mMessagesMenu = v::GUIMenu::Ptr(new v::GUIMenu());
    mMessagesMenu->SetWidth(kMessageMenuWidth);
    // All four actions open the same kind submenu. The submenu therefore cannot tell by itself
    // which action it serves; OnContextCommand combines its item with the one highlighted here.
    for (const Item& item :
         {Item{"Cut", "cut"}, Item{"Copy", "copy"}, Item{"Paste", "paste"}, Item{"Delete", "delete"}})
        mMessagesMenu->AddItem(item.label, mMessageKindMenu.get(), item.name);

    mArrangeMenu = v::GUIMenu::Ptr(new v::GUIMenu());
    AddItems(*mArrangeMenu, {{"Bring to Front", "bring_to_front"},
                             {"Move Forward", "move_forward"},
                             {"Move Backward", "move_backward"},
                             {"Send to Back", "send_to_back"}});

    mAlignMenu = v::GUIMenu::Ptr(new v::GUIMenu());
    // Both axes share one menu and one chain of name tests, so the middle positions need different
    // names: "center" is horizontal and "middle" is vertical.
    AddItems(*mAlignMenu, {{"Left", "left"},
                           {"Center", "center"},
                           {"Right", "right"},
                           {nullptr, nullptr},
                           {"Top", "top"},
                           {"Middle", "middle"},
                           {"Bottom", "bottom"}});

    mDistributeMenu = v::GUIMenu::Ptr(new v::GUIMenu());
    AddItems(*mDistributeMenu, {{"Horizontal", "horizontal"}, {"Vertical", "vertical"}});

    const std::string ctrl = "Ctrl";
    const std::string shift = "Shift";
    v::GUIMenu& menu = *(mContextMenu = v::GUIMenu::Ptr(new v::GUIMenu()));
    menu.AddItemWithShortcut("Edit...", "", "");
    // The item has an empty name, so it is disabled by position. It has to stay first, because an
    // item inserted above it would take index 0 and be disabled instead.
    menu.SetItemEnabled(0, false);
    menu.AddSeparator("");
    menu.AddItemWithShortcut("Cut", ctrl + "+X", "cut");
    menu.AddItemWithShortcut("Copy", ctrl + "+C", "copy");
    menu.AddItemWithShortcut("Paste", ctrl + "+V", "paste");
    menu.AddItemWithShortcut("Delete", "", "delete");
    menu.AddSeparator("");
    menu.AddItem("Messages", mMessagesMenu.get(), "");
    menu.AddSeparator("");
    menu.AddItemWithShortcut("Group", ctrl + "+G", "group");
    menu.AddItemWithShortcut("Ungroup", ctrl + "+" + shift + "+G", "ungroup");
    menu.AddItemWithShortcut("Edit Container", "", "descend");
    menu.AddSeparator("");
    menu.AddItem("Arrange", mArrangeMenu.get(), "arrange");
    menu.AddItem("Align", mAlignMenu.get(), "align");
    menu.AddItem("Distribute", mDistributeMenu.get(), "distribute");
    menu.AddSeparator("");
    menu.AddItemWithShortcut("Lock", "", "lock");

    // One handler serves all six menus and tells them apart by sender. An event sent by the
    // Messages menu itself matches no branch there, so a message command is posted only once a
    // kind is picked.
    for (v::GUIMenu* each : {mContextMenu.get(), mMessagesMenu.get(), mMessageKindMenu.get(),
                             mArrangeMenu.get(), mAlignMenu.get(), mDistributeMenu.get()})
        mSubscriptions += each->ItemSelected.Connect(this, &ZBEditorControlSurfaceView::OnContextCommand);
}

// --- Showing

void ZBEditorControlSurfaceView::ShowContextMenu(const std::vector<v::Pointer>& pointers) {
    ZBDocument* document = mDocument.Get();
    if (pointers.empty() || document == nullptr)
        return;
    // Only the first pointer counts. Its position is kept in members because the Create command
    // runs later, after the menu was shown, and places the new control at mPressContainer, where
    // the menu was opened.
    const v::Pointer& sample = pointers.front();
    mPressView = SampleToView(sample);
    mPressContainer = ViewToContainer(mPressView);

    const ZBControl::Ptr container = document->GetCurrentContainer();
    const ZBControl::Ptr hit = PickChild(container->GetChildren(), mPressContainer, true);
    v::GUIMenu* menu = nullptr;
    // The context menu is built once and reused, so these states are set again at every showing.
    // "ungroup" and "descend" depend on the control under the pointer, but "group" depends on the
    // selection: one selected control leaves it disabled, two enable it.
    if (!hit.isNull()) {
        mContextMenu->SetItemEnabledByName("paste", !mHost.GetControlClipboard().IsEmpty());
        mContextMenu->SetItemEnabledByName("ungroup", hit->IsContainer());
        mContextMenu->SetItemEnabledByName("group", document->GetSelection().GetCount() >= 2);
        mContextMenu->SetItemEnabledByName("descend", hit->IsGroupOrPager());
        menu = mContextMenu.get();
    } else {
        ZBEditorView* shell = FindShell(*this);
        // A canvas outside an editor shell has no Create menu to offer.
        if (shell == nullptr)
            return;
        menu = shell->GetCreateMenu();
        // Leaving a container makes sense only below the top level, so the item and its separator
        // are hidden when the current container has no parent or is neither a group nor a pager.
        const bool inside = container->GetParent() != nullptr && container->IsGroupOrPager();
        menu->SetItemVisible("ascend_sep", inside);
        menu->SetItemVisible("ascend", inside);
        // The menu belongs to the shell and outlives one showing. Without this, handlers from
        // earlier showings would still be connected, and one choice could insert a control several
        // times or into another canvas.
        menu->ItemSelected.RemoveAllHandlers();
        mCreateMenuSubscription =
            menu->ItemSelected.Connect(this, &ZBEditorControlSurfaceView::OnContextCommand);
        // The handler recognises the Create menu by comparing the sender with this member, so it
        // must be set before the popup can raise an event.
        mCreateMenu = v::GUIMenu::Ptr(menu, true);
    }

    v::GUI* gui = GetGUI();
    if (gui == nullptr)
        gui = mHost.GetMainGUI();
    if (gui == nullptr)
        return;
    // The anchor is a rectangle of zero size at the pointer, so the menu opens from that point
    // rather than from the edge of a control.
    gui->ShowPopup(menu, this, v::Rectangle<float>(sample.x, sample.y, 0.0f, 0.0f), kBelow, false);
}

// --- Commands

bool ZBEditorControlSurfaceView::OnContextCommand(void* sender, v::VoidEventArg& /*arg*/) {
    // A command may drop the last other reference to the canvas (closing its document, say).
    const Ptr keep(this, true);
    // This may be null. The branches that call it test for that first, while commands posted
    // through the host work without it.
    ZBEditorDocumentView* view = mDocumentView;

    // mCreateMenu is null until the Create menu is first shown, so without the first test a null
    // sender would match it and the null menu would be dereferenced.
    if (sender != nullptr && sender == mCreateMenu.get()) {
        const v::GUIMenu& create = *mCreateMenu;
        const int index = create.GetHighlightedItem();
        // Apart from "ascend", an item is identified by its visible text, which is converted to a
        // control type. Changing a label in the Create menu therefore changes what this lookup
        // receives.
        if (create.GetItemName(index) == "ascend")
            ExitContainer();
        else if (view != nullptr)
            view->InsertNewControl(ZBControlType::FromString(create.GetItemText(index)),
                                   {mPressContainer.x, mPressContainer.y});
    } else if (sender == mContextMenu.get()) {
        const std::string name = CurrentItemName(*mContextMenu);
        if (name == "cut") {
            mHost.PostNotification(new v::ClipboardNotification(v::ClipboardNotification::CUT, ""));
        } else if (name == "copy") {
            mHost.PostNotification(new v::ClipboardNotification(v::ClipboardNotification::COPY, ""));
        } else if (name == "paste") {
            mHost.PostNotification(new v::ClipboardNotification(v::ClipboardNotification::PASTE, ""));
        } else if (name == "delete") {
            mHost.PostNotification(new v::DeleteNotification());
        } else if (name == "descend") {
            EnterContainer();
        } else if (name == "ascend") {
            ExitContainer();
        } else if (name == "group") {
            mHost.PostNotification(new ZBGroupNotification());
        } else if (name == "ungroup") {
            mHost.PostNotification(new ZBUngroupNotification());
        } else if (name == "lock") {
            LockSelection();
        }
    } else if (sender == mMessageKindMenu.get()) {
        // The action comes from the parent menu's highlight and the kind from the submenu that
        // sent the event. Copy followed by OSC gives action 0 and kind 2; Copy followed by All
        // matches no kind name and keeps kind 0.
        const std::string action = CurrentItemName(*mMessagesMenu);
        const std::string kindName = CurrentItemName(*mMessageKindMenu);
        int32_t kind = 0;
        for (const MessageKind& each : kMessageKinds) {
            if (kindName == each.name)
                kind = each.kind;
        }
        for (const MessageAction& each : kMessageActions) {
            if (action == each.name)
                mHost.PostNotification(new ZBMessageClipboardNotification(each.action, kind));
        }
    } else if (view != nullptr && sender == mArrangeMenu.get()) {
        const std::string name = CurrentItemName(*mArrangeMenu);
        if (name == "bring_to_front")
            view->BringToFront();
        else if (name == "move_forward")
            view->MoveForward();
        else if (name == "move_backward")
            view->MoveBackward();
        else if (name == "send_to_back")
            view->SendToBack();
    } else if (view != nullptr && sender == mAlignMenu.get()) {
        const std::string name = CurrentItemName(*mAlignMenu);
        // Both axes use the same numbering: 1 for left or top, 2 for the centre, 3 for right or
        // bottom.
        if (name == "left")
            view->AlignHorizontal(1);
        else if (name == "center")
            view->AlignHorizontal(2);
        else if (name == "right")
            view->AlignHorizontal(3);
        else if (name == "top")
            view->AlignVertical(1);
        else if (name == "middle")
            view->AlignVertical(2);
        else if (name == "bottom")
            view->AlignVertical(3);
    } else if (view != nullptr && sender == mDistributeMenu.get()) {
        const std::string name = CurrentItemName(*mDistributeMenu);
        if (name == "horizontal")
            view->Distribute(0);
        else if (name == "vertical")
            view->Distribute(1);
    }
    // The result is true whether or not a command matched.
    return true;
}

// Locks the selected controls and leaves them deselected. It does nothing without a document or a
// document view.
void ZBEditorControlSurfaceView::LockSelection() {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr || mDocumentView == nullptr)
        return;
    // The selection is the application's active document's; a canvas of another document would
    // record that document's controls in its own history, so it leaves them alone.
    const ZBDocument::Ptr active(mHost.GetEnvironmentDocument(), true);
    if (active.get() != document)
        return;
    // The selection is copied first because the next call clears the document's own; reading it
    // afterwards would leave no controls to lock.
    const ZBSelection locked(document->GetSelection());
    mDocumentView->ClearSelection();
    mDocumentView->SetBoolProperty(locked.GetControls(), "locked", true);
}
