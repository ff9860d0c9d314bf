// The side panel on a small document in the editor with its own settings: which sections a
// selection shows and how they are titled, which sections are open from the settings and written
// back, the header buttons' menus and the full-size script editor.

#include "panels/ZBEditorPanel.h"

#include "document/ZBTestEnvironment_testutil.h"
#include "editor/ZBEditorCommands_testutil.h"
#include "menus/ZBMenuProperties.h"
#include "menus/ZBMenuValues.h"
#include "model/ZBUIText.h"
#include "panels/ZBEditorPanelMapping.h"
#include "panels/ZBEditorPanelScript.h"
#include "panels/ZBEditorPanelValues.h"
#include "panels/ZBMappingMIDIView.h"
#include "panels/ZBMappingOSCView.h"
#include "panels/ZBMessageMenus.h"
#include "v_gamepad/v_GamePadInput.h"
#include "v_gui/text/v_GUITextEditView.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUIColorChooser.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIPanelList.h"
#include "v_gui/v_GUIPopup.h"
#include "v_gui/v_GUIScrollPanel.h"
#include "views/ZBScriptEditorView.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using P = ZBEditorPanel;

// Builds the exact marked-up text a section title carries after its name, leading space included,
// so a test can write "Script" + Grey("(1)") and compare whole strings.
std::string Grey(const std::string& text) {
    // The literal is split after each \x1b because a hex escape takes every hex digit that
    // follows: joined, the "cffffff77" behind it would be read as part of the escape.
    return " \x1b"
           "cffffff77\x1b" +
           text +
           "\x1b"
           "c\x1b";
}

// Fixture with one document and its settings. The panel is not made in a SetUp: each test calls
// Make itself, after it has prepared the settings, the language or extra controls that the panel
// must find when it is constructed.
class SidePanel : public ::testing::Test {
protected:
    editortest::World world;
    // A reference into world, so world has to be declared before it.
    editortest::TestContext& settings = world.host;
    // Declared after world and therefore destroyed before it, since the panel is constructed on
    // world.host and its callback reads world.view.
    ZBEditorPanel::Ptr panel;

    // Can be called again in one test: the new panel is constructed on the same settings and
    // replaces the last one, which is how a test checks what survives from one panel to the next.
    // The callback looks up the view at each call instead of keeping a pointer.
    void Make() {
        panel = ZBEditorPanel::Ptr(new ZBEditorPanel(world.host, [this] { return world.view.get(); }), false);
    }
    // The language is global, not part of the fixture, so a test that changes it would otherwise
    // change the titles every later test compares.
    void TearDown() override { ZBUIText::SetLanguage(0); }

    // Returns the indices in ascending order, so the expected lists in the tests must name the
    // sections in the order of the enum.
    std::vector<size_t> Visible() const {
        std::vector<size_t> shown;
        for (size_t i = 0; i < P::SECTION_COUNT; ++i)
            if (panel->GetSectionList()->GetPanel(i)->IsVisible())
                shown.push_back(i);
        return shown;
    }
    std::string Title(size_t index) const {
        return panel->GetSectionList()->GetPanelHeader(index)->GetTitle();
    }
    // Gives null when the header has no view of that name or the view is no button; Click turns
    // that into a test failure.
    v::GUIButton* Button(size_t index, const char* name) const {
        return dynamic_cast<v::GUIButton*>(panel->GetSectionList()->GetPanelHeader(index)->FindView(name));
    }
    // Raises the button's event directly, without pointer input, so the panel needs no layout or
    // hit test. The ASSERT returns from this helper only: after a null button the calling test
    // goes on.
    void Click(v::GUIButton* button) {
        ASSERT_NE(button, nullptr);
        bool released = false;
        button->Pressed.Notify(button, released);
    }
    // The event's argument carries no item, so the wanted one has to be highlighted in the menu
    // before the event is raised.
    void Choose(v::GUIMenu* menu, const std::string& name) {
        menu->SetHighlightedItem(menu->IndexOfItem(name));
        v::VoidEventArg arg;
        menu->ItemSelected.Notify(menu, arg);
    }
};

// All cases run on one panel in the order of the table, and each starts from the state the last
// one left: the root's script, the current container and the selection carry over. Moving or
// removing a case can change what the later ones should show.
TEST_F(SidePanel, TheSelectionDecidesTheSectionsAndTheirTitles) {
    ZBControl::Ptr pager2 = ZBControlFactory::CreateControl(ZBControlType::PAGER);
    world.root->AddChild(pager2);
    ZBControl::Ptr bare =
        editortest::Add(world.root, ZBControlType::FADER, "bare", editortest::Rect(0, 0, 10, 10));
    Make();
    const std::string messages = ZBUIText::Get(ZBUITextRow::MESSAGES);
    struct Case {
        const char* name;
        std::function<void()> select;
        std::vector<size_t> visible;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"nothing at the root",
         [&] {
             // Gives the root a script, so that the Script section, which belongs to the root
             // while nothing is selected, has something to mark in its title.
             world.root->SetProperty("script", std::string("print(1)"));
             world.Select({});
         },
         {P::NAVIGATOR, P::DOCUMENT, P::DOCUMENT_TREE, P::SHARED_SCRIPTS, P::SCRIPT},
         [&] {
             EXPECT_EQ(Title(P::SHARED_SCRIPTS), "Shared Scripts" + Grey("(1)"));
             // The three bytes are the UTF-8 form of the bullet U+2022. The fader case below
             // expects the title without it.
             EXPECT_EQ(Title(P::SCRIPT), "Script" + Grey("\xe2\x80\xa2"));
         }},
        {"nothing inside a page",
         [&] {
             // With a page as the current container, the Pages section takes the place of both
             // script sections, and its title names the pager that holds the page, not the page.
             world.document->SetCurrentContainer(Child(world.pager, 0));
             world.Select({});
         },
         {P::NAVIGATOR, P::DOCUMENT, P::DOCUMENT_TREE, P::PAGES},
         [&] { EXPECT_EQ(Title(P::PAGES), "Pages" + Grey("- pager1")); }},
        {"one fader",
         [&] {
             // Leaves the page again; the remaining cases select controls that lie at the root.
             world.document->SetCurrentContainer(world.root);
             world.Select({world.fader});
         },
         {P::NAVIGATOR, P::DOCUMENT, P::DOCUMENT_TREE, P::CONTROL, P::FADER, P::VALUES, P::MESSAGES,
          P::SCRIPT},
         [&] {
             EXPECT_EQ(Title(P::SCRIPT), "Script");
             EXPECT_TRUE(panel->GetSection(P::MESSAGES)->IsVisible());
         }},
        {"a fader and a button",
         [&] {
             // Two types have no type section in common, and the sections for a single control
             // (values, messages, script) go too, so only the general one remains.
             world.Select({world.fader, world.button});
         },
         {P::NAVIGATOR, P::DOCUMENT, P::DOCUMENT_TREE, P::CONTROL},
         [] {}},
        {"a grid of faders",
         [&] { world.Select({world.grid}); },
         {P::NAVIGATOR, P::DOCUMENT, P::DOCUMENT_TREE, P::CONTROL, P::GRID, P::FADER, P::VALUES, P::MESSAGES,
          P::SCRIPT},
         [&] {
             // A grid accepts no local message from the menu. The pager case after it checks that
             // the item is enabled again and does not stay as the grid left it.
             v::GUIMenu* menu = panel->GetAddMessageMenu();
             EXPECT_FALSE(menu->IsItemEnabled(menu->IndexOfItem("local")));
         }},
        {"one pager",
         [&] { world.Select({world.pager}); },
         {P::NAVIGATOR, P::DOCUMENT, P::DOCUMENT_TREE, P::CONTROL, P::PAGER, P::SELECTED_PAGES, P::VALUES,
          P::MESSAGES, P::SCRIPT},
         [&] {
             v::GUIMenu* menu = panel->GetAddMessageMenu();
             EXPECT_TRUE(menu->IsItemEnabled(menu->IndexOfItem("local")));
         }},
        {"two pagers",
         [&] {
             // Controls of the same type keep their type section, here Pager, while the list of
             // pages needs exactly one pager and disappears with the other single-control
             // sections.
             world.Select({world.pager, pager2});
         },
         {P::NAVIGATOR, P::DOCUMENT, P::DOCUMENT_TREE, P::CONTROL, P::PAGER},
         [] {}},
        {"a fader without messages",
         [&] { world.Select({bare}); },
         {P::NAVIGATOR, P::DOCUMENT, P::DOCUMENT_TREE, P::CONTROL, P::FADER, P::VALUES, P::MESSAGES,
          P::SCRIPT},
         [&] {
             EXPECT_EQ(Title(P::MESSAGES), messages + Grey("(0)"));
             // Two different views are meant: the section's panel in the list is visible, as the
             // expected indices say, while the content inside it is hidden because there is no
             // message to list.
             EXPECT_FALSE(panel->GetSection(P::MESSAGES)->IsVisible());
         }},
        {"shared scripts always shown, changed while selected",
         [&] {
             // Selects nothing on purpose: the fader of the last case stays selected, and the
             // dispatched settings change alone has to bring up the Shared Scripts section.
             settings.Config().SetBool("editor.script.shared.display.always", true);
             settings.Dispatch();
         },
         {P::NAVIGATOR, P::DOCUMENT, P::DOCUMENT_TREE, P::CONTROL, P::FADER, P::VALUES, P::MESSAGES,
          P::SHARED_SCRIPTS, P::SCRIPT},
         [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.select();
        EXPECT_EQ(Visible(), c.visible);
        c.check();
    }
}

// What a view and the visible views in it show, depth first: the text, tick, item, colour or state
// of each widget. Scroll bars are left out: they follow the last layout, which these panels never had.
void Describe(const v::GUIView& view, std::ostringstream& out) {
    // Returning here drops the whole subtree, so a visible child of a hidden view is not
    // described, just as the user would not see it.
    if (!view.IsVisible() || dynamic_cast<const v::GUIScrollbar*>(&view) != nullptr)
        return;
    // The name opens the line and the state follows directly: a field named "value" that holds
    // "fader1" gives "value text=fader1", the form in which the steps of the next test look for
    // their lines.
    out << view.GetName();
    if (const auto* text = dynamic_cast<const v::GUITextEditView*>(&view))
        out << " text=" << text->GetText();
    else if (const auto* label = dynamic_cast<const v::GUILabel*>(&view))
        out << " label=" << label->GetText();
    // No else from here on, as a widget may be of several of these types. The tick is written
    // before the button state, so that a line can be matched as "value checked=1" even if the box
    // is a button too.
    if (const auto* box = dynamic_cast<const v::GUICheckbox*>(&view))
        out << " checked=" << box->IsChecked();
    if (const auto* popup = dynamic_cast<const v::GUIPopup*>(&view))
        out << " item=" << popup->GetSelectedIndex();
    if (const auto* chooser = dynamic_cast<const v::GUIColorChooser*>(&view)) {
        const v::ColorRGBA& c = chooser->GetColor();
        out << " colour=" << c.r << "," << c.g << "," << c.b << "," << c.a;
    }
    if (const auto* button = dynamic_cast<const v::GUIButton*>(&view))
        out << " on=" << button->IsOn();
    out << "\n";
    // Children are written in their own order, so two panels with the same widgets in a different
    // order give different texts.
    for (const v::GUIView* child : view.GetChildren())
        Describe(*child, out);
}

// The side panel updates every section after each change of the selection, also those it hides, and
// a section keeps what it showed while nothing of its kind is selected. Whatever the panel showed
// before, the sections it shows now show what a panel made for the selection shows.
TEST_F(SidePanel, ShowsWhatAPanelMadeForTheSelectionShowsAfterAnyPath) {
    // The second fader gets its own value in many properties, so that a widget which still shows
    // an earlier selection differs from the same widget in the freshly made panel.
    ZBControl::Ptr fader2 =
        editortest::Add(world.root, ZBControlType::FADER, "fader2", editortest::Rect(5, 6, 30, 70));
    fader2->SetProperty("tag", std::string("t2"));
    fader2->SetProperty("locked", true);
    fader2->SetProperty("cursor", false);
    fader2->SetProperty("response", 1);
    fader2->SetProperty("responseFactor", 7);
    fader2->SetProperty("grid", true);
    fader2->SetProperty("gridSteps", 5);
    fader2->SetProperty("gridColor", v::ColorRGBA(0.5f, 0.25f, 1, 1));
    fader2->SetProperty("color", v::ColorRGBA(1, 0, 0, 1));
    fader2->SetProperty("cornerRadius", 3.0f);
    ZBControl::Ptr text1 =
        editortest::Add(world.root, ZBControlType::TEXT, "text1", editortest::Rect(0, 300, 80, 20));
    ZBControl::Ptr text2 =
        editortest::Add(world.root, ZBControlType::TEXT, "text2", editortest::Rect(0, 330, 80, 20));
    world.view->SetValueCurrent(text1, "text", "one");
    world.view->SetValueCurrent(text2, "text", "two");
    Make();
    ZBControl::ControlList cells(world.grid->GetChildren().begin(), world.grid->GetChildren().end());
    ASSERT_GE(cells.size(), 2u);
    // Set on the second cell only, so that the step that selects two cells has a property set on
    // just one of them.
    cells[1]->SetProperty("centered", true);
    // Every value row opened (without the event, so the next update closes them as before), so that
    // the values show.
    const auto shown = [](const ZBEditorPanel& side) {
        v::GUIPanelList* values = static_cast<ZBEditorPanelValues*>(side.GetSection(P::VALUES))->GetList();
        for (size_t i = 0; i < values->GetPanelCount(); ++i)
            values->SetPanelOpen(i, true, false);
        std::ostringstream out;
        // Hidden sections are left out of the comparison, because they may keep what they showed
        // for an earlier selection.
        for (size_t i = 0; i < P::SECTION_COUNT; ++i)
            if (side.GetSectionList()->GetPanel(i)->IsVisible()) {
                // The bracket ties a step's line to the start of a title: "[Script" does not match
                // "[Shared Scripts", and without a closing bracket it still matches a title with a
                // grey mark behind it. "[Fader]" asks for the bare title.
                out << "[" << side.GetSectionList()->GetPanelHeader(i)->GetTitle() << "]\n";
                Describe(*side.GetSection(static_cast<P::Section>(i)), out);
            }
        return out.str();
    };
    // Each step also names a line its sections must show, so that a fault both panels share shows too.
    const struct {
        const char* name;
        ZBControl::ControlList selection;
        const char* line;
    } steps[] = {
        {"fader1", {world.fader}, "value text=fader1"},
        {"nothing", {}, "[Script"},
        {"fader2", {fader2}, "value text=t2"},
        {"both faders", {world.fader, fader2}, "value text=5"},
        {"the grid of faders", {world.grid}, "value text=grid1"},
        {"fader2 after the grid", {fader2}, "value item=1"},
        {"two of the grid's cells", {cells[0], cells[1]}, "[Fader]"},
        {"the button", {world.button}, "value text=button1"},
        {"text1", {text1}, "value text=one"},
        {"text2", {text2}, "value text=two"},
        {"the button and fader2", {world.button, fader2}, "[Control]"},
        {"fader1 again", {world.fader}, "value text=fader1"},
        {"the pager", {world.pager}, "[Pager]"},
        {"nothing again", {}, "[Script"},
        {"text1 again", {text1}, "value text=one"},
        {"fader2 again", {fader2}, "value checked=1"},
    };
    // The fixture's panel lives through all the steps and collects whatever they leave behind. The
    // fresh one is constructed after the selection was made and dropped at the end of the round,
    // so it has seen no other selection.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        world.Select(step.selection);
        const std::string followed = shown(*panel);
        const ZBEditorPanel::Ptr fresh(new ZBEditorPanel(world.host, [this] { return world.view.get(); }),
                                       false);
        EXPECT_EQ(followed, shown(*fresh));
        EXPECT_NE(followed.find(step.line), std::string::npos) << followed;
    }
}

// Covers the round trip: a setting opens a section, the panel's state is written back on
// SaveExpandState, and the next panel starts from what was written.
TEST_F(SidePanel, OpenSectionsComeFromTheSettingsAndGoBack) {
    settings.Config().SetBool("editor.panel.expand.values", true);
    Make();
    EXPECT_TRUE(panel->GetSectionList()->IsPanelOpen(P::VALUES));
    EXPECT_FALSE(panel->GetSectionList()->IsPanelOpen(P::SCRIPT));
    panel->GetSectionList()->TogglePanel(P::VALUES, false);
    panel->SaveExpandState();
    // Each fallback is the opposite of the expected value, so a key that was not written fails the
    // check. The messages key was not set in this test, which shows that sections the user did not
    // touch are written as well.
    EXPECT_FALSE(settings.Config().GetBool("editor.panel.expand.values", true));
    EXPECT_TRUE(settings.Config().GetBool("editor.panel.expand.messages", false));
    Make();
    EXPECT_FALSE(panel->GetSectionList()->IsPanelOpen(P::VALUES));

    // The tree is read once, at construction.
    settings.Config().SetBool("editor.panel.tree", false);
    Make();
    EXPECT_FALSE(panel->GetSectionList()->GetPanel(P::DOCUMENT_TREE)->IsVisible());
}

TEST_F(SidePanel, JapaneseTitles) {
    ZBUIText::SetLanguage(1);
    Make();
    const std::vector<std::pair<size_t, std::string>> titles = {
        {P::NAVIGATOR, "ナビゲータ"}, {P::DOCUMENT, "ドキュメント"}, {P::CONTROL, "コントロール"},
        {P::VALUES, "バリュー"},      {P::MESSAGES, "メッセージ"},   {P::SCRIPT, "スクリプト"}};
    // Two controls of different types leave the titles without a grey count or mark, so they can
    // be compared as plain words. The titles of sections hidden for this selection are checked
    // too.
    world.Select({world.button, world.fader});
    for (const auto& [index, title] : titles)
        EXPECT_EQ(Title(index), title) << index;
}

// The step counts run through the whole test: gamepad 1, local 2, a page 3, a shared script 4, a
// page from inside the pager 5. An action added in between shifts every later count.
TEST_F(SidePanel, HeaderButtonsAddMessagesPagesAndSharedScriptsAsOneStepEach) {
    Make();
    v::GUIMenu* messageMenu = panel->GetAddMessageMenu();
    std::vector<std::string> items;
    for (int i = 0; i < messageMenu->GetItemCount(); ++i)
        items.push_back(messageMenu->GetItemText(i));
    // The first entry is a disabled caption and the second has no text; the kinds start at index
    // 2. Choose takes the item's name, such as "gamepad", not the text shown here.
    EXPECT_EQ(items, (std::vector<std::string>{"Add Message...", "", "MIDI", "OSC", "LOCAL", "GAMEPAD"}));
    EXPECT_FALSE(messageMenu->IsItemEnabled(0));
    world.Select({world.fader});
    const size_t pads = world.fader->GetGamePadMessages().size();
    Choose(panel->GetAddMessageMenu(), "gamepad");
    ASSERT_EQ(world.fader->GetGamePadMessages().size(), pads + 1);
    const auto& pad = world.fader->GetGamePadMessages().back();
    // A new message is usable at once: it listens to button A and targets the control's primary
    // value.
    EXPECT_EQ(pad->GetType(), v::GamePadInput::BUTTON_A);
    EXPECT_EQ(pad->GetTargetVar(), world.fader->GetPrimaryValueName());
    EXPECT_EQ(world.Steps(), 1);
    const size_t locals = world.fader->GetLocalMessages().size();
    Choose(panel->GetAddMessageMenu(), "local");
    EXPECT_EQ(world.fader->GetLocalMessages().size(), locals + 1);
    EXPECT_EQ(world.Steps(), 2);

    world.Select({world.pager});
    const size_t pages = world.pager->GetChildren().size();
    Click(Button(P::SELECTED_PAGES, "page_add"));
    // GetAddMenu gives the menu of the header button pressed last, so it is fetched anew after
    // each Click; a pointer from an earlier press could be the wrong menu.
    EXPECT_EQ(panel->GetAddMenu()->GetName(), "page_add");
    Choose(panel->GetAddMenu(), "ok");
    EXPECT_EQ(world.pager->GetChildren().size(), pages + 1);

    Click(Button(P::SHARED_SCRIPTS, "scripts_add"));
    EXPECT_EQ(panel->GetAddMenu()->GetItemText(0), "Add Script...");
    Choose(panel->GetAddMenu(), "ok");
    // The document starts with one shared script, so one more makes two.
    EXPECT_EQ(world.document->GetIncludes().size(), 2u);
    EXPECT_EQ(world.Steps(), 4);

    // Inside a page, the pages section's button adds a page to that pager.
    world.document->SetCurrentContainer(Child(world.pager, 0));
    world.Select({});
    Click(Button(P::PAGES, "pages_add"));
    Choose(panel->GetAddMenu(), "ok");
    EXPECT_EQ(world.pager->GetChildren().size(), pages + 2);
    EXPECT_EQ(world.Steps(), 5);

    // With nothing selected the message menu does nothing.
    world.Select({});
    // The menu can still raise its event without a selection; the handler must then leave the
    // document alone, so the count stays at 5.
    Choose(panel->GetAddMessageMenu(), "midi");
    EXPECT_EQ(world.Steps(), 5);
}

// A window's context that holds the menus its message editors pick names from, as the
// application's does.
class MenusContext : public editortest::TestContext, public ZBMessageMenusOwner {
public:
    ZBMessageMenus* GetMessageMenus() override { return menus.get(); }

    // The order of these members matters: menus is constructed from values and properties, and
    // members are initialised in the order of their declaration.
    v::RefPtr<ZBMenuValues> values{new ZBMenuValues()};
    v::RefPtr<ZBMenuProperties> properties{new ZBMenuProperties(2)};
    ZBMessageMenus::Ptr menus{new ZBMessageMenus(values, properties)};
};

// Two windows' side panels on one document, each made with its own context: the message editors of
// each pick from their own context's menus, so an opening in one window takes no menu from the
// other's editor; a pick answers the editor of its window.
TEST_F(SidePanel, EachContextsMessageEditorsPickFromItsOwnMenus) {
    // Declared before the panels, so that both contexts outlive the panels that were made with
    // them.
    MenusContext first, second;
    first.document = second.document = world.document.get();
    const auto make = [this](ZBEditorHost& host) {
        return ZBEditorPanel::Ptr(new ZBEditorPanel(host, [this] { return world.view.get(); }), false);
    };
    const ZBEditorPanel::Ptr panels[] = {make(first), make(second)};
    world.Select({world.fader});
    const v::RefPtr<ZBMIDIMessageDesc> message = world.fader->GetMIDIMessages().at(0);
    // The slot clicked below has to take its part from a control's value, since its key button is
    // expected to open the value menu.
    ASSERT_EQ(message->GetValues()[2].type, ZBMessagePartSource::VALUE);
    // Updates the section before its rows are read, so that they match the current selection. The
    // editors are looked up through this each time instead of being kept across edits.
    const auto mapping = [](const ZBEditorPanel& panel) {
        auto* section = static_cast<ZBEditorPanelMapping*>(panel.GetSection(P::MESSAGES));
        section->Update();
        return section;
    };
    const auto midi = [&](const ZBEditorPanel& panel) {
        return static_cast<ZBMappingMIDIView*>(
            mapping(panel)->GetList(ZBEditorPanelMapping::MIDI)->GetPanelContent(0));
    };
    const auto osc = [&](const ZBEditorPanel& panel) {
        return static_cast<ZBMappingOSCView*>(
            mapping(panel)->GetList(ZBEditorPanelMapping::OSC)->GetPanelContent(0));
    };
    // The number of handlers on the menu's pick event tells whether an editor is attached to it: 0
    // before an opening, 1 after it.
    const auto handlers = [](const MenusContext& context) {
        return context.values->ItemPicked.CountHandlers();
    };

    // The value slot's key button in the first window opens the first context's value menu.
    Click(midi(*panels[0])->GetValueView(2)->GetKeyButton());
    EXPECT_EQ(handlers(first), 1u);
    EXPECT_GT(first.values->GetItemCount(), 0);
    EXPECT_EQ(handlers(second), 0u);
    // A menu is filled when it is opened, so an empty one shows that the click did not reach the
    // second context.
    EXPECT_EQ(second.values->GetItemCount(), 0);
    // The second window's opening leaves the first window's editor its menu.
    Click(midi(*panels[1])->GetValueView(2)->GetKeyButton());
    EXPECT_EQ(handlers(first), 1u);
    EXPECT_EQ(handlers(second), 1u);
    // Each pick is one step through the editor that opened the menu it came from.
    const std::string name = world.fader->GetPrimaryValueName();
    struct Pick {
        MenusContext* context;
        std::string key;
    };
    for (const Pick& pick : {Pick{&first, "touch"}, Pick{&second, name}}) {
        // A pick of the key already stored would prove nothing. The first pick leaves "touch" in
        // the slot, so the second, the fader's primary value name, changes it again.
        ASSERT_NE(pick.key, message->GetValues()[2].key) << pick.key;
        const int steps = world.Steps();
        std::string key = pick.key;
        pick.context->values->ItemPicked.Notify(pick.context->values.get(), key);
        // Exactly one step also means that a single editor answered; had both windows' editors
        // handled the pick, the message would have been written twice.
        EXPECT_EQ(world.Steps(), steps + 1) << pick.key;
        EXPECT_EQ(message->GetValues()[2].key, pick.key);
    }
    // The OSC editors' add-part menu is each context's too.
    Click(osc(*panels[1])->GetPathAddButton());
    EXPECT_EQ(second.menus->GetAddPartMenu()->ItemSelected.CountHandlers(), 1u);
    // Only the second window's OSC editor was opened, so the first context's menu must have no
    // handler at all.
    EXPECT_EQ(first.menus->GetAddPartMenu()->ItemSelected.CountHandlers(), 0u);
}

TEST_F(SidePanel, TheScriptEditorGoesFullSizeAndBack) {
    Make();
    world.Select({world.fader});
    auto* script = static_cast<ZBEditorPanelScript*>(panel->GetSection(P::SCRIPT));
    ZBScriptEditorView* editor = script->GetEditorView();
    // The place and height in the section are remembered here because the editor view itself is
    // moved to the full-size view and has to return to the same spot.
    const int index = script->IndexOfView(editor);
    const float height = editor->GetFrame().h;
    Click(Button(P::SCRIPT, "script_full"));
    EXPECT_EQ(editor->GetParent(), panel->GetFullSizeView());
    EXPECT_FALSE(panel->GetScrollPanel()->IsVisible());
    EXPECT_TRUE(editor->IsEnabled());
    auto* header = dynamic_cast<v::GUIPanelHeader*>(panel->GetFullSizeView()->FindView("header"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetTitle(), "Script" + Grey("(fader1)"));

    // A change of the selection does not end the full-size mode: the editor stays where it is, but
    // with two controls there is no single script to edit, so it is disabled and the title loses
    // the name.
    world.Select({world.fader, world.button});
    EXPECT_FALSE(editor->IsEnabled());
    EXPECT_EQ(header->GetTitle(), "Script");

    // The way back is the button in the full-size view's own header, as the section's header lies
    // in the scroll panel that is hidden meanwhile. It has to work although the editor is disabled
    // at this point.
    Click(dynamic_cast<v::GUIButton*>(header->FindView("script_full")));
    EXPECT_EQ(editor->GetParent(), script);
    EXPECT_EQ(script->IndexOfView(editor), index);
    EXPECT_EQ(editor->GetFrame().h, height);
    EXPECT_TRUE(panel->GetScrollPanel()->IsVisible());
    EXPECT_FALSE(panel->GetFullSizeView()->IsVisible());
}

TEST_F(SidePanel, ARebuildKeepsTheScrollOffset) {
    // Without its local message the button lists as many messages as the fader.
    world.button->GetLocalMessages().clear();
    Make();
    world.Select({world.fader});
    panel->SetFrame({0, 0, 250, 300});
    panel->LayoutIfNeeded();
    v::GUIView* list = panel->GetSectionList();
    // A list of more than 600 in a panel 300 high leaves over 300 to scroll, so the middle set
    // below lies well past the -100 that is checked there.
    ASSERT_GT(list->GetFrame().h, 600.0f);
    // At the top a rebuild stays at the top.
    world.Select({world.fader});
    panel->LayoutIfNeeded();
    EXPECT_EQ(list->GetFrame().y, 0.0f);

    panel->GetScrollPanel()->GetVerticalScrollbar()->SetPosition(0.5f);
    panel->GetScrollPanel()->UpdateScrollbars();
    panel->LayoutIfNeeded();
    const float y = list->GetFrame().y;
    ASSERT_LT(y, -100.0f);
    // The button's sections are shorter than the fader's: the list keeps its pixel offset, not
    // its share of the scroll range.
    const float height = list->GetFrame().h;
    world.Select({world.button});
    panel->LayoutIfNeeded();
    // Without a shorter list the test could not tell the two behaviours apart. If the scroll range
    // shrank from 900 to 600, half of it would move the list from -450 to -300, while a kept pixel
    // offset stays at -450.
    ASSERT_LT(list->GetFrame().h, height);
    EXPECT_FLOAT_EQ(list->GetFrame().y, y);
}

// The vertical bar was always shown, the horizontal one when the list was wider.
TEST_F(SidePanel, TheVerticalBarShowsWhenTheSectionsOverflowAndTheHorizontalNever) {
    Make();
    v::GUIScrollPanel* scroll = panel->GetScrollPanel();
    struct Case {
        const char* name;
        float height;
        ZBControl::ControlList selection;
        bool vertical;
    };
    // The last case follows one that overflowed, so it also checks that the bar disappears again
    // once the sections fit.
    const Case cases[] = {
        {"a tall panel, nothing selected", 2000.0f, {}, false},
        {"a short panel, a fader", 300.0f, {world.fader}, true},
        {"a tall panel, a fader", 4000.0f, {world.fader}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.Select(c.selection);
        panel->SetFrame({0, 0, 250, c.height});
        panel->LayoutIfNeeded();
        // The second pass lets a change of the bar made during the first one settle before its
        // visibility is read.
        panel->LayoutIfNeeded();
        EXPECT_EQ(scroll->GetVerticalScrollbar()->IsVisible(), c.vertical);
        EXPECT_FALSE(scroll->GetHorizontalScrollbar()->IsVisible());
    }
}

} // namespace
