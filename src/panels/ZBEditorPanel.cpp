/*
 * Stacks the editor's side sections in one scrolled list and shows those that fit the current
 * container and selection. A change of document, selection, undo history or the shared-script
 * setting ends in Rebuild, which updates the sections, lets ChooseSections mark the wanted ones in
 * mShown and then applies the marks to the list. Header buttons open menus, and the chosen item
 * becomes a command on the document view. A script editor can be moved out of its section into a
 * full-size view that takes the list's place; ShowFullSize and ExitFullSize move it there and
 * back, and both finish with a Rebuild.
 */
#include "panels/ZBEditorPanel.h"

#include "document/ZBDocumentEnvironment.h"
#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorDocumentView.h"
#include "editor/ZBEditorHost.h"
#include "model/ZBControlEnvironment.h"
#include "model/ZBUIText.h"
#include "panels/ZBEditorPanelControl.h"
#include "panels/ZBEditorPanelDocument.h"
#include "panels/ZBEditorPanelDocumentTree.h"
#include "panels/ZBEditorPanelMapping.h"
#include "panels/ZBEditorPanelNavigator.h"
#include "panels/ZBEditorPanelScript.h"
#include "panels/ZBEditorPanelScriptInclude.h"
#include "panels/ZBEditorPanelValues.h"
#include "panels/ZBMessageMenus.h"
#include "panels/ZBPanelControlPages.h"
#include "panels/ZBPanelControlSections.h"
#include "panels/ZBPanelListRows.h"
#include "v_base/v_Role.h"
#include "v_gamepad/v_GamePadInput.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIPanelList.h"
#include "v_gui/v_GUIScrollPanel.h"
#include "v_gui/v_GUIStyle.h"
#include "v_settings/v_Config.h"
#include "v_settings/v_NotificationQueue.h"
#include "views/ZBScriptEditorView.h"

#include <memory>
#include <utility>

namespace {

using Self = ZBEditorPanel;

constexpr float kWidth = 250.0f;
constexpr float kMenuWidth = 125.0f;
constexpr float kHeaderHeight = 25.0f;
const v::ColorRGBA kBackground{0.2f, 0.2f, 0.2f, 1.0f};
const v::ColorRGBA kListBackground{0.0f, 0.0f, 0.0f, 0.7f};
const v::ColorRGBA kAddButton{0.1f, 0.17f, 0.1f, 1.0f};
const v::ColorRGBA kSharedScript{0x57 / 255.0f, 0x37 / 255.0f, 0x37 / 255.0f, 1.0f};
// When set, the shared scripts are also listed while a single control is selected; otherwise they
// appear with an empty selection in the root.
const char* const kSharedAlwaysKey = "editor.script.shared.display.always";

// The settings key of each stored section; empty where the open state is shared or not stored.
const std::array<const char*, ZBEditorPanel::SECTION_COUNT> kExpandKeys = {
    "editor.panel.expand.navigator",
    "editor.panel.expand.document",
    "editor.panel.expand.document.tree",
    nullptr,
    "editor.panel.expand.properties",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "editor.panel.expand.values",
    "editor.panel.expand.messages",
    nullptr,
    "editor.panel.expand.script",
};
// One open state for the type sections from PAGER to TEXT, so that going from a button to a fader
// keeps the section open or closed.
const char* const kTypesKey = "editor.panel.expand.properties.control";
// One open state for both page sections, PAGES and SELECTED_PAGES.
const char* const kPagesKey = "editor.panel.expand.pages";

// Without a configuration the fallback is the answer, so the panel also works in a host that has
// none.
bool ReadSetting(const ZBEditorHost& host, const char* key, bool fallback) {
    const v::Config* config = host.GetEnvironmentConfig();
    return config != nullptr ? config->GetValue<bool>(key, fallback) : fallback;
}

// Without a configuration the value is dropped silently.
void WriteSetting(const ZBEditorHost& host, const char* key, bool value) {
    if (v::Config* config = host.GetEnvironmentConfig())
        config->SetBool(key, value);
}

// The title with a grey suffix, or with the marker of a script.
std::string Grey(const std::string& text) {
    // The literals are split because a hex escape takes in the hex digits that follow it: written
    // in one piece, the c after 1b would become part of the escape.
    return " \x1b"
           "cffffff77\x1b" +
           text +
           "\x1b"
           "c\x1b";
}
// Follows the script section's title when the script shown there is not empty.
const std::string kScriptMark = Grey("\xe2\x80\xa2");

// Both ends belong to the range. The callers pass PAGER and TEXT, so the type sections have to
// stay next to each other in the section order.
bool IsSection(size_t index, size_t first, size_t last) {
    return index >= first && index <= last;
}

// The type section of a control type, or none.
int TypeSection(uint32_t type) {
    // A type without a section of its own gives -1, and ShowTypeSection then shows nothing for it.
    switch (type) {
    case ZBControlType::BOX:
        return ZBEditorPanel::BOX;
    case ZBControlType::BUTTON:
        return ZBEditorPanel::BUTTON;
    case ZBControlType::LABEL:
        return ZBEditorPanel::LABEL;
    case ZBControlType::TEXT:
        return ZBEditorPanel::TEXT;
    case ZBControlType::FADER:
        return ZBEditorPanel::FADER;
    case ZBControlType::XY:
        return ZBEditorPanel::XY;
    case ZBControlType::RADIAL:
        return ZBEditorPanel::RADIAL;
    case ZBControlType::ENCODER:
        return ZBEditorPanel::ENCODER;
    case ZBControlType::RADAR:
        return ZBEditorPanel::RADAR;
    case ZBControlType::RADIO:
        return ZBEditorPanel::RADIO;
    case ZBControlType::GRID:
        return ZBEditorPanel::GRID;
    case ZBControlType::PAGER:
        return ZBEditorPanel::PAGER;
    default:
        return -1;
    }
}

} // namespace

ZBEditorPanel::ZBEditorPanel(ZBEditorHost& host, ZBDocumentViewSource source)
    : mHost(host), mSource(std::move(source)) {
    SetName("side_panel");
    SetWidth(kWidth);
    SetBackgroundColor(kBackground);
    SetFlag(v::GUIViewFlag::CLIP, true);
    auto* layout = new v::GUILayoutStack();
    layout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    layout->SetPadding({0.0f, 0.0f, 1.0f, 0.0f});
    SetLayout(layout);
    mTree = ReadSetting(mHost, "editor.panel.tree", true);
    mSharedAlways = ReadSetting(mHost, kSharedAlwaysKey, false);

    auto& scroll = Add<v::GUIScrollPanel>();
    // The vertical bar when the sections are taller than the panel; the list fills the width.
    scroll.SetScrollbarPolicy(0, 2);
    mScroll = &scroll;
    v::RefPtr<v::GUIPanelList> list(new v::GUIPanelList());
    list->SetBackgroundColor(kListBackground);
    list->SetSizing(v::GUISizing::FILL, v::GUISizing::WRAP, 1.0f, 1.0f);
    mList = list.get();
    scroll.SetContentView(list.get());
    mSubscriptions += list->PanelToggled.Connect(this, &Self::OnSectionToggled);

    const auto t = [](size_t row) { return ZBUIText::Get(row); };
    // Each section is made here and handed to the list, which holds it from then on.
    const auto make = [this](size_t index, ZBEditorPanelBase* made, const std::string& title) {
        // The same index names the section in mSections and its panel in the list; the rest of the
        // panel moves between the two by that index.
        ZBEditorPanelBase::Ptr section(made);
        mSections[index] = section.get();
        mList->InsertPanel(index, title, section.get());
    };
    make(NAVIGATOR, new ZBEditorPanelNavigator(mSource), t(ZBUITextRow::NAVIGATOR));
    make(DOCUMENT, new ZBEditorPanelDocument(mHost, mSource), t(ZBUITextRow::DOCUMENT));
    make(DOCUMENT_TREE, new ZBEditorPanelDocumentTree(mHost, mSource), t(ZBUITextRow::DOCUMENT_TREE));
    // The same class serves two sections. With true it stands for the pager around the current
    // container, with false, further down, for a pager that is itself selected.
    make(PAGES, new ZBPanelControlPages(mHost.GetIconFont(), mSource, true), t(ZBUITextRow::PAGES));
    make(CONTROL, new ZBEditorPanelControl(mSource), t(ZBUITextRow::CONTROL));
    make(PAGER, new ZBPanelControlPager(mSource), "Pager");
    make(GRID, new ZBPanelControlGrid(mSource), "Grid");
    make(BOX, new ZBPanelControlBox(mSource), "Box");
    make(BUTTON, new ZBPanelControlButton(mSource), "Button");
    make(FADER, new ZBPanelControlFader(mSource), "Fader");
    make(XY, new ZBPanelControlXY(mSource), "XY");
    make(RADIAL, new ZBPanelControlRadial(mSource), "Radial");
    make(ENCODER, new ZBPanelControlEncoder(mSource), "Encoder");
    make(RADAR, new ZBPanelControlRadar(mSource), "Radar");
    make(RADIO, new ZBPanelControlRadio(mSource), "Radio");
    make(LABEL, new ZBPanelControlLabel(mSource), "Label");
    make(TEXT, new ZBPanelControlText(mSource), "Text");
    make(SELECTED_PAGES, new ZBPanelControlPages(mHost.GetIconFont(), mSource, false), t(ZBUITextRow::PAGES));
    make(VALUES, new ZBEditorPanelValues(mHost, mSource), t(ZBUITextRow::VALUES));
    // The host need not offer message menus; the section is then handed null.
    ZBMessageMenusOwner* menus = v::FindRole<ZBMessageMenusOwner>(&mHost);
    make(MESSAGES,
         new ZBEditorPanelMapping(mHost.GetIconFont(), mSource,
                                  menus != nullptr ? menus->GetMessageMenus() : nullptr),
         t(ZBUITextRow::MESSAGES));
    make(SHARED_SCRIPTS, new ZBEditorPanelScriptInclude(mHost.GetEnvironment(), mHost.GetIconFont(), mSource),
         "Shared Scripts");
    make(SCRIPT, new ZBEditorPanelScript(mHost.GetEnvironment(), mHost.GetIconFont(), mSource),
         t(ZBUITextRow::SCRIPT));

    // The control section and the type section read the same selection of one type: one walk of
    // its controls answers both.
    const auto reader = std::make_shared<ZBCommonProperties>();
    static_cast<ZBEditorPanelControl*>(mSections[CONTROL])->ShareReader(reader);
    // The cast relies on the sections from PAGER to TEXT all being control sections; one of
    // another class must not be placed between them.
    for (size_t i = PAGER; i <= TEXT; ++i)
        static_cast<ZBPanelControlSection*>(mSections[i])->ShareReader(reader);

    mTypesOpen = ReadSetting(mHost, kTypesKey, true);
    mPagesOpen = ReadSetting(mHost, kPagesKey, true);
    // The first open state comes from the section's own key if it has one, open by default except
    // for SCRIPT. Type and page sections take their shared state. SHARED_SCRIPTS has neither and
    // starts closed.
    for (size_t i = 0; i < SECTION_COUNT; ++i) {
        bool open = false;
        if (kExpandKeys[i] != nullptr)
            open = ReadSetting(mHost, kExpandKeys[i], i != SCRIPT);
        else if (IsSection(i, PAGER, TEXT))
            open = mTypesOpen;
        else if (i == PAGES || i == SELECTED_PAGES)
            open = mPagesOpen;
        mList->SetPanelOpen(i, open, false);
    }
    // Set once: Rebuild starts at PAGES and leaves the visibility of the sections before it alone.
    mList->SetPanelVisible(DOCUMENT_TREE, mTree);

    // An add button starts out visible if its section starts open, and OnSectionToggled shows or
    // hides it afterwards. The full-size button of SCRIPT stays visible in both states.
    AddHeaderButton(PAGES, "pages_add", mPagesOpen);
    AddHeaderButton(SELECTED_PAGES, "page_add", mPagesOpen);
    AddHeaderButton(MESSAGES, "map_add", mList->IsPanelOpen(MESSAGES));
    AddHeaderButton(SHARED_SCRIPTS, "scripts_add", false);
    AddHeaderButton(SCRIPT, "script_full", true);

    // Shares the panel's area with the scroll view. ShowFullSize and ExitFullSize switch the
    // visibility of the two together, so that one of them shows at a time.
    auto& full = Add<v::GUIView>();
    full.SetName("full_size");
    auto* fullLayout = new v::GUILayoutVertical();
    fullLayout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    full.SetLayout(fullLayout);
    full.SetVisible(false);
    mFullSize = &full;
    auto& header = full.Add<v::GUIPanelHeader>(nullptr, t(ZBUITextRow::SCRIPT));
    header.SetName("header");
    header.SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    header.SetHeight(kHeaderHeight);
    header.SetFlag(v::GUIViewFlag::TAKES_POINTERS, false);
    header.SetOpen(true);
    mFullSizeHeader = &header;
    {
        auto& button = header.Add<v::GUIButton>();
        // The name is that of the button in the SCRIPT header, so OnHeaderButton handles both in
        // one branch and tells the direction from whether the full-size view is visible.
        button.SetName("script_full");
        button.SetSizing(v::GUISizing::DEFAULT, v::GUISizing::FILL, 1.0f, 1.0f);
        button.SetWidth(kHeaderHeight);
        button.GetLabel()->SetText("\xee\xa6\x8c");
        button.GetLabel()->SetFont(mHost.GetIconFont());
        button.GetLabel()->SetFontSize(11);
        button.SetBackgroundOff(kBackground);
        mSubscriptions += button.Pressed.Connect(this, &Self::OnHeaderButton);
    }

    mMessageMenu = v::RefPtr<v::GUIMenu>(new v::GUIMenu(), false);
    mMessageMenu->SetWidth(kMenuWidth);
    mMessageMenu->AddItem(t(ZBUITextRow::ADD_MESSAGE) + "...", nullptr, "title");
    // The first item is a heading and is disabled so that it cannot be chosen.
    mMessageMenu->SetItemEnabled(0, false);
    mMessageMenu->AddSeparator("separator");
    // OnMenuItem decides by the name, the second of each pair; the first is the text on show.
    // ChooseSections also finds the local item by its name to switch it off.
    for (const auto& [text, name] :
         {std::pair{"MIDI", "midi"}, {"OSC", "osc"}, {"LOCAL", "local"}, {"GAMEPAD", "gamepad"}})
        mMessageMenu->AddItem(text, nullptr, name);
    mSubscriptions += mMessageMenu->ItemSelected.Connect(this, &Self::OnMenuItem);
    // One menu serves the three add buttons that need no choice. OnHeaderButton gives it the
    // fitting heading and the button's name before it opens.
    mAddMenu = v::RefPtr<v::GUIMenu>(new v::GUIMenu(), false);
    mAddMenu->SetWidth(kMenuWidth);
    mAddMenu->AddItem(t(ZBUITextRow::ADD_PAGE) + "...", nullptr, "title");
    mAddMenu->SetItemEnabled(0, false);
    mAddMenu->AddSeparator("separator");
    mAddMenu->AddItem("OK", nullptr, "ok");
    mSubscriptions += mAddMenu->ItemSelected.Connect(this, &Self::OnMenuItem);

    v::VoidEventArg arg;
    // Called by hand for a document that is already active, since no event will announce it. It
    // comes last because the Rebuild inside uses the sections, the full-size view and the message
    // menu.
    OnActiveDocumentChanged(nullptr, arg);
    mSubscriptions += mHost.GetActiveDocumentChanged().Connect(this, &Self::OnActiveDocumentChanged);
    if (v::NotificationQueue* queue = mHost.GetEnvironmentQueue())
        mSubscriptions += queue->Connect(this, &Self::OnConfigNotification);
}

ZBEditorPanel::~ZBEditorPanel() = default;

void ZBEditorPanel::AddHeaderButton(size_t index, const char* name, bool visible) {
    v::GUIPanelHeader* header = mList->GetPanelHeader(index);
    // The width is set before the button takes the header's scale.
    auto& button = header->AddBuilt<v::GUIButton>([&](v::GUIButton& made) {
        made.SetName(name);
        made.SetSizing(v::GUISizing::DEFAULT, v::GUISizing::FILL, 1.0f, 1.0f);
        made.SetWidth(kHeaderHeight);
        if (index == SCRIPT) {
            made.GetLabel()->SetText("\xee\xa6\x8b");
            made.GetLabel()->SetFont(mHost.GetIconFont());
            made.GetLabel()->SetFontSize(11);
            made.SetBackgroundOff(kBackground);
        } else {
            made.GetLabel()->SetText("+");
            made.GetLabel()->SetFontSize(15);
            made.SetBackgroundOff(kAddButton);
            // The hover colour is the button's own made half as bright again: red 0.1 becomes 0.15
            // and green 0.17 becomes 0.255.
            made.SetHoverColor(
                v::ColorRGBA(kAddButton.r * 1.5f, kAddButton.g * 1.5f, kAddButton.b * 1.5f, 1.0f));
        }
        made.SetVisible(visible);
    });
    // The header buttons share one handler, which tells them apart by name.
    mSubscriptions += button.Pressed.Connect(this, &Self::OnHeaderButton);
}

// Null when the section has no header or its header holds no button of that name.
v::GUIView* ZBEditorPanel::HeaderButton(size_t index, const char* name) const {
    v::GUIPanelHeader* header = mList->GetPanelHeader(index);
    return header != nullptr ? header->FindView(name) : nullptr;
}

// --- Following the document

void ZBEditorPanel::Follow(ZBDocument* document) {
    // The old document's handlers go before the link does. With a null document nothing is
    // connected, and Rebuild returns at once, leaving the sections as they stand.
    mDocumentSubscriptions.Clear();
    mDocument.Reset();
    if (document == nullptr)
        return;
    mDocument.Set(document);
    mDocumentSubscriptions =
        v::Subscriptions(document->GetUndoManager().Connect(this, &Self::OnUndoChanged),
                         document->GetSelection().Connect(this, &Self::OnSelectionChanged));
}

bool ZBEditorPanel::OnActiveDocumentChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    // A shared script in full size belongs to the document being left, so its editor goes back
    // while mDocument still names that document: ExitFullSize rebuilds and needs it. The editor of
    // the SCRIPT section may stay in full size.
    if (mDocument.Get() != nullptr && mFullSize->IsVisible() && mFullShared)
        ExitFullSize();
    Follow(mHost.GetEnvironmentDocument());
    Rebuild();
    return false;
}

bool ZBEditorPanel::OnSelectionChanged(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    Rebuild();
    return false;
}

// The kind of step does not matter: names, message counts and scripts in the titles may have
// changed in any direction, so the sections are read anew.
bool ZBEditorPanel::OnUndoChanged(void* /*sender*/, ZBUndoAction::Type& /*kind*/) {
    Rebuild();
    return false;
}

void ZBEditorPanel::OnConfigNotification(v::ConfigNotification* notification) {
    // Other settings are ignored. The value itself is read from the configuration again, with the
    // same fallback as in the constructor.
    if (notification == nullptr || notification->GetKey() != kSharedAlwaysKey)
        return;
    mSharedAlways = ReadSetting(mHost, kSharedAlwaysKey, false);
    Rebuild();
}

// --- Rebuild

void ZBEditorPanel::ShowSection(size_t index, bool visible) {
    // Notes the wish and touches no view; Rebuild compares the marks with the list once they are
    // complete.
    mShown[index] = visible;
}

void ZBEditorPanel::Open(size_t index, bool open) {
    if (mList->IsPanelOpen(index) != open)
        mList->SetPanelOpen(index, open, false);
}

void ZBEditorPanel::SetTitle(size_t index, const std::string& title) {
    // A label measures its text again on every change.
    if (mList->GetPanelHeader(index)->GetTitle() != title)
        mList->SetPanelTitle(index, title);
}

void ZBEditorPanel::Rebuild() {
    ZBDocument* document = mDocument.Get();
    if (document == nullptr)
        return;
    // Holds the document for the length of the rebuild, whatever the sections do in their updates.
    const ZBDocument::Ptr keep(document, true);
    // Showing and hiding sections changes the list's height, so the offset is saved here and
    // OnLayout restores it once the new sizes are known.
    mRestoreScroll = true;
    mSavedY = mList->GetFrame().y;
    for (size_t i = PAGES; i < SECTION_COUNT; ++i) {
        mShown[i] = false;
        mSections[i]->Update();
    }
    // True means the full-size editor was closed or exchanged. Both run a Rebuild of their own, so
    // going on here would repeat finished work.
    if (FollowFullSizeScript())
        return;
    ChooseSections(*document);
    // Sections that keep their visibility leave the list's layout alone.
    for (size_t i = PAGES; i < SECTION_COUNT; ++i)
        if (mList->GetPanel(i)->IsVisible() != mShown[i])
            mList->SetPanelVisible(i, mShown[i]);
}

void ZBEditorPanel::ChooseSections(ZBDocument& document) {
    const ZBControl::Ptr container = document.GetCurrentContainer();
    const ZBControl* pager = container->GetParent();
    // The container is a page when its parent is a pager. A container without a parent, such as
    // the root, is none.
    const bool inPage = pager != nullptr && pager->GetType() == ZBControlType::PAGER;
    ShowSection(PAGES, inPage);
    Open(PAGES, mPagesOpen);
    // Inside a pager named main, the title is followed by a grey "- main"; elsewhere it stands
    // alone.
    SetTitle(PAGES,
             ZBUIText::Get(ZBUITextRow::PAGES) + (inPage ? Grey("- " + pager->GetName()) : std::string()));
    SetTitle(SHARED_SCRIPTS,
             "Shared Scripts" + Grey("(" + std::to_string(document.GetIncludes().size()) + ")"));

    const ZBSelection& selection = document.GetSelection();
    const std::string script = ZBUIText::Get(ZBUITextRow::SCRIPT);
    // With nothing selected, the script and the shared scripts of the document are offered in the
    // root. In any other container neither is shown, and a full-size editor that is not of a
    // shared script is disabled.
    if (selection.IsEmpty()) {
        const bool root = container == document.GetRoot();
        ShowSection(SHARED_SCRIPTS, root);
        ShowSection(SCRIPT, root);
        if (root)
            SetTitle(SCRIPT, script + (container->GetScript().empty() ? std::string() : kScriptMark));
        if (mFullSize->IsVisible())
            UpdateFullSizeHeader(root, "ROOT");
        return;
    }
    ShowSection(CONTROL, true);
    const ZBControl::ControlList& controls = selection.GetControls();
    // Values, messages and script belong to one control; a larger selection gets the common
    // sections alone.
    if (controls.size() == 1) {
        const ZBControl& control = *controls.front();
        // The four kinds are counted together: two MIDI messages and one OSC message give "(3)".
        const size_t count = control.GetMIDIMessages().size() + control.GetOSCMessages().size() +
                             control.GetLocalMessages().size() + control.GetGamePadMessages().size();
        SetTitle(MESSAGES, ZBUIText::Get(ZBUITextRow::MESSAGES) + Grey("(" + std::to_string(count) + ")"));
        ShowSection(VALUES, true);
        ShowSection(MESSAGES, true);
        ShowSection(SHARED_SCRIPTS, mSharedAlways);
        ShowSection(SCRIPT, true);
        SetTitle(SCRIPT, script + (control.GetScript().empty() ? std::string() : kScriptMark));
        // An open section without messages hides its body, so nothing but its header remains.
        mSections[MESSAGES]->SetVisible(mList->IsPanelOpen(MESSAGES) && count != 0);
    }
    ShowTypeSection(controls);
    const ZBControlType::Type type = selection.GetCommonType();
    // A selection made up of grids gets two type sections: its own, and that of its edit targets
    // if they share a type. If those are all faders, Fader appears beside Grid. Local messages
    // cannot be added to such a selection.
    const bool grids = selection.AllSameType() && type == ZBControlType::GRID;
    mMessageMenu->SetItemEnabledByName("local", !grids);
    if (grids)
        ShowTypeSection(selection.GetEditTargets().GetControls());
    if (mFullSize->IsVisible())
        UpdateFullSizeHeader(controls.size() == 1, controls.front()->GetName());
}

// Shows the section of the controls' type if they all have the same one: two buttons show Button,
// a button and a label show nothing. An empty list shows nothing either.
void ZBEditorPanel::ShowTypeSection(const ZBControl::ControlList& controls) {
    if (controls.empty())
        return;
    const uint32_t type = controls.front()->GetType();
    for (const auto& control : controls)
        if (control->GetType() != type)
            return;
    const int section = TypeSection(type);
    if (section < 0)
        return;
    ShowSection(static_cast<size_t>(section), true);
    Open(static_cast<size_t>(section), mTypesOpen);
    // A pager selected alone also shows the section of its pages; with several pagers it would be
    // unclear whose pages to list.
    if (type == ZBControlType::PAGER && controls.size() == 1) {
        ShowSection(SELECTED_PAGES, true);
        Open(SELECTED_PAGES, mPagesOpen);
    }
}

void ZBEditorPanel::UpdateFullSizeHeader(bool editable, const std::string& name) {
    if (mFullView.Get() == nullptr)
        return;
    const std::string script = ZBUIText::Get(ZBUITextRow::SCRIPT);
    v::GUIStyle& style = v::GUIStyle::Get();
    // A shared script does not depend on the selection: it stays editable, both arguments are
    // ignored and the title carries the script's own name.
    if (mFullShared) {
        mFullView->SetEnabled(true);
        mFullSizeHeader->SetBackgroundColor(kSharedScript);
        mFullSizeHeader->SetHoverColor(
            v::ColorRGBA(kSharedScript.r * 1.1f, kSharedScript.g * 1.1f, kSharedScript.b * 1.1f, 1.0f));
        mFullSizeHeader->SetTitle(script + Grey("(" + mFullName + ")"));
        return;
    }
    // Disabled when no single script fits the selection, as with several controls; the title then
    // leaves out the name.
    mFullView->SetEnabled(editable);
    mFullSizeHeader->SetBackgroundColor(style.GetColor("panelList.header.background"));
    mFullSizeHeader->SetHoverColor(style.GetColor("panelList.header.hover"));
    mFullSizeHeader->SetTitle(editable ? script + Grey("(" + name + ")") : script);
}

// Keeps the full-size view on the shared script it was opened for, as the section may have made a
// new editor for it or dropped it. Returns true when the view was closed or exchanged, false when
// the caller should carry on.
bool ZBEditorPanel::FollowFullSizeScript() {
    if (!mFullShared || mFullView.Get() == nullptr || mFullScript.isNull())
        return false;
    const auto* shared = static_cast<const ZBEditorPanelScriptInclude*>(mSections[SHARED_SCRIPTS]);
    // A reference of its own: ExitFullSize, which ShowFullSize also calls, clears mFullScript
    // while the script and its name are still in use here.
    const ZBScriptInclude::Ptr script = mFullScript;
    v::GUIView* editor = shared->FindEditor(script);
    if (editor == mFullView.Get()) {
        mFullName = script->GetName();
        return false;
    }
    // No editor means that the section no longer lists the script, so there is nothing left to
    // show in full size.
    if (editor == nullptr)
        ExitFullSize();
    else
        ShowFullSize(editor, true, script->GetName());
    return true;
}

void ZBEditorPanel::OnLayout() {
    // The base class lays out first; the heights read below have to be the new ones.
    v::GUIView::OnLayout();
    if (!mRestoreScroll)
        return;
    mRestoreScroll = false;
    v::GUIScrollbar* bar = mScroll->GetVerticalScrollbar();
    const v::GUIView* parent = mList->GetParent();
    // A list that stands at the top needs no restoring.
    if (bar == nullptr || parent == nullptr || bar->GetPosition() <= 0.0f)
        return;
    // Both the offset and the range are negative when the list is taller than its parent. With a
    // parent of 600, a list of 1000 and an offset of -200, the position is -200 / -400 = 0.5.
    // Equal heights leave nothing to scroll and would divide by zero.
    const float range = parent->GetFrame().h - mList->GetFrame().h;
    if (range != 0.0f)
        bar->SetPosition(mSavedY / range);
    mScroll->UpdateScrollbars();
}

// --- Settings

void ZBEditorPanel::SaveExpandState() {
    // The shared states are written from the members after the loop, because a single section of a
    // group may be hidden and lag behind.
    for (size_t i = 0; i < SECTION_COUNT; ++i)
        if (kExpandKeys[i] != nullptr)
            WriteSetting(mHost, kExpandKeys[i], mList->IsPanelOpen(i));
    WriteSetting(mHost, kTypesKey, mTypesOpen);
    WriteSetting(mHost, kPagesKey, mPagesOpen);
}

bool ZBEditorPanel::OnSectionToggled(void* /*sender*/, v::VoidEventArg& /*arg*/) {
    const size_t index = mList->GetLastToggled();
    const bool open = mList->IsPanelOpen(index);
    const auto showButton = [this, index, open](const char* name) {
        if (v::GUIView* button = HeaderButton(index, name))
            button->SetVisible(open);
    };
    // Toggling one of the two page sections sets the state for both; the other takes it over
    // through Open when it is next shown. The type sections below work the same way.
    if (index == PAGES || index == SELECTED_PAGES) {
        showButton(index == PAGES ? "pages_add" : "page_add");
        mPagesOpen = open;
    } else if (IsSection(index, PAGER, TEXT)) {
        mTypesOpen = open;
    } else if (index == MESSAGES) {
        showButton("map_add");
    } else if (index == SHARED_SCRIPTS) {
        showButton("scripts_add");
    }
    return false;
}

// --- Header buttons and menus

bool ZBEditorPanel::OnHeaderButton(void* sender, bool& pressed) {
    auto* button = static_cast<v::GUIView*>(sender);
    // The command runs on the call with the flag clear, so one click does not trigger it twice.
    if (pressed || button == nullptr)
        return true;
    const std::string& name = button->GetName();
    if (name == "map_add") {
        ZBPanelListRows::PopUpBelow(*mMessageMenu, *button);
    } else if (name == "page_add" || name == "pages_add" || name == "scripts_add") {
        mAddMenu->SetItemText(0, name == "scripts_add" ? std::string("Add Script...")
                                                       : ZBUIText::Get(ZBUITextRow::ADD_PAGE) + "...");
        // The menu carries the button's name until an item is chosen; OnMenuItem reads it to know
        // which kind of thing to add.
        mAddMenu->SetName(name);
        ZBPanelListRows::PopUpBelow(*mAddMenu, *button);
    } else if (name == "script_full") {
        if (mFullSize->IsVisible()) {
            ExitFullSize();
        } else {
            auto* script = static_cast<ZBEditorPanelScript*>(mSections[SCRIPT]);
            // Without an editor in the script section there is nothing to enlarge, and the click
            // has no effect.
            if (v::GUIView* editor = script->GetEditorView())
                ShowFullSize(editor, false, std::string());
        }
    }
    return true;
}

bool ZBEditorPanel::OnMenuItem(void* sender, v::VoidEventArg& /*arg*/) {
    ZBEditorDocumentView* view = mSource ? mSource() : nullptr;
    ZBDocument* document = mDocument.Get();
    if (view == nullptr || document == nullptr)
        return false;
    // Keeps the view while its own command runs.
    const ZBEditorDocumentView::Ptr keepView(view, true);
    // A copy, so that the control taken from it stays valid even if the command changes the
    // selection.
    const ZBControl::ControlList controls = document->GetSelection().GetControls();
    if (sender == mMessageMenu.get()) {
        if (controls.empty())
            return false;
        const ZBControl::Ptr& control = controls.front();
        const int item = mMessageMenu->GetHighlightedItem();
        // No highlighted item gives an empty name, which matches none of the branches.
        const std::string name = item >= 0 ? mMessageMenu->GetItemName(item) : std::string();
        if (name == "midi") {
            view->AddMIDIMessage(ZBControlFactory::CreateMIDIMessage(control));
        } else if (name == "osc") {
            view->AddOSCMessage(ZBControlFactory::CreateOSCMessage(control));
        } else if (name == "local") {
            v::RefPtr<ZBLocalMessageDesc> local(new ZBLocalMessageDesc());
            const std::string value = control->GetPrimaryValueName();
            // The new message sends the control's primary value and is triggered by the same one:
            // with a primary value x, the value is x and the triggers are x with ANY.
            local->SetValue(value);
            local->GetTriggers()[value] = ZBTriggerCondition::ANY;
            view->AddLocalMessage(local);
        } else if (name == "gamepad") {
            view->AddGamePadMessage(ZBControlFactory::CreateGamePadMessage(control));
        }
        // Opens the section so that the added message can be seen.
        mList->SetPanelOpen(MESSAGES, true, true);
        return true;
    }
    if (sender != mAddMenu.get())
        return false;
    const std::string& which = mAddMenu->GetName();
    if (which == "page_add") {
        if (controls.empty())
            return false;
        view->AddPage(controls.front());
    } else if (which == "pages_add") {
        const ZBControl* parent = document->GetCurrentContainer()->GetParent();
        if (parent != nullptr && parent->GetType() == ZBControlType::PAGER) {
            // The parent is held here as a plain const pointer, while AddPage takes a counted one;
            // looking its id up from the root provides that.
            ZBControl::Ptr pager = document->GetRoot()->FindByID(parent->GetID(), true);
            if (!pager.isNull())
                view->AddPage(pager);
        }
    } else if (which == "scripts_add") {
        view->AddScriptInclude();
    }
    return true;
}

// --- Full size

void ZBEditorPanel::ShowFullSize(v::GUIView* view, bool sharedScript, const std::string& name) {
    if (view == nullptr || view->GetParent() == nullptr)
        return;
    // One editor at a time: the one on show returns to its section before the fields below are
    // overwritten.
    if (mFullView.Get() != nullptr)
        ExitFullSize();
    v::GUIView* parent = view->GetParent();
    // Parent, place and height are what ExitFullSize needs to put the editor back as it was.
    mFullView = view;
    mFullParent = parent;
    mFullIndex = parent->IndexOfView(view);
    mFullHeight = static_cast<int>(view->GetFrame().h);
    mFullShared = sharedScript;
    mFullName = name;
    // The script is kept beside its editor, because FollowFullSizeScript asks on each rebuild
    // which editor belongs to it now.
    mFullScript =
        sharedScript
            ? static_cast<const ZBEditorPanelScriptInclude*>(mSections[SHARED_SCRIPTS])->FindScript(view)
            : ZBScriptInclude::Ptr();
    // Disabled for the move; the Rebuild at the end reaches UpdateFullSizeHeader, which enables it
    // again if its script may be edited.
    view->SetEnabled(false);
    view->SetSizing(v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f);
    parent->RemoveView(view);
    mFullSize->AddView(view);
    mScroll->SetVisible(false);
    // Must be visible before the Rebuild, as ChooseSections updates the header and the editor's
    // enabled state only then.
    mFullSize->SetVisible(true);
    Rebuild();
}

void ZBEditorPanel::ExitFullSize() {
    v::GUIView* parent = mFullParent.Get();
    // Nothing to do without an editor in full size, or when the section it came from is gone.
    if (mFullView.Get() == nullptr || parent == nullptr)
        return;
    // Between RemoveView and InsertView the editor has no parent; this local handle carries it
    // across.
    const v::GUIPart<v::GUIView> view(mFullView.Get());
    view->SetEnabled(true);
    view->SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1.0f, 1.0f);
    mFullSize->RemoveView(view);
    parent->InsertView(static_cast<size_t>(mFullIndex), view);
    // In its section the editor has a fixed height, so the one saved by ShowFullSize replaces the
    // height it had while filling the panel.
    view->SetHeight(static_cast<float>(mFullHeight));
    mScroll->SetVisible(true);
    mFullSize->SetVisible(false);
    // Cleared before the Rebuild: FollowFullSizeScript then finds nothing in full size and does
    // not call back into this method.
    mFullView = nullptr;
    mFullParent = nullptr;
    mFullIndex = -1;
    mFullShared = false;
    mFullName.clear();
    mFullScript = ZBScriptInclude::Ptr();
    Rebuild();
}
