// The application object's commands: the standard notifications, the application's own command
// notifications, the dialogs they open, the shared error dialog, the screenshot export and the
// Escape key of the main window. Editing commands act only in EDITOR mode; undo, redo, select
// all, delete and the clipboard go to a focused text field first. Main thread only.

#include "shell/Zub.h"

#include "document/ZBDocument.h"
#include "editor/ZBEditorControlSurfaceView.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorView.h"
#include "files/ZBFileNotification.h"
#include "shell/ZBEditorAppHost.h"
#include "shell/ZBOptionsAppHost.h"
#include "shell/ZBRootView.h"
#include "surface/ZBControlSurfaceView.h"
#include "v_base/v_File.h"
#include "v_display/v_Redraw.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUITabPanel.h"
#include "v_settings/v_Log.h"
#include "v_settings/v_NotificationQueue.h"
#include "v_system/v_Platform.h"

#include <Poco/DateTimeFormatter.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/LocalDateTime.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The program's web site; the manual lives under it.
constexpr const char* kWebAddress = "https://sondrell.app";
// Joined to the site address without a separator, so the leading slash has to stay.
constexpr const char* kManualPath = "/sondrell/manual";

// The file kind of export dialogs: no filter.
constexpr int32_t kNoFileKind = 0;
// Most " (n)" suffixes tried for a screenshot name before giving up.
constexpr int kMaxScreenshotSuffix = 1000;

// The kind names of the mapping overview's tabs in exported file names.
std::string MappingKindText(int tab) {
    // Tab 0 and unknown indices share the default, so the name has a kind part whatever tab is
    // given: a document "Live" on tab 1 is offered as "Live-osc.csv".
    switch (tab) {
    case 1:
        return "osc";
    case 2:
        return "local";
    case 3:
        return "gamepad";
    default:
        return "midi";
    }
}

} // namespace

// --- Registration

void Zub::RegisterCommandHandlers() {
    // Once: a second registration replaces the first.
    v::NotificationQueue* queue = GetNotificationQueue();
    // An application command reaches its handler only through a Connect entry here. Assigning the
    // new set to the member is what drops the earlier one.
    mCommandSubscriptions = v::Subscriptions(
        queue->Connect(this, &Zub::OnFileMenuNotification),
        queue->Connect(this, &Zub::OnStockMenuNotification),
        queue->Connect(this, &Zub::OnFileErrorNotification), queue->Connect(this, &Zub::OnExportNotification),
        queue->Connect(this, &Zub::OnMappingOverviewDialogNotification),
        queue->Connect(this, &Zub::OnFontViewerDialogNotification),
        queue->Connect(this, &Zub::OnRoutingDialogNotification),
        queue->Connect(this, &Zub::OnCommentsDialogNotification),
        queue->Connect(this, &Zub::OnEditorNetworkDialogNotification),
        queue->Connect(this, &Zub::OnSelectNoneNotification),
        queue->Connect(this, &Zub::OnSelectNextNotification),
        queue->Connect(this, &Zub::OnSelectPrevNotification), queue->Connect(this, &Zub::OnGroupNotification),
        queue->Connect(this, &Zub::OnUngroupNotification),
        queue->Connect(this, &Zub::OnMessageClipboardNotification));
}

// --- Dialogs

ZBDocumentViewSource Zub::ActiveDocumentViewSource() {
    // The view is looked up at each call, not when the dialog is built, so a dialog kept across
    // tab changes follows the active document. The closure captures this and must not outlive the
    // application object. Callers have to expect null.
    return [this]() -> ZBEditorDocumentView* {
        return mEditorView ? mEditorView->GetActiveDocumentView() : nullptr;
    };
}

v::GUI* Zub::GetMainWindowGUI() const {
    // Before the main window is set, the first display stands in for it. With no display the
    // result is null, which every caller has to handle.
    if (mMainDisplay != nullptr)
        return mMainDisplay->GetGUI();
    const std::vector<v::Display*> displays = GetDisplays();
    return displays.empty() ? nullptr : displays.front()->GetGUI();
}

// Takes a plain pointer: the dialogs stay owned by the members that built them and are shown again
// later. Without a window the request is dropped, not kept for later.
void Zub::ShowDialog(v::GUIView* dialog) {
    if (v::GUI* gui = GetMainWindowGUI()) {
        gui->ShowModal(dialog, false, true);
    } else {
        poco_debug(mLogger, "No main window to show a dialog on");
    }
}

// The text is logged before the dialog is tried, so it is recorded even when there is no window.
// One dialog serves all errors: a second error replaces the text of the first, even if that one is
// still showing.
void Zub::ShowErrorDialog(const std::string& text) {
    poco_error(mLogger, text);
    if (!mErrorDialog) {
        mErrorDialog = new v::GUIDialogAlert();
        mErrorDialog->SetTitle("Error");
        // An error leaves nothing to choose, so only the OK button stays visible.
        mErrorDialog->GetCancelButton()->SetVisible(false);
        mErrorDialog->GetOtherButton()->SetVisible(false);
    }
    mErrorDialog->GetMessageView()->SetText(text);
    ShowDialog(mErrorDialog.get());
}

// Built once and reused like the error dialog, but the text is not logged; a caller that wants a
// record must write it itself.
void Zub::ShowWarningDialog(const std::string& text) {
    if (!mWarningDialog) {
        mWarningDialog = new v::GUIDialogAlert();
        mWarningDialog->SetTitle("Warning");
        mWarningDialog->GetContent()->SetHeight(85.0f);
        mWarningDialog->GetCancelButton()->SetVisible(false);
        mWarningDialog->GetOtherButton()->SetVisible(false);
    }
    mWarningDialog->GetMessageView()->SetText(text);
    ShowDialog(mWarningDialog.get());
}

void Zub::OnAboutNotification(v::AboutNotification* /*notification*/) {
    if (!mAboutView)
        mAboutView = new ZBAboutView(
            {GetAppName(), GetAppVersionString(), [this]() { return GetSystemInfo(); }, GetIconFont()});
    ZBAboutView* about = mAboutView.get();
    // The view is kept between showings and would otherwise reopen on the tab last looked at.
    about->GetTabPanel()->SelectTab(0);
    ShowDialog(about);
}

void Zub::OnPreferencesNotification(v::PreferencesNotification* notification) {
    // The host holds nothing and outlives every dialog.
    static ZBOptionsAppHost host;
    if (!mOptionsView)
        mOptionsView = new ZBOptionsView(host, mEditorHost.get());
    ZBOptionsView* options = mOptionsView.get();
    // The notification's text names the page to open. A null notification or an empty text leaves
    // the page as it was when the dialog was last used.
    if (notification != nullptr && !notification->GetText().empty())
        options->SelectPage(notification->GetText());
    ShowDialog(options);
}

void Zub::OnMappingOverviewDialogNotification(ZBMappingOverviewDialogNotification* /*notification*/) {
    // The CSV export reads the current tab and the rows from this object, so it can do nothing
    // until the overview has been opened once.
    if (!mMappingOverview)
        mMappingOverview = new ZBDialogMappingOverview(ActiveDocumentViewSource());
    ShowDialog(mMappingOverview.get());
}

void Zub::OnFontViewerDialogNotification(ZBFontViewerDialogNotification* /*notification*/) {
    // The interface face and the monospaced face, in the order of mFontIds.
    if (!mFontViewer)
        mFontViewer = new ZBDialogFontViewer(mEditorHost.get(), mFontIds[0], mFontIds[3]);
    ShowDialog(mFontViewer.get());
}

void Zub::OnRoutingDialogNotification(ZBRoutingDialogNotification* /*notification*/) {
    if (!mRoutingDialog)
        mRoutingDialog = new ZBDialogRouting(GetIconFont(), ActiveDocumentViewSource());
    ShowDialog(mRoutingDialog.get());
}

void Zub::OnCommentsDialogNotification(ZBCommentsDialogNotification* /*notification*/) {
    if (!mCommentsDialog)
        mCommentsDialog = new ZBDialogComments(GetIconFont());
    ShowDialog(mCommentsDialog.get());
}

void Zub::OnEditorNetworkDialogNotification(ZBEditorNetworkDialogNotification* /*notification*/) {
    // The network state is dereferenced here, so it must exist before the dialog is first asked
    // for.
    if (!mEditorNetworkView)
        mEditorNetworkView = new ZBEditorNetworkView(*mEditorNetworkState, mEditorHost.get());
    ShowDialog(mEditorNetworkView.get());
}

// Lets code that only has the queue report an error; the text gets the same log entry and dialog
// as a direct call.
void Zub::OnFileErrorNotification(ZBFileErrorNotification* notification) {
    if (notification != nullptr)
        ShowErrorDialog(notification->GetText());
}

// --- Standard commands

bool Zub::TextFieldTakes(v::GUI* gui, const v::Notification& notification) {
    // True means the window's GUI consumed the command, and the caller must then leave the
    // document alone. A missing GUI counts as not consumed.
    return gui != nullptr && gui->OnNotification(notification);
}

void Zub::OnNewNotification(v::NewNotification* /*notification*/) {
    if (mEditor)
        NewDocument();
}

// The text field is asked before the mode is tested, so undo in a field also works outside EDITOR
// mode. Redo, select all and delete keep the same order.
void Zub::OnUndoNotification(v::UndoNotification* notification) {
    if (notification == nullptr || TextFieldTakes(GetMainWindowGUI(), *notification))
        return;
    if (mEditor && mEditorView)
        mEditorView->Undo();
}

void Zub::OnRedoNotification(v::RedoNotification* notification) {
    if (notification == nullptr || TextFieldTakes(GetMainWindowGUI(), *notification))
        return;
    if (mEditor && mEditorView)
        mEditorView->Redo();
}

void Zub::OnSelectAllNotification(v::SelectAllNotification* notification) {
    if (notification == nullptr || TextFieldTakes(GetMainWindowGUI(), *notification))
        return;
    if (mEditor && mEditorView)
        mEditorView->SelectAll();
}

// Asking the field first matters most here: otherwise Delete pressed while typing would go to the
// editor's selection instead of the text.
void Zub::OnDeleteNotification(v::DeleteNotification* notification) {
    if (notification == nullptr || TextFieldTakes(GetMainWindowGUI(), *notification))
        return;
    if (mEditor && mEditorView)
        mEditorView->Delete();
}

void Zub::OnClipboardNotification(v::ClipboardNotification* notification) {
    if (notification == nullptr)
        return;
    // The clipboard follows the window last made current, which may be the log window.
    v::Display* current = v::Display::GetCurrent();
    if (TextFieldTakes(current != nullptr ? current->GetGUI() : nullptr, *notification))
        return;
    // Once the field has declined, the command goes to the editor view, whichever window was
    // current.
    if (!mEditor || !mEditorView)
        return;
    switch (notification->GetAction()) {
    case v::ClipboardNotification::COPY:
        mEditorView->Copy();
        break;
    case v::ClipboardNotification::PASTE:
        mEditorView->Paste();
        break;
    case v::ClipboardNotification::CUT:
        mEditorView->Cut();
        break;
    default:
        break;
    }
}

void Zub::OnHelpNotification(v::HelpNotification* /*notification*/) {
    v::OpenURL(std::string(kWebAddress) + kManualPath);
}

void Zub::OnContactNotification(v::ContactNotification* notification) {
    v::App::OnContactNotification(notification);
}

// --- Editing commands

void Zub::OnSelectNoneNotification(ZBSelectNoneNotification* /*notification*/) {
    if (mEditor && mEditorView) {
        // The editor view can exist without an active document view, so both are tested. The next
        // four commands follow the same pattern.
        if (ZBEditorDocumentView* view = mEditorView->GetActiveDocumentView())
            view->ClearSelection();
    }
}

void Zub::OnSelectNextNotification(ZBSelectNextNotification* /*notification*/) {
    if (mEditor && mEditorView) {
        if (ZBEditorDocumentView* view = mEditorView->GetActiveDocumentView())
            view->SelectNext();
    }
}

void Zub::OnSelectPrevNotification(ZBSelectPrevNotification* /*notification*/) {
    if (mEditor && mEditorView) {
        if (ZBEditorDocumentView* view = mEditorView->GetActiveDocumentView())
            view->SelectPrevious();
    }
}

void Zub::OnGroupNotification(ZBGroupNotification* /*notification*/) {
    if (mEditor && mEditorView) {
        if (ZBEditorDocumentView* view = mEditorView->GetActiveDocumentView())
            view->Group();
    }
}

void Zub::OnUngroupNotification(ZBUngroupNotification* /*notification*/) {
    if (mEditor && mEditorView) {
        if (ZBEditorDocumentView* view = mEditorView->GetActiveDocumentView())
            view->Ungroup();
    }
}

void Zub::OnMessageClipboardNotification(ZBMessageClipboardNotification* notification) {
    if (notification == nullptr || !mEditor || !mEditorView)
        return;
    // The kind is passed through untouched; the action alone picks the operation: 0 copies, 1
    // pastes, 2 cuts and 3 deletes. Unlike the ordinary clipboard command, this one does not ask a
    // text field first.
    const int kind = notification->GetKind();
    switch (notification->GetAction()) {
    case 0:
        mEditorView->CopyMessages(kind);
        break;
    case 1:
        mEditorView->PasteMessages(kind);
        break;
    case 2:
        mEditorView->CutMessages(kind);
        break;
    case 3:
        mEditorView->DeleteMessages(kind);
        break;
    default:
        break;
    }
}

// Escape has two uses, tried in order: end a running pick, else clear the selection. Every path
// returns false, even when something was done.
bool Zub::OnKey(void* /*sender*/, v::Display::KeyEventData& key) {
    // Presses only: the release of the Escape that ended a pick must not clear the selection.
    if (key.key != v::Key::ESCAPE || key.action == 0)
        return false;
    v::RefPtr<ZBDocument> document = GetActiveDocument();
    // Tested before the mode, so a pick can be ended outside EDITOR mode too. Returning at once
    // keeps the selection: the first Escape ends the pick and a second press may clear the
    // selection.
    if (document && document->IsPickingLocalTarget()) {
        document->SetLocalMessageTarget(nullptr);
        return false;
    }
    if (!mEditor || !mEditorView)
        return false;
    v::GUI* gui = GetMainWindowGUI();
    v::GUIView* focused = gui != nullptr ? gui->GetFocusedView() : nullptr;
    // Only the editor's control surface gives up its selection. With the focus in another view,
    // such as a text field, Escape leaves the selected controls as they are.
    if (focused != nullptr && dynamic_cast<ZBEditorControlSurfaceView*>(focused) != nullptr) {
        if (ZBEditorDocumentView* view = mEditorView->GetActiveDocumentView())
            view->ClearSelection();
    }
    return false;
}

// --- Exports

void Zub::OnExportNotification(ZBExportNotification* notification) {
    if (notification == nullptr)
        return;
    v::RefPtr<ZBDocument> document = GetActiveDocument();
    switch (notification->GetKind()) {
    case 0:
        // The picture is taken from the next frame, which is drawn for it.
        mScreenshotRequested = true;
        // Setting the flag draws nothing by itself; without this an idle window could leave the
        // request waiting.
        v::RequestRedraw();
        break;
    case 1: {
        if (!document)
            return;
        // Nothing is written yet. The chosen path comes back in OnFileNotification, which finds
        // the property set below and exports instead of saving, so the document keeps its own file
        // path.
        auto* request =
            new ZBFileNotification(v::FileNotification::SAVE, document->GetName() + ".xml", kNoFileKind);
        request->SetProperty("export_xml", true);
        PostNotification(request);
        break;
    }
    case 2: {
        // The open tab decides the kind in the suggested name. The rows are produced only when the
        // path comes back, from the overview as it is then.
        if (!document || !mMappingOverview)
            return;
        auto* request = new ZBFileNotification(
            v::FileNotification::SAVE,
            document->GetName() + "-" + MappingKindText(mMappingOverview->GetCurrentTab()) + ".csv",
            kNoFileKind);
        request->SetProperty("export_csv", true);
        PostNotification(request);
        break;
    }
    default:
        break;
    }
}

// Reads and clears in one step, so one request yields one picture: the first call returns true,
// the next false until another export is asked for.
bool Zub::TakeScreenshotRequest() {
    const bool requested = mScreenshotRequested;
    mScreenshotRequested = false;
    return requested;
}

void Zub::ExportScreenshot() {
    v::RefPtr<ZBDocument> document = GetActiveDocument();
    if (!document)
        return;
    // The picture is the document's root frame at the window's content scale; the play view
    // reads it back at factor 1 whatever the window shows.
    const float scale = mMainDisplay != nullptr ? mMainDisplay->GetScale() : 1.0f;
    const v::Rectangle<float> frame =
        document->GetRoot() ? document->GetRoot()->GetFrame() : v::Rectangle<float>();
    // Cuts the length to whole units, scales it and cuts again: 333.9 at scale 1.5 becomes 333,
    // then 499.5, then 499. The clamps keep both casts within range and turn negative lengths into
    // 0. The result must match the picture's real size, or WriteScreenshot rejects it.
    const auto side = [scale](float length) {
        const double pixels =
            std::trunc(static_cast<double>(static_cast<int64_t>(std::clamp(length, -1e9f, 1e9f))) * scale);
        return static_cast<int>(std::clamp(pixels, 0.0, 1e9));
    };
    std::vector<uint8_t> pixels;
    // Without a play view the buffer stays empty, and WriteScreenshot then reports that there is
    // no picture.
    if (mControlSurfaceView) {
        const std::vector<v::Display*> displays = GetDisplays();
        pixels = mControlSurfaceView->Screenshot(1.0f, displays.empty() ? nullptr : displays.front());
    }
    WriteScreenshot(pixels, side(frame.w), side(frame.h));
}

// Returns the path written, or an empty string after telling the user why it failed.
std::string Zub::WriteScreenshot(const std::vector<uint8_t>& pixels, int width, int height) {
    // The encoder trusts the sides it is given, so the buffer must hold exactly four bytes per
    // pixel: 800 x 600 needs 1,920,000. The product is formed in size_t because large sides would
    // overflow an int.
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        poco_error_f3(mLogger, "Screenshot: no picture to write (%z bytes for %d x %d)", pixels.size(), width,
                      height);
        ShowErrorDialog("The screenshot could not be taken.");
        return std::string();
    }
    const std::string folder = GetDocPath();
    // The time uses dots because Windows does not allow colons in file names.
    const std::string stamp = Poco::DateTimeFormatter::format(Poco::LocalDateTime(), "%Y-%m-%d at %H.%M.%S");
    std::string path;
    std::string reason;
    try {
        Poco::File(folder).createDirectories();
        const std::string base = v::JoinPath(folder, "Sondrell " + stamp);
        // Handles several pictures within one second: the plain name is tried first, then " (2)",
        // " (3)" and so on. The loop ends at the first free name.
        for (int n = 1; n <= kMaxScreenshotSuffix && path.empty(); ++n) {
            const std::string candidate = n == 1 ? base + ".png" : Poco::format("%s (%d).png", base, n);
            if (!Poco::File(candidate).exists())
                path = candidate;
        }
        if (path.empty())
            reason = "every name is taken";
    } catch (const Poco::Exception& e) {
        // Creating the folder or testing a name can throw. The path is then still empty, so the
        // code skips the encoding and goes on to the error report.
        reason = e.displayText();
    }
    if (!path.empty()) {
        // Encoding waits until a free name is known. From here each failure fills in the reason
        // and falls through to the shared report below.
        const std::unique_ptr<v::ByteBuffer> png = v::EncodePNG(pixels.data(), width, height, 4);
        if (!png || png->empty()) {
            reason = "the picture could not be encoded";
        } else if (v::ReplaceFile(path, std::string(png->begin(), png->end()), reason)) {
            return path;
        }
    }
    // When no name was found there is no file to mention, so the message shows the folder.
    const std::string shown = path.empty() ? folder : path;
    poco_error_f2(mLogger, "Cannot write the screenshot '%s': %s", shown, reason);
    ShowErrorDialog(Poco::format("The screenshot could not be saved to '%s'.\n%s", shown, reason));
    return std::string();
}
