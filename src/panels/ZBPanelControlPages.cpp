/*
 * Lists the pages of one pager, with an editor for name, label and colours in each row. Update
 * chooses the pager, from the parent of the document's current container or from the selection,
 * and binds rows to pages by position. The button, menu and move handlers then work on the pager
 * Update left in mPager and do nothing while it is null. Finished edits go through the document
 * view, while a colour still being picked is written straight to the page as a preview. Row count
 * only grows; surplus rows are hidden and lose their page.
 */
#include "panels/ZBPanelControlPages.h"

#include "document/ZBDocument.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorHost.h"
#include "panels/ZBPanelListRows.h"
#include "v_base/v_Role.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUIColorChooser.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIPanelList.h"
#include "v_gui/v_GUIPropertyRows.h"
#include "views/ZBTyping.h"

#include <utility>

namespace {

const v::ColorRGBA kPagesBackground{0.21f, 0.21f, 0.21f, 1.0f};
// Byte channels are scaled to the 0 to 1 range: 0x5A is 90, and 90 / 255 is about 0.35.
const v::ColorRGBA kPagesHeader{0x5A / 255.0f, 0x47 / 255.0f, 0x37 / 255.0f, 1.0f};
const v::ColorRGBA kNone{0.0f, 0.0f, 0.0f, 0.0f};
const char* const kCurrentMark = "\xee\xa9\x92";
const char* const kOtherMark = "\xee\xa9\x93";
// The page properties of the choosers, in their order.
const char* const kColorNames[] = {"color", "tabColorOff", "tabColorOn", "textColorOff", "textColorOn"};

// The chooser number doubles as the index into kColorNames, so both orders must agree. The
// background goes through the page's own colour accessor; the others are named properties with
// kNone as the fallback.
v::ColorRGBA ReadColor(const ZBControl& page, int chooser) {
    return chooser == ZBEditorPanelPage::BACKGROUND ? page.GetColor()
                                                    : page.GetPropertyColor(kColorNames[chooser], kNone);
}

void WriteColor(ZBControl& page, int chooser, const v::ColorRGBA& color) {
    if (chooser == ZBEditorPanelPage::BACKGROUND)
        page.SetColor(color);
    else
        page.SetProperty<v::ColorRGBA>(kColorNames[chooser], color);
}

} // namespace

// --- The page editor

ZBEditorPanelPage::ZBEditorPanelPage(ZBDocumentViewSource source) : mSource(std::move(source)) {
    using namespace v::GUIPropertyRows;
    SetName("page");
    MakeColumn(this);
    mName = AddTextFieldRow(this, "Name");
    mLabel = AddTextFieldRow(this, "Label");
    mChoosers[BACKGROUND] = AddColorRow(this, "Background");
    // Each caption covers two neighbouring choosers, first and first + 1, so an "on" chooser must
    // directly follow its "off" one, as the names do in kColorNames.
    for (const auto& [caption, first] : {std::pair{"Tab Color", TAB_OFF}, {"Text Color", TEXT_OFF}}) {
        auto* pair = new v::GUIView();
        auto* layout = new v::GUILayoutHorizontal();
        layout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
        layout->SetSpacing(1.0f, 0.0f);
        pair->SetLayout(layout);
        for (int i = first; i <= first + 1; ++i)
            mChoosers[i] = &pair->Add<v::GUIColorChooser>();
        AddRow(this, caption, pair);
    }
    for (v::GUITextField* field : {mName.Get(), mLabel.Get()})
        mSubscriptions += field->TextChanged.Connect(this, &ZBEditorPanelPage::OnTextEdited);
    // Each chooser is dereferenced here, so the rows above must have filled the whole array first.
    for (const auto& chooser : mChoosers) {
        chooser->GetDialog()->SetEditAlpha(true);
        mSubscriptions += chooser->ColorChanged.Connect(this, &ZBEditorPanelPage::OnColorChanged);
        mSubscriptions += chooser->EditingEnded.Connect(this, &ZBEditorPanelPage::OnColorFinished);
    }
}

ZBEditorPanelPage::~ZBEditorPanelPage() = default;

// A null page detaches the editor but leaves the widgets' contents alone. A colour pick in
// progress is not cut off by a page change, because it holds its own page in mLivePages.
void ZBEditorPanelPage::SetPage(const ZBControl::Ptr& page) {
    // Typing in a field for the same page stays.
    const bool same = page == mPage;
    if (!same)
        mPage = page;
    if (mPage.isNull())
        return;
    // Passing same lets the helper tell a refresh of the current page from a switch to another
    // one.
    ZBTyping::Show(*mName, mPage->GetName(), same);
    ZBTyping::Show(*mLabel, mPage->GetPropertyString("tabLabel", ""), same);
    // A chooser whose dialog is editing keeps the colour being picked.
    for (int i = 0; i < CHOOSER_COUNT; ++i)
        if (mSaved[i].empty())
            mChoosers[i]->SetColor(ReadColor(*mPage, i));
}

int ZBEditorPanelPage::IndexOf(const void* chooser) const {
    for (int i = 0; i < CHOOSER_COUNT; ++i)
        if (mChoosers[i].Get() == chooser)
            return i;
    return -1;
}

bool ZBEditorPanelPage::OnTextEdited(void* sender, v::VoidEventArg& /*arg*/) {
    ZBEditorDocumentView* view = mSource ? mSource() : nullptr;
    if (mPage.isNull() || view == nullptr)
        return true;
    // A counted copy keeps the page alive during the call even if the edit leads to SetPage
    // replacing mPage.
    const ZBControl::Ptr page = mPage;
    if (sender == mName.Get())
        view->SetControlStringProperty(page, "name", mName->GetText());
    else if (sender == mLabel.Get())
        view->SetControlStringProperty(page, "tabLabel", mLabel->GetText());
    return true;
}

bool ZBEditorPanelPage::OnColorChanged(void* sender, v::VoidEventArg& /*arg*/) {
    const int i = IndexOf(sender);
    // A pick that has already begun may continue after mPage became null, since its page was
    // stored at the first change.
    if (i < 0 || (mPage.isNull() && mSaved[i].empty()))
        return true;
    // A non-empty mSaved[i] marks a pick in progress. Only the first change stores the colour, so
    // going from red through orange to blue keeps red as the saved value.
    if (mSaved[i].empty()) {
        mLivePages[i] = mPage;
        mSaved[i].push_back(ReadColor(*mPage, i));
    }
    WriteColor(*mLivePages[i], i, mChoosers[i]->GetColor());
    return true;
}

bool ZBEditorPanelPage::OnColorFinished(void* sender, v::VoidEventArg& /*arg*/) {
    const int i = IndexOf(sender);
    // Closing the dialog without a change finds nothing saved, so no edit is sent.
    if (i < 0 || mSaved[i].empty())
        return true;
    ZBControl::Ptr page = mLivePages[i];
    mLivePages[i] = ZBControl::Ptr();
    // The original colour goes back before the final one is sent, so the view changes the page
    // from red to blue and not from the last preview to blue. Without a view the page keeps the
    // original.
    WriteColor(*page, i, mSaved[i].front());
    // Clearing before the view call marks the chooser idle, so a SetPage during that call may
    // update it again.
    mSaved[i].clear();
    if (ZBEditorDocumentView* view = mSource ? mSource() : nullptr)
        view->SetControlColorProperty(page, kColorNames[i], mChoosers[i]->GetColor());
    return true;
}

// --- The page list

ZBPanelControlPages::ZBPanelControlPages(int32_t iconFont, ZBDocumentViewSource source, bool currentContainer)
    : ZBEditorPanelBase(std::move(source)), mIconFont(iconFont), mCurrentContainer(currentContainer) {
    SetName(currentContainer ? "pages" : "selected_pages");
    v::GUIPropertyRows::MakeColumn(this);
    SetBackgroundColor(kPagesBackground);
    using Self = ZBPanelControlPages;
    v::GUIPanelList& list = ZBPanelListRows::AddList(*this);
    mList = &list;
    mConfirm = ZBPanelListRows::NewConfirmation("Delete Page...");
    // Row toggles and the delete confirmation share one handler, which tells them apart by sender.
    mSubscriptions = v::Subscriptions(list.PanelToggled.Connect(this, &Self::OnMenuItemOrToggle),
                                      list.PanelMoved.Connect(this, &Self::OnPagesMoved),
                                      mConfirm->ItemSelected.Connect(this, &Self::OnMenuItemOrToggle));
}

ZBPanelControlPages::~ZBPanelControlPages() = default;

// Gives null for an index past the last row, or for a row whose content is not a page editor.
ZBEditorPanelPage* ZBPanelControlPages::GetEditor(size_t index) const {
    return index < mList->GetPanelCount() ? dynamic_cast<ZBEditorPanelPage*>(mList->GetPanelContent(index))
                                          : nullptr;
}

void ZBPanelControlPages::AddRow() {
    using ZBPanelListRows::ButtonLook;
    // mOpen grows in step with the list, so Update can read mOpen[i] for each row it shows.
    mOpen.push_back(false);
    // The editor asks for the view at the time of each edit instead of holding one. The lambda
    // captures this panel, so the editor must not be used after it is gone.
    ZBEditorPanelPage::Ptr editor(new ZBEditorPanelPage([this] { return ActiveView(); }));
    mList->AddPanel(std::string(), editor.get());
    v::GUIPanelHeader* header = mList->GetPanelHeader(mList->GetPanelCount() - 1);
    ZBPanelListRows::Dress(*header, kPagesHeader);
    header->SetFlag(v::GUIViewFlag::USER_16, true);
    v::GUIButton* sel =
        ZBPanelListRows::AddButton(*header, ButtonLook{"sel", kOtherMark, true, {1, 1, 1, 0.1f}}, mIconFont);
    sel->SetFlag(v::GUIViewFlag::SHADING, false);
    sel->SetFlag(v::GUIViewFlag::HOVER_TRACKING, false);
    v::GUIButton* rem =
        ZBPanelListRows::AddButton(*header, ButtonLook{"rem", "x", false, {0.2f, 0.1f, 0.1f, 1}}, mIconFont);
    for (v::GUIButton* button : {sel, rem})
        mSubscriptions += button->Pressed.Connect(this, &ZBPanelControlPages::OnPageButton);
}

// Rows are hidden rather than removed, and their editors let go of the pages so that they neither
// keep them alive nor edit them. The open states in mOpen stay, since they belong to row
// positions.
void ZBPanelControlPages::Clear() {
    for (size_t i = 0; i < mList->GetPanelCount(); ++i) {
        mList->SetPanelVisible(i, false);
        GetEditor(i)->SetPage(ZBControl::Ptr());
    }
}

// Applies just in current-container mode: the document's current container becomes the page the
// pager shows. An index outside the pager's children leaves the container unchanged.
void ZBPanelControlPages::FollowCurrentPage() {
    ZBDocument* document = ActiveDocument();
    if (!mCurrentContainer || document == nullptr || mPager.isNull())
        return;
    const int page = mPager->GetCurrentPage();
    if (page >= 0 && static_cast<size_t>(page) < mPager->GetChildren().size())
        document->SetCurrentContainer(mPager->GetChildren()[static_cast<size_t>(page)]);
}

void ZBPanelControlPages::Update() {
    // Reset first, so that each early way out leaves the handlers without a pager.
    mPager = ZBControl::Ptr();
    ZBDocument* document = ActiveDocument();
    if (document == nullptr) {
        Clear();
        return;
    }
    if (mCurrentContainer) {
        const ZBControl* parent = document->GetCurrentContainer()->GetParent();
        if (parent != nullptr && parent->GetType() == ZBControlType::PAGER) {
            // The parent is reachable only as a const pointer, so the pager is looked up by ID
            // from the root to get a counted, modifiable reference.
            mPager = document->GetRoot()->FindByID(parent->GetID(), true);
            FollowCurrentPage();
        }
    } else {
        // A selection counts when it consists of pagers alone; with several selected, the first
        // one is shown.
        const ZBSelection& selection = document->GetSelection();
        if (!selection.IsEmpty() && selection.AllSameType() &&
            selection.GetCommonType() == ZBControlType::PAGER)
            mPager = selection.GetControls().front();
    }
    if (mPager.isNull()) {
        Clear();
        return;
    }
    const ZBControl::ControlList& pages = mPager->GetChildren();
    const size_t n = pages.size();
    // Existing rows are reused. With five rows and three pages nothing is added, rows 0 to 2 are
    // filled and the last loop hides rows 3 and 4.
    while (mList->GetPanelCount() < n)
        AddRow();
    const int current = mPager->GetValueInt("page");
    for (size_t i = 0; i < n; ++i) {
        GetEditor(i)->SetPage(pages[i]);
        mList->SetPanelVisible(i, true);
        mList->SetPanelOpen(i, mOpen[i], false);
        v::GUIPanelHeader* header = mList->GetPanelHeader(i);
        const std::string title = pages[i]->GetPropertyString("name", "");
        if (header->GetTitle() != title)
            header->SetTitle(title);
        v::GUIButton* sel = ZBPanelListRows::FindButton(header, "sel");
        v::GUIButton* rem = ZBPanelListRows::FindButton(header, "rem");
        // With a single page there is nothing to switch to, and disabling the delete button keeps
        // the pager from losing its last page.
        sel->SetEnabled(n > 1);
        sel->GetLabel()->SetText(static_cast<int>(i) == current ? kCurrentMark : kOtherMark);
        rem->SetEnabled(n > 1);
        // The buttons carry the row number that OnPageButton reads back, so both must be set
        // before they are used.
        ZBPanelListRows::SetIndex(*sel, static_cast<int>(i));
        ZBPanelListRows::SetIndex(*rem, static_cast<int>(i));
    }
    for (size_t i = n; i < mList->GetPanelCount(); ++i) {
        mList->SetPanelVisible(i, false);
        GetEditor(i)->SetPage(ZBControl::Ptr());
    }
}

bool ZBPanelControlPages::OnPageButton(void* sender, bool& pressed) {
    auto* button = static_cast<v::GUIButton*>(sender);
    // Acts when the event reports the button as no longer pressed.
    if (pressed || button == nullptr || mPager.isNull())
        return true;
    const int index = ZBPanelListRows::GetIndex(*button);
    if (button->GetName() == "sel") {
        // The pager must switch first, because FollowCurrentPage reads the current page from it.
        mPager->SetCurrentPage(index, ZBValueSource::NONE);
        FollowCurrentPage();
        if (ZBEditorHost* host = v::FindRole<ZBEditorHost>(this))
            host->RefreshPanel();
    } else if (button->GetName() == "rem" && index >= 0 &&
               static_cast<size_t>(index) < mPager->GetChildren().size()) {
        // The page is remembered along with its index, since the index may point to another page
        // by the time the user confirms.
        mAskedPage = mPager->GetChildren()[static_cast<size_t>(index)];
        ZBPanelListRows::SetIndex(*mConfirm, index);
        ZBPanelListRows::PopUpBelow(*mConfirm, *button);
    }
    return true;
}

bool ZBPanelControlPages::OnMenuItemOrToggle(void* sender, v::VoidEventArg& /*arg*/) {
    if (mPager.isNull())
        return true;
    if (sender == mConfirm.get()) {
        ZBEditorDocumentView* view = ActiveView();
        if (view == nullptr)
            return true;
        // The view and the pager are held by local references, so both survive whatever the
        // deletion sets off.
        const ZBEditorDocumentView::Ptr keepView(view, true);
        const ZBControl::Ptr pager = mPager;
        const ZBControl::Ptr asked = mAskedPage;
        // Cleared before use, so a second selection from the same popup compares against null and
        // deletes nothing.
        mAskedPage = ZBControl::Ptr();
        const int index = ZBPanelListRows::GetIndex(*mConfirm);
        // The popup outlives its selection: only the page it asked about is deleted.
        const ZBControl::ControlList& pages = pager->GetChildren();
        // If page B was asked about at index 1 and the pages were reordered meanwhile, index 1
        // holds another page and the request is dropped.
        if (index < 0 || static_cast<size_t>(index) >= pages.size() ||
            pages[static_cast<size_t>(index)] != asked)
            return true;
        view->DeletePage(pager, static_cast<size_t>(index));
        // Puts the pager back in case the deletion led to an Update that reset mPager, since
        // FollowCurrentPage needs it.
        mPager = pager;
        FollowCurrentPage();
        if (ZBEditorHost* host = v::FindRole<ZBEditorHost>(this))
            host->RefreshPanel();
    } else if (sender == mList.Get()) {
        // Stores the user's toggle by row so that the next Update reopens or closes the row the
        // same way.
        const size_t k = mList->GetLastToggled();
        if (k < mOpen.size())
            mOpen[k] = mList->IsPanelOpen(k);
    }
    return true;
}

bool ZBPanelControlPages::OnPagesMoved(void* /*sender*/, std::pair<int, int>& move) {
    // Negative positions are refused before the casts, as -1 would turn into a huge size_t.
    ZBEditorDocumentView* view = ActiveView();
    if (mPager.isNull() || view == nullptr || move.first < 0 || move.second < 0)
        return true;
    const ZBControl::Ptr pager = mPager;
    view->SwapPages(pager, static_cast<size_t>(move.first), static_cast<size_t>(move.second));
    return true;
}
