/*
 * Builds the editor shell: a toolbar above a split view, with one tab per open document in the
 * first pane and a side panel or one of two browsers in the second. Tab selection and close
 * requests go to the host by index, so the host's documents and the tabs have to stay in the same
 * order. Editing commands and the arrange, align and distribute notifications go through one
 * helper to the selected tab's document view, and do nothing when there is none. The feedback
 * warning is a single dialog shared by the whole run, governed by a setting that its own checkbox
 * changes.
 */
#include "editor/ZBEditorView.h"

#include "editor/ZBEditorControlSurfaceView.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorHost.h"
#include "editor/ZBEditorToolbarView.h"
#include "editor/ZBFileRequestView.h"
#include "model/ZBControlEnvironment.h"
#include "model/ZBControlType.h"
#include "v_base/v_Role.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUISplitView.h"
#include "v_gui/v_GUIStandardIcon.h"
#include "v_gui/v_GUITabPanel.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_Log.h"
#include "v_settings/v_NotificationQueue.h"

#include <Poco/Exception.h>

#include <algorithm>
#include <vector>

namespace {

const char* const kSplitKey = "general.ui.window.split.1";
// True means the warning is still wanted. A missing key reads as false, so nothing is shown until
// the setting has been turned on.
const char* const kFeedbackKey = "editor.warn.feedback";

// The control types of the Create menu, in their order.
constexpr ZBControlType::Type kCreateTypes[] = {
    ZBControlType::BOX,   ZBControlType::BUTTON, ZBControlType::LABEL,  ZBControlType::TEXT,
    ZBControlType::FADER, ZBControlType::XY,     ZBControlType::RADIAL, ZBControlType::ENCODER,
    ZBControlType::RADAR, ZBControlType::RADIO,  ZBControlType::GROUP,  ZBControlType::PAGER,
    ZBControlType::GRID};

// Folds a missing environment and a missing config into one null result, so callers need a single
// check.
v::Config* GetConfig(const ZBControlEnvironment* environment) {
    return environment != nullptr ? environment->GetConfig() : nullptr;
}

bool ReadFeedbackWarning(const ZBControlEnvironment* environment) {
    v::Config* config = GetConfig(environment);
    return config != nullptr && config->GetValue<bool>(kFeedbackKey, false);
}

// Made on first use and kept for the rest of the run.
ZBDialogWarningFeedback* gFeedbackWarning = nullptr;

} // namespace

// --- Feedback warning

ZBDialogWarningFeedback::ZBDialogWarningFeedback() {
    GetCancelButton()->SetVisible(false);
    GetOtherButton()->SetVisible(false);
    v::GUIView* content = GetContent();
    content->SetHeight(130);
    auto* layout = new v::GUILayoutVertical();
    // Views fill both ways by default. The link and the checkbox override this with fixed heights
    // of 30 and 15, which leaves the rest of the 130 to views that keep the default.
    layout->SetDefaultSizing(v::GUISizing{v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    content->SetLayout(layout);
    GetMessageView()->SetText(
        "The 'Feedback' setting can cause the message to be sent every time it is received. This in turn "
        "can lead to message loops and possible overload. Please make sure that you understand the "
        "implications of this setting:");

    auto& link = content->Add<v::GUIHyperlink>();
    link.SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    link.SetHeight(30);
    link.SetBackgroundColor(v::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    link.SetForegroundColor(v::ColorRGBA(0.6f, 0.6f, 1.0f, 1.0f));
    link.SetTextAlignment(v::GUIAlign{v::GUIAlign::CENTER, v::GUIAlign::START});
    link.SetText("Feedback Documentation\u2197");
    link.SetLink(kManualLink);
    link.SetName("link");

    mCheckbox = &content->Add<v::GUICheckbox>();
    mCheckbox->SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    mCheckbox->SetHeight(15);
    mCheckbox->SetFlag(v::GUIViewFlag::ROUNDED, true);
    mCheckbox->SetText("Don't show again");
    mCheckboxSubscription = mCheckbox->Changed.Connect(this, &ZBDialogWarningFeedback::OnDontShowAgain);
}

ZBDialogWarningFeedback::~ZBDialogWarningFeedback() = default;

// The same dialog is shown again and again, so the box is set from the setting each time it is
// added. The two are opposites: a setting of true leaves "Don't show again" unchecked.
void ZBDialogWarningFeedback::OnAdded() {
    v::GUIDialogAlert::OnAdded();
    mCheckbox->SetChecked(!ReadFeedbackWarning(v::FindRole<const ZBControlEnvironment>(this)));
}

// Stores the choice as soon as the box changes, not when the dialog closes. Checking the box
// writes false, which makes ShowFeedbackWarning return early from then on. Without a config
// nothing is stored.
bool ZBDialogWarningFeedback::OnDontShowAgain(void* sender, v::VoidEventArg& /*arg*/) {
    if (sender == mCheckbox) {
        if (v::Config* config = GetConfig(v::FindRole<const ZBControlEnvironment>(this)))
            config->SetBool(kFeedbackKey, !mCheckbox->IsChecked());
    }
    return true;
}

// --- Construction

ZBEditorView::ZBEditorView(ZBEditorHost& host) : mHost(host) {
    SetBackgroundColor(v::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    auto* layout = new v::GUILayoutVertical();
    // Children take the full width and their own height. The content view below overrides this
    // with FILL, so it gets the height the toolbar leaves.
    layout->SetDefaultSizing(v::GUISizing{v::GUISizing::FILL, v::GUISizing::DEFAULT, 1.0f, 1.0f});
    layout->SetSpacing(0.0f, 1.0f);
    SetLayout(layout);

    // The toolbar gets a reference to a shell that is still being built: the tab panel and the
    // Create menu are made further down, so the toolbar's constructor may keep the reference but
    // not use those parts.
    mToolbar = &Add<ZBEditorToolbarView>(*this);

    mContent = &Add<v::GUIView>();
    mContent->SetName("content");
    mContent->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    auto* stack = new v::GUILayoutStack();
    stack->SetDefaultSizing(v::GUISizing{v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    mContent->SetLayout(stack);

    mSplitView = &mContent->Add<v::GUISplitView>();
    mSplitView->SetVertical(0);
    v::Config* config = host.GetEnvironmentConfig();
    // The setting is a double, the view holds a float. A missing config or key gives 0.
    mSplitView->SetSplit(config != nullptr ? static_cast<float>(config->GetValue<double>(kSplitKey, 0.0))
                                           : 0.0f);
    v::GUIView* first = mSplitView->GetFirstPane();
    first->RemoveAllViews();
    mTabPanel = &first->Add<v::GUITabPanel>();
    mTabPanel->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    mTabPanel->SetBackgroundColor(v::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    mTabPanel->GetTabBar()->SetBackgroundColor(v::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
    mSubscriptions += mTabPanel->SelectionChanged.Connect(this, &ZBEditorView::OnTabSelected);
    mSubscriptions += mTabPanel->TabClose.Connect(this, &ZBEditorView::OnTabCloseRequested);

    // The side area's views come from the host.
    mSidePanel = host.MakeSidePanel(*this);
    mSidePanel->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    mFileBrowser = host.MakeFileBrowser(*this);
    mFileBrowser->SetVisible(false);
    mStockBrowser = host.MakeStockBrowser(*this);
    mStockBrowser->SetVisible(false);
    // The browsers share the second pane with the side panel; one of the three shows.
    v::GUIView* second = mSplitView->GetSecondPane();
    second->RemoveAllViews();
    // The two browsers were hidden above, so the side panel is the one that shows at first.
    // ShowSideView later keeps it to one.
    for (v::GUIView* view : {mSidePanel.get(), mFileBrowser.get(), mStockBrowser.get()})
        second->AddView(view);

    mCreateMenu = new v::GUIMenu();
    mCreateMenu->AddItemWithShortcut("Create...", "", "");
    // The first item only serves as a heading, so it is disabled and cannot be chosen.
    mCreateMenu->SetItemEnabled(0, false);
    mCreateMenu->AddSeparator("");
    for (ZBControlType::Type type : kCreateTypes)
        mCreateMenu->AddItemWithShortcut(ZBControlType::ToString(type), "", "");
    // This separator and the exit item carry names because they are shown and hidden by name. They
    // belong together: showing only one would leave a stray line or an undivided item.
    mCreateMenu->AddSeparator("ascend_sep");
    mCreateMenu->AddItemWithShortcut("Exit Container", "", "ascend");
    mCreateMenu->SetItemVisible("ascend_sep", false);
    mCreateMenu->SetItemVisible("ascend", false);

    // Without a queue the shell still works, but arrange, align and distribute notifications do
    // not reach it.
    if (v::NotificationQueue* queue = host.GetEnvironmentQueue()) {
        mSubscriptions += queue->Connect(this, &ZBEditorView::OnArrangeNotification);
        mSubscriptions += queue->Connect(this, &ZBEditorView::OnAlignNotification);
        mSubscriptions += queue->Connect(this, &ZBEditorView::OnDistributeNotification);
    }
}

// The subscriptions are dropped before the members and child views go, so that an event fired
// during teardown does not reach a handler that uses them.
ZBEditorView::~ZBEditorView() {
    mSubscriptions.Clear();
    mTabSubscriptions.clear();
}

// --- Document tabs

size_t ZBEditorView::GetTabCount() const {
    return mTabPanel->GetTabCount();
}

// Null when the tab shows some other kind of view, so callers have to test the result.
ZBEditorDocumentView* ZBEditorView::GetDocumentView(size_t index) const {
    return dynamic_cast<ZBEditorDocumentView*>(mTabPanel->GetTabView(index));
}

ZBEditorDocumentView* ZBEditorView::GetActiveDocumentView() {
    const int selected = mTabPanel->GetSelectedIndex();
    // A negative index means that no tab is selected. It has to be caught before the cast, which
    // would turn -1 into a huge index.
    return selected < 0 ? nullptr : GetDocumentView(static_cast<size_t>(selected));
}

// Appends a tab for the document without selecting it here. A null document throws before anything
// has been added, so the tabs stay as they were.
void ZBEditorView::OpenDocument(const ZBDocument::Ptr& document) {
    ZBDocument* shown = const_cast<ZBDocument*>(document.get());
    if (shown == nullptr)
        throw Poco::NullPointerException("ZBEditorView::OpenDocument");
    ZBEditorDocumentView::Ptr view(new ZBEditorDocumentView(document, mHost));
    mTabPanel->AddTab(shown->GetName(), view.get());

    v::GUITabBar* bar = mTabPanel->GetTabBar();
    // The new tab's header is the last button of the bar. Headers and tabs share their indices,
    // which UpdateCloseButtons and OnCloseButton rely on.
    v::GUIButton* header = bar->GetButton(bar->GetCount() - 1);
    auto* headerLayout = new v::GUILayoutHorizontal();
    headerLayout->SetDefaultSizing(v::GUISizing{v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    header->SetLayout(headerLayout);
    // The tab bar may be shown scaled: the button is set up before it is linked.
    auto& close = header->AddBuilt<v::GUIButton>([](v::GUIButton& button) {
        // UpdateCloseButtons and OnCloseButton find the button by this name; renaming it here
        // alone would break both.
        button.SetName("close");
        button.SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
        button.SetWidth(18);
        button.SetFlag(v::GUIViewFlag::SHADING, false);
        button.SetBackgroundOff(v::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
        button.SetBackgroundOn(v::ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
        button.UpdateColors();
        auto& cross = button.Add<v::GUIStandardIcon>(7);
        cross.SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1.0f, 1.0f);
        cross.SetSize(5, 5);
        cross.SetMargins(3, 3, 3, 3);
    });

    // Keyed by the view, so that CloseDocumentTab can drop exactly this tab's connections. The
    // document may be held elsewhere and outlive its tab.
    mTabSubscriptions[view.get()] =
        v::Subscriptions(close.Pressed.Connect(this, &ZBEditorView::OnCloseButton),
                         shown->MetaChanged.Connect(this, &ZBEditorView::OnDocumentChanged));
    UpdateCloseButtons();
}

// Removes only the tab; closing the document is the host's part. An index out of range is ignored.
void ZBEditorView::CloseDocumentTab(size_t index) {
    if (index >= GetTabCount())
        return;
    // Must come before RemoveTab, while the index still names this tab. With three tabs, once tab
    // 1 is removed index 1 is the former tab 2, and its subscriptions would be erased instead.
    mTabSubscriptions.erase(GetDocumentView(index));
    mTabPanel->RemoveTab(index);
    UpdateCloseButtons();
}

void ZBEditorView::SelectDocumentTab(size_t index) {
    if (index >= GetTabCount())
        return;
    mTabPanel->SelectTab(static_cast<int>(index));
    // The canvas is focused in the shell's own window, whichever window that is.
    if (v::GUI* gui = GetGUI()) {
        if (ZBEditorDocumentView* view = GetDocumentView(index))
            gui->SetFocus(&view->GetCanvas());
    }
    UpdateCloseButtons();
}

void ZBEditorView::UpdateTabTitles() {
    for (size_t i = 0; i < GetTabCount(); ++i) {
        ZBEditorDocumentView* view = GetDocumentView(i);
        ZBDocument* document = view != nullptr ? view->GetDocument() : nullptr;
        if (document != nullptr)
            mTabPanel->SetTabTitle(i, document->GetName());
    }
}

// Shows the close button on the selected header only. With no selection the index is negative,
// matches no header, and all are hidden. A header without the button, such as one OpenDocument has
// not yet furnished, is skipped.
void ZBEditorView::UpdateCloseButtons() {
    const std::vector<v::GUIView*>& headers = mTabPanel->GetTabBar()->GetButtons();
    const int selected = mTabPanel->GetSelectedIndex();
    for (size_t i = 0; i < headers.size(); ++i) {
        if (v::GUIView* close = headers[i]->FindView("close"))
            close->SetVisible(static_cast<int>(i) == selected);
    }
}

bool ZBEditorView::OnTabSelected(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    const int selected = mTabPanel->GetSelectedIndex();
    // When nothing is selected, the host's active document is left as it is.
    if (selected >= 0)
        mHost.SetActiveDocument(static_cast<size_t>(selected));
    UpdateCloseButtons();
    return true;
}

bool ZBEditorView::OnTabCloseRequested(void* /*sender*/, std::uint64_t& index) {
    mHost.CloseDocument(static_cast<size_t>(index));
    return true;
}

// Acts on the release, not the press. The index is looked up at the click and not stored with the
// button, because closing an earlier tab shifts the later ones.
bool ZBEditorView::OnCloseButton(void* sender, bool& pressed) {
    if (pressed)
        return true;
    const std::vector<v::GUIView*>& headers = mTabPanel->GetTabBar()->GetButtons();
    for (size_t i = 0; i < headers.size(); ++i) {
        if (headers[i]->FindView("close") == sender) {
            mHost.CloseDocument(i);
            // The loop has to end here: closing the document may remove a header from the very
            // list being walked.
            break;
        }
    }
    return true;
}

// Any document's change refreshes all titles, so the sender need not be matched to its tab.
bool ZBEditorView::OnDocumentChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    UpdateTabTitles();
    return false;
}

// --- Editing commands

template <typename Call>
bool ZBEditorView::Forward(Call call) {
    // The result says whether a view received the command, not whether the command changed
    // anything. Copy, Paste and Cut use it to decide whether to announce a clipboard change.
    ZBEditorDocumentView* view = GetActiveDocumentView();
    if (view == nullptr)
        return false;
    // The view stays alive through the command, whatever the command does to the tabs.
    const ZBEditorDocumentView::Ptr keep(view, true);
    call(*view);
    return true;
}

void ZBEditorView::FireClipboardChanged() {
    mHost.GetClipboardChanged().Notify(this);
}

void ZBEditorView::Undo() {
    Forward([](ZBEditorDocumentView& view) { view.Undo(); });
}

void ZBEditorView::Redo() {
    Forward([](ZBEditorDocumentView& view) { view.Redo(); });
}

void ZBEditorView::SelectAll() {
    Forward([](ZBEditorDocumentView& view) { view.SelectAll(); });
}

void ZBEditorView::Delete() {
    Forward([](ZBEditorDocumentView& view) { view.Delete(); });
}

void ZBEditorView::Copy() {
    if (Forward([](ZBEditorDocumentView& view) { view.Copy(); }))
        FireClipboardChanged();
}

void ZBEditorView::Paste() {
    if (Forward([](ZBEditorDocumentView& view) { view.Paste(); }))
        FireClipboardChanged();
}

void ZBEditorView::Cut() {
    if (Forward([](ZBEditorDocumentView& view) { view.Cut(); }))
        FireClipboardChanged();
}

// The message commands hand the kind on unchecked and, unlike Copy, Paste and Cut, send no
// clipboard event.
void ZBEditorView::CopyMessages(int kind) {
    Forward([kind](ZBEditorDocumentView& view) { view.CopyMessages(kind); });
}

void ZBEditorView::PasteMessages(int kind) {
    Forward([kind](ZBEditorDocumentView& view) { view.PasteMessages(kind); });
}

void ZBEditorView::CutMessages(int kind) {
    Forward([kind](ZBEditorDocumentView& view) { view.CutMessages(kind); });
}

void ZBEditorView::DeleteMessages(int kind) {
    Forward([kind](ZBEditorDocumentView& view) { view.DeleteMessages(kind); });
}

void ZBEditorView::OnArrangeNotification(ZBArrangeNotification* notification) {
    if (notification == nullptr)
        return;
    // Kinds 0 to 3 run from the very front to the very back; other values are ignored.
    switch (notification->GetKind()) {
    case 0:
        Forward([](ZBEditorDocumentView& view) { view.BringToFront(); });
        break;
    case 1:
        Forward([](ZBEditorDocumentView& view) { view.MoveForward(); });
        break;
    case 2:
        Forward([](ZBEditorDocumentView& view) { view.MoveBackward(); });
        break;
    case 3:
        Forward([](ZBEditorDocumentView& view) { view.SendToBack(); });
        break;
    default:
        break;
    }
}

void ZBEditorView::OnAlignNotification(ZBAlignNotification* notification) {
    if (notification == nullptr)
        return;
    // Six kinds map to two commands that each take 1 to 3. Kinds 0 to 2 are horizontal, so 0
    // becomes 1; kinds 3 to 5 are vertical, so 4 becomes 2. Others are ignored.
    const int kind = notification->GetKind();
    if (kind >= 0 && kind <= 2)
        Forward([kind](ZBEditorDocumentView& view) { view.AlignHorizontal(kind + 1); });
    else if (kind >= 3 && kind <= 5)
        Forward([kind](ZBEditorDocumentView& view) { view.AlignVertical(kind - 2); });
}

void ZBEditorView::OnDistributeNotification(ZBDistributeNotification* notification) {
    if (notification == nullptr)
        return;
    const int direction = notification->GetKind();
    if (direction == 0 || direction == 1)
        Forward([direction](ZBEditorDocumentView& view) { view.Distribute(direction); });
}

// --- Side area and view state

void ZBEditorView::RefreshPanel() {
    mHost.RebuildSidePanel(*mSidePanel);
}

// Showing one view hides the other two. A pointer that is none of the three would hide them all.
void ZBEditorView::ShowSideView(v::GUIView* shown) {
    for (v::GUIView* view : {mSidePanel.get(), mFileBrowser.get(), mStockBrowser.get()})
        view->SetVisible(view == shown);
}

// Hiding the file browser brings back the side panel, even if the stock browser was showing;
// ShowStockBrowser works the same way.
void ZBEditorView::ShowFileBrowser(bool show) {
    ShowSideView(show ? mFileBrowser.get() : mSidePanel.get());
}

void ZBEditorView::ShowStockBrowser(bool show) {
    ShowSideView(show ? mStockBrowser.get() : mSidePanel.get());
}

// The browser is made visible first. The request is passed on only if the host's browser is a
// ZBFileRequestView; any other kind is merely shown.
void ZBEditorView::ShowFileOpen(int32_t fileKind, const v::RefPtr<ZBFileNotification>& request) {
    ShowFileBrowser(true);
    if (auto* browser = dynamic_cast<ZBFileRequestView*>(mFileBrowser.get()))
        browser->ShowOpen(fileKind, request);
}

void ZBEditorView::ShowFileSave(int32_t fileKind, const std::string& name,
                                const v::RefPtr<ZBFileNotification>& request) {
    ShowFileBrowser(true);
    if (auto* browser = dynamic_cast<ZBFileRequestView*>(mFileBrowser.get()))
        browser->ShowSave(fileKind, name, request);
}

void ZBEditorView::SaveSplitPosition() {
    if (v::Config* config = mHost.GetEnvironmentConfig()) {
        // The view keeps the ratio as a float: a stored double that rounds to it is unchanged.
        const float split = mSplitView->GetSplit();
        // The default of -1 is no valid ratio, so a missing key counts as changed and the position
        // is written.
        if (static_cast<float>(config->GetValue<double>(kSplitKey, -1.0)) != split)
            config->SetDouble(kSplitKey, static_cast<double>(split));
    }
    // Runs even without a config, since the host saves the panel's state itself.
    mHost.SaveSidePanelState(*mSidePanel);
}

// Null until the warning is first shown. Afterwards it stays set, so a non-null result does not
// mean that the dialog is open.
ZBDialogWarningFeedback* ZBEditorView::GetFeedbackWarning() {
    return gFeedbackWarning;
}

// Both the setting and the window come from the calling view, so a view outside any window shows
// nothing. The dialog is made only after both checks, so a run that never warns never builds it.
void ZBEditorView::ShowFeedbackWarning(const v::GUIView& from) {
    if (!ReadFeedbackWarning(v::FindRole<const ZBControlEnvironment>(&from)))
        return;
    v::GUI* gui = from.GetGUI();
    if (gui == nullptr)
        return;
    if (gFeedbackWarning == nullptr)
        gFeedbackWarning = new ZBDialogWarningFeedback();
    gui->ShowModal(gFeedbackWarning, false, true);
}
