#pragma once

// The menus the message editors pick names from: a value menu and a property menu, which their
// owner makes and hands over, and the OSC editors' add-part menu ("Add...", CONSTANT, INDEX and the
// two menus as VALUE and PROPERTY submenus), made on first use and kept as long as the set. The
// application's context holds one set (ZBMessageMenusOwner); the side panel hands its context's set
// to the editors it builds, so two contexts keep their own menus. An opener replaces the handlers
// of the menus it uses, so a menu answers only the editor that opened it last. Without value and
// property menus the pickers show nothing and the add-part menu has no submenus. Main thread only.

#include "menus/ZBMenuProperties.h"
#include "menus/ZBMenuValues.h"
#include "v_base/v_RefCounted.h"
#include "v_gui/v_GUIContext.h"
#include "v_gui/v_GUIMenu.h"

class ZBMessageMenus : public v::RefCounted {
public:
    using Ptr = v::RefPtr<ZBMessageMenus>;

    /// The add-part menu's width.
    static constexpr float kAddPartMenuWidth = 120.0f;

    /// Keeps a reference to each (null: none).
    ZBMessageMenus(v::RefPtr<ZBMenuValues> values, v::RefPtr<ZBMenuProperties> properties);
    ZBMessageMenus(const ZBMessageMenus&) = delete;
    ZBMessageMenus& operator=(const ZBMessageMenus&) = delete;

    ZBMenuValues* GetValueMenu() { return mValues.get(); }
    ZBMenuProperties* GetPropertyMenu() { return mProperties.get(); }
    /// The add-part menu, its submenus the set's value and property menus.
    v::GUIMenu* GetAddPartMenu();

    /// The set the context holds (a window's editor host, the context a view is handed), or null
    /// when it holds none.
    static ZBMessageMenus* Find(v::GUIContext& context);

private:
    v::RefPtr<ZBMenuValues> mValues;
    v::RefPtr<ZBMenuProperties> mProperties;
    v::RefPtr<v::GUIMenu> mAddPartMenu;
};

/// What holds a set of message menus for the editors of its windows: the application's context
/// (its editor host) does. Main thread only.
class ZBMessageMenusOwner {
public:
    virtual ~ZBMessageMenusOwner() = default;

    /// The owner's set (it keeps a reference); null while it has none.
    virtual ZBMessageMenus* GetMessageMenus() = 0;
};
