// The Lua code editor: how its area is set up, the settings it follows while open, its status bar
// and error mark, the search and log buttons clicked through the GUI's pointer path, and the
// colours of its Lua highlighter.

#include "views/ZBScriptEditorView.h"

#include "v_gui/text/v_CompletionTree.h"
#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextAreaSearchView.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIStandardIcon.h"
#include "v_gui/v_GUITabPanel.h"
#include "views/ZBDialog_testutil.h"
#include "views/ZBHighlight_testutil.h"
#include "views/logs/ZBLogView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Every test starts with a fresh editor that is built on the fixture's context and added to its
// GUI. Clicks take the GUI's pointer path, while drawing goes straight to the editor with this
// class's own graphics. A test may call Close and Open again to see what a newly built editor
// takes from the settings that are already stored.
class ScriptEditorTest : public dialogtest::DialogFixture {
protected:
    void SetUp() override {
        // The base comes first: it makes the display current and fills gui, which Open needs.
        dialogtest::DialogFixture::SetUp();
        graphics = std::make_unique<v::Graphics2D>(600, 400, 16384, 65536);
        Open();
    }
    void TearDown() override {
        // The log test's callback captures a counter local to the test body, which is gone by now,
        // so the callback is dropped before the views are taken down. Both views then leave the
        // GUI while it still has its context, which the base's TearDown clears.
        context.openLog = nullptr;
        if (log)
            gui->RemoveView(log.get());
        log = nullptr;
        Close();
        graphics.reset();
        dialogtest::DialogFixture::TearDown();
    }
    // The editor as its owners lay it out: a column.
    void Open() {
        editor = new ZBScriptEditorView(&context, 0);
        editor->SetLayout(new v::GUILayoutVertical());
        editor->SetFrame({0.0f, 0.0f, 600.0f, 300.0f});
        gui->AddView(editor.get());
    }
    void Close() {
        // The check lets TearDown call this whether or not the test has left an editor open.
        if (editor)
            gui->RemoveView(editor.get());
        editor = nullptr;
    }
    void Draw() {
        for (int frame = 0; frame < 2; ++frame) {
            graphics->Begin();
            editor->Draw(*graphics);
            graphics->Flush();
        }
    }
    // Hides the fixture's Click to draw first: the press is aimed at the centre of the button's
    // frame, and that frame is right only once the layout has run, for example after the search
    // bar has opened or closed.
    void Click(v::GUIButton* button) {
        Draw();
        dialogtest::DialogFixture::Click(button);
    }
    // The dispatch delivers the store's change notice, so the open editor has already followed the
    // setting when this returns. The literal's type picks the overload: 20 goes to the int one,
    // false to the bool one.
    void Set(const std::string& key, int value) {
        settings.Config().SetInt(key, value);
        settings.Dispatch();
    }
    void Set(const std::string& key, bool value) {
        settings.Config().SetBool(key, value);
        settings.Dispatch();
    }
    v::GUITextArea* Area() const { return editor->GetTextArea(); }

    // A second name for the fixture's context, not a copy: what a test sets here is what the
    // editor reads and hears.
    editortest::TestContext& settings = context;
    ZBScriptEditorView::Ptr editor;
    // Null until the log test's callback makes a log; TearDown removes it if there is one.
    ZBLogView::Ptr log;
    std::unique_ptr<v::Graphics2D> graphics;
};

TEST_F(ScriptEditorTest, TheAreaIsALuaEditorOverTheSearchBarAndTheStatusBar) {
    v::GUITextArea* area = Area();
    // The counts are asserted, not just expected, because the indexed reads below rely on them.
    ASSERT_EQ(editor->GetChildCount(), 3u);
    EXPECT_EQ(editor->GetChild(0), area);
    EXPECT_EQ(editor->GetChild(1), editor->GetSearchView());
    v::GUIView* status = editor->GetChild(2);
    ASSERT_EQ(status->GetChildCount(), 4u);
    EXPECT_EQ(status->GetChild(0), editor->GetStatusLabel());
    EXPECT_EQ(status->GetChild(1), editor->GetLogButton());
    EXPECT_EQ(status->GetChild(2), editor->GetSearchButton());
    EXPECT_EQ(status->GetChild(3), editor->GetActionButton());
    EXPECT_EQ(editor->GetLogButton()->GetLabel()->GetText(), "\uE9BD");
    EXPECT_EQ(editor->GetActionButton()->GetLabel()->GetText(), "\uEA1C");
    ASSERT_EQ(editor->GetSearchButton()->GetChildCount(), 2u);
    // The search button shows its icon through a child view, where the other two buttons show a
    // glyph in their label.
    auto* icon = dynamic_cast<v::GUIStandardIcon*>(editor->GetSearchButton()->GetChild(1));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetType(), v::GUIStandardIcon::SEARCH);

    EXPECT_EQ(area->GetTabWidth(), 2);
    EXPECT_EQ(area->GetCommentPrefix(), "--");
    EXPECT_TRUE(area->GetAutoIndent());
    EXPECT_TRUE(area->GetShowLineNumbers());
    EXPECT_TRUE(area->GetSearchEnabled());
    EXPECT_TRUE(area->GetFlag(v::GUIViewFlag::USER_16));
    EXPECT_EQ(area->GetFontSize(), 12);
    EXPECT_TRUE(area->GetWordWrap());
    EXPECT_EQ(area->GetHighlighter(), editor->GetLuaHighlighter());
    EXPECT_EQ(area->GetCompletionTree(), editor->GetCompletionWords());
    EXPECT_FALSE(editor->GetSearchView()->IsVisible());

    Draw();
    // Frames are read only after drawing. The status bar is 24 high and ends at the editor's full
    // height of 300, so it starts at 276.
    EXPECT_EQ(status->GetFrame().h, 24.0f);
    EXPECT_EQ(editor->GetActionButton()->GetFrame().w, 24.0f);
    EXPECT_EQ(status->GetFrame().y + status->GetFrame().h, 300.0f);

    // Ctrl+/ comments a line with "--", and a new line keeps the two-space indent.
    editor->SetSource("  x = 1");
    area->ToggleComment();
    // The prefix goes in at column 0, before the indent and with no space added. GetText ends the
    // last line with a newline that SetSource was not given.
    EXPECT_EQ(area->GetText(), "--  x = 1\n");
    area->ToggleComment();
    area->MoveToEndOfLine(false);
    area->InsertNewline();
    area->InsertText("y");
    EXPECT_EQ(area->GetText(), "  x = 1\n  y\n");
}

TEST_F(ScriptEditorTest, TheCompletionWordsAreTheLuaAndScriptingVocabulary) {
    std::vector<std::string> words;
    // An empty prefix matches every word, and a word entered twice is collected once: 163 - 1 =
    // 162.
    editor->GetCompletionWords()->Collect("", words);
    // 163 entries, "unpack" twice.
    EXPECT_EQ(words.size(), 162u);
    std::vector<std::string> on;
    editor->GetCompletionWords()->Collect("onReceive", on);
    // Sorted so that the comparison does not depend on the order in which the tree hands out its
    // words.
    std::sort(on.begin(), on.end());
    EXPECT_EQ(on, (std::vector<std::string>{"onReceiveGamepad", "onReceiveMIDI", "onReceiveNotify",
                                            "onReceiveOSC"}));
    EXPECT_EQ(editor->GetCompletionWords()->GetName(), "Lua");
}

TEST_F(ScriptEditorTest, FontSizeIsClampedAndFollowedLive) {
    const struct {
        int setting;
        // Sizes are kept within 8 to 48: 4 becomes 8 and 60 becomes 48, while the two limits and
        // 20 pass unchanged.
        int size;
    } cases[] = {{4, 8}, {60, 48}, {8, 8}, {48, 48}, {20, 20}};
    for (const auto& c : cases) {
        Set("editor.script.font.size", c.setting);
        EXPECT_EQ(Area()->GetFontSize(), c.size) << "live " << c.setting;
        // The setting outlives the editor, so reopening checks that the limits also hold for the
        // value read while the editor is built.
        Close();
        Open();
        EXPECT_EQ(Area()->GetFontSize(), c.size) << "opened with " << c.setting;
    }
}

TEST_F(ScriptEditorTest, HighlightingCompletionAndWrappingFollowTheirKeysWhileOpen) {
    Set("editor.script.code.highlight", false);
    EXPECT_EQ(Area()->GetHighlighter(), nullptr);
    Set("editor.script.code.highlight", true);
    EXPECT_EQ(Area()->GetHighlighter(), editor->GetLuaHighlighter());
    Set("editor.script.code.complete", false);
    EXPECT_EQ(Area()->GetCompletionTree(), nullptr);
    EXPECT_EQ(Area()->GetHighlighter(), editor->GetLuaHighlighter()) << "another key changes nothing";
    Set("editor.script.code.complete", true);
    EXPECT_EQ(Area()->GetCompletionTree(), editor->GetCompletionWords());
    Set("editor.script.wordWrap", false);
    EXPECT_FALSE(Area()->GetWordWrap());
    Set("editor.script.wordWrap", true);
    EXPECT_TRUE(Area()->GetWordWrap());

    // A new editor starts from the settings.
    settings.Config().SetBool("editor.script.code.highlight", false);
    settings.Config().SetBool("editor.script.code.complete", false);
    Close();
    Open();
    EXPECT_EQ(Area()->GetHighlighter(), nullptr);
    EXPECT_EQ(Area()->GetCompletionTree(), nullptr);
}

TEST_F(ScriptEditorTest, TheSearchButtonOpensAndClosesTheBar) {
    editor->SetSource("local a = 1\nlocal b = a");
    Click(editor->GetSearchButton());
    EXPECT_TRUE(editor->GetSearchView()->IsVisibleInTree());
    EXPECT_TRUE(editor->GetSearchView()->GetReplaceRow()->IsVisible());
    Click(editor->GetSearchButton());
    EXPECT_FALSE(editor->GetSearchView()->IsVisibleInTree());
    Click(editor->GetSearchButton());
    EXPECT_TRUE(editor->GetSearchView()->IsVisibleInTree());
}

TEST_F(ScriptEditorTest, TheLogButtonOpensTheLogAtItsScriptTab) {
    // The application of the editor's window opens its log view when it is closed.
    int opened = 0;
    // Builds the log only when there is none, and returns the same view on later calls; the
    // counter tells the two cases apart.
    context.openLog = [&]() -> v::GUIView* {
        if (!log) {
            ++opened;
            log = new ZBLogView(&context, 0);
            gui->AddView(log.get());
        }
        return log.get();
    };
    Click(editor->GetLogButton());
    ASSERT_EQ(opened, 1);
    ASSERT_TRUE(log);
    EXPECT_EQ(log->GetTabPanel()->GetSelectedIndex(), ZBLogView::SCRIPT_TAB);

    // An open log is not opened again; its SCRIPT tab comes to the front.
    log->ShowMIDITab();
    Click(editor->GetLogButton());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(log->GetTabPanel()->GetSelectedIndex(), ZBLogView::SCRIPT_TAB);
}

TEST_F(ScriptEditorTest, TheStatusShowsTheColouredErrorAndTheMarkFollowsTheErrorLine) {
    editor->SetSource("a = 1\nerror('x')");
    editor->SetError("RUNTIME ERROR: x");
    // Only the two words are coloured; the space between them and the rest of the message stay
    // plain.
    EXPECT_EQ(editor->GetStatusLabel()->GetText(), highlighttest::Coloured("FFFF00FF", "RUNTIME") + " " +
                                                       highlighttest::Coloured("EE61C9FF", "ERROR") + ": x");
    // Lines count from 0, so 0 marks the first line and -1 takes the mark away.
    editor->SetErrorLine(0);
    EXPECT_TRUE(Area()->GetShowErrorLine());
    EXPECT_EQ(Area()->GetErrorLine(), 0);
    editor->SetErrorLine(1);
    EXPECT_EQ(Area()->GetErrorLine(), 1);
    editor->SetErrorLine(-1);
    EXPECT_FALSE(Area()->GetShowErrorLine());

    // The mark is set again because -1 has just hidden it; otherwise the last check would pass
    // even if Clear left the mark alone.
    editor->SetErrorLine(1);
    editor->Clear();
    EXPECT_EQ(Area()->GetText(), "\n");
    EXPECT_EQ(editor->GetStatusLabel()->GetText(), "");
    EXPECT_FALSE(Area()->GetShowErrorLine());
}

// Needs no display or editor, since the highlighter works on a plain string.
TEST(LuaHighlighting, RowsOfTheScriptEditorsColours) {
    const std::string fn = "66D9EFFF";
    // Quoted strings take this colour too, as the last row shows. Colours are compared as text, so
    // the case of their hex digits must match what the highlighter writes.
    const std::string comment = "78c76aff";
    const struct {
        std::string line;
        std::string coloured;
    } rows[] = {
        // A library call is coloured up to the parenthesis, which stays plain.
        {"math.floor(", highlighttest::Coloured(fn, "math.floor") + "("},
        // print needs a non-word character after it.
        {"x = print", "x = print"},
        // No word boundary is needed before the name.
        {"myprint(", "my" + highlighttest::Coloured(fn, "print") + "("},
        // A "--" inside quotes starts a comment that runs to the end of the line.
        {"s = \"a--b\" -- c", "s = \"a" + highlighttest::Coloured(comment, "--b\" -- c")},
        {"local n = 12",
         highlighttest::Coloured("ffff00ff", "local") + " n = " + highlighttest::Coloured("AE81FFFF", "12")},
        {"if root then return true end",
         highlighttest::Coloured("ffff00ff", "if") + " " + highlighttest::Coloured("ee61c9ff", "root") + " " +
             highlighttest::Coloured("ffff00ff", "then") + " " +
             highlighttest::Coloured("ffff00ff", "return") + " " +
             highlighttest::Coloured("ee61c9ff", "true") + " " + highlighttest::Coloured("ffff00ff", "end")},
        {"x = 'it''s'",
         "x = " + highlighttest::Coloured(comment, "'it'") + highlighttest::Coloured(comment, "'s'")},
    };
    ZBSyntaxHighlightingLua lua;
    EXPECT_EQ(lua.GetName(), "Lua");
    for (const auto& row : rows) {
        // Highlight rewrites its argument in place, so it gets a copy and the failure message can
        // still show the plain row.
        std::string line = row.line;
        lua.Highlight(line);
        EXPECT_EQ(line, row.coloured) << row.line;
    }
}

} // namespace
