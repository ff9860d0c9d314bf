/*
 * Builds the editor's toolbar and keeps its buttons, zoom stepper and grid menu in step with the
 * active document, the control clipboard, the network state and the settings. Input goes out
 * through two handlers that tell the widgets apart by sender and pass the command to the shell,
 * the document, its view or the application's notifications. State comes back by events, whose
 * handlers read the current state afresh. Changing the active document also replaces the
 * subscriptions to it. The refresh methods write to the widgets directly, so the constructor
 * creates them all before it first refreshes.
 */
#include "editor/ZBEditorToolbarView.h"

#include "document/ZBDocumentEnvironment.h"
#include "editor/ZBEditorControlSurfaceView.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorHost.h"
#include "editor/ZBEditorView.h"
#include "editor/ZBNotifications.h"
#include "model/ZBControlEnvironment.h"
#include "model/ZBControlType.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIStyle.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_NotificationQueue.h"

#include <cmath>
#include <string>

namespace {

// Check marks of the grid menu.
constexpr int32_t kCheckIcon = 8;
// Where the Create menu inserts a control, in the current container's coordinates.
constexpr float kInsertAt = 10.0f;

// One entry of the grid menu: the text shown, the name by which the item is found in the menu, and
// the settings key it toggles.
struct GridItem {
    const char* label;
    const char* name;
    const char* key;
};
// The table drives the building of the menu, the handling of a click and the answer to a changed
// setting, so a new switch needs a row here and no further code in those places.
constexpr GridItem kGridItems[] = {{"Show Grid", "grid_show", "editor.grid"},
                                   {"Snap to Grid", "grid_snap", "editor.grid.snap"},
                                   {"Show Rulers", "rulers_show", "editor.rulers"}};

// The two types the toolbar treats as containers a user can step into and out of.
bool IsGroupOrPager(const ZBControl& control) {
    return control.GetType() == ZBControlType::GROUP || control.GetType() == ZBControlType::PAGER;
}

} // namespace

ZBEditorToolbarView::ZBEditorToolbarView(ZBEditorView& shell) : mShell(shell), mHost(shell.GetHost()) {
    SetBackgroundColor(v::ColorRGBA(0.28f, 0.28f, 0.28f, 1.0f));
    SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    SetHeight(30);
    auto* stack = new v::GUILayoutStack();
    stack->SetDefaultSizing(v::GUISizing{v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    SetLayout(stack);

    // The row of widgets sits in a transparent child that is as wide as its content, while the
    // toolbar itself fills the width and paints the background.
    mBar = &Add<v::GUIView>();
    mBar->SetName("bar");
    mBar->SetBackgroundColor(v::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    mBar->SetSizing(v::GUISizing::WRAP, v::GUISizing::FILL, 1.0f, 1.0f);
    auto* row = new v::GUILayoutHorizontal();
    row->SetDefaultSizing(v::GUISizing{v::GUISizing::DEFAULT, v::GUISizing::FILL, 1.0f, 1.0f});
    row->SetSpacing(4.0f, 0.0f);
    row->SetPadding(v::GUIInsets{3.0f, 3.0f, 5.0f, 5.0f});
    mBar->SetLayout(row);

    ZBEditorHost& host = mHost;
    const int32_t icons = host.GetIconFont();
    // Widgets appear from left to right in the order they are added here, so moving a line moves
    // the button.
    AddButton(UNDO, "\uE965", 25, icons, 0);
    AddButton(REDO, "\uE966", 25, icons, 0);
    AddButton(COPY, "\uE92C", 25, icons, 0);
    AddButton(PASTE, "\uE92D", 25, icons, 0);
    AddButton(DELETE, "\uE9AD", 25, icons, 0);
    AddSpacer();
    // The plus sign is ordinary text, so -1 keeps the label's own font; the size of 15 is set
    // explicitly.
    AddButton(CREATE, "+", 25, -1, 15);
    AddButton(ENTER_CONTAINER, "\uEA13", 25, icons, 15);
    mButtons[ENTER_CONTAINER]->GetLabel()->SetPadding(v::GUIInsets{0.0f, 0.0f, 0.0f, 4.0f});
    AddButton(EXIT_CONTAINER, "\uEA14", 25, icons, 15);
    mButtons[EXIT_CONTAINER]->GetLabel()->SetPadding(v::GUIInsets{0.0f, 0.0f, 4.0f, 0.0f});
    AddSpacer();

    mZoomStepper = &mBar->Add<v::GUIStepper<int>>();
    mZoomStepper->SetName("zoom");
    mZoomStepper->SetWidth(100);
    // The stepper works in whole percent: 10 to 1000 stands for a document zoom of 0.1 to 10.
    mZoomStepper->SetMin(10);
    mZoomStepper->SetMax(1000);
    mZoomStepper->SetStep(5);
    mZoomStepper->SetSuffix(std::string(1, '%'));
    mZoomStepper->SetValue(100);
    // Connected after the starting value is set, so that setting it does not come in as a user's
    // zoom.
    mSubscriptions += mZoomStepper->ValueChanged.Connect(this, &ZBEditorToolbarView::OnMenuOrStepper);

    AddButton(ONE_TO_ONE, "1:1", 40, -1, 0);
    AddButton(FIT, "Fit", 40, -1, 0);
    AddSpacer();
    AddButton(GRID, "\uEA71", 40, icons, 0);
    AddSpacer();
    // The play triangle is not in the icon face; the fallback faces draw it.
    AddButton(PLAY, "\u25B6", 40, icons, 0);
    AddButton(CONNECTIONS, "\uE9CB", 40, icons, 0);
    AddButton(NETWORK, "\uE91B", 40, icons, 0);

    mGridMenu = new v::GUIMenu();
    for (const GridItem& item : kGridItems) {
        // The item has to be in the menu before its check is refreshed, because RefreshCheck looks
        // it up by name.
        mGridMenu->AddItemWithShortcut(item.label, "", item.name);
        RefreshCheck(item.name, item.key);
    }
    mSubscriptions += mGridMenu->ItemSelected.Connect(this, &ZBEditorToolbarView::OnMenuOrStepper);

    v::VoidEventArg none;
    // The handler is called by hand for the first time, with an argument it ignores, since a
    // document may already be active before the toolbar starts to listen.
    AttachActiveDocument(nullptr, none);
    RefreshPaste();
    RefreshNetwork();
    mSubscriptions +=
        host.GetActiveDocumentChanged().Connect(this, &ZBEditorToolbarView::AttachActiveDocument);
    mSubscriptions += host.GetClipboardChanged().Connect(this, &ZBEditorToolbarView::UpdatePasteButton);
    mSubscriptions += host.GetEditorNetworkChanged().Connect(this, &ZBEditorToolbarView::UpdateNetworkButton);
    // A host may have no queue. The grid checks then keep the state they were given above, as no
    // change of a setting is announced.
    if (v::NotificationQueue* queue = host.GetEnvironmentQueue())
        mSubscriptions += queue->Connect(this, &ZBEditorToolbarView::OnConfigNotification);
}

ZBEditorToolbarView::~ZBEditorToolbarView() = default;

// Creates a button at the end of the bar and files it under its enum value, which is how the
// refresh methods reach it. All buttons share one handler, so a new one also needs a branch in
// OnCommand.
void ZBEditorToolbarView::AddButton(Button button, const char* label, float width, int32_t font,
                                    int32_t size) {
    auto& view = mBar->Add<v::GUIButton>();
    view.SetWidth(width);
    v::GUILabel* text = view.GetLabel();
    text->SetText(label);
    // Zero is a valid font id, the host's default for icons, so a negative number means no choice
    // of font. For the size, zero is what leaves the label as it is.
    if (font >= 0)
        text->SetFont(font);
    if (size > 0)
        text->SetFontSize(size);
    mSubscriptions += view.Pressed.Connect(this, &ZBEditorToolbarView::OnCommand);
    mButtons[button] = &view;
}

// The spacer is a child of the row like any other, so the row's spacing of 4 applies on both its
// sides: the gap becomes 4 + 5 + 4 = 13 in place of 4.
void ZBEditorToolbarView::AddSpacer() {
    auto& spacer = mBar->Add<v::GUIView>();
    spacer.SetBackgroundColor(v::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    spacer.SetWidth(5);
}

// --- Commands

void ZBEditorToolbarView::ShowMenuBelow(v::GUIMenu& menu, v::GUIButton& button) {
    // The menu opens in the button's own window; a toolbar in no window shows none.
    v::GUI* gui = button.GetGUI();
    if (gui == nullptr)
        return;
    // The button's corner is converted to window coordinates and its size kept, so the popup is
    // placed against the button's whole rectangle and not just a point.
    const v::Rectangle<float>& frame = button.GetFrame();
    const glm::vec2 corner = button.ConvertToGUI({frame.x, frame.y});
    gui->ShowPopup(&menu, &button, v::Rectangle<float>(corner.x, corner.y, frame.w, frame.h), 1, false);
}

bool ZBEditorToolbarView::OnCommand(void* sender, bool& pressed) {
    // The event comes for both going down and letting go. Commands run on the release; the press
    // is merely answered as handled.
    if (pressed)
        return true;
    ZBEditorHost& host = mHost;
    // This is null when no document view is active, so the branches that use it test it first.
    ZBEditorDocumentView* view = mShell.GetActiveDocumentView();
    if (sender == mButtons[UNDO]) {
        mShell.Undo();
    } else if (sender == mButtons[REDO]) {
        mShell.Redo();
    } else if (sender == mButtons[COPY]) {
        mShell.Copy();
    } else if (sender == mButtons[PASTE]) {
        mShell.Paste();
    } else if (sender == mButtons[DELETE]) {
        mShell.Delete();
    } else if (sender == mButtons[CREATE]) {
        // The Create menu belongs to the shell and may have been set up for another place, so it
        // is prepared again on each opening. Old handlers are removed before this one is
        // connected; otherwise one choice could reach several of them. The subscription has its
        // own member, so each opening replaces the last and does not pile up among the others.
        v::GUIMenu* create = mShell.GetCreateMenu();
        create->SetItemVisible("ascend_sep", false);
        create->SetItemVisible("ascend", false);
        create->ItemSelected.RemoveAllHandlers();
        mCreateMenuSubscription = create->ItemSelected.Connect(this, &ZBEditorToolbarView::OnMenuOrStepper);
        ShowMenuBelow(*create, *mButtons[CREATE]);
    } else if (sender == mButtons[ENTER_CONTAINER]) {
        if (view != nullptr)
            view->GetCanvas().EnterContainer();
    } else if (sender == mButtons[EXIT_CONTAINER]) {
        if (view != nullptr)
            view->GetCanvas().ExitContainer();
    } else if (sender == mButtons[ONE_TO_ONE]) {
        // The stepper is not set here; it follows through the document's ZoomChanged event.
        if (ZBDocument* document = mDocument.Get())
            document->SetZoom(1.0f);
    } else if (sender == mButtons[FIT]) {
        if (view != nullptr)
            view->ZoomToFit();
    } else if (sender == mButtons[GRID]) {
        ShowMenuBelow(*mGridMenu, *mButtons[GRID]);
    } else if (sender == mButtons[PLAY]) {
        host.PostNotification(new ZBToggleEditorNotification());
    } else if (sender == mButtons[CONNECTIONS]) {
        host.PostNotification(new ZBConnectionsDialogNotification(""));
    } else if (sender == mButtons[NETWORK]) {
        host.PostNotification(new ZBEditorNetworkDialogNotification());
    }
    return true;
}

bool ZBEditorToolbarView::OnMenuOrStepper(void* sender, v::VoidEventArg& /*arg*/) {
    // The chosen item's label is itself converted to the control type, so the menu's texts must be
    // ones that FromString knows.
    if (sender == mShell.GetCreateMenu()) {
        v::GUIMenu* create = mShell.GetCreateMenu();
        const std::string label = create->GetItemText(create->GetHighlightedItem());
        if (ZBEditorDocumentView* view = mShell.GetActiveDocumentView())
            view->InsertNewControl(ZBControlType::FromString(label), {kInsertAt, kInsertAt});
    } else if (sender == mZoomStepper) {
        // The percent becomes a factor: 150 in the stepper sets a zoom of 1.5.
        if (ZBDocument* document = mDocument.Get())
            document->SetZoom(static_cast<float>(mZoomStepper->GetValue()) * 0.01f);
    } else if (sender == mGridMenu.get()) {
        const int index = mGridMenu->GetHighlightedItem();
        const std::string name = mGridMenu->GetItemName(index);
        for (const GridItem& item : kGridItems) {
            // The new setting is the opposite of the mark now shown. Without a settings store the
            // click changes nothing, and the mark stays as it is.
            if (name == item.name) {
                // The check mark follows when the change notification arrives.
                if (v::Config* config = mHost.GetEnvironmentConfig())
                    config->SetBool(item.key, !mGridMenu->IsItemChecked(index));
            }
        }
    }
    return true;
}

// --- Following the active document

bool ZBEditorToolbarView::AttachActiveDocument(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    // The counted pointer keeps the document alive while the toolbar moves over to it; it may be
    // null when no document is active.
    ZBDocument::Ptr active(mHost.GetEnvironmentDocument(), true);
    mDocument.Reset();
    mDocument.Set(active.get());
    ZBDocument* document = active.get();
    // Assigning new subscriptions lets go of those to the previous document, so its later changes
    // no longer reach the toolbar. Without a document the set is empty.
    mDocumentSubscriptions =
        document == nullptr
            ? v::Subscriptions()
            : v::Subscriptions(
                  document->GetUndoManager().Connect(this, &ZBEditorToolbarView::UpdateUndoButtons),
                  document->GetSelection().Connect(this, &ZBEditorToolbarView::UpdateSelectionButtons),
                  document->ZoomChanged.Connect(this, &ZBEditorToolbarView::UpdateZoomStepper));
    // Nothing announces the state the new document is already in, so it is read once here, after
    // mDocument has been set.
    RefreshSelection();
    RefreshZoom();
    RefreshUndo();
    return false;
}

// Like the handlers after it, this ignores the event's content and reads the state again, so
// several changes in a row end in the right display.
bool ZBEditorToolbarView::UpdateUndoButtons(void* /*sender*/, ZBUndoAction::Type& /*type*/) {
    RefreshUndo();
    return false;
}

bool ZBEditorToolbarView::UpdateSelectionButtons(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    RefreshSelection();
    return false;
}

bool ZBEditorToolbarView::UpdateZoomStepper(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    RefreshZoom();
    return false;
}

bool ZBEditorToolbarView::UpdatePasteButton(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    RefreshPaste();
    return false;
}

bool ZBEditorToolbarView::UpdateNetworkButton(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    RefreshNetwork();
    return false;
}

// Without a document both buttons are disabled.
void ZBEditorToolbarView::RefreshUndo() {
    ZBDocument* document = mDocument.Get();
    mButtons[UNDO]->SetEnabled(document != nullptr && document->GetUndoManager().CanUndo());
    mButtons[REDO]->SetEnabled(document != nullptr && document->GetUndoManager().CanRedo());
}

void ZBEditorToolbarView::RefreshSelection() {
    ZBDocument* document = mDocument.Get();
    const bool selected = document != nullptr && !document->GetSelection().IsEmpty();
    mButtons[COPY]->SetEnabled(selected);
    mButtons[DELETE]->SetEnabled(selected);
    bool canExit = false;
    bool canEnter = false;
    if (document != nullptr) {
        const ZBControl::Ptr container = document->GetCurrentContainer();
        // Leaving needs a current container that is not the root and is itself a group or pager.
        canExit = container != document->GetRoot() && IsGroupOrPager(*container);
        const ZBSelection& selection = document->GetSelection();
        // The count is tested before the first control is read, so an empty selection is never
        // accessed. Two selected groups disable the button, as it would be unclear which to enter.
        canEnter = selection.GetCount() == 1 && IsGroupOrPager(*selection.GetControls().front());
    }
    mButtons[EXIT_CONTAINER]->SetEnabled(canExit);
    mButtons[ENTER_CONTAINER]->SetEnabled(canEnter);
}

// Rounds down to whole percent: a zoom of 1.257 shows as 125. With no document the last number
// stays.
void ZBEditorToolbarView::RefreshZoom() {
    if (ZBDocument* document = mDocument.Get())
        mZoomStepper->SetValue(static_cast<int>(std::floor(document->GetZoom() * 100.0f)));
}

// Follows the clipboard of controls; copied messages do not enable this button.
void ZBEditorToolbarView::RefreshPaste() {
    mButtons[PASTE]->SetEnabled(!mHost.GetControlClipboard().IsEmpty());
}

void ZBEditorToolbarView::RefreshNetwork() {
    v::GUIButton* button = mButtons[NETWORK];
    // The button is coloured while this instance is the server and otherwise takes the style's
    // normal colour, so ending the server role also restores it.
    button->SetBackgroundOff(
        mHost.IsEditorNetworkServer() ? kServerColor : v::GUIStyle::Get().GetColor("button.background.off"));
    button->UpdateColors();
}

// --- Settings

void ZBEditorToolbarView::RefreshCheck(const char* item, const char* key) {
    // A missing settings store and a key never set both give an unchecked item.
    const v::Config* config = mHost.GetEnvironmentConfig();
    const bool checked = config != nullptr && config->GetValue<bool>(key, false);
    mGridMenu->SetItemChecked(mGridMenu->IndexOfItem(item), checked, kCheckIcon);
}

// Completes the path of a grid click: the click writes the setting, and this notification redraws
// the check from the stored value. A change made elsewhere in the application arrives the same
// way, and keys outside the table are ignored.
void ZBEditorToolbarView::OnConfigNotification(v::ConfigNotification* notification) {
    if (notification == nullptr)
        return;
    for (const GridItem& item : kGridItems) {
        if (notification->GetKey() == item.key)
            RefreshCheck(item.name, item.key);
    }
}
