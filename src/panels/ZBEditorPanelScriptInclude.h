#pragma once

// The side panel's shared scripts section: one collapsible row per shared script of the active
// document, in the document's order, headed by the script's name; the row holds the script's
// editor. The header's "full" button shows that editor alone at full size in the side panel, its
// "x" deletes the script after a confirmation below the button (nothing once that script is no
// longer where it was asked about), and a header dragged to another place moves the script
// there; deletions and moves are one step of the active document view. Rows are only ever
// appended and start closed; surplus rows are hidden and let go of their script. Main thread only; a "full"
// button whose index names no script does nothing.

#include "document/ZBScriptInclude.h"
#include "panels/ZBEditorPanelBase.h"

#include <cstdint>
#include <utility>

namespace v {
class GUIMenu;
class GUIPanelList;
} // namespace v
class ZBControlEnvironment;
class ZBEditorPanelScriptIncludeView;

class ZBEditorPanelScriptInclude : public ZBEditorPanelBase {
public:
    using Ptr = v::RefPtr<ZBEditorPanelScriptInclude>;

    /// The rows' glyphs and editors in the icon face (a font id).
    /// The rows' editors read their settings through the environment (null: none), which the
    /// caller keeps for the section's life.
    ZBEditorPanelScriptInclude(const ZBControlEnvironment* environment, int32_t iconFont,
                               ZBDocumentViewSource source);
    ~ZBEditorPanelScriptInclude() override;

    void Update() override;

    v::GUIPanelList* GetList() const { return mList; }
    ZBEditorPanelScriptIncludeView* GetRow(size_t index) const;
    /// The script editor of the row that shows the shared script, null when no row does.
    v::GUIView* FindEditor(const ZBScriptInclude::Ptr& include) const;
    /// The shared script whose row holds the script editor, null for any other view.
    ZBScriptInclude::Ptr FindScript(const v::GUIView* editor) const;
    v::GUIMenu* GetConfirmation() const { return const_cast<v::GUIMenu*>(mConfirm.get()); }

    bool OnButton(void* sender, bool& pressed);
    bool OnConfirm(void* sender, v::VoidEventArg& arg);
    bool OnMoved(void* sender, std::pair<int, int>& move);

private:
    const ZBControlEnvironment* mEnvironment;
    int32_t mIconFont;
    void HideFrom(size_t first);

    v::GUIPart<v::GUIPanelList> mList;
    v::RefPtr<v::GUIMenu> mConfirm;
    /// The script the open confirmation asks about.
    ZBScriptInclude::Ptr mAsked;
    /// The list's and the row buttons' events.
    v::Subscriptions mSubscriptions;
    /// The open confirmation's answer.
    v::Subscription mConfirmAnswer;
};
