/*
 * Lists the files of the documents folder and turns clicks into notifications to the host: open,
 * save, new document or import. ShowOpen or ShowSave must come first, since they store the request
 * that decides what a click on a file row means and the filter Relist applies. OnButton handles
 * the buttons and starts the clock for a long press, which CheckLongPress follows from frame to
 * frame until the actions menu opens. Overwriting and deleting go through a dialog whose answer
 * arrives in OnDialogButton. Opening and saving are left to the receiver of the notification; only
 * deletion touches the disk here.
 */
#include "panels/ZBFileBrowserView.h"

#include "document/ZBDocumentEnvironment.h"
#include "editor/ZBEditorHost.h"
#include "editor/ZBEditorView.h"
#include "files/ZBFileImportNotification.h"
#include "files/ZBFileTypes.h"
#include "model/ZBControlEnvironment.h"
#include "v_base/v_File.h"
#include "v_base/v_Time.h"
#include "v_display/v_Redraw.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIScrollPanel.h"
#include "v_settings/v_NotificationQueue.h"

#include <Poco/Format.h>
#include <Poco/Logger.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

using Browser = ZBFileBrowserView;

const v::ColorRGBA kBrowserBackground{0.21f, 0.21f, 0.21f, 1.0f};
const v::ColorRGBA kButton{0.25f, 0.25f, 0.25f, 1.0f};
constexpr float kRowHeight = 28.0f;
constexpr float kBrowserMenuWidth = 247.0f;
constexpr int kBelow = 1;
const char* const kSaveGlyph = "\xee\xa8\x90";
const char* const kFileGlyph = "\xee\xa4\xa4";
const char* const kOtherGlyph = "\xee\xa4\xaf";
// The file kinds of the three import buttons.
const std::pair<const char*, int32_t> kImports[] = {
    {"import_file", 0}, {"import_image", 3}, {"import_video", 4}};

Poco::Logger& Log() {
    return Poco::Logger::get("v");
}

// True for the list's direct children only, which are the file rows; the buttons below the list
// and a null view are not rows.
bool IsRow(const v::GUIView* view, const v::GUIView* list) {
    return view != nullptr && view->GetParent() == list;
}

} // namespace

ZBFileBrowserView::ZBFileBrowserView(ZBEditorHost& host, ZBEditorView* shell, Environment environment)
    : mHost(host), mEnvironment(std::move(environment)), mShell(shell) {
    if (!mEnvironment.folder)
        mEnvironment.folder = [] { return std::string(); };
    if (!mEnvironment.clock)
        mEnvironment.clock = [] { return v::GetMillis(); };
    // The default still takes over the notification it is given and releases it at the end of the
    // scope; otherwise each import click would leak one.
    if (!mEnvironment.postOutgoing)
        mEnvironment.postOutgoing = [](v::Notification* notification) {
            const v::RefPtr<v::Notification> unposted(notification);
        };

    mList = SetUpBrowser(*this, "file_browser");

    // The save row: the name field, then the save button.
    auto& save = Add<v::GUIView>();
    save.SetName("save");
    save.SetBackgroundColor(v::ColorRGBA::transparent);
    save.SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    save.SetHeight(kRowHeight);
    auto* saveLayout = new v::GUILayoutHorizontal();
    saveLayout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    save.SetLayout(saveLayout);
    mNameField = &save.Add<v::GUITextField>();
    mNameField->SetText("Untitled");
    auto& saveButton = save.Add<v::GUIButton>();
    saveButton.SetName("save_project");
    saveButton.SetWidth(kRowHeight);
    saveButton.SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
    saveButton.SetBackgroundOff(kButton);
    saveButton.UpdateColors();
    saveButton.GetLabel()->SetText(kSaveGlyph);
    saveButton.GetLabel()->SetFont(mHost.GetIconFont());
    mSubscriptions += saveButton.Pressed.Connect(this, &Browser::OnButton);

    AddButtonRow("new", "New Document", "new_project");
    AddButtonRow("import", "Import...", "import_file");
    mCancel = &AddCancelButton(*this);
    mSubscriptions += mCancel->Pressed.Connect(this, &Browser::OnButton);

    mActions = v::RefPtr<v::GUIMenu>(new v::GUIMenu(), false);
    mActions->SetWidth(kBrowserMenuWidth);
    mActions->AddItem("Actions...", nullptr, "title");
    // The first item is a heading and cannot be chosen.
    mActions->SetItemEnabled(0, false);
    mActions->AddSeparator("separator");
    // OnActionItem recognises the item by this name, not by its text.
    mActions->AddItem("Delete", nullptr, "delete");
    mSubscriptions += mActions->ItemSelected.Connect(this, &Browser::OnActionItem);

    mSubscriptions += mHost.GetActiveDocumentChanged().Connect(this, &Browser::OnActiveDocumentChanged);
    // Without a queue the browser still works, but a finished import does not refresh the list.
    if (v::NotificationQueue* queue = mHost.GetEnvironmentQueue())
        mSubscriptions += queue->Connect(this, &Browser::OnImportNotification);
}

ZBFileBrowserView::~ZBFileBrowserView() = default;

// Adds a row holding one button that fills it. The row's name is what FindButton and the Show
// methods look for; the button's name is what OnButton acts on.
v::GUIButton* ZBFileBrowserView::AddButtonRow(const char* rowName, const std::string& text,
                                              const char* buttonName) {
    auto& row = Add<v::GUIView>();
    row.SetName(rowName);
    row.SetBackgroundColor(v::ColorRGBA::transparent);
    row.SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    row.SetHeight(kRowHeight);
    auto* layout = new v::GUILayoutHorizontal();
    layout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    row.SetLayout(layout);
    auto& button = row.Add<v::GUIButton>();
    button.SetName(buttonName);
    button.GetLabel()->SetText(text);
    button.SetBackgroundOff(kButton);
    button.UpdateColors();
    mSubscriptions += button.Pressed.Connect(this, &Browser::OnButton);
    return &button;
}

v::GUIView* ZBFileBrowserView::SetUpBrowser(v::GUIView& browser, const std::string& name) {
    browser.SetName(name);
    browser.SetBackgroundColor(kBrowserBackground);
    browser.SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    browser.SetLayout(new v::GUILayoutVertical());

    // The scroll panel fills the browser while the list wraps its rows, so the list can grow
    // taller than the panel and scroll.
    auto& scroll = browser.Add<v::GUIScrollPanel>();
    scroll.SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    v::RefPtr<v::GUIView> list(new v::GUIView());
    list->SetName("list");
    list->SetBackgroundColor(v::ColorRGBA::transparent);
    list->SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    auto* layout = new v::GUILayoutVertical();
    layout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::DEFAULT, 1.0f, 1.0f});
    list->SetLayout(layout);
    scroll.SetContentView(list.get());
    // The local reference ends with this method; the list lives on as the content of the scroll
    // panel, and the caller gets a plain pointer to it.
    return list.get();
}

// The name identifies the row to OnButton, which uses it as the file name, while the text is only
// what the user sees. The icon goes in front and tells a regular file from any other entry.
v::GUIButton& ZBFileBrowserView::AddRow(v::GUIView& list, int32_t iconFont, const std::string& name,
                                        const std::string& text, bool regular) {
    // Rows come and go while the browser shows: the sizes are set before the row takes its scale.
    return list.AddBuilt<v::GUIButton>([&](v::GUIButton& row) {
        row.SetName(name);
        row.SetHeight(kRowHeight);
        auto* layout = new v::GUILayoutHorizontal();
        layout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
        row.SetLayout(layout);
        row.GetLabel()->SetText(text);
        row.GetLabel()->SetTextAlignment({v::GUIAlign::START, v::GUIAlign::CENTER});
        auto& icon = row.AddFirst<v::GUILabel>(regular ? kFileGlyph : kOtherGlyph);
        icon.SetName("icon");
        icon.SetFont(iconFont);
        icon.SetTextAlignment({v::GUIAlign::CENTER, v::GUIAlign::CENTER});
        icon.SetBackgroundColor(v::ColorRGBA::transparent);
        icon.SetWidth(kRowHeight);
        icon.SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
        row.UpdateColors();
    });
}

v::GUIButton& ZBFileBrowserView::AddCancelButton(v::GUIView& browser) {
    return browser.AddBuilt<v::GUIButton>([](v::GUIButton& cancel) {
        cancel.GetLabel()->SetText("Cancel");
        cancel.SetBackgroundOff(kButton);
        cancel.UpdateColors();
        cancel.SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
        cancel.SetHeight(kRowHeight);
    });
}

void ZBFileBrowserView::AddFileRow(const std::string& name, bool regular) {
    v::GUIButton& row = AddRow(*mList, mHost.GetIconFont(), name, name, regular);
    // Kept apart from mSubscriptions, so that Relist can drop the rows' connections without losing
    // those of the fixed buttons.
    mRowSubscriptions += row.Pressed.Connect(this, &Browser::OnButton);
}

// The list is searched first, so a file called "new_project" is found before the button of that
// name. Then come the save, new and import rows. The cancel button is not searched; null means no
// match.
v::GUIButton* ZBFileBrowserView::FindButton(const std::string& name) const {
    if (auto* row = dynamic_cast<v::GUIButton*>(mList->FindView(name)))
        return row;
    if (v::GUIView* save = FindView("save"))
        if (auto* button = dynamic_cast<v::GUIButton*>(save->FindView(name)))
            return button;
    for (const char* rowName : {"new", "import"})
        if (v::GUIView* row = FindView(rowName))
            if (auto* button = dynamic_cast<v::GUIButton*>(row->FindView(name)))
                return button;
    return nullptr;
}

std::string ZBFileBrowserView::Folder() const {
    return mEnvironment.folder();
}

// --- Showing

void ZBFileBrowserView::ShowOpen(int32_t fileKind, const v::RefPtr<ZBFileNotification>& request) {
    // Request and filter are set before Relist, which reads the filter. A null request is
    // accepted: the list shows, but clicks on its rows do nothing.
    mRequest = request;
    mOptions = ZBFileTypes::Get(fileKind);
    // The rows are switched in both directions, because an earlier ShowSave may have left them the
    // other way round.
    FindView("import")->SetVisible(true);
    FindView("new")->SetVisible(fileKind == 0 || fileKind == 2);
    FindView("save")->SetVisible(false);
    Relist();
}

void ZBFileBrowserView::ShowSave(int32_t fileKind, const std::string& name,
                                 const v::RefPtr<ZBFileNotification>& request) {
    mRequest = request;
    mOptions = ZBFileTypes::Get(fileKind);
    // A given name wins, then the active document's name; with neither, the field keeps the text
    // it had.
    if (!name.empty())
        mNameField->SetText(name);
    else if (ZBDocument* document = mHost.GetEnvironmentDocument())
        mNameField->SetText(document->GetName());
    FindView("import")->SetVisible(false);
    FindView("new")->SetVisible(false);
    FindView("save")->SetVisible(true);
    Relist();
}

void ZBFileBrowserView::Hide() {
    // Forgets a press still being timed, so the actions menu cannot open after the browser has
    // gone.
    mPressTime = -1.0;
    // The shell takes the browser off its own layout; a browser without a shell just hides itself.
    if (ZBEditorView* shell = mShell.Get())
        shell->ShowFileBrowser(false);
    else
        SetVisible(false);
}

void ZBFileBrowserView::Relist() {
    // A row still held by a pointer outlives the list: it must not reach the browser.
    mRowSubscriptions.Clear();
    mList->RemoveAllViews();
    const std::string folder = Folder();
    namespace fs = std::filesystem;
    // With an error code the iterator reports a missing or unreadable folder instead of throwing.
    // The old rows are gone by then, so the list stays empty.
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
        Log().information(Poco::format("Cannot list the documents folder '%s': %s", folder, error.message()));
        return;
    }
    std::vector<std::pair<std::string, bool>> entries;
    // A failing increment turns the iterator into the end iterator. The loop stops, the error is
    // logged below, and the entries read so far are still shown.
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code statusError;
        // This status follows links: a link to a folder is skipped like a folder, a link to a file
        // counts as regular, and a link whose target is missing is listed with the other glyph.
        const fs::file_status status = it->status(statusError);
        if (name.empty() || name.front() == '.' || fs::is_directory(status))
            continue;
        if (!ZBFileTypes::Accepts(mOptions, name))
            continue;
        entries.emplace_back(name, fs::is_regular_file(status));
    }
    if (error)
        Log().information(Poco::format("Cannot list the documents folder '%s': %s", folder, error.message()));
    // Sorts by byte value, so capitals come before small letters: "Zoo" stands above "apple".
    // Names are unique within a folder, so the flag never decides.
    std::sort(entries.begin(), entries.end());
    for (const auto& [name, regular] : entries)
        AddFileRow(name, regular);
}

// --- Buttons

bool ZBFileBrowserView::OnButton(void* sender, bool& pressed) {
    auto* button = static_cast<v::GUIButton*>(sender);
    if (button == nullptr)
        return false;
    // Holds the browser until the method returns, since the calls below may make its owner let go
    // of it.
    const Ptr keep(this, true);
    // A press only notes the time and the button for CheckLongPress; the action waits for the
    // release.
    if (pressed) {
        mPressTime = mEnvironment.clock();
        mPressed = button;
        return false;
    }
    mPressTime = -1.0;
    // Copied now, because hiding or relisting may destroy the button before its name is used for
    // the last time.
    const std::string name = button->GetName();
    if (button == mCancel.Get()) {
        Hide();
        return false;
    }
    // A file row, whatever its name: a file may be called "new_project".
    if (IsRow(button, mList.Get())) {
        if (!mRequest)
            return false;
        // Clicking a file while saving means saving under that file's name, which normally leads
        // to the overwrite question.
        if (mRequest->GetAction() == v::FileNotification::SAVE) {
            Save(name);
        } else if (mRequest->GetAction() == v::FileNotification::OPEN) {
            Post(v::FileNotification::OPEN, v::JoinPath(Folder(), name));
            Hide();
        }
        return false;
    }
    // The browser stays open after an import click, and OnImportNotification refreshes its list
    // later.
    for (const auto& [importName, kind] : kImports)
        if (name == importName) {
            mEnvironment.postOutgoing(new ZBFileImportNotification(kind));
            return false;
        }
    if (name == "new_project") {
        mHost.PostNotification(new v::NewNotification());
        Hide();
    } else if (name == "save_project") {
        const std::string typed = mNameField->GetText();
        if (!typed.empty())
            Save(typed);
    }
    return false;
}

// Accepts a single path component only, so a path joined from the folder and the name cannot leave
// the folder through the name. "a.b" passes; "..", "a/b" and "a\b" do not. The length 3 is needed
// to get the zero character into the set, as the literal would otherwise end before it.
bool ZBFileBrowserView::IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool ZBFileBrowserView::IsSaveName(const std::string& name) {
    // A name the list hides (a leading '.') or one of blanks would save a file nobody sees again.
    const bool blank = std::all_of(name.begin(), name.end(),
                                   [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
    // IsPlainFileName comes first because front() needs a name that is not empty. " a" is
    // accepted, while ".a" and "   " are not.
    return IsPlainFileName(name) && name.front() != '.' && !blank;
}

// Looks at the entry itself without following it, so a link is found even when its target is
// missing. A path that does not exist yet is no link and passes. On true the user has already been
// told, and the caller just stops.
bool ZBFileBrowserView::RefusesLink(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error)))
        return false;
    // A save follows a link to its target, which may lie outside the folder.
    mHost.ShowErrorDialog("Cannot save to '" + fs::path(path).filename().string() +
                          "': it is a symbolic link, and a save here writes only inside "
                          "the documents folder");
    return true;
}

void ZBFileBrowserView::Save(const std::string& name) {
    if (name.empty())
        return;
    if (!IsSaveName(name)) {
        mHost.ShowErrorDialog("Invalid file name: '" + name + "'");
        return;
    }
    // The extension is added before the checks, so that they look at the file that will be written
    // and not at the name as typed.
    const std::string path = ZBFileTypes::WithDocumentExtension(v::JoinPath(Folder(), name));
    if (RefusesLink(path))
        return;
    std::error_code error;
    // A new file needs no question: the request is posted and the browser closes.
    if (!std::filesystem::exists(path, error)) {
        Post(v::FileNotification::SAVE, path);
        Hide();
        return;
    }
    // Built on first use and then reused, so its answer is connected once; a second connection
    // would post each save twice.
    if (!mOverwriteDialog) {
        mOverwriteDialog = v::GUIDialogAlert::Ptr(new v::GUIDialogAlert(), false);
        mOverwriteDialog->SetTitle("Overwrite File");
        mOverwriteDialog->GetOKButton()->GetLabel()->SetText("Overwrite");
        mOverwriteDialog->GetOtherButton()->SetVisible(false);
        mOverwriteDialog->GetContent()->SetHeight(85.0f);
        mSubscriptions += mOverwriteDialog->ButtonPressed.Connect(this, &Browser::OnDialogButton);
    }
    // The path is fixed here, so the answer applies to the file asked about even if the name field
    // changes meanwhile.
    mOverwritePath = path;
    mOverwriteDialog->GetMessageView()->SetText(Poco::format(
        "Are you sure you want to overwrite '%s'?\n\nThe item already exists and will be replaced. "
        "You cannot undo this action.",
        name));
    ShowDialog(*mOverwriteDialog);
}

// Answers the current request. A save is posted as kind 2 whatever was asked for; an open carries
// the request's kind, or 0 without one. The request's properties are copied over, so the receiver
// finds in the answer what the asker attached.
void ZBFileBrowserView::Post(int32_t action, const std::string& path) {
    auto* answer = new ZBFileNotification(
        action, path, action == v::FileNotification::SAVE ? 2 : (mRequest ? mRequest->GetFileKind() : 0));
    if (mRequest)
        answer->GetProperties() = mRequest->GetProperties();
    mHost.PostNotification(answer);
}

// Falls back to the host's main GUI while the browser is not part of one; with neither, no dialog
// appears and nothing is saved or deleted.
void ZBFileBrowserView::ShowDialog(v::GUIDialogAlert& dialog) {
    v::GUI* gui = GetGUI();
    if (gui == nullptr)
        gui = mHost.GetMainGUI();
    if (gui != nullptr)
        gui->ShowModal(&dialog, false, true);
}

// --- Long press and the actions menu

void ZBFileBrowserView::DrawContent(v::Graphics2D& /*g*/) {
    // Drawing is what drives the long press, so the check runs only as often as frames are drawn.
    CheckLongPress();
}

void ZBFileBrowserView::CheckLongPress() {
    if (mPressTime < 0.0)
        return;
    v::GUIButton* pressed = mPressed.Get();
    // Only a file row still held down has actions.
    if (pressed == nullptr || !IsRow(pressed, mList.Get()) || !pressed->IsOn()) {
        mPressTime = -1.0;
        return;
    }
    const double held = mEnvironment.clock() - mPressTime;
    // A press of exactly the limit still waits, so the extra millisecond puts the requested frame
    // past it. A row held for 200 ms asks for a frame within the limit minus 199 ms.
    if (held <= kLongPressMillis) {
        // A row held still changes nothing else on screen: the frame that opens the menu is asked
        // for now.
        v::RequestRedrawWithin(kLongPressMillis - held + 1.0);
        return;
    }
    // Reset before the menu opens; otherwise the next frame would open it again while the row is
    // still held.
    mPressTime = -1.0;
    // The name is copied, so the menu keeps its file even if the list is rebuilt while it is open.
    mActionName = pressed->GetName();
    v::GUI* gui = GetGUI();
    if (gui == nullptr)
        gui = mHost.GetMainGUI();
    if (gui == nullptr)
        return;
    const v::Rectangle<float>& frame = pressed->GetFrame();
    const glm::vec2 at = pressed->ConvertToGUI({frame.x + 1.0f, frame.y});
    gui->ShowPopup(mActions.get(), this, v::Rectangle<float>(at.x, at.y, 0.0f, 0.0f), kBelow, false);
}

bool ZBFileBrowserView::OnActionItem(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    // Acts on the delete item alone, and only after a long press has named a file.
    if (mActions->GetItemName(mActions->GetHighlightedItem()) != "delete" || mActionName.empty())
        return false;
    if (!mDeleteDialog) {
        mDeleteDialog = v::GUIDialogAlert::Ptr(new v::GUIDialogAlert(), false);
        mDeleteDialog->SetTitle("Delete File");
        mDeleteDialog->GetOKButton()->GetLabel()->SetText("Delete");
        mDeleteDialog->GetOtherButton()->SetVisible(false);
        mDeleteDialog->GetContent()->SetHeight(85.0f);
        mSubscriptions += mDeleteDialog->ButtonPressed.Connect(this, &Browser::OnDialogButton);
    }
    // The file is fixed now: presses while the dialog shows do not change it.
    mDeleteDialog->Properties["file"] = mActionName;
    mDeleteDialog->GetMessageView()->SetText(Poco::format(
        "Are you sure you want to delete '%s'?\n\nThe file will be removed. You cannot undo this action.",
        mActionName));
    ShowDialog(*mDeleteDialog);
    return false;
}

bool ZBFileBrowserView::OnDialogButton(void* sender, v::GUIDialogButton::Type& button) {
    // Any other answer leaves the file as it is and the browser open.
    if (button != v::GUIDialogButton::OK)
        return false;
    const Ptr keep(this, true);
    if (mOverwriteDialog && sender == mOverwriteDialog.get()) {
        // The entry may have become a link while the question was shown.
        if (RefusesLink(mOverwritePath))
            return false;
        Post(v::FileNotification::SAVE, mOverwritePath);
        Hide();
    } else if (mDeleteDialog && sender == mDeleteDialog.get()) {
        // Taken from the dialog and not from mActionName, which a later long press may have
        // changed.
        const std::string name = mDeleteDialog->Properties["file"].convert<std::string>();
        const std::string path = v::JoinPath(Folder(), name);
        namespace fs = std::filesystem;
        std::error_code error;
        // Only a regular file of the folder itself, never a link's target nor a folder.
        const bool removable = IsPlainFileName(name) && fs::is_regular_file(fs::symlink_status(path, error));
        // A refused entry never reaches remove. A file that vanished in the meantime makes remove
        // return false, and both cases end in the same log line.
        if (!removable || !fs::remove(path, error))
            Log().information(Poco::format("Error: Cannot remove file: '%s'", path));
        // Runs after a failure too, so the list shows what the folder really holds.
        Relist();
    }
    return false;
}

// --- The application's events

bool ZBFileBrowserView::OnActiveDocumentChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    // While a save is being asked for, the suggested name follows the active document and replaces
    // what was typed. In open mode, or with no document, the field keeps its text.
    if (mRequest && mRequest->GetAction() == v::FileNotification::SAVE)
        if (ZBDocument* document = mHost.GetEnvironmentDocument())
            mNameField->SetText(document->GetName());
    return false;
}

void ZBFileBrowserView::OnImportNotification(ZBFileImportNotification* /*notification*/) {
    // The notification's contents are not needed, since the folder is read afresh.
    Relist();
}
