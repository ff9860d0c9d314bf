/*
 * Shows the active document's shared scripts as collapsible rows, row i standing for script i.
 * Update grows the list, gives each row its script and writes the row's index on its buttons; the
 * handlers read that index back to find the script. Deleting takes two steps, OnButton remembering
 * the script in mAsked and OnConfirm checking it again. Changes to the document go through the
 * active view, not through the rows.
 */
#include "panels/ZBEditorPanelScriptInclude.h"

#include "document/ZBDocument.h"
#include "editor/ZBEditorDocumentView.h"
#include "panels/ZBEditorPanel.h"
#include "panels/ZBEditorPanelScriptIncludeView.h"
#include "panels/ZBPanelListRows.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIPanelList.h"
#include "views/ZBScriptEditorView.h"

#include <string>
#include <utility>

namespace {

const v::ColorRGBA kHeader{0x57 / 255.0f, 0x37 / 255.0f, 0x37 / 255.0f, 1.0f};
// The names tie three places together: Update creates the buttons under them and renews their
// indices through this list, and OnButton chooses its action by them. A button left out here would
// get no index from Update.
const char* const kButtons[] = {"full", "rem"};

} // namespace

ZBEditorPanelScriptInclude::ZBEditorPanelScriptInclude(const ZBControlEnvironment* environment,
                                                       int32_t iconFont, ZBDocumentViewSource source)
    : ZBEditorPanelBase(std::move(source)), mEnvironment(environment), mIconFont(iconFont) {
    SetName("shared_scripts");
    ZBPanelListRows::MakeListHolder(*this);
    v::GUIPanelList& list = ZBPanelListRows::AddList(*this);
    mList = &list;
    mSubscriptions += list.PanelMoved.Connect(this, &ZBEditorPanelScriptInclude::OnMoved);
    mConfirm = ZBPanelListRows::NewConfirmation("Delete...");
}

ZBEditorPanelScriptInclude::~ZBEditorPanelScriptInclude() = default;

// Null past the end or for content of another type. The loops over the panel count use the result
// unchecked, which holds as long as Update alone adds panels, each with this kind of view.
ZBEditorPanelScriptIncludeView* ZBEditorPanelScriptInclude::GetRow(size_t index) const {
    return index < mList->GetPanelCount()
               ? dynamic_cast<ZBEditorPanelScriptIncludeView*>(mList->GetPanelContent(index))
               : nullptr;
}

v::GUIView* ZBEditorPanelScriptInclude::FindEditor(const ZBScriptInclude::Ptr& include) const {
    // Hidden rows hold a null script, so without this test a null argument would match the first
    // of them.
    if (include.isNull())
        return nullptr;
    for (size_t i = 0; i < mList->GetPanelCount(); ++i)
        if (const ZBEditorPanelScriptIncludeView* row = GetRow(i); row->GetScriptInclude() == include)
            return row->GetScriptEditor();
    return nullptr;
}

// Null is the answer both for an editor of no row and for the editor of a hidden row.
ZBScriptInclude::Ptr ZBEditorPanelScriptInclude::FindScript(const v::GUIView* editor) const {
    for (size_t i = 0; i < mList->GetPanelCount(); ++i)
        if (const ZBEditorPanelScriptIncludeView* row = GetRow(i); row->GetScriptEditor() == editor)
            return row->GetScriptInclude();
    return ZBScriptInclude::Ptr();
}

// Rows are kept for reuse, so a surplus one is hidden and parted from its script, which FindEditor
// then no longer finds in it.
void ZBEditorPanelScriptInclude::HideFrom(size_t first) {
    for (size_t i = first; i < mList->GetPanelCount(); ++i) {
        mList->SetPanelVisible(i, false);
        GetRow(i)->SetScriptInclude(nullptr);
    }
}

void ZBEditorPanelScriptInclude::Update() {
    ZBDocument* document = ActiveDocument();
    if (document == nullptr) {
        HideFrom(0);
        return;
    }
    const ZBDocument::IncludeList& includes = document->GetIncludes();
    const size_t n = includes.size();
    mList->SetVisible(n > 0);
    // Grows only by what is missing. With 2 rows and 5 scripts, three are added; if the scripts
    // drop to 1, rows 1 to 4 are hidden, and a return to 5 adds none.
    while (mList->GetPanelCount() < n) {
        // The row asks for the view through this section at the time of use, so it follows a
        // change of the active document. The captured pointer requires the section to outlive such
        // calls.
        ZBEditorPanelScriptIncludeView::Ptr row(
            new ZBEditorPanelScriptIncludeView(mEnvironment, mIconFont, [this] { return ActiveView(); }));
        mList->AddPanel(std::string(), row.get());
        const size_t index = mList->GetPanelCount() - 1;
        mList->SetPanelOpen(index, false, false);
        v::GUIPanelHeader& header = *mList->GetPanelHeader(index);
        ZBPanelListRows::Dress(header, kHeader);
        v::GUIButton* full = ZBPanelListRows::AddButton(
            header, {"full", "\xee\xa6\x8b", true, {0.2f, 0.2f, 0.2f, 1.0f}, 1.0f}, mIconFont);
        v::GUIButton* rem =
            ZBPanelListRows::AddButton(header, {"rem", "x", false, {0.2f, 0.1f, 0.1f, 1.0f}}, mIconFont);
        // Connected once, when the row is made. Doing this in the loop below would add another
        // handler with every update, and one press would be answered several times.
        for (v::GUIButton* button : {full, rem})
            mSubscriptions += button->Pressed.Connect(this, &ZBEditorPanelScriptInclude::OnButton);
    }
    for (size_t i = 0; i < n; ++i) {
        mList->SetPanelVisible(i, true);
        GetRow(i)->SetScriptInclude(includes[i]);
        if (mList->GetPanelHeader(i)->GetTitle() != includes[i]->GetName())
            mList->SetPanelTitle(i, includes[i]->GetName());
        // Only shown rows are renewed. When five scripts shrink to two, the hidden buttons keep 2,
        // 3 and 4, which OnButton's range check turns away.
        for (const char* name : kButtons)
            if (v::GUIButton* button = ZBPanelListRows::FindButton(mList->GetPanelHeader(i), name))
                ZBPanelListRows::SetIndex(*button, static_cast<int>(i));
    }
    HideFrom(n);
}

bool ZBEditorPanelScriptInclude::OnButton(void* sender, bool& pressed) {
    auto* button = static_cast<v::GUIButton*>(sender);
    if (pressed || button == nullptr)
        return true;
    if (button->GetName() == "rem") {
        ZBDocument* document = ActiveDocument();
        const int index = ZBPanelListRows::GetIndex(*button);
        if (document == nullptr || index < 0 || static_cast<size_t>(index) >= document->GetIncludes().size())
            return true;
        // The script is remembered besides its index, because the list can change while the
        // question is open. OnConfirm takes the index and the name "rem" from mConfirm, not from
        // the button.
        mAsked = document->GetIncludes()[static_cast<size_t>(index)];
        mConfirmAnswer = ZBPanelListRows::AskBelow(*mConfirm, *button, "Delete...", this,
                                                   &ZBEditorPanelScriptInclude::OnConfirm);
    } else if (button->GetName() == "full") {
        ZBDocument* document = ActiveDocument();
        const int index = ZBPanelListRows::GetIndex(*button);
        // The index comes from the row's own button; one past the scripts names nothing.
        if (document == nullptr || index < 0 || static_cast<size_t>(index) >= document->GetIncludes().size())
            return true;
        ZBEditorPanelScriptIncludeView* row = GetRow(static_cast<size_t>(index));
        ZBEditorPanel* side = nullptr;
        // Climbs to the nearest enclosing side panel; in a section placed outside of one, the
        // button has no effect.
        for (v::GUIView* view = GetParent(); view != nullptr && side == nullptr; view = view->GetParent())
            side = dynamic_cast<ZBEditorPanel*>(view);
        if (row != nullptr && side != nullptr)
            side->ShowFullSize(row->GetScriptEditor(), true,
                               document->GetIncludes()[static_cast<size_t>(index)]->GetName());
    }
    return true;
}

bool ZBEditorPanelScriptInclude::OnConfirm(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    ZBEditorDocumentView* view = ActiveView();
    ZBDocument* document = ActiveDocument();
    const ZBScriptInclude::Ptr asked = mAsked;
    // Let go before the checks, so a refused answer does not keep the script alive and a second
    // answer finds nothing asked.
    mAsked = ZBScriptInclude::Ptr();
    const int index = ZBPanelListRows::GetIndex(*mConfirm);
    if (view == nullptr || document == nullptr || mConfirm->GetName() != "rem" || index < 0)
        return true;
    // The popup outlives the list: only the script it asked about is deleted.
    const ZBDocument::IncludeList& includes = document->GetIncludes();
    // Suppose c was asked about at index 2 of a, b, c. If b has gone since, 2 is past the end; if
    // the order is now a, c, b, index 2 holds b. Neither case deletes anything.
    if (static_cast<size_t>(index) < includes.size() && includes[static_cast<size_t>(index)] == asked)
        view->DeleteScriptInclude(static_cast<size_t>(index));
    return true;
}

bool ZBEditorPanelScriptInclude::OnMoved(void* /*sender*/, std::pair<int, int>& move) {
    ZBEditorDocumentView* view = ActiveView();
    // Negative places are refused before the casts, which would turn -1 into a huge index.
    if (view != nullptr && move.first >= 0 && move.second >= 0)
        view->SwapScriptIncludes(static_cast<size_t>(move.first), static_cast<size_t>(move.second));
    return true;
}
