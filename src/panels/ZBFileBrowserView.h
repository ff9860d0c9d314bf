#pragma once

// The file browser that the editor shell shows in the side panel's place: the documents folder's
// files (hidden files and folders left out, only the requested kind's extensions in any letter
// case) as rows, a name field and a save button in save mode, "New Document" and "Import...".
// It never opens, saves or deletes a document itself, except for the one file the user deletes
// from a row's actions menu: it answers the file request it was shown for by posting file
// notifications on the application's queue and hides itself.
//
// Save names must be plain file names (not ".", "..", nor holding "/", "\" or NUL) that the list
// shows again (no leading ".", not only blanks); anything else is refused with the error dialog, so
// a save never leaves the documents folder. A save name that is a symbolic link is refused with its
// own error, since the save would write the file the link names. An existing file is overwritten
// only after the overwrite dialog. A button held down more than 800 ms on a file row
// opens its actions menu; its Delete asks first and then removes that row's regular file only. A
// folder that is missing or cannot be read lists nothing, with one log line. What the browser
// reads of its surroundings (the folder, the clock, the outgoing queue) comes through an
// Environment, so tests hand their own; what it asks of the application (the icon face, the
// active-document event, the error dialog, the posted answers) through the editor host its owner
// hands it, which outlives it. Main thread only.

#include "editor/ZBFileRequestView.h"
#include "files/ZBFileNotification.h"
#include "v_gui/v_GUIDialog.h"
#include "v_gui/v_GUIView.h"
#include "v_settings/v_Notification.h"
#include "v_system/v_Platform.h"

#include <cstdint>
#include <functional>
#include <string>

namespace v {
class GUIButton;
class GUIMenu;
class GUITextField;
} // namespace v
class ZBEditorHost;
class ZBEditorView;
class ZBFileImportNotification;

class ZBFileBrowserView : public v::GUIView, public ZBFileRequestView {
public:
    using Ptr = v::RefPtr<ZBFileBrowserView>;

    /// A press held longer than this opens a row's actions menu.
    static constexpr double kLongPressMillis = 800.0;

    /// What the browser reads of its surroundings, which the application hands over.
    struct Environment {
        /// The documents folder (v::App::GetDocPath); none by default, which lists nothing.
        std::function<std::string()> folder;
        /// Milliseconds; v::GetMillis by default.
        std::function<double()> clock;
        /// Posts to the entry point's outgoing queue (v::App::PostNotification), taking the
        /// reference; by default the notification is released unposted.
        std::function<void(v::Notification*)> postOutgoing;
    };

    /// A browser that hides itself through the shell (null: it only hides itself).
    ZBFileBrowserView(ZBEditorHost& host, ZBEditorView* shell, Environment environment = {});
    ~ZBFileBrowserView() override;

    void ShowOpen(int32_t fileKind, const v::RefPtr<ZBFileNotification>& request) override;
    void ShowSave(int32_t fileKind, const std::string& name,
                  const v::RefPtr<ZBFileNotification>& request) override;
    /// The rows again from the folder.
    void Relist();
    /// The parts the stock browser shares: the browser's own look with a scrolled column of rows
    /// (the column is returned, held by the browser's views), a row at the end of the column (a
    /// button named name showing text after the icon, in the icon face, of a regular file or of
    /// another entry) and the Cancel button at the end of the browser.
    static v::GUIView* SetUpBrowser(v::GUIView& browser, const std::string& name);
    static v::GUIButton& AddRow(v::GUIView& list, int32_t iconFont, const std::string& name,
                                const std::string& text, bool regular);
    static v::GUIButton& AddCancelButton(v::GUIView& browser);
    /// Whether a typed name is a plain file name.
    static bool IsPlainFileName(const std::string& name);
    /// Whether a typed name may be saved under: a plain file name the list shows again.
    static bool IsSaveName(const std::string& name);

    /// Drives the long press.
    void DrawContent(v::Graphics2D& g) override;
    /// Opens the actions menu when the pressed row has been held long enough.
    void CheckLongPress();

    // --- Parts

    v::GUIView* GetList() const { return mList; }
    v::GUITextField* GetNameField() const { return mNameField; }
    v::GUIButton* GetCancelButton() const { return mCancel; }
    /// The button of that view name (a row, "save_project", "new_project", "import_file"), or null.
    v::GUIButton* FindButton(const std::string& name) const;
    v::GUIMenu* GetActionsMenu() const { return const_cast<v::GUIMenu*>(mActions.get()); }
    v::GUIDialogAlert* GetOverwriteDialog() const {
        return const_cast<v::GUIDialogAlert*>(mOverwriteDialog.get());
    }
    v::GUIDialogAlert* GetDeleteDialog() const { return const_cast<v::GUIDialogAlert*>(mDeleteDialog.get()); }

    // --- Handlers

    bool OnButton(void* sender, bool& pressed);
    bool OnActionItem(void* sender, v::VoidEventArg& arg);
    bool OnDialogButton(void* sender, v::GUIDialogButton::Type& button);
    bool OnActiveDocumentChanged(void* sender, v::VoidEventArg& arg);
    void OnImportNotification(ZBFileImportNotification* notification);

private:
    v::GUIButton* AddButtonRow(const char* rowName, const std::string& text, const char* buttonName);
    void AddFileRow(const std::string& name, bool regular);
    void Save(const std::string& name);
    /// Refuses, with the error dialog, a path that is a symbolic link; false for any other.
    bool RefusesLink(const std::string& path);
    void Hide();
    void Post(int32_t action, const std::string& path);
    /// Shows a dialog modally on the main window (or this view's GUI).
    void ShowDialog(v::GUIDialogAlert& dialog);
    std::string Folder() const;

    ZBEditorHost& mHost;
    Environment mEnvironment;
    v::GUIViewLink<ZBEditorView> mShell;
    v::GUIPart<v::GUIView> mList;
    v::GUIPart<v::GUITextField> mNameField;
    v::GUIPart<v::GUIButton> mCancel;
    v::RefPtr<ZBFileNotification> mRequest;
    v::FileDialogOptions mOptions;
    v::RefPtr<v::GUIMenu> mActions;
    /// When a button went down, -1 while no press is pending; the button, which may die first.
    double mPressTime = -1.0;
    v::GUIViewLink<v::GUIButton> mPressed;
    /// The file the actions menu was opened for.
    std::string mActionName;
    v::GUIDialogAlert::Ptr mDeleteDialog;
    v::GUIDialogAlert::Ptr mOverwriteDialog;
    /// The path the overwrite dialog asks about.
    std::string mOverwritePath;
    /// The fixed buttons', the menu's, the dialogs', the host's and the import queue's events.
    v::Subscriptions mSubscriptions;
    /// The file rows' presses; emptied with the rows.
    v::Subscriptions mRowSubscriptions;
};
