/*
 * Builds the application's menu bar, binds its keyboard shortcuts and turns both into commands.
 * OnMenuItem handles recent files, message kinds and examples itself and passes other names to
 * Run, where shortcuts arrive directly; Run calls a replaceable action or hands a notification
 * made by Command to the editor host. Names tie the parts together: the same string is used in the
 * shortcut table, the menu item, Run and Command. In the other direction, changes of the active
 * document, its selection, its undo stack and the clipboard enable or disable items.
 */
#include "shell/ZBMenubar.h"

#include "document/ZBDocument.h"
#include "document/ZBSelection.h"
#include "editor/ZBEditorHost.h"
#include "editor/ZBNotifications.h"
#include "files/ZBFileNotification.h"
#include "files/ZBStockLayouts.h"
#include "model/ZBControl.h"
#include "model/ZBUIText.h"
#include "shell/ZBEditorAppHost.h"
#include "shell/Zub.h"
#include "v_app/v_App.h"
#include "v_display/v_Display.h"
#include "v_display/v_Key.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_Log.h"
#include "v_settings/v_NotificationQueue.h"
#include "v_system/v_Platform.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Format.h>

#include <algorithm>

namespace {

// The maker's web site, home of the manual and the release notes.
constexpr const char* kWebSite = "https://sondrell.app";

std::string T(ZBUITextRow::Type row) {
    return ZBUIText::Get(row);
}

// One shortcut: modifiers, the key's character (empty: a fixed code), the code on a US layout, and
// the item it stands for.
struct ShortcutRow {
    int modifiers;
    const char* character;
    // Also the second argument of the key lookup for a row with a character. A 0 marks an item
    // without a shortcut.
    int code;
    const char* name;
};

constexpr int kShift = v::KeyModifier::SHIFT;
constexpr int kCtrl = v::KeyModifier::CTRL;
constexpr int kAlt = v::KeyModifier::ALT;

// In the order of comparison: the first equal word wins.
constexpr ShortcutRow kShortcutTable[ZBMenubar::kShortcutCount] = {
    {kCtrl, "n", 78, "new"},
    {kCtrl, "o", 79, "open"},
    {kCtrl, "w", 87, "close"},
    {kCtrl, "s", 83, "save"},
    {kCtrl | kShift, "s", 83, "save_as"},
    {kCtrl | kAlt, "s", 83, "export_img"},
    {kAlt, "", 293, "quit"},
    {kCtrl, "z", 90, "undo"},
    {kCtrl, "y", 89, "redo"},
    {kCtrl, "x", 88, "cut"},
    {kCtrl, "c", 67, "copy"},
    {kCtrl, "v", 86, "paste"},
    {kCtrl, "g", 71, "group"},
    {kCtrl | kShift, "g", 71, "ungroup"},
    {kCtrl | kShift, "]", 93, "bring_to_front"},
    {kCtrl, "]", 93, "move_forward"},
    {kCtrl, "[", 91, "move_backward"},
    {kCtrl | kShift, "[", 91, "send_to_back"},
    {kCtrl | kAlt | kShift, "l", 76, "left"},
    {kCtrl | kAlt | kShift, "e", 69, "center"},
    {kCtrl | kAlt | kShift, "r", 82, "right"},
    {kCtrl | kAlt | kShift, "t", 84, "top"},
    {kCtrl | kAlt | kShift, "m", 77, "middle"},
    {kCtrl | kAlt | kShift, "b", 66, "bottom"},
    {kCtrl | kAlt | kShift, "h", 72, "horizontal"},
    {kCtrl | kAlt | kShift, "v", 86, "vertical"},
    {0, "", 0, "preferences"},
    {kCtrl, "a", 65, "select_all"},
    {kCtrl | kAlt, "]", 93, "select_next"},
    {kCtrl | kAlt, "[", 91, "select_prev"},
    {0, "", 300, "fullscreen"},
    {kCtrl, "e", 69, "editor"},
    {kCtrl | kShift, "l", 76, "log"},
};

// The last component of a path, a folder's name for a path ending in a separator.
std::string LastComponent(std::string path) {
    // Trailing separators go first, so "/a/layouts/" becomes "/a/layouts" and yields "layouts".
    // The size check stops the loop at a lone "/", which yields an empty name.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Deduces the class and argument types, so that adding and removing a shortcut handler can each
// build it from the same object and method.
template <class C, class T>
v::EventHandler<C, T> Handler(C* object, bool (C::*method)(void*, T&)) {
    return v::EventHandler<C, T>(object, method);
}

} // namespace

// Delegates without a display, so the other constructor builds the whole bar but registers no
// shortcuts; that happens here once a window is found. The empty resolver leaves the key lookup to
// v::KeyFromString. Without an application or a window the menus still exist, but no shortcut is
// bound.
ZBMenubar::ZBMenubar(ZBEditorHost* host) : ZBMenubar(nullptr, {}, host) {
    // The application's first window is its main window.
    if (v::App* app = v::App::GetInstance()) {
        const std::vector<v::Display*> displays = app->GetDisplays();
        if (!displays.empty()) {
            mDisplay = displays.front();
            // Tells the destructor to look for this window in the application's list before it
            // uses the pointer.
            mDisplayFromApp = true;
            for (const v::Shortcut& shortcut : mShortcuts)
                mDisplay->AddShortcutHandler(shortcut, Handler(this, &ZBMenubar::OnShortcut));
        }
    }
}

// The order matters. mShortcuts is filled first because BuildMenus writes the key texts beside the
// items. The default actions must be set before the first OnClipboardChanged, which calls one of
// them, and the menus must exist before AddMenu takes their pointers and before the state handlers
// enable items in them.
ZBMenubar::ZBMenubar(v::Display* display, const KeyResolver& resolver, ZBEditorHost* host)
    : mShortcuts(BuildShortcuts(resolver)), mDisplay(display), mHost(host) {
    // The window is looked up at each call, so this default does not depend on the display the bar
    // was built with.
    mActions.toggleFullscreen = [] {
        v::App* app = v::App::GetInstance();
        if (app == nullptr || app->GetDisplays().empty())
            return;
        v::Display* main = app->GetDisplays().front();
        main->SetFullscreen(!main->IsFullscreen());
    };
    // Does nothing until SetActions supplies a check, but it is set so that Run and the update
    // button can call it without a test.
    mActions.checkForUpdates = [](bool /*silent*/) {};
    mActions.loadStock = [](const std::string& fileName) {
        if (Zub* zub = Zub::GetInstance())
            zub->LoadStock(fileName);
    };
    // The host is looked up at each call instead of being captured, and having no host counts as
    // an empty clipboard.
    mActions.controlClipboardCount = [this]() -> std::size_t {
        ZBEditorHost* host = GetHost();
        return host != nullptr ? host->GetControlClipboard().GetCount() : 0;
    };
    mActions.openURL = [](const std::string& address) { v::OpenURL(address); };

    if (mDisplay != nullptr) {
        for (const v::Shortcut& shortcut : mShortcuts)
            mDisplay->AddShortcutHandler(shortcut, Handler(this, &ZBMenubar::OnShortcut));
    }
    BuildMenus();

    AddMenu(T(ZBUITextRow::FILE), mFileMenu.get());
    AddMenu(T(ZBUITextRow::EDIT), mEditMenu.get());
    AddMenu(T(ZBUITextRow::SELECT), mSelectMenu.get());
    AddMenu(T(ZBUITextRow::VIEW), mViewMenu.get());
    AddMenu(T(ZBUITextRow::HELP), mHelpMenu.get());

    auto& spacer = Add<v::GUIView>();
    spacer.SetSizing(2, 2, 1.0f, 1.0f);
    // The bar's own colour shows through.
    spacer.SetBackgroundColor(v::ColorRGBA(0, 0, 0, 0));

    auto& indicator = Add<v::GUIButton>();
    indicator.GetLabel()->SetText(T(ZBUITextRow::UPDATE_AVAILABLE));
    indicator.SetWidth(140);
    indicator.SetFlag(v::GUIViewFlag::SHADING, false);
    indicator.SetBackgroundOff(v::ColorRGBA(0, 0, 0, 0));
    indicator.SetBackgroundOn(v::ColorRGBA(0, 0, 0, 0));
    indicator.SetForegroundColor(v::ColorRGBA(0, 1, 1, 1));
    indicator.SetForegroundOn(v::ColorRGBA(1, 1, 1, 1));
    indicator.UpdateColors();
    // Starts hidden, and a click hides it again in OnUpdateIndicator.
    indicator.SetVisible(false);
    mSubscriptions += indicator.Pressed.Connect(this, &ZBMenubar::OnUpdateIndicator);
    mUpdateIndicator = &indicator;

    // The events report later changes only, so the handlers are called by hand to give the items
    // their first state. With no document, undo, redo and the items that need a selection start
    // disabled.
    v::VoidEventArg none;
    OnActiveDocumentChanged(nullptr, none);
    OnClipboardChanged(nullptr, none);
    // Without an application the items keep that first state, except that SetActions can refresh
    // Paste.
    if (Zub* zub = Zub::GetInstance()) {
        mSubscriptions += zub->ActiveDocumentChanged.Connect(this, &ZBMenubar::OnActiveDocumentChanged);
        mSubscriptions += zub->ClipboardChanged.Connect(this, &ZBMenubar::OnClipboardChanged);
    }
}

// The host given to the constructor takes precedence over the application's. The result is null
// when there is neither, and since nothing is stored, an application that appears later is found
// by the next call.
ZBEditorHost* ZBMenubar::GetHost() const {
    if (mHost != nullptr)
        return mHost;
    Zub* zub = Zub::GetInstance();
    return zub != nullptr ? &zub->GetEditorHost() : nullptr;
}

// Takes over the caller's reference: it goes to the host, or is released here when there is no
// host, so callers can pass a new notification and forget it. Null is ignored.
void ZBMenubar::Post(v::Notification* notification) const {
    if (notification == nullptr)
        return;
    if (ZBEditorHost* host = GetHost())
        host->PostNotification(notification);
    else
        v::RefCounted::ReleaseRef(notification);
}

ZBMenubar::~ZBMenubar() {
    // An open popup may hold a menu a little longer than the bar.
    mSubscriptions.Clear();
    // The document's events are held apart from the other subscriptions, so they need clearing of
    // their own.
    mDocumentSubscriptions.Clear();
    mDocument = nullptr;
    if (mDisplay != nullptr) {
        // The application's window may already be gone.
        v::App* app = v::App::GetInstance();
        // A window passed to the constructor is taken as still there, so it must outlive the bar.
        // One found through the application counts as gone until its pointer turns up in the list
        // of displays, which compares the pointer without using the window.
        bool alive = !mDisplayFromApp;
        if (mDisplayFromApp && app != nullptr) {
            const std::vector<v::Display*> displays = app->GetDisplays();
            alive = std::find(displays.begin(), displays.end(), mDisplay) != displays.end();
        }
        if (alive) {
            // The handlers refer to this bar, so one left on a living window would be called after
            // the bar is gone.
            for (const v::Shortcut& shortcut : mShortcuts)
                mDisplay->RemoveShortcutHandler(shortcut, Handler(this, &ZBMenubar::OnShortcut));
        }
    }
}

// Replaces just the actions that are set in the argument. An empty one leaves the present action
// in place, which is why Run can call them without testing for an empty function.
void ZBMenubar::SetActions(const Actions& actions) {
    if (actions.toggleFullscreen)
        mActions.toggleFullscreen = actions.toggleFullscreen;
    if (actions.checkForUpdates)
        mActions.checkForUpdates = actions.checkForUpdates;
    if (actions.loadStock)
        mActions.loadStock = actions.loadStock;
    if (actions.openURL)
        mActions.openURL = actions.openURL;
    if (actions.controlClipboardCount) {
        mActions.controlClipboardCount = actions.controlClipboardCount;
        v::VoidEventArg none;
        // Paste depends on the count, so its state is worked out again from the new source.
        OnClipboardChanged(nullptr, none);
    }
}

// The words come out in table order, so an index into mShortcuts is also the index of the row in
// kShortcutTable. OnShortcut, GetShortcut and ShortcutText rely on this.
std::array<v::Shortcut, ZBMenubar::kShortcutCount> ZBMenubar::BuildShortcuts(const KeyResolver& resolver) {
    std::array<v::Shortcut, kShortcutCount> words;
    for (std::size_t i = 0; i < kShortcutCount; ++i) {
        const ShortcutRow& row = kShortcutTable[i];
        int code = row.code;
        // Undo passes "z" and 90 to the lookup, so the key can follow the keyboard layout, while
        // quit has no character and keeps its fixed code 293.
        if (row.character[0] != '\0')
            code = resolver ? resolver(row.character, row.code) : v::KeyFromString(row.character, row.code);
        // The test is on the row's code, not the resolved one: a row with 0, such as preferences,
        // gets an empty shortcut.
        words[i] = row.code == 0 ? v::Shortcut() : v::Shortcut::FromModifiers(row.modifiers, code);
    }
    return words;
}

// A name that is not in the table gives the same empty shortcut as a row without keys, so the two
// cases look alike to the caller.
v::Shortcut ZBMenubar::GetShortcut(const std::string& name) const {
    for (std::size_t i = 0; i < kShortcutCount; ++i) {
        if (name == kShortcutTable[i].name)
            return mShortcuts[i];
    }
    return v::Shortcut();
}

// An empty shortcut gives an empty text, so an item such as Preferences can be added in the same
// way as those that have keys.
std::string ZBMenubar::ShortcutText(const std::string& name) const {
    for (std::size_t i = 0; i < kShortcutCount; ++i) {
        if (name == kShortcutTable[i].name)
            return mShortcuts[i].GetWord() == 0 ? std::string() : mShortcuts[i].ToString();
    }
    return {};
}

// A width of 0 leaves the menu's own default. Menus made here all report to OnMenuItem, which
// tells them apart by the sender.
v::GUIMenu::Ptr ZBMenubar::NewMenu(float width) {
    v::GUIMenu::Ptr menu(new v::GUIMenu());
    if (width > 0)
        menu->SetWidth(width);
    mSubscriptions += menu->ItemSelected.Connect(this, &ZBMenubar::OnMenuItem);
    return menu;
}

// Submenus are built before the menus that open them, because AddItem takes their pointer. An
// item's name is what OnMenuItem receives, so a new command item needs a name that Run or Command
// knows; otherwise choosing it does nothing.
void ZBMenubar::BuildMenus() {
    // The key text is looked up under the name the item itself carries, so the keys shown belong
    // to the command that runs.
    auto item = [this](v::GUIMenu& menu, const std::string& label, const std::string& name) {
        menu.AddItemWithShortcut(label, ShortcutText(name), name);
    };

    mRecentMenu = NewMenu(170);
    // The list is still empty here, so the menu starts with a disabled Clear item and no files
    // until LoadRecentFiles or AddRecentFile fills it.
    UpdateRecentMenu();

    mExportMenu = NewMenu(140);
    mExportMenu->AddItemWithShortcut("XML", "", "export_xml");
    item(*mExportMenu, T(ZBUITextRow::IMAGE), "export_img");

    mFileMenu = NewMenu(195);
    item(*mFileMenu, T(ZBUITextRow::NEW), "new");
    item(*mFileMenu, T(ZBUITextRow::OPEN) + "...", "open");
    mFileMenu->AddItem(T(ZBUITextRow::OPEN_RECENT), mRecentMenu.get(), "");
    mFileMenu->AddSeparator("");
    item(*mFileMenu, T(ZBUITextRow::CLOSE), "close");
    item(*mFileMenu, T(ZBUITextRow::SAVE) + "...", "save");
    item(*mFileMenu, T(ZBUITextRow::SAVE_AS) + "...", "save_as");
    mFileMenu->AddSeparator("");
    mFileMenu->AddItem(T(ZBUITextRow::EXPORT), mExportMenu.get(), "");
    mFileMenu->AddSeparator("");
    item(*mFileMenu, T(ZBUITextRow::QUIT), "quit");

    mMessageKindsMenu = NewMenu(95);
    mMessageKindsMenu->AddItemWithShortcut(T(ZBUITextRow::ALL), "", "all");
    mMessageKindsMenu->AddSeparator("");
    mMessageKindsMenu->AddItemWithShortcut("MIDI", "", "midi");
    mMessageKindsMenu->AddItemWithShortcut("OSC", "", "osc");
    mMessageKindsMenu->AddItemWithShortcut("LOCAL", "", "local");
    mMessageKindsMenu->AddItemWithShortcut("GAMEPAD", "", "gamepad");

    // The four items open the same kinds menu, so a choice there does not say which action was
    // meant. OnMenuItem reads that from the item highlighted in this menu.
    mMessagesMenu = NewMenu(95);
    mMessagesMenu->AddItem(T(ZBUITextRow::CUT), mMessageKindsMenu.get(), "cut");
    mMessagesMenu->AddItem(T(ZBUITextRow::COPY), mMessageKindsMenu.get(), "copy");
    mMessagesMenu->AddItem(T(ZBUITextRow::PASTE), mMessageKindsMenu.get(), "paste");
    mMessagesMenu->AddItem(T(ZBUITextRow::DELETE), mMessageKindsMenu.get(), "delete");

    mArrangeMenu = NewMenu(170);
    item(*mArrangeMenu, "Bring to Front", "bring_to_front");
    item(*mArrangeMenu, "Move Forward", "move_forward");
    item(*mArrangeMenu, "Move Backward", "move_backward");
    item(*mArrangeMenu, "Send to Back", "send_to_back");

    mAlignMenu = NewMenu(170);
    item(*mAlignMenu, "Left", "left");
    item(*mAlignMenu, "Center", "center");
    item(*mAlignMenu, "Right", "right");
    mAlignMenu->AddSeparator("");
    item(*mAlignMenu, "Top", "top");
    item(*mAlignMenu, "Middle", "middle");
    item(*mAlignMenu, "Bottom", "bottom");

    mDistributeMenu = NewMenu(170);
    item(*mDistributeMenu, "Horizontal", "horizontal");
    item(*mDistributeMenu, "Vertical", "vertical");

    mEditMenu = NewMenu(170);
    item(*mEditMenu, T(ZBUITextRow::UNDO), "undo");
    item(*mEditMenu, T(ZBUITextRow::REDO), "redo");
    mEditMenu->AddSeparator("");
    item(*mEditMenu, T(ZBUITextRow::CUT), "cut");
    item(*mEditMenu, T(ZBUITextRow::COPY), "copy");
    item(*mEditMenu, T(ZBUITextRow::PASTE), "paste");
    mEditMenu->AddItemWithShortcut(T(ZBUITextRow::DELETE), "", "delete");
    mEditMenu->AddSeparator("");
    mEditMenu->AddItem(T(ZBUITextRow::MESSAGES), mMessagesMenu.get(), "messages");
    mEditMenu->AddSeparator("");
    item(*mEditMenu, "Group", "group");
    item(*mEditMenu, "Ungroup", "ungroup");
    mEditMenu->AddSeparator("");
    mEditMenu->AddItem("Arrange", mArrangeMenu.get(), "arrange");
    mEditMenu->AddItem("Align", mAlignMenu.get(), "align");
    mEditMenu->AddItem("Distribute", mDistributeMenu.get(), "distribute");
    mEditMenu->AddSeparator("");
    mEditMenu->AddItemWithShortcut(T(ZBUITextRow::EDITOR_NETWORK), "", "editor_network");
    mEditMenu->AddItemWithShortcut(T(ZBUITextRow::CONNECTIONS_DIALOG), "", "connections");
    mEditMenu->AddSeparator("");
    item(*mEditMenu, T(ZBUITextRow::PREFERENCES), "preferences");

    mSelectMenu = NewMenu(170);
    item(*mSelectMenu, T(ZBUITextRow::SELECT_ALL), "select_all");
    // Escape is the application's own key.
    mSelectMenu->AddItemWithShortcut(T(ZBUITextRow::DESELECT), "ESC", "select_none");
    mSelectMenu->AddSeparator("");
    item(*mSelectMenu, T(ZBUITextRow::SELECT_NEXT), "select_next");
    item(*mSelectMenu, T(ZBUITextRow::SELECT_PREVIOUS), "select_prev");

    mViewMenu = NewMenu(215);
    item(*mViewMenu, T(ZBUITextRow::TOGGLE_EDITOR), "editor");
    item(*mViewMenu, T(ZBUITextRow::TOGGLE_LOG), "log");
    mViewMenu->AddSeparator("");
    mViewMenu->AddItemWithShortcut(T(ZBUITextRow::MESSAGE_MAPPING), "", "messages");
    mViewMenu->AddItemWithShortcut(T(ZBUITextRow::FONT_VIEWER), "", "fonts");
    mViewMenu->AddSeparator("");
    item(*mViewMenu, T(ZBUITextRow::TOGGLE_FULL_SCREEN), "fullscreen");

    mExamplesMenu = NewMenu(0);
    // The file name serves as the item's name, which OnMenuItem passes to loadStock as it stands.
    for (const auto& [displayName, fileName] : ZBStockLayouts::List())
        mExamplesMenu->AddItemWithShortcut(displayName, "", fileName);

    mHelpMenu = NewMenu(150);
    mHelpMenu->AddItemWithShortcut(T(ZBUITextRow::PRODUCT_HELP), "", "help");
    mHelpMenu->AddItemWithShortcut(T(ZBUITextRow::SCRIPTING_API), "", "script");
    mHelpMenu->AddItemWithShortcut(T(ZBUITextRow::CONTACT_US), "", "contact");
    mHelpMenu->AddSeparator("");
    mHelpMenu->AddItem(T(ZBUITextRow::EXAMPLES), mExamplesMenu.get(), "");
    mHelpMenu->AddSeparator("");
    mHelpMenu->AddItemWithShortcut(T(ZBUITextRow::CHECK_FOR_UPDATES), "", "update");
    mHelpMenu->AddItemWithShortcut(T(ZBUITextRow::WHATS_NEW) + "...", "", "releases");
    mHelpMenu->AddSeparator("");
    mHelpMenu->AddItemWithShortcut(T(ZBUITextRow::ABOUT), "", "about");
}

// The sender decides first and the name second, because names repeat between menus: "cut" is an
// item of both Edit and Messages, and the names of examples are file names.
bool ZBMenubar::OnMenuItem(void* sender, v::VoidEventArg& /*arg*/) {
    auto* menu = static_cast<v::GUIMenu*>(sender);
    if (menu == nullptr)
        return true;
    const int index = menu->GetHighlightedItem();
    const std::string name = menu->GetItemName(index);
    // File rows have no name, so the highlighted index is used as the position in mRecentFiles.
    // The bounds check passes over the separator and a missing highlight.
    if (menu == mRecentMenu.get()) {
        if (name == "clear")
            ClearRecentFiles();
        else if (index >= 0 && static_cast<std::size_t>(index) < mRecentFiles.size())
            Post(new v::FileNotification(v::FileNotification::OPEN,
                                         mRecentFiles[static_cast<std::size_t>(index)]));
        return true;
    }
    if (menu == mMessageKindsMenu.get()) {
        // The action is the Messages item through which the kinds were reached.
        const std::string through = mMessagesMenu->GetItemName(mMessagesMenu->GetHighlightedItem());
        // Stays -1 when no Messages item is highlighted, and then nothing is sent.
        int action = -1;
        if (through == "copy")
            action = 0;
        else if (through == "paste")
            action = 1;
        else if (through == "cut")
            action = 2;
        else if (through == "delete")
            action = 3;
        if (action < 0)
            return true;
        // The value 0 covers "all" and any name not tested below.
        int kind = 0;
        if (name == "midi")
            kind = 1;
        else if (name == "osc")
            kind = 2;
        else if (name == "local")
            kind = 3;
        else if (name == "gamepad")
            kind = 4;
        // Choosing Copy and then OSC, for example, sends action 0 with kind 2.
        Post(new ZBMessageClipboardNotification(action, kind));
        return true;
    }
    if (menu == mExamplesMenu.get()) {
        if (!name.empty())
            mActions.loadStock(name);
        return true;
    }
    // mMessagesMenu is left out on purpose of the names: its "cut", "copy", "paste" and "delete"
    // would otherwise run the Edit commands of the same name instead of acting on messages.
    if (menu == mFileMenu.get() || menu == mExportMenu.get() || menu == mEditMenu.get() ||
        menu == mArrangeMenu.get() || menu == mAlignMenu.get() || menu == mDistributeMenu.get() ||
        menu == mSelectMenu.get() || menu == mViewMenu.get() || menu == mHelpMenu.get()) {
        // "messages" names a submenu in Edit and the mapping overview in View.
        if (name == "messages" && menu != mViewMenu.get())
            return true;
        Run(name, false);
    }
    return true;
}

// Runs the command of the matching row without looking at whether its menu item is enabled, so the
// receiver must cope with, say, an undo when there is nothing to undo.
bool ZBMenubar::OnShortcut(void* /*sender*/, v::Shortcut& shortcut) {
    for (std::size_t i = 0; i < kShortcutCount; ++i) {
        if (mShortcuts[i] == shortcut) {
            Run(kShortcutTable[i].name, true);
            // One key press runs one command, even if the key lookup has given two rows the same
            // word.
            break;
        }
    }
    return true;
}

// The names tested first do not reach Command, and the way they were triggered makes no difference
// to them. A name unknown to both does nothing. Command hands over a new reference, which each
// branch at the end must either pass to the host or release.
void ZBMenubar::Run(const std::string& name, bool fromShortcut) {
    // What the application provides acts here; the rest is a command for the application.
    if (name == "open") {
        // The outgoing queue's owner runs the file dialog and answers with the path.
        if (v::App* app = v::App::GetInstance())
            app->PostNotification(new ZBFileNotification(v::FileNotification::OPEN, "", 0));
    } else if (name == "fullscreen") {
        // Called without a test for an empty function, since the constructor sets a default and
        // SetActions ignores empty replacements.
        mActions.toggleFullscreen();
    } else if (name == "script") {
        mActions.openURL(std::string(kWebSite) + "/sondrell/manual/script");
    } else if (name == "update") {
        mActions.checkForUpdates(false);
    } else if (name == "releases") {
        mActions.openURL(std::string(kWebSite) + "/sondrell/releases");
    } else if (v::Notification* command = Command(name, fromShortcut)) {
        // Post is not used here because it would queue shortcuts as well, and they have to be
        // delivered at once.
        ZBEditorHost* host = GetHost();
        if (host == nullptr)
            v::RefCounted::ReleaseRef(command);
        else if (fromShortcut)
            // A shortcut acts where it was typed: after the keys and characters before it, before
            // those after it, on the focused view as it stands then.
            host->DeliverNotification(command);
        else
            host->PostNotification(command);
    }
}

// Returns a new notification that the caller owns, or null for a name that is no command. The
// names must match those given in BuildMenus and kShortcutTable.
v::Notification* ZBMenubar::Command(const std::string& name, bool fromShortcut) {
    // The number in each row is what the notification receives, so "middle" makes an align
    // notification with kind 4; reordering the rows would not change it.
    static const struct {
        const char* name;
        int kind;
    } kArrange[] = {{"bring_to_front", 0}, {"move_forward", 1}, {"move_backward", 2}, {"send_to_back", 3}},
      kAlign[] = {{"left", 0}, {"center", 1}, {"right", 2}, {"top", 3}, {"middle", 4}, {"bottom", 5}},
      kDistribute[] = {{"horizontal", 0}, {"vertical", 1}};
    for (const auto& a : kArrange) {
        if (name == a.name)
            return new ZBArrangeNotification(a.kind);
    }
    for (const auto& a : kAlign) {
        if (name == a.name)
            return new ZBAlignNotification(a.kind);
    }
    for (const auto& d : kDistribute) {
        if (name == d.name)
            return new ZBDistributeNotification(d.kind);
    }
    if (name == "new")
        return new v::NewNotification();
    if (name == "close") {
        // The origin decides the type here: a shortcut sends the framework's file notification, a
        // menu choice the application's own.
        if (fromShortcut)
            return new v::FileNotification(v::FileNotification::CLOSE, "");
        return new ZBFileNotification(v::FileNotification::CLOSE, "", 0);
    }
    if (name == "save")
        return new ZBFileMenuNotification(v::FileNotification::SAVE);
    if (name == "save_as")
        return new ZBFileMenuNotification(v::FileNotification::SAVE_AS);
    if (name == "export_img")
        return new ZBExportNotification(0);
    if (name == "export_xml")
        return new ZBExportNotification(1);
    if (name == "quit")
        return new v::QuitNotification(1);
    if (name == "undo")
        return new v::UndoNotification();
    if (name == "redo")
        return new v::RedoNotification();
    if (name == "cut")
        return new v::ClipboardNotification(v::ClipboardNotification::CUT, "");
    if (name == "copy")
        return new v::ClipboardNotification(v::ClipboardNotification::COPY, "");
    if (name == "paste") {
        std::string text;
        // The system clipboard is read when the command is made, and the text travels with it. A
        // failed read sends an empty text instead of dropping the command, so a paste still goes
        // out when the clipboard holds no text.
        if (!v::GetClipboardText(text))
            text.clear();
        return new v::ClipboardNotification(v::ClipboardNotification::PASTE, text);
    }
    if (name == "delete")
        return new v::DeleteNotification();
    if (name == "group")
        return new ZBGroupNotification();
    if (name == "ungroup")
        return new ZBUngroupNotification();
    if (name == "preferences")
        return new v::PreferencesNotification("");
    if (name == "select_all")
        return new v::SelectAllNotification();
    if (name == "select_none")
        return new ZBSelectNoneNotification();
    if (name == "select_next")
        return new ZBSelectNextNotification();
    if (name == "select_prev")
        return new ZBSelectPrevNotification();
    if (name == "editor")
        return new ZBToggleEditorNotification();
    if (name == "log")
        return new ZBToggleLogNotification();
    if (name == "editor_network")
        return new ZBEditorNetworkDialogNotification();
    if (name == "connections")
        return new ZBConnectionsDialogNotification("");
    if (name == "messages")
        return new ZBMappingOverviewDialogNotification();
    if (name == "fonts")
        return new ZBFontViewerDialogNotification();
    if (name == "help")
        return new v::HelpNotification();
    if (name == "contact")
        return new v::ContactNotification("");
    if (name == "about")
        return new v::AboutNotification();
    // Run takes null as nothing to do.
    return nullptr;
}

// --- State of the items

bool ZBMenubar::OnActiveDocumentChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    // The document is read from the application and not from the arguments, which lets the
    // constructor call this with a null sender.
    Zub* zub = Zub::GetInstance();
    ZBDocument* active = zub != nullptr ? zub->GetActiveDocument().get() : nullptr;
    if (active != mDocument.Get())
        mDocument = active;
    // The assignment replaces the subscriptions to the former document, so its later changes no
    // longer alter the items. Without a document the set is empty.
    mDocumentSubscriptions =
        active == nullptr
            ? v::Subscriptions()
            : v::Subscriptions(active->GetUndoManager().Connect(this, &ZBMenubar::OnUndoChanged),
                               active->GetSelection().Connect(this, &ZBMenubar::OnSelectionChanged));
    // Switching documents is not itself a change of selection or of the undo stack, so both
    // handlers are run by hand. The undo type is just a placeholder that OnUndoChanged ignores.
    v::VoidEventArg none;
    OnSelectionChanged(nullptr, none);
    ZBUndoAction::Type type{};
    OnUndoChanged(nullptr, type);
    return false;
}

bool ZBMenubar::OnClipboardChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    // By default the count is that of the host's control clipboard, not of the system's text
    // clipboard, so copied text alone does not enable the item.
    mEditMenu->SetItemEnabledByName("paste", mActions.controlClipboardCount() > 0);
    return false;
}

bool ZBMenubar::OnSelectionChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    ZBDocument* document = mDocument.Get();
    const ZBSelection* selection = document != nullptr ? &document->GetSelection() : nullptr;
    // No document counts as an empty selection, which disables every item set below.
    const std::size_t n = selection != nullptr ? selection->GetCount() : 0;
    const bool any = n > 0;
    for (const char* name : {"cut", "copy", "delete", "messages", "arrange", "align", "distribute"})
        mEditMenu->SetItemEnabledByName(name, any);
    // Two selected controls enable Group and disable Ungroup, while a single selected group or
    // pager does the reverse.
    mEditMenu->SetItemEnabledByName("group", n >= 2);
    // The count is tested first: it guarantees that the selection is not null and that it has a
    // front control to ask.
    mEditMenu->SetItemEnabledByName("ungroup", n == 1 && selection->GetControls().front()->IsGroupOrPager());
    mSelectMenu->SetItemEnabledByName("select_none", any);
    return false;
}

bool ZBMenubar::OnUndoChanged(void* /*sender*/, ZBUndoAction::Type& /*type*/) {
    ZBDocument* document = mDocument.Get();
    bool undo = false;
    bool redo = false;
    if (document != nullptr) {
        const v::UndoStack& stack = document->GetUndoManager().GetStack();
        // The index is that of the last action still in effect, -1 when none is. With three
        // actions, index 2 allows undo only (3 < 3 fails), index 0 allows both, and index -1
        // allows redo only (0 < 3).
        undo = stack.IsEnabled() && stack.GetIndex() >= 0;
        // Both sides are widened to a signed type, so a negative index is not compared as a huge
        // unsigned number.
        redo = stack.IsEnabled() &&
               static_cast<int64_t>(stack.GetIndex()) + 1 < static_cast<int64_t>(stack.GetActions().size());
    }
    mEditMenu->SetItemEnabledByName("undo", undo);
    mEditMenu->SetItemEnabledByName("redo", redo);
    return false;
}

bool ZBMenubar::OnUpdateIndicator(void* /*sender*/, bool& down) {
    // A release over the button is a click.
    if (!down) {
        // The press before the release passes through without effect. The button goes away before
        // the check runs, and the check is not silent, just as from the Help menu.
        mUpdateIndicator->SetVisible(false);
        mActions.checkForUpdates(false);
    }
    return true;
}

// --- Recent files

void ZBMenubar::LoadRecentFiles() {
    // Rebuilds the list from the configuration. Entries that are empty or whose file no longer
    // exists are skipped and the later ones move up, so if the second of three files is gone, two
    // rows remain in their old order.
    mRecentFiles.clear();
    v::App* app = v::App::GetInstance();
    if (app != nullptr) {
        v::Config& config = app->GetConfig();
        for (std::size_t i = 0; i < kRecentCount; ++i) {
            const std::string key = "general.recent." + std::to_string(i);
            // Each entry has its own try block, so a value or path that throws costs that entry
            // alone and the loop goes on to the next.
            try {
                const std::string path = config.GetValue<std::string>(key, "");
                if (!path.empty() && Poco::File(path).exists())
                    mRecentFiles.push_back(path);
            } catch (const Poco::Exception& e) {
                poco_warning(v::GetLogger("zb"),
                             Poco::format("Skipping the recent file of '%s': %s", key, e.displayText()));
            } catch (const std::exception& e) {
                poco_warning(v::GetLogger("zb"), Poco::format("Skipping the recent file of '%s': %s", key,
                                                              std::string(e.what())));
            }
        }
    }
    // Also runs without an application, so the menu matches the list that was just emptied.
    UpdateRecentMenu();
}

// Has to be called to make changes last, as AddRecentFile and ClearRecentFiles alter the list in
// memory only. Without an application nothing is written.
void ZBMenubar::SaveRecentFiles() {
    v::App* app = v::App::GetInstance();
    if (app == nullptr)
        return;
    // All the keys are written, with an empty text for unused places. Otherwise the tail of a
    // longer list saved before would come back in LoadRecentFiles.
    for (std::size_t i = 0; i < kRecentCount; ++i)
        app->GetConfig().SetString("general.recent." + std::to_string(i),
                                   i < mRecentFiles.size() ? mRecentFiles[i] : std::string());
}

// Puts the path at the top and drops its earlier place, so adding c to a, b, c gives c, a, b.
// Paths are compared as plain text, so two spellings of one file count as two entries.
void ZBMenubar::AddRecentFile(const std::string& path) {
    const auto it = std::find(mRecentFiles.begin(), mRecentFiles.end(), path);
    if (it != mRecentFiles.end())
        mRecentFiles.erase(it);
    mRecentFiles.insert(mRecentFiles.begin(), path);
    // At most one entry is over the limit after an insertion, and it is the oldest one, at the
    // end.
    if (mRecentFiles.size() > kRecentCount)
        mRecentFiles.resize(kRecentCount);
    UpdateRecentMenu();
}

// The configuration keeps the old entries until SaveRecentFiles is called.
void ZBMenubar::ClearRecentFiles() {
    mRecentFiles.clear();
    UpdateRecentMenu();
}

// Must run after each change of mRecentFiles. The files come first and in list order, because
// OnMenuItem uses the row's index to find the path.
void ZBMenubar::UpdateRecentMenu() {
    mRecentMenu->RemoveAllItems();
    // Rows show only the last component, so files of the same name in different folders look
    // alike; the full path stays in mRecentFiles.
    for (const std::string& path : mRecentFiles)
        mRecentMenu->AddItemWithShortcut(LastComponent(path), "", "");
    if (!mRecentFiles.empty())
        mRecentMenu->AddSeparator("");
    // The name sets this item apart from the file rows, whose names are empty, so even a file
    // called "clear" is not mistaken for it.
    mRecentMenu->AddItemWithShortcut(T(ZBUITextRow::CLEAR_MENU), "", "clear");
    mRecentMenu->SetItemEnabledByName("clear", !mRecentFiles.empty());
}
