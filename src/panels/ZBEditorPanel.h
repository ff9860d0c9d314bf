#pragma once

// The editor's right-hand side panel: collapsible sections in one list inside a vertically
// scrolling panel. Each rebuild (after a change of the active document, of its selection and of its
// undo history, and of "editor.script.shared.display.always") shows the sections that fit the
// selection, titles them and refreshes every section from the pages on; a rebuild keeps the list's
// scroll offset. Header buttons add messages, pages and shared scripts through two menus, and one
// shows the script editor full size in place of the list. Which sections are open is read from the
// settings at construction and written by SaveExpandState. It follows the active document through
// a weak link, so a closed document is simply gone for it; edits go to the document view that the
// source answers. What it asks of the application (the icon face, the active-document event, the
// menus the message editors pick names from: ZBMessageMenusOwner) comes from the editor host its
// owner hands it, which outlives it and its sections. Main thread only; nothing is reported.

#include "document/ZBDocument.h"
#include "document/ZBUndoManager.h"
#include "v_events/v_Link.h"
#include "v_gui/v_GUIView.h"
#include "v_settings/v_Notification.h"
#include "views/ZBDocumentViewSource.h"

#include <array>
#include <cstddef>
#include <string>

namespace v {
class GUIMenu;
class GUIPanelHeader;
class GUIPanelList;
class GUIScrollPanel;
} // namespace v
class ZBEditorHost;
class ZBEditorPanelBase;
class ZBEditorPanelScript;

class ZBEditorPanel : public v::GUIView {
public:
    using Ptr = v::RefPtr<ZBEditorPanel>;

    /// The sections by their index in the list.
    enum Section : size_t {
        NAVIGATOR,
        DOCUMENT,
        DOCUMENT_TREE,
        PAGES,
        CONTROL,
        PAGER,
        GRID,
        BOX,
        BUTTON,
        FADER,
        XY,
        RADIAL,
        ENCODER,
        RADAR,
        RADIO,
        LABEL,
        TEXT,
        SELECTED_PAGES,
        VALUES,
        MESSAGES,
        SHARED_SCRIPTS,
        SCRIPT,
        SECTION_COUNT,
    };

    ZBEditorPanel(ZBEditorHost& host, ZBDocumentViewSource source);
    ~ZBEditorPanel() override;

    void Rebuild();
    /// Writes which sections are open to the settings.
    void SaveExpandState();
    /// Moves a view (one with a parent) in place of the list; a shared script's editor is titled
    /// with the name.
    void ShowFullSize(v::GUIView* view, bool sharedScript, const std::string& name);
    /// Puts the full-size view back at its place and height.
    void ExitFullSize();
    void OnLayout() override;

    v::GUIPanelList* GetSectionList() const { return mList; }
    v::GUIScrollPanel* GetScrollPanel() const { return mScroll; }
    v::GUIView* GetFullSizeView() const { return mFullSize; }
    v::GUIMenu* GetAddMessageMenu() const { return const_cast<v::GUIMenu*>(mMessageMenu.get()); }
    v::GUIMenu* GetAddMenu() const { return const_cast<v::GUIMenu*>(mAddMenu.get()); }
    ZBEditorPanelBase* GetSection(Section index) const { return mSections[index]; }

    bool OnActiveDocumentChanged(void* sender, v::VoidEventArg& arg);
    bool OnSelectionChanged(void* sender, v::VoidEventArg& arg);
    bool OnUndoChanged(void* sender, ZBUndoAction::Type& kind);
    void OnConfigNotification(v::ConfigNotification* notification);
    bool OnSectionToggled(void* sender, v::VoidEventArg& arg);
    bool OnHeaderButton(void* sender, bool& pressed);
    bool OnMenuItem(void* sender, v::VoidEventArg& arg);

private:
    ZBEditorHost& mHost;

    /// Which sections the document's container and selection show, with their titles.
    void ChooseSections(ZBDocument& document);
    /// Marks a section to be shown by the rebuild under way.
    void ShowSection(size_t index, bool visible);
    void SetTitle(size_t index, const std::string& title);
    /// Opens or closes a section without animation.
    void Open(size_t index, bool open);
    void ShowTypeSection(const ZBControl::ControlList& controls);
    void UpdateFullSizeHeader(bool editable, const std::string& name);
    /// A shared script shown full size stays shown after its row shows another script (an undo
    /// or an edit from elsewhere rebinds the rows): its own row's editor takes the place, or full
    /// size ends when no row shows it any more. True when that rebuilt the panel.
    bool FollowFullSizeScript();
    void AddHeaderButton(size_t index, const char* name, bool visible);
    v::GUIView* HeaderButton(size_t index, const char* name) const;
    void Follow(ZBDocument* document);

    ZBDocumentViewSource mSource;
    v::Link<ZBDocument> mDocument;
    v::GUIPart<v::GUIScrollPanel> mScroll;
    v::GUIPart<v::GUIPanelList> mList;
    v::GUIPart<v::GUIView> mFullSize;
    v::GUIPart<v::GUIPanelHeader> mFullSizeHeader;
    // The full-size state: the moved view, where it came from, and how to title it.
    v::GUIPart<v::GUIView> mFullView;
    v::GUIViewLink<v::GUIView> mFullParent;
    int mFullIndex = -1;
    int mFullHeight = 0;
    std::string mFullName;
    bool mFullShared = false;
    /// The shared script shown full size.
    ZBScriptInclude::Ptr mFullScript;
    std::array<ZBEditorPanelBase*, SECTION_COUNT> mSections{};
    /// The sections the rebuild under way shows.
    std::array<bool, SECTION_COUNT> mShown{};
    v::RefPtr<v::GUIMenu> mMessageMenu;
    v::RefPtr<v::GUIMenu> mAddMenu;
    bool mTree = true;
    bool mSharedAlways = false;
    bool mTypesOpen = true;
    bool mPagesOpen = true;
    bool mRestoreScroll = false;
    float mSavedY = 0.0f;
    /// The list's, the menus', the header buttons', the host's and the settings queue's events.
    v::Subscriptions mSubscriptions;
    /// The followed document's history and selection events; emptied when it is left.
    v::Subscriptions mDocumentSubscriptions;
};
