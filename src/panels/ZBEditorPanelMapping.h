#pragma once

// The side panel's messages section: the messages of the first selected control in four lists,
// MIDI, OSC, LOCAL and GAMEPAD, only the kinds present shown. Each message is a collapsible row
// whose header shows the kind's name and the message's dimmed summary and an "x" that deletes the
// message after a confirmation below the button; the row's content is the kind's message editor.
// A header dragged to another place moves the message there. Deletions and moves are one step of
// the active document view each; a drop in place records nothing, and a confirmation deletes
// nothing once its message is no longer where it was asked about. Rows are only ever appended:
// surplus rows are hidden and their editors let go of their message. Main thread only; nothing is
// reported.

#include "model/ZBControl.h"
#include "panels/ZBEditorPanelBase.h"
#include "panels/ZBMessageMenus.h"

#include <array>
#include <cstdint>
#include <utility>

namespace v {
class GUIMenu;
class GUIPanelList;
} // namespace v

class ZBEditorPanelMapping : public ZBEditorPanelBase {
public:
    using Ptr = v::RefPtr<ZBEditorPanelMapping>;

    /// The lists in their order.
    enum Kind { MIDI, OSC, LOCAL, GAMEPAD, KIND_COUNT };

    /// The editors' glyphs in the icon face (a font id); the editors pick names from the menus (of
    /// the panel's context; null: a set without value and property menus, of this section's own).
    ZBEditorPanelMapping(int32_t iconFont, ZBDocumentViewSource source, ZBMessageMenus* menus);
    ~ZBEditorPanelMapping() override;

    void Update() override;
    /// Hides every row and lets its editor go of its message.
    void Clear();

    v::GUIPanelList* GetList(Kind kind) const { return mLists[kind]; }
    v::GUIMenu* GetConfirmation() const { return const_cast<v::GUIMenu*>(mConfirm.get()); }

    bool OnDeleteButton(void* sender, bool& pressed);
    bool OnConfirm(void* sender, v::VoidEventArg& arg);
    bool OnMoved(void* sender, std::pair<int, int>& move);

private:
    int32_t mIconFont;
    ZBMessageMenus::Ptr mMenus;
    /// Lists the messages of one kind of the control in the kind's rows.
    template <class View, class List>
    void Show(Kind kind, const ZBControl::Ptr& control, const List& messages);
    /// Hides the kind's rows from first on and lets their editors go of their messages.
    template <class View>
    void HideFrom(Kind kind, size_t first);

    std::array<v::GUIPart<v::GUIPanelList>, KIND_COUNT> mLists;
    v::RefPtr<v::GUIMenu> mConfirm;
    /// What the open confirmation asks about: the control and its message.
    ZBControl::Ptr mAskedControl;
    v::RefPtr<v::RefCounted> mAsked;
    /// The lists' and the delete buttons' events.
    v::Subscriptions mSubscriptions;
    /// The open confirmation's answer.
    v::Subscription mConfirmAnswer;
};
