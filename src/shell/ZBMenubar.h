#pragma once

// The editor's menu bar: File, Edit, Select, View and Help with their submenus, the 33 keyboard
// shortcuts registered with the main window, the recent files and the update indicator. A picked
// item becomes a notification posted on the application's queue; a pressed shortcut's notification
// is delivered to that queue's handlers at once, so that it acts in its place among the keys and
// characters typed around it (full screen, the update check and the stock layouts are calls the
// application provides). Edit and Select items follow the active document's undo history and
// selection and the control clipboard; shortcuts act whatever the items' states. Main thread only.

#include "document/ZBUndoManager.h"
#include "v_display/v_Shortcut.h"
#include "v_events/v_Event.h"
#include "v_events/v_Link.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIMenubar.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace v {
class Display;
class GUIButton;
class Notification;
} // namespace v

class ZBDocument;
class ZBEditorHost;

class ZBMenubar : public v::GUIMenubar {
public:
    /// The number of shortcut words.
    static constexpr std::size_t kShortcutCount = 33;
    /// At most this many recent files are kept.
    static constexpr std::size_t kRecentCount = 10;

    /// The key code whose name on the current keyboard layout is the text, else the fallback code.
    using KeyResolver = std::function<int(const std::string& text, int fallback)>;

    /// What the bar asks of the application beyond its notifications. Start-up fills these in; the
    /// defaults toggle the first window's full screen, check nothing, open stock layouts with Zub::LoadStock,
    /// count the editor's control clipboard and open addresses with v::OpenURL.
    struct Actions {
        std::function<void()> toggleFullscreen;
        std::function<void(bool silent)> checkForUpdates;
        std::function<void(const std::string& fileName)> loadStock;
        std::function<std::size_t()> controlClipboardCount;
        std::function<void(const std::string& address)> openURL;
    };

    /// Registers the shortcuts with the application's first window. The commands are posted
    /// through the host (kept by the caller), whose control clipboard Paste follows; without one,
    /// through the running application's host (Zub::GetEditorHost), if any.
    explicit ZBMenubar(ZBEditorHost* host = nullptr);
    /// Registers the shortcuts with that display (none when null), resolving their characters with
    /// the resolver; the display must outlive the bar.
    explicit ZBMenubar(v::Display* display, const KeyResolver& resolver = {}, ZBEditorHost* host = nullptr);
    ~ZBMenubar() override;

    void SetActions(const Actions& actions);

    /// The shortcut words in table order, their characters resolved with the resolver.
    static std::array<v::Shortcut, kShortcutCount> BuildShortcuts(const KeyResolver& resolver);
    const std::array<v::Shortcut, kShortcutCount>& GetShortcuts() const { return mShortcuts; }
    /// The word of the table row of that name ("copy", "log"...); the empty word when none is named so.
    v::Shortcut GetShortcut(const std::string& name) const;

    /// Reads the recent files from the settings, keeping those that exist.
    void LoadRecentFiles();
    /// Writes the recent files to the settings.
    void SaveRecentFiles();
    /// Puts the path first in the recent files.
    void AddRecentFile(const std::string& path);
    /// Empties the recent files.
    void ClearRecentFiles();
    /// Rebuilds the Open Recent submenu from the recent files.
    void UpdateRecentMenu();
    const std::vector<std::string>& GetRecentFiles() const { return mRecentFiles; }

    /// The "Update available" button at the right end; hidden until the application shows it.
    v::GUIButton* GetUpdateIndicator() const { return mUpdateIndicator; }

    // The menus, by their titles or parent items.
    v::GUIMenu* GetFileMenu() { return mFileMenu.get(); }
    v::GUIMenu* GetRecentMenu() { return mRecentMenu.get(); }
    v::GUIMenu* GetExportMenu() { return mExportMenu.get(); }
    v::GUIMenu* GetEditMenu() { return mEditMenu.get(); }
    v::GUIMenu* GetMessagesMenu() { return mMessagesMenu.get(); }
    v::GUIMenu* GetMessageKindsMenu() { return mMessageKindsMenu.get(); }
    v::GUIMenu* GetArrangeMenu() { return mArrangeMenu.get(); }
    v::GUIMenu* GetAlignMenu() { return mAlignMenu.get(); }
    v::GUIMenu* GetDistributeMenu() { return mDistributeMenu.get(); }
    v::GUIMenu* GetSelectMenu() { return mSelectMenu.get(); }
    v::GUIMenu* GetViewMenu() { return mViewMenu.get(); }
    v::GUIMenu* GetHelpMenu() { return mHelpMenu.get(); }
    v::GUIMenu* GetExamplesMenu() { return mExamplesMenu.get(); }

    /// Handler of every menu's item event: acts on the highlighted item of the sending menu.
    bool OnMenuItem(void* sender, v::VoidEventArg& arg);
    /// Handler of the window's shortcut events: acts for the first equal word of the table.
    bool OnShortcut(void* sender, v::Shortcut& shortcut);

    /// Follow the application, the linked document and the control clipboard.
    bool OnActiveDocumentChanged(void* sender, v::VoidEventArg& arg);
    bool OnClipboardChanged(void* sender, v::VoidEventArg& arg);
    bool OnSelectionChanged(void* sender, v::VoidEventArg& arg);
    bool OnUndoChanged(void* sender, ZBUndoAction::Type& type);
    /// A click on the update indicator hides it and runs a check with interface.
    bool OnUpdateIndicator(void* sender, bool& down);

private:
    v::GUIMenu::Ptr NewMenu(float width);
    void BuildMenus();
    /// Carries out the item or shortcut of that name: a shortcut's command is delivered at once, an
    /// item's posted.
    void Run(const std::string& name, bool fromShortcut);
    /// The command of that name for the application (null for a name without one); the shortcut of
    /// "close" differs from its item. The caller takes the reference.
    static v::Notification* Command(const std::string& name, bool fromShortcut);
    std::string ShortcutText(const std::string& name) const;
    /// The host given, else the running application's; null without either.
    ZBEditorHost* GetHost() const;
    /// Posts the command through the host, taking the caller's reference (released without one).
    void Post(v::Notification* notification) const;

    v::Link<ZBDocument> mDocument;
    std::vector<std::string> mRecentFiles;
    v::GUIButton* mUpdateIndicator = nullptr;
    v::GUIMenu::Ptr mFileMenu;
    v::GUIMenu::Ptr mRecentMenu;
    v::GUIMenu::Ptr mExportMenu;
    v::GUIMenu::Ptr mEditMenu;
    v::GUIMenu::Ptr mMessagesMenu;
    v::GUIMenu::Ptr mMessageKindsMenu;
    v::GUIMenu::Ptr mArrangeMenu;
    v::GUIMenu::Ptr mAlignMenu;
    v::GUIMenu::Ptr mDistributeMenu;
    v::GUIMenu::Ptr mSelectMenu;
    v::GUIMenu::Ptr mViewMenu;
    v::GUIMenu::Ptr mHelpMenu;
    v::GUIMenu::Ptr mExamplesMenu;
    std::array<v::Shortcut, kShortcutCount> mShortcuts;
    v::Display* mDisplay = nullptr;
    /// Whether the display is the application's own, which may go before the bar.
    bool mDisplayFromApp = false;
    Actions mActions;
    ZBEditorHost* mHost = nullptr;
    /// The application's events, the menus' and the indicator's, for the bar's life.
    v::Subscriptions mSubscriptions;
    /// The followed document's undo steps and selection; re-assigned when it changes.
    v::Subscriptions mDocumentSubscriptions;
};
