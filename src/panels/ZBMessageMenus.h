#pragma once

// The menus the message editors pick names from: a value menu and a property menu, which their
// owner makes and hands over, and the OSC editors' add-part menu ("Add...", CONSTANT, INDEX and the
// two menus as VALUE and PROPERTY submenus), made on first use and kept as long as the set. The
// application's context holds one set (ZBMessageMenusOwner); the side panel hands its context's set
// to the editors it builds, so two contexts keep their own menus. An opener's answer ends the one
// before, so a menu answers only the editor that opened it last, and nothing once it died. Without
// value and property menus the pickers show nothing and the add-part menu has no submenus. Main
// thread only.

#include "menus/ZBMenuProperties.h"
#include "menus/ZBMenuValues.h"
#include "v_base/v_RefCounted.h"
#include "v_gui/v_GUIMenu.h"

#include <map>
#include <memory>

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
    /// Connects the editor's method to an event of one of the set's menus in place of the answer of
    /// the editor that opened the menu before, which ends; the answer lasts while the editor holds it.
    template <class Payload, class C>
    [[nodiscard]] std::shared_ptr<v::Subscription> Answer(v::Event<Payload>& event, C* editor,
                                                          bool (C::*method)(void*, Payload&)) {
        std::weak_ptr<v::Subscription>& last = mAnswers[&event];
        if (const std::shared_ptr<v::Subscription> before = last.lock())
            before->Disconnect();
        auto answer = std::make_shared<v::Subscription>(event.Connect(editor, method));
        last = answer;
        return answer;
    }

private:
    v::RefPtr<ZBMenuValues> mValues;
    v::RefPtr<ZBMenuProperties> mProperties;
    v::RefPtr<v::GUIMenu> mAddPartMenu;
    /// The answer of the editor that opened the menu last, for each menu event.
    std::map<const void*, std::weak_ptr<v::Subscription>> mAnswers;
};

/// An editor's answers to the shared menus it opened, one per menu event: each ends when the
/// editor dies or another editor opens that menu.
class ZBMenuAnswers {
public:
    template <class Payload, class C>
    void Take(ZBMessageMenus& menus, v::Event<Payload>& event, C* editor,
              bool (C::*method)(void*, Payload&)) {
        mAnswers[&event] = menus.Answer(event, editor, method);
    }

private:
    std::map<const void*, std::shared_ptr<v::Subscription>> mAnswers;
};

/// What holds a set of message menus for the editors of its windows: the application's context
/// (its editor host) does. Main thread only.
class ZBMessageMenusOwner {
public:
    virtual ~ZBMessageMenusOwner() = default;

    /// The owner's set (it keeps a reference); null while it has none.
    virtual ZBMessageMenus* GetMessageMenus() = 0;
};
