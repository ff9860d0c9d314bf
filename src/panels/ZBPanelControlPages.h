#pragma once

// The side panel's page lists: one collapsible row per page of one pager, the row holding the
// page's editor (name, tab label, background, tab and text colours) and its header two buttons,
// "sel" that makes the page the pager's current page (not recorded) and "rem" that deletes it after
// a confirmation (nothing once that page is no longer where it was asked about). A header dragged
// to another place moves its page there. Every change of a page, every deletion and every move is
// one undo step of the active document view; the last page of a pager cannot be deleted from here
// ("sel" and "rem" are disabled for a single page).
//
// Two lists live in the side panel: in current-container mode the pages of the pager the user edits
// inside, and that list keeps the document's current container on the pager's current page, so
// choosing, deleting or moving pages moves the editing view to the page then shown; in selection
// mode the pages of the one selected pager. Rows are only ever added: rows past the pager's page
// count are hidden and their editors idle. Which rows the user left open belongs to the row's
// position, so it carries over to the next pager. Main thread only; nothing is reported.

#include "model/ZBControl.h"
#include "panels/ZBEditorPanelBase.h"
#include "v_base/v_Color.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace v {
class GUIColorChooser;
class GUIMenu;
class GUIPanelList;
class GUITextField;
} // namespace v

/// The editor of one page: its name, tab label and colours. Idle without a page: the widgets keep
/// what they showed and their events do nothing. A colour dialog previews its colour on the page
/// (not recorded) and records one step from the colour before the dialog when it closes, on the
/// page it started on; a dialog closed without a change records nothing.
class ZBEditorPanelPage : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBEditorPanelPage>;

    /// The choosers in the order of their rows.
    enum Chooser { BACKGROUND, TAB_OFF, TAB_ON, TEXT_OFF, TEXT_ON, CHOOSER_COUNT };

    explicit ZBEditorPanelPage(ZBDocumentViewSource source);
    ~ZBEditorPanelPage() override;

    /// Binds a page, or none, and shows it.
    void SetPage(const ZBControl::Ptr& page);
    const ZBControl::Ptr& GetPage() const { return mPage; }

    v::GUITextField* GetNameField() const { return mName; }
    v::GUITextField* GetLabelField() const { return mLabel; }
    v::GUIColorChooser* GetChooser(Chooser which) const { return mChoosers[which]; }

    bool OnTextEdited(void* sender, v::VoidEventArg& arg);
    bool OnColorChanged(void* sender, v::VoidEventArg& arg);
    bool OnColorFinished(void* sender, v::VoidEventArg& arg);

private:
    int IndexOf(const void* chooser) const;

    ZBDocumentViewSource mSource;
    ZBControl::Ptr mPage;
    v::GUIPart<v::GUITextField> mName;
    v::GUIPart<v::GUITextField> mLabel;
    std::array<v::GUIPart<v::GUIColorChooser>, CHOOSER_COUNT> mChoosers;
    /// Per chooser: the page's colour before a live edit; empty between edits.
    std::array<std::vector<v::ColorRGBA>, CHOOSER_COUNT> mSaved;
    /// Per chooser: the page a live edit started on, which it ends on also when the editor shows
    /// another page meanwhile.
    std::array<ZBControl::Ptr, CHOOSER_COUNT> mLivePages;
    /// The fields' and the choosers' events.
    v::Subscriptions mSubscriptions;
};

class ZBPanelControlPages : public ZBEditorPanelBase {
public:
    using Ptr = v::RefPtr<ZBPanelControlPages>;

    /// currentContainer: the pages of the pager edited inside; else those of the selected pager.
    /// The rows' marks in the icon face (a font id).
    ZBPanelControlPages(int32_t iconFont, ZBDocumentViewSource source, bool currentContainer);
    ~ZBPanelControlPages() override;

    void Update() override;
    /// Hides every row and makes its editor idle.
    void Clear();

    v::GUIPanelList* GetList() const { return mList; }
    v::GUIMenu* GetConfirmation() const { return const_cast<v::GUIMenu*>(mConfirm.get()); }
    const ZBControl::Ptr& GetPager() const { return mPager; }
    ZBEditorPanelPage* GetEditor(size_t index) const;

    bool OnMenuItemOrToggle(void* sender, v::VoidEventArg& arg);
    bool OnPageButton(void* sender, bool& pressed);
    bool OnPagesMoved(void* sender, std::pair<int, int>& move);

private:
    int32_t mIconFont;
    void AddRow();
    /// In current-container mode: the pager's current page becomes the current container.
    void FollowCurrentPage();

    ZBControl::Ptr mPager;
    bool mCurrentContainer;
    v::GUIPart<v::GUIPanelList> mList;
    /// Per row position: the user left it open.
    std::vector<bool> mOpen;
    v::RefPtr<v::GUIMenu> mConfirm;
    /// The page the open confirmation asks about.
    ZBControl::Ptr mAskedPage;
    /// The list's, the confirmation's and the row buttons' events.
    v::Subscriptions mSubscriptions;
};
