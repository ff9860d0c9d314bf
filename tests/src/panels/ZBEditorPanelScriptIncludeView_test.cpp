// The editor of one shared script on a document in the editor: names and sources are committed
// as undoable steps through the document view, trimmed, and a changed source is compiled at once;
// text the user did not change writes nothing, also when the area fires its change event at a
// focus loss; the action button compiles and runs; null empties everything. Clicks go through the
// GUI.

#include "panels/ZBEditorPanelScriptIncludeView.h"

#include "editor/ZBEditorCommands_testutil.h"
#include "views/ZBDialog_testutil.h"
#include "views/ZBResizeView.h"
#include "views/ZBScriptEditorView.h"

#include "v_gui/text/v_GUITextArea.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUILabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const std::string kEmptyName =
    "Invalid script name!\n\nShared script names cannot be empty. Please choose a different name.";
const std::string kTakenName =
    "Shared script name already exists!\n\nShared script names need to be unique. Please choose a different "
    "name.";

class ScriptIncludeViewTest : public dialogtest::DialogFixture {
protected:
    void SetUp() override {
        dialogtest::DialogFixture::SetUp();
        world = std::make_unique<editortest::World>();
        include = world->document->GetIncludes().front();
        other = new ZBScriptInclude("other", "");
        world->document->GetIncludes().push_back(other);
        // The window's context has the world's document active.
        context.document = world->document.get();
        view = new ZBScriptIncludeViewUnderTest(&context, 0, [this]() { return activeView; });
        activeView = world->view.get();
        view->SetFrame({0.0f, 0.0f, 500.0f, 300.0f});
        gui->AddView(view.get());
        view->GetScriptEditor()->GetTextArea()->TextChanged.AddHandler(
            v::EventHandler<ScriptIncludeViewTest, v::VoidEventArg>(this,
                                                                    &ScriptIncludeViewTest::OnAreaChanged));
    }
    void TearDown() override {
        view->GetScriptEditor()->GetTextArea()->TextChanged.RemoveHandler(
            v::EventHandler<ScriptIncludeViewTest, v::VoidEventArg>(this,
                                                                    &ScriptIncludeViewTest::OnAreaChanged));
        gui->RemoveView(view.get());
        view = nullptr;
        include = nullptr;
        other = nullptr;
        world.reset();
        dialogtest::DialogFixture::TearDown();
    }
    bool OnAreaChanged(void*, v::VoidEventArg&) {
        ++areaChanges;
        return false;
    }
    using ZBScriptIncludeViewUnderTest = ZBEditorPanelScriptIncludeView;

    v::GUITextArea* Area() const { return view->GetScriptEditor()->GetTextArea(); }
    std::string Status() const { return view->GetScriptEditor()->GetStatusLabel()->GetText(); }
    // The user's commit of a field or the area: its change event, as at a focus loss.
    void Commit(v::GUIView* sender) {
        v::VoidEventArg arg;
        if (sender == view->GetNameField())
            view->GetNameField()->TextChanged.Notify(sender, arg);
        else
            Area()->TextChanged.Notify(sender, arg);
    }
    void Rename(const std::string& text) {
        view->GetNameField()->SetText(text);
        Commit(view->GetNameField());
    }
    void Edit(const std::string& text) {
        Area()->SetText(text);
        Commit(Area());
    }

    std::unique_ptr<editortest::World> world;
    ZBScriptInclude::Ptr include;
    ZBScriptInclude::Ptr other;
    ZBEditorDocumentView* activeView = nullptr;
    ZBEditorPanelScriptIncludeView::Ptr view;
    int areaChanges = 0;
};

TEST_F(ScriptIncludeViewTest, ANameRowOverAScriptEditorOverItsDragHandle) {
    ASSERT_EQ(view->GetChildCount(), 3u);
    EXPECT_EQ(view->GetChild(0)->GetName(), "Name");
    EXPECT_EQ(view->GetChild(1), view->GetScriptEditor());
    EXPECT_EQ(view->GetChild(2), view->GetResizeView());
    EXPECT_EQ(view->GetScriptEditor()->GetName(), "script_editor");
    EXPECT_EQ(view->GetResizeView()->GetTarget(), view->GetScriptEditor());
    EXPECT_EQ(view->GetBackgroundColor(), v::ColorRGBA(0.33f, 0.33f, 0.33f, 0.85f));
    Render();
    EXPECT_EQ(view->GetScriptEditor()->GetFrame().h, 155.0f);
    EXPECT_EQ(view->GetResizeView()->GetFrame().h, 10.0f);
}

TEST_F(ScriptIncludeViewTest, NamesAreTrimmedAndAnEmptyOrTakenNameIsRefusedWithItsAlert) {
    view->SetScriptInclude(include);
    EXPECT_EQ(view->GetNameField()->GetText(), "Shared Script 1");
    const int32_t steps = world->Steps();
    Rename("  a  ");
    EXPECT_EQ(include->GetName(), "a");
    EXPECT_EQ(world->Steps(), steps + 1);

    const struct {
        std::string name;
        std::string alert;
    } refused[] = {{"   ", kEmptyName}, {"other", kTakenName}, {" other\t", kTakenName}};
    for (const auto& r : refused) {
        world->host.errors.clear();
        Rename(r.name);
        EXPECT_EQ(world->host.errors, std::vector<std::string>{r.alert}) << r.name;
        EXPECT_EQ(include->GetName(), "a") << r.name;
        EXPECT_EQ(world->Steps(), steps + 1) << r.name;
    }
}

TEST_F(ScriptIncludeViewTest, ASourceIsStoredWithoutTrailingBlanksAndCompiledAtOnce) {
    view->SetScriptInclude(include);
    const int32_t steps = world->Steps();
    Edit("  x = = 1\n\n  \n");
    EXPECT_EQ(include->GetSource(), "  x = = 1");
    EXPECT_EQ(world->Steps(), steps + 1);
    // The syntax error is the shared script's, and the editor shows it.
    EXPECT_NE(include->GetLastError().find("SYNTAX ERROR"), std::string::npos) << include->GetLastError();
    EXPECT_EQ(include->GetErrorLine(), 0);
    EXPECT_NE(Status().find("\x1B"), std::string::npos) << "coloured";
    EXPECT_TRUE(Area()->GetShowErrorLine());
    EXPECT_EQ(Area()->GetErrorLine(), 0);

    // Fixed, the error goes.
    Edit("  x = 1\n");
    EXPECT_EQ(include->GetSource(), "  x = 1");
    EXPECT_EQ(include->GetLastError(), "");
    EXPECT_EQ(Status(), "");
    EXPECT_FALSE(Area()->GetShowErrorLine());
    EXPECT_EQ(world->Steps(), steps + 2);
}

// Undo and redo of a source did not compile it again: the editor kept the other version's error.
TEST_F(ScriptIncludeViewTest, UndoAndRedoOfASourceCompileTheSourceTheyLeave) {
    view->SetScriptInclude(include);
    Edit("x = 1");
    Edit("x = = 1");
    ASSERT_NE(include->GetLastError(), "");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        world->view->Undo();
        view->Refresh();
        EXPECT_EQ(include->GetSource(), "x = 1");
        EXPECT_EQ(include->GetLastError(), "");
        EXPECT_EQ(Status(), "");
        world->view->Redo();
        view->Refresh();
        EXPECT_EQ(include->GetSource(), "x = = 1");
        EXPECT_NE(include->GetLastError().find("SYNTAX ERROR"), std::string::npos) << include->GetLastError();
        EXPECT_NE(Status(), "");
    }
}

// The area expands tabs, ends its text in a line break and fires its change event at every focus
// loss after a new text: clicking into a shared script and out again changes nothing.
TEST_F(ScriptIncludeViewTest, ClickingIntoAnUnchangedScriptAndOutRecordsAndCompilesNothing) {
    include->SetSource("a = 1\n\tb = 2\n\n");
    include->SetError("kept", 4);
    view->SetScriptInclude(include);
    Render();
    const int32_t steps = world->Steps();
    const std::size_t stack = world->StackSize();
    Click(Area());
    Click(view->GetNameField());
    ASSERT_EQ(areaChanges, 1) << "the area reported a change at the focus loss";
    EXPECT_EQ(include->GetSource(), "a = 1\n\tb = 2\n\n");
    EXPECT_EQ(include->GetLastError(), "kept");
    EXPECT_EQ(include->GetErrorLine(), 4);
    EXPECT_EQ(world->Steps(), steps);
    EXPECT_EQ(world->StackSize(), stack);

    // A real edit after that is still committed.
    Edit("a = 2\n");
    EXPECT_EQ(include->GetSource(), "a = 2");
    EXPECT_EQ(world->Steps(), steps + 1);
}

TEST_F(ScriptIncludeViewTest, TheActionButtonCompilesRunsAndRefreshesTheError) {
    include->SetSource("error('boom')");
    view->SetScriptInclude(include);
    Render();
    const int32_t steps = world->Steps();
    Click(view->GetScriptEditor()->GetActionButton());
    EXPECT_NE(include->GetLastError().find("RUNTIME ERROR"), std::string::npos) << include->GetLastError();
    EXPECT_NE(include->GetLastError().find("boom"), std::string::npos) << include->GetLastError();
    EXPECT_NE(Status().find("boom"), std::string::npos) << Status();
    EXPECT_EQ(Area()->GetErrorLine(), include->GetErrorLine());
    EXPECT_EQ(world->Steps(), steps);
}

TEST_F(ScriptIncludeViewTest, NullEmptiesTheViewAndThenChangesAndClicksDoNothing) {
    include->SetSource("x = = 1");
    view->SetScriptInclude(include);
    Click(view->GetScriptEditor()->GetActionButton());
    Render();
    Click(view->GetScriptEditor()->GetActionButton());
    ASSERT_NE(Status(), "");
    ASSERT_TRUE(Area()->GetShowErrorLine());

    view->SetScriptInclude(nullptr);
    EXPECT_EQ(view->GetNameField()->GetText(), "");
    EXPECT_EQ(Area()->GetText(), "\n");
    EXPECT_EQ(Status(), "");
    EXPECT_FALSE(Area()->GetShowErrorLine());

    const int32_t steps = world->Steps();
    Rename("new");
    Edit("y = 2");
    Render();
    Click(view->GetScriptEditor()->GetActionButton());
    EXPECT_EQ(include->GetName(), "Shared Script 1");
    EXPECT_EQ(include->GetSource(), "x = = 1");
    EXPECT_EQ(world->Steps(), steps);
}

} // namespace
