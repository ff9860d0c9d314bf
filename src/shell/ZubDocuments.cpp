// The application object's documents: the list and its active index, opening, saving and closing,
// the file requests that go through the platform's dialogs, and the unsaved-changes prompt that
// carries a close or a quit across loop turns. Main thread only.

#include "shell/Zub.h"

#include "document/ZBDocument.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorView.h"
#include "files/ZBDocumentLoader.h"
#include "files/ZBDocumentLoaderLegacy.h"
#include "files/ZBFileNotification.h"
#include "files/ZBFileTypes.h"
#include "files/ZBStockLayouts.h"
#include "shell/ZBEditorAppHost.h"
#include "shell/ZBMenubar.h"
#include "v_base/v_File.h"
#include "v_base/v_Scope.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_settings/v_Log.h"
#include "v_settings/v_NotificationQueue.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/Path.h>
#include <Poco/String.h>

#include <algorithm>

namespace {

// One text covers every failed load, including a file whose extension LoadDocument does not know,
// since all of them end in an empty list.
constexpr const char* kOpenErrorText =
    "Error opening document.\nThe file might be corrupted or can't be accessed.";
// The file kind whose dialog filter shows layouts.
constexpr int32_t kLayoutFileKind = 2;
// Completes the name suggested when a document has to be saved through the dialog.
constexpr const char* kDocumentExtension = ".sndr";

// The path made absolute, so two spellings of one file compare equal.
std::string AbsolutePath(const std::string& path) {
    try {
        Poco::Path absolute(path);
        absolute.makeAbsolute();
        return absolute.toString();
    } catch (const Poco::Exception& e) {
        // A path that cannot be parsed is returned as given, so the caller can still try it and
        // gets its error from the loader.
        poco_debug_f2(v::GetLogger("zb"), "Cannot make '%s' absolute: %s", path, e.displayText());
        return path;
    }
}

} // namespace

// --- Active document

v::RefPtr<ZBDocument>& Zub::GetActiveDocument() {
    // Returns the slot itself, not a copy, so ReplaceActiveDocument can assign through it. Without
    // an active document a spare slot is returned, cleared each time so that nothing assigned to
    // it earlier shows up as a document.
    if (mActiveIndex < mDocuments.size())
        return mDocuments[mActiveIndex];
    mNoDocument = nullptr;
    return mNoDocument;
}

void Zub::SetActiveDocument(size_t index) {
    poco_debug(mLogger, "SetActiveDocument...");
    if (index < mDocuments.size()) {
        // The index changes before the tab and the listeners are told, because both may ask for
        // the active document. An index out of range skips all of this and only refreshes the
        // title.
        mActiveIndex = index;
        if (mEditorView)
            mEditorView->SelectDocumentTab(index);
        v::VoidEventArg argument;
        ActiveDocumentChanged.Notify(this, argument);
    }
    UpdateWindowTitle();
    poco_debug(mLogger, "SetActiveDocument... DONE!");
}

void Zub::ReplaceActiveDocument(const v::RefPtr<ZBDocument>& document) {
    v::RefPtr<ZBDocument>& slot = GetActiveDocument();
    // A caller may have assigned through GetActiveDocument's reference and pass that same
    // reference here. The list is then already right, and only the view, the listeners and the
    // title need to catch up.
    if (&document != &slot) {
        // With an empty list the slot is the spare one, so the document has to be added to the
        // list instead of assigned.
        if (mDocuments.empty()) {
            mDocuments.push_back(document);
            mActiveIndex = 0;
        } else {
            slot = document;
        }
    }
    if (mEditorView) {
        mEditorView->SelectDocumentTab(mActiveIndex);
        // The tab stays open, so its view must be handed the new document or it would keep the old
        // one.
        if (ZBEditorDocumentView* view = mEditorView->GetActiveDocumentView())
            view->SetDocument(GetActiveDocument());
    }
    v::VoidEventArg argument;
    ActiveDocumentChanged.Notify(this, argument);
    UpdateWindowTitle();
}

void Zub::UpdateWindowTitle() {
    if (mMainDisplay == nullptr)
        return;
    std::string title = "Sondrell \u03b2";
    if (v::RefPtr<ZBDocument> document = GetActiveDocument())
        title += " - " + document->GetName();
    mMainDisplay->SetTitle(title);
}

// --- Opening

void Zub::NewDocument() {
    // The document gets its tab and becomes active before Init runs. The snapshot follows Init, so
    // the initial content is part of the state that changes are measured against. The title is
    // written again because SetActiveDocument set it before Init.
    v::RefPtr<ZBDocument> document(new ZBDocument(*mEditorHost));
    mDocuments.push_back(document);
    if (mEditorView)
        mEditorView->OpenDocument(document);
    SetActiveDocument(mDocuments.size() - 1);
    document->Init();
    document->StoreSnapshot(false);
    UpdateWindowTitle();
}

void Zub::LoadDocument(const std::string& given) {
    poco_debug(mLogger, Poco::format("LoadDocument: '%s'...", given));
    const v::ScopedValue<bool> loading(mLoading, true);
    // A path relative to the working directory (from the command line) is kept whole: in Open
    // Recent it names the same file as the absolute path does, from wherever the program starts.
    const std::string path = AbsolutePath(given);
    // Lower case makes "Set.SNDR" load like "set.sndr".
    const std::string extension = Poco::toLower(Poco::Path(path).getExtension());
    // The autosave file is known by its exact path. It is not compared with open documents and
    // does not enter Open Recent.
    const bool autosave = path == v::JoinPath(GetConfPath(), "autosave.sndr");

    // A file that is open already is shown, not read a second time: two documents of one file
    // would overwrite each other's saves.
    size_t open = mDocuments.size();
    // The list's size stands for "not found". Documents without a saved path are passed over, as
    // no file can match them.
    if (!autosave) {
        for (size_t i = 0; i < mDocuments.size(); ++i) {
            const std::string& saved = mDocuments[i]->GetSavedPath();
            if (!saved.empty() && AbsolutePath(saved) == path)
                open = i;
        }
    }
    if (open < mDocuments.size()) {
        poco_debug_f1(mLogger, "LoadDocument: '%s' is open already", path);
        if (mMenubar)
            mMenubar->AddRecentFile(path);
        SetActiveDocument(open);
        poco_debug(mLogger, "LoadDocument: ... DONE!");
        return;
    }

    std::vector<v::RefPtr<ZBDocument>> loaded;
    const bool legacy = extension == "sondrell";
    // The extension alone picks the loader. Any other extension loads nothing and leads to the
    // error dialog.
    if (legacy) {
        loaded.push_back(GetLegacyLoader().LoadFromZipFile(path));
    } else if (extension == "sndr" || extension == "xml") {
        loaded = ZBDocumentLoader::LoadFromXMLFile(path, *mEditorHost);
    }
    // A loader may hand back a null document. Removing those leaves one test for failure, and
    // AddLoadedDocuments can rely on a list that is not empty and holds no nulls.
    loaded.erase(
        std::remove_if(loaded.begin(), loaded.end(), [](const v::RefPtr<ZBDocument>& d) { return !d; }),
        loaded.end());
    if (loaded.empty()) {
        ShowErrorDialog(kOpenErrorText);
    } else {
        if (!autosave && mMenubar)
            mMenubar->AddRecentFile(path);
        AddLoadedDocuments(loaded, path, autosave, legacy);
    }
    UpdateWindowTitle();
    poco_debug(mLogger, "LoadDocument: ... DONE!");
}

ZBDocumentLoaderLegacy& Zub::GetLegacyLoader() {
    if (mLegacyLoader == nullptr)
        mLegacyLoader = std::make_unique<ZBDocumentLoaderLegacy>(*mEditorHost);
    return *mLegacyLoader;
}

void Zub::AddLoadedDocuments(std::vector<v::RefPtr<ZBDocument>>& loaded, const std::string& path,
                             bool autosave, bool legacy) {
    const size_t first = mDocuments.size();
    // The last document becomes active unless an autosaved one is marked below. An empty list
    // would make this subtraction wrap.
    size_t active = loaded.size() - 1;
    for (size_t k = 0; k < loaded.size(); ++k) {
        v::RefPtr<ZBDocument> document = loaded[k];
        document->Init();
        document->StoreSnapshot(autosave);
        if (autosave) {
            ZBControl::Ptr root = document->GetRoot();
            // The autosave file carries each document's own path in its root control. Only the
            // file path is restored here, not the saved path, because the restored content has not
            // been written to that file.
            document->SetFilePath(root->GetPropertyString("metaFilePath", ""));
            if (root->GetPropertyBool("metaActive", false))
                active = k;
            // Both marks serve only the restore; left in place, they would stay among the root's
            // properties.
            root->GetProperties().erase("metaFilePath");
            root->GetProperties().erase("metaActive");
        } else if (legacy) {
            // "Set.sondrell" becomes "Set.sndr". The saved path is not set here, and Save writes
            // without asking only when both paths agree, so an existing "Set.sndr" is not replaced
            // unasked.
            Poco::Path target(path);
            target.setExtension("sndr");
            document->SetFilePath(target.toString());
        } else if (document->GetFilePath().empty()) {
            // The document came from this very file, so both paths are set and Save can write
            // straight back to it.
            document->SetFilePath(path);
            document->SetSavedPath(path);
        }
        mDocuments.push_back(document);
        if (mEditorView)
            mEditorView->OpenDocument(document);
    }
    // Turns the position among the loaded documents into one in the whole list: with 2 documents
    // open before and the second of 3 loaded ones marked, 2 + 1 gives index 3.
    SetActiveDocument(first + active);

    FinishOpening(*GetActiveDocument(), loaded.size() == 1);
}

void Zub::LoadStock(const std::string& fileName) {
    poco_debug(mLogger, Poco::format("LoadStock: '%s'...", fileName));
    const v::ScopedValue<bool> loading(mLoading, true);
    const ZBStockLayouts::Data data = ZBStockLayouts::Find(fileName);
    // An unknown name yields no data and ends quietly. Unlike a file the user chose, a stock
    // layout that cannot be read is only logged, without a dialog.
    if (data.data == nullptr || data.size == 0)
        return;
    std::vector<v::RefPtr<ZBDocument>> parsed;
    try {
        parsed = ZBDocumentLoader::ParseXML(v::InflateBuffer(data.data, static_cast<size_t>(data.size)),
                                            *mEditorHost);
    } catch (const Poco::Exception& e) {
        poco_error_f2(mLogger, "Cannot read the stock layout '%s': %s", fileName, e.displayText());
        return;
    }
    if (parsed.empty() || !parsed.front())
        return;
    v::RefPtr<ZBDocument> document = parsed.front();
    document->Init();
    document->StoreSnapshot(false);
    // Names a place in the document folder, but the saved path is not set here, so the first Save
    // goes through the dialog.
    document->SetFilePath(v::JoinPath(GetDocPath(), fileName));
    mDocuments.push_back(document);
    if (mEditorView)
        mEditorView->OpenDocument(document);
    SetActiveDocument(mDocuments.size() - 1);
    FinishOpening(*document, true);
}

// Callers pass false for offerComments when several documents open together, so the comments
// dialog does not come up then.
void Zub::FinishOpening(ZBDocument& document, bool offerComments) {
    // A document that says who made it, or carries comments, offers them once it is open.
    if (offerComments && GetConfig().GetBool("general.comments.show", false)) {
        const ZBControl::Ptr root = document.GetRoot();
        if (!root->GetPropertyString("metaCreator", "").empty() ||
            !root->GetPropertyString("metaComments", "").empty())
            GetNotificationQueue()->Post(new ZBCommentsDialogNotification());
    }
    // Outside EDITOR mode the routes are rebuilt as soon as the document opens, and before
    // PreFlight; in EDITOR mode neither happens here.
    if (!mEditor) {
        document.RebuildRoutes();
        document.PreFlight();
    }
}

void Zub::OnStockMenuNotification(ZBStockMenuNotification* notification) {
    if (notification != nullptr)
        LoadStock(notification->GetText());
}

bool Zub::OnFilesDropped(void* /*sender*/, std::vector<std::string>& paths) {
    // Each file that loads becomes the active document in turn, so the last one ends up in front.
    for (const std::string& path : paths)
        LoadDocument(path);
    return false;
}

// --- Saving

void Zub::SaveDocument(const std::string& path) {
    poco_debug(mLogger, Poco::format("SaveDocument: '%s'...", path));
    v::RefPtr<ZBDocument> document = GetActiveDocument();
    // A save may be one step of a pending close or quit. If it cannot be done, that must be
    // cancelled, or the document would be closed with its changes lost or the quit left
    // unanswered.
    if (!document) {
        CancelPendingClose();
        return;
    }
    // A listed "Set.SNDR" is saved over, not beside.
    const std::string target = ZBFileTypes::WithDocumentExtension(path);
    if (!ZBDocumentLoader::SaveDocumentToXML(document, target, true)) {
        poco_debug(mLogger, "SaveDocument: ... FAILED");
        CancelPendingClose();
        return;
    }
    // Setting both paths to the same target is what lets the next Save skip the dialog.
    document->SetFilePath(target);
    document->SetSavedPath(target);
    // Must come before the pending close goes on: that step asks HasChanges, and without a fresh
    // snapshot the prompt would return for a document just saved.
    document->StoreSnapshot(false);
    v::VoidEventArg argument;
    document->MetaChanged.Notify(document.get(), argument);
    if (mMenubar)
        mMenubar->AddRecentFile(target);
    poco_debug(mLogger, "SaveDocument: ... DONE");
    if (mPendingCloseAction != NONE)
        ContinuePendingClose();
    if (mEditorView)
        mEditorView->UpdateTabTitles();
    UpdateWindowTitle();
}

void Zub::OnFileMenuNotification(ZBFileMenuNotification* notification) {
    if (notification == nullptr)
        return;
    const int32_t kind = notification->GetKind();
    if (kind != v::FileNotification::SAVE && kind != v::FileNotification::SAVE_AS)
        return;
    v::RefPtr<ZBDocument> document = GetActiveDocument();
    if (!document)
        return;
    // Writes without asking only if the document was last saved to the path it now carries. A new,
    // restored or converted document fails this test and gets the dialog, as does Save As.
    if (kind == v::FileNotification::SAVE && !document->GetFilePath().empty() &&
        document->GetFilePath() == document->GetSavedPath()) {
        SaveDocument(document->GetFilePath());
        return;
    }
    PostNotification(new ZBFileNotification(v::FileNotification::SAVE,
                                            document->GetName() + kDocumentExtension, kLayoutFileKind));
}

void Zub::OnFileNotification(v::FileNotification* notification) {
    if (notification == nullptr)
        return;
    const int32_t action = notification->GetAction();
    if (action == v::FileNotification::CLOSE) {
        // Ignored while the prompt is showing, so the pending index keeps pointing at the document
        // the prompt names.
        if (mEditor && !IsSavePromptShowing()) {
            mPendingCloseAction = CLOSE;
            mPendingIndex = mActiveIndex;
            ContinuePendingClose();
        }
        return;
    }
    const std::string& path = notification->GetPath();
    // An empty path means the file dialog was cancelled. If the prompt's Save button led there,
    // the close or quit behind it ends too.
    if (path.empty()) {
        poco_debug(mLogger, "OnFileNotification: CANCEL");
        if (mPendingCloseAction != NONE)
            CancelPendingClose();
        return;
    }
    if (action == v::FileNotification::OPEN) {
        LoadDocument(path);
        return;
    }
    if (action != v::FileNotification::SAVE && action != v::FileNotification::SAVE_AS)
        return;
    // Exports are told apart from saves before SaveDocument is reached, since that would change
    // the document's paths and snapshot.
    if (notification->HasProperty("export_xml")) {
        if (v::RefPtr<ZBDocument> document = GetActiveDocument())
            ZBDocumentLoader::SaveDocumentToXML(document, path, false);
    } else if (notification->HasProperty("export_csv")) {
        if (mMappingOverview) {
            std::string reason;
            if (!v::ReplaceFile(path, mMappingOverview->ToCSV(), reason)) {
                poco_error_f2(mLogger, "Cannot write the mapping overview to '%s': %s", path, reason);
                ShowErrorDialog(Poco::format("The mapping overview could not be saved to '%s'.", path));
            }
        }
    } else {
        SaveDocument(path);
    }
}

// --- Closing and quitting

void Zub::OnQuitNotification(v::QuitNotification* /*notification*/) {
    // The index is a placeholder; for a quit, ContinuePendingClose finds the documents itself.
    CloseDocument(QUIT, 0);
}

bool Zub::IsSavePromptShowing() const {
    // The prompt object is kept after its first use, so its existence proves nothing; it shows
    // only while it is the window's modal view.
    if (!mSavePrompt)
        return false;
    const v::GUI* gui = GetMainWindowGUI();
    return gui != nullptr && gui->GetModalView() == mSavePrompt.get();
}

void Zub::CloseDocument(PendingCloseAction action, size_t index) {
    if (IsSavePromptShowing()) {
        // A quit takes over a close that is waiting for its answer, but a close never replaces a
        // quit. The index stays, so the answer still applies to the document named in the prompt.
        if (action == QUIT)
            mPendingCloseAction = QUIT;
        return;
    }
    mPendingCloseAction = action;
    mPendingIndex = index;
    ContinuePendingClose();
}

// Takes one step and returns; a finished save or "Don't Save" calls it again. On a quit with the
// second and third of three documents modified, it asks about index 1, then index 2, and then
// finds none and answers 1.
void Zub::ContinuePendingClose() {
    if (mPendingCloseAction == QUIT) {
        const auto modified = std::find_if(mDocuments.begin(), mDocuments.end(),
                                           [](const v::RefPtr<ZBDocument>& d) { return d->HasChanges(); });
        if (modified == mDocuments.end()) {
            AnswerQuit(1);
            return;
        }
        mPendingIndex = static_cast<size_t>(modified - mDocuments.begin());
        SetActiveDocument(mPendingIndex);
    } else if (mPendingCloseAction == CLOSE) {
        if (mPendingIndex >= mDocuments.size()) {
            mPendingCloseAction = NONE;
            return;
        }
    } else {
        return;
    }

    v::RefPtr<ZBDocument> document = mDocuments[mPendingIndex];
    // Only a close gets here with an unchanged document, since a quit has just picked a modified
    // one.
    if (!document->HasChanges()) {
        CloseDocumentAt(mPendingIndex);
        mPendingCloseAction = NONE;
        return;
    }
    // The prompt's Save acts on the active document, so the one in question has to be made active
    // first.
    SetActiveDocument(mPendingIndex);
    // Built and connected once; connecting at every showing would run the handler several times
    // for one press.
    if (!mSavePrompt) {
        mSavePrompt = new v::GUIDialogAlert();
        mSavePrompt->SetTitle("Warning");
        mSavePrompt->GetOKButton()->GetLabel()->SetText("Save");
        mSavePrompt->GetCancelButton()->GetLabel()->SetText("Cancel");
        mSavePrompt->GetOtherButton()->GetLabel()->SetText("Don't Save");
        mSavePrompt->GetOtherButton()->SetWidth(80.0f);
        mSubscriptions += mSavePrompt->ButtonPressed.Connect(this, &Zub::OnSavePromptButton);
    }
    mSavePrompt->GetMessageView()->SetText(Poco::format(
        "The document '%s' has been modified!\nDo you want to save your changes?", document->GetName()));
    ShowDialog(mSavePrompt.get());
}

bool Zub::OnSavePromptButton(void* /*sender*/, v::GUIDialogButton::Type& button) {
    switch (button) {
    case v::GUIDialogButton::OK:
        // Takes the same route as the menu's Save, which may open a file dialog. The pending
        // action stays set meanwhile, and SaveDocument resumes it.
        GetNotificationQueue()->Post(new ZBFileMenuNotification(v::FileNotification::SAVE));
        break;
    case v::GUIDialogButton::CANCEL:
        CancelPendingClose();
        break;
    case v::GUIDialogButton::OTHER:
        if (mPendingCloseAction != NONE && mPendingIndex < mDocuments.size()) {
            // Nothing is written: the snapshot makes the current content count as unchanged, so
            // the next step closes this document or, on a quit, moves on to the next modified one.
            mDocuments[mPendingIndex]->StoreSnapshot(false);
            ContinuePendingClose();
        } else {
            mPendingCloseAction = NONE;
        }
        break;
    }
    return true;
}

void Zub::CancelPendingClose() {
    // A quit request waits for an answer, and 0 refuses it as 1 allows it. A plain close has
    // nobody to tell.
    if (mPendingCloseAction == QUIT)
        AnswerQuit(0);
    mPendingCloseAction = NONE;
}

void Zub::AnswerQuit(int kind) {
    v::NotificationQueue* queue = GetOutgoingNotificationQueue();
    if (queue != nullptr)
        queue->Deliver(new v::QuitNotification(kind));
}

void Zub::CloseDocumentAt(size_t index) {
    if (index >= mDocuments.size())
        return;
    // The list's reference goes last, after the tab let go of the document.
    v::RefPtr<ZBDocument> document = mDocuments[index];
    document->Clear();
    // The tab goes before the list entry is erased, while the index still means the same document
    // in both.
    if (mEditorView)
        mEditorView->CloseDocumentTab(index);
    mDocuments.erase(mDocuments.begin() + static_cast<std::ptrdiff_t>(index));
    if (mDocuments.empty()) {
        // The list is not left empty: closing the last document opens a new one.
        NewDocument();
    } else {
        // Closing at or before the active index moves it down by one: with 2 active, closing 1
        // leaves the same document active at 1. At index 0 the subtraction wraps to a huge value,
        // which SetActiveDocument ignores.
        if (mActiveIndex >= index) {
            SetActiveDocument(mActiveIndex - 1);
            // The index stays where it was when the first document closed; keep it in range.
            mActiveIndex = std::min(mActiveIndex, mDocuments.size() - 1);
            if (mEditorView)
                mEditorView->SelectDocumentTab(mActiveIndex);
        }
    }
    // Needed even after SetActiveDocument, which tells no listener when the index was out of
    // range, although another document is now in first place.
    v::VoidEventArg argument;
    ActiveDocumentChanged.Notify(this, argument);
    UpdateWindowTitle();
}
