// The page tools: pages added, deleted and moved through the editor's page actions, the shown page
// following, the last page and a page open in the editor kept, each change one step.
#include "ZBMCP_testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the page tools by calling them on a pager the test fills itself, then comparing the
// pager's children, its page value and the undo history. Each test calls Pages first, since the
// constructor leaves the pager empty. Show sets up the shown page without a tool, and Shown and
// Names read the result back. Calls that must be refused go through tables of cases, while calls
// that change something are followed by an Undo that must restore the state before them.
class ZBMCPPageToolsTest : public ZBMCPDocumentFixture {
protected:
    ZBMCPPageToolsTest() {
        // The fixture's pager gets pages named A, B, C, ... as asked.
        while (!pager->GetChildren().empty())
            pager->RemoveChild(pager->GetChildren().back().get());
    }
    // Appends to whatever pages are there, so a second call extends the first. The control ID is
    // the name with "page" in front, so "B" becomes 'pageB', the ID the refusals quote.
    void Pages(std::initializer_list<const char*> names) {
        for (const char* name : names)
            AddControl(pager, ZBControlType::GROUP, std::string("page") + name, name);
        // The range has to follow the child count before a page is shown: four pages give 0 to 3.
        pager->GetValueMap().at("page").SetIntRange(0, static_cast<int32_t>(pager->GetChildren().size()) - 1);
        Show(0);
    }
    void Show(int32_t page) { pager->GetValueMap().at("page").Set<int>(page, ValueField::CURRENT, -1); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const ZBControl::Ptr& page : pager->GetChildren())
            names.push_back(page->GetName());
        return names;
    }
    int32_t Shown() const { return pager->GetValueInt("page"); }
    void Run(std::span<const HistoryCase> cases) { RunHistoryCases(server, *host.document, cases); }
    ZBUndoManager& History() { return host.document->GetUndoManager(); }
};

TEST_F(ZBMCPPageToolsTest, AddsANumberedPageAtTheEndAndUndoTakesItBack) {
    Pages({"A", "B", "C"});
    Show(1);
    const HistoryCase refused[] = {
        {"add_page", "{}", "!Missing argument 'pagerID'", false},
        {"add_page", R"({"pagerID":"g"})", "!Control 'g' is not a PAGER", false},
        {"add_page", R"({"pagerID":"nope"})", "!Control not found: 'nope'", false},
        {"add_page", R"({"pagerID":[]})", "!Invalid value for 'pagerID', expected a string", false},
    };
    Run(refused);
    // Taken after the refused calls, so a different action on top later can come only from the add
    // itself.
    const v::UndoableAction::Ptr top = History().GetUndoAction();
    const ToolAnswer answer = Call("add_page", R"({"pagerID":"p"})");
    ASSERT_FALSE(answer.failed) << answer.text;
    // With three pages there, the new one is named by the count plus one.
    EXPECT_EQ(answer.Object()->getValue<std::string>("name"), "4");
    EXPECT_EQ(answer.Object()->getValue<std::string>("type"), "GROUP");
    EXPECT_EQ(answer.Object()->getValue<std::string>("id"), pager->GetChildren().back()->GetID());
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C", "4"}));
    EXPECT_EQ(Shown(), 1);
    EXPECT_NE(History().GetUndoAction(), top);
    History().Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(ZBMCPPageToolsTest, DeletesAPageAndTheShownPageFollows) {
    Pages({"A"});
    // Index 0 is in range and still refused because it is the only page, while index 1 already
    // fails the range check.
    const HistoryCase single[] = {
        {"delete_page", R"({"pagerID":"p","index":0})", "!The last page of a pager can't be deleted", false},
        {"delete_page", R"({"pagerID":"p","index":1})", "!Index 'index' out of range [0, 0]", false},
        {"delete_page", R"({"pagerID":"p"})", "!Missing argument 'index'", false},
    };
    Run(single);
    // Adds to page A, which gives the four pages the cases below count on.
    Pages({"B", "C", "D"});
    struct Case {
        int32_t shown;
        int32_t index;
        int32_t after;
    };
    // The shown page 2 of four deleted leaves page 1; page 0 deleted while shown stays 0; a page
    // after the shown one leaves it; a page before it moves it back.
    const Case cases[] = {{2, 2, 1}, {0, 0, 0}, {1, 3, 1}, {3, 1, 2}};
    for (const Case& c : cases) {
        Show(c.shown);
        const ToolAnswer answer =
            Call("delete_page", R"({"pagerID":"p","index":)" + std::to_string(c.index) + "}");
        ASSERT_FALSE(answer.failed) << answer.text;
        // For {3, 1, 2} page D is shown at index 3, and removing B shifts D to index 2, so the
        // same page stays shown. For {2, 2, 1} the shown page C itself goes and B at index 1 takes
        // over.
        EXPECT_EQ(Shown(), c.after) << c.shown << " " << c.index;
        EXPECT_EQ(answer.Object()->getValue<int32_t>("page"), c.after);
        EXPECT_EQ(answer.Object()->getArray("children")->size(), 3u);
        EXPECT_EQ(Names().size(), 3u);
        // One Undo must restore both the page and the shown index, which also gives the next case
        // its four pages back.
        History().Undo();
        EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C", "D"}));
        EXPECT_EQ(Shown(), c.shown);
    }
}

TEST_F(ZBMCPPageToolsTest, APageOpenInTheEditorIsNotDeleted) {
    Pages({"A", "B"});
    ZBControl::Ptr inside = AddControl(pager->GetChildren()[1], ZBControlType::GROUP, "deep", "deep");
    // Covers the page itself and a group inside it. The refusal names the page in both cases, and
    // a second page exists, so the last-page rule does not apply.
    for (const ZBControl::Ptr& open : {pager->GetChildren()[1], inside}) {
        host.document->SetCurrentContainer(open);
        const HistoryCase cases[] = {
            {"delete_page", R"({"pagerID":"p","index":1})",
             "!Control 'pageB' is (or contains) the control currently opened in the editor", false},
        };
        Run(cases);
        EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
    }
}

TEST_F(ZBMCPPageToolsTest, MovesAPageAndTheShownPageGoesWithIt) {
    Pages({"A", "B", "C"});
    const HistoryCase cases[] = {
        {"move_page", R"({"pagerID":"p","from":1,"to":1})", "", false},
        {"move_page", R"({"pagerID":"p","from":3,"to":0})", "!Index 'from' out of range [0, 2]", false},
        {"move_page", R"({"pagerID":"p","from":0,"to":3})", "!Index 'to' out of range [0, 2]", false},
    };
    for (const HistoryCase& c : cases) {
        const v::UndoableAction::Ptr top = History().GetUndoAction();
        const ToolAnswer answer = Call(c.tool, c.args);
        // An expected text starting with '!' stands for a refusal. The empty text of the move from
        // 1 to 1 means success, and that answer's text is not compared.
        EXPECT_EQ(answer.failed, c.expected[0] == '!') << c.args << answer.text;
        if (answer.failed)
            EXPECT_EQ(answer.text, std::string(c.expected).substr(1));
        EXPECT_EQ(History().GetUndoAction() != top, c.step) << c.args;
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
    // The target is the index in the finished list: A leaves 0, B and C shift down, and A lands at
    // 2. A was the shown page, so the shown index becomes 2 as well.
    const ToolAnswer moved = Call("move_page", R"({"pagerID":"p","from":0,"to":2})");
    ASSERT_FALSE(moved.failed) << moved.text;
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(Shown(), 2);
    EXPECT_EQ(moved.Object()->getValue<int32_t>("page"), 2);
    EXPECT_EQ(moved.Object()->getArray("children")->getObject(2)->getValue<std::string>("name"), "A");
    History().Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Shown(), 0);
}

} // namespace
