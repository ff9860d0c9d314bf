/*
 * Drives an undo stack and an action group with recording actions, then compares history, index,
 * getters and call order. The table test builds a new fixture for each row, replays the row's
 * steps and reads the state afterwards. The fixture keeps its own reference to the actions it
 * makes, so reference counts can still be read after the stack has dropped one. The other tests
 * cover a disabled stack, empty entries and groups that stop at a failing member.
 */
#include "v_base/v_UndoStack.h"

#include <Poco/Exception.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// An action that records its calls in a shared journal and answers with preset results.
class UndoRecorder : public v::UndoableAction {
public:
    UndoRecorder(std::string name, std::vector<std::string>& journal, bool undoResult = true,
                 bool redoResult = true)
        : mName(std::move(name)), mJournal(journal), mUndoResult(undoResult), mRedoResult(redoResult) {}
    bool Undo() override {
        // Written before the result is returned, so a failing call is in the journal too, as "undo
        // B!" in the table shows.
        mJournal.push_back("undo " + mName);
        return mUndoResult;
    }
    bool Redo() override {
        mJournal.push_back("redo " + mName);
        return mRedoResult;
    }

private:
    std::string mName;
    // A reference, so that several recorders write to one list and their relative order can be
    // compared. The journal must outlive the calls made to its recorders.
    std::vector<std::string>& mJournal;
    bool mUndoResult;
    bool mRedoResult;
};

struct StackFixture {
    std::vector<std::string> journal;
    v::UndoStack stack;
    // Keyed by name, so each name may be made once per fixture: a second action with the same name
    // would replace the first here, and Names() would no longer find the first.
    std::map<std::string, v::UndoableAction::Ptr> actions;

    v::UndoableAction::Ptr Make(const std::string& name, bool undoResult = true) {
        v::UndoableAction::Ptr action(new UndoRecorder(name, journal, undoResult));
        actions[name] = action;
        return action;
    }
    // The names of the actions the stack holds, oldest first.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // Matches by pointer and keeps the order of the stack, not the alphabetical order of the
        // map. An entry that Make did not create gets no name and is left out.
        for (const auto& held : stack.GetActions()) {
            for (const auto& [name, action] : actions) {
                if (action == held)
                    names.push_back(name);
            }
        }
        return names;
    }
};

// One row per case: steps on a fresh stack, then the history, index, both getters and the calls
// made to the actions.
struct Row {
    const char* name;
    // With 0 no action is dropped for space: three pushes in "redo tail dropped" leave A in place.
    uint64_t limit;
    bool disabled;
    // "+X" push X (a failing undo when X ends in '!'), "u" undo, "r" redo, "c" clear.
    std::vector<std::string> steps;
    std::vector<std::string> held;
    // Position of the action the next undo would call. It is -1 when there is none, even if
    // actions remain to redo, as after undoing the single A.
    int32_t index;
    const char* undoAction; // "" for none
    const char* redoAction;
    std::vector<std::string> calls;
};

TEST(UndoStack, Table) {
    // In "redo tail dropped" three pushes give index 2, two undos bring it to 0, and pushing D
    // discards B and C, which leaves A, D and index 1. In "limit after undo" D first replaces the
    // undone C, so three actions remain, the limit of 3 is met and A stays.
    const Row rows[] = {
        {"one push", 0, false, {"+A"}, {"A"}, 0, "A", "", {}},
        {"redo tail dropped",
         0,
         false,
         {"+A", "+B", "+C", "u", "u", "+D"},
         {"A", "D"},
         1,
         "D",
         "",
         {"undo C", "undo B"}},
        {"undo all then push",
         0,
         false,
         {"+A", "+B", "u", "u", "+C"},
         {"C"},
         0,
         "C",
         "",
         {"undo B", "undo A"}},
        {"nothing to undo or redo", 0, false, {"u", "+A", "r", "u", "u"}, {"A"}, -1, "", "A", {"undo A"}},
        {"failing undo still moves", 0, false, {"+A", "+B!", "u"}, {"A", "B!"}, 0, "A", "B!", {"undo B!"}},
        {"redo after undo", 0, false, {"+A", "+B", "u", "r"}, {"A", "B"}, 1, "B", "", {"undo B", "redo B"}},
        {"limit drops the oldest", 3, false, {"+A", "+B", "+C", "+D"}, {"B", "C", "D"}, 2, "D", "", {}},
        {"limit 2", 2, false, {"+A", "+B", "+C"}, {"B", "C"}, 1, "C", "", {}},
        {"limit after undo",
         3,
         false,
         {"+A", "+B", "+C", "u", "+D"},
         {"A", "B", "D"},
         2,
         "D",
         "",
         {"undo C"}},
        {"disabled", 0, true, {"+A", "u", "r"}, {}, -1, "", "", {}},
        {"clear", 0, false, {"+A", "+B", "u", "c"}, {}, -1, "", "", {"undo B"}},
        {"clear an empty stack", 0, false, {"c"}, {}, -1, "", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StackFixture f;
        f.stack.SetLimit(row.limit);
        f.stack.SetEnabled(!row.disabled);
        for (const std::string& step : row.steps) {
            // The '!' stays part of the name, so "+B!" makes an action called "B!" whose undo
            // returns false. Text that matches no other branch clears the stack, so a mistyped
            // step does that too.
            if (step[0] == '+')
                f.stack.Push(f.Make(step.substr(1), step.back() != '!'));
            else if (step == "u")
                f.stack.Undo();
            else if (step == "r")
                f.stack.Redo();
            else
                f.stack.Clear();
        }
        EXPECT_EQ(f.Names(), row.held);
        EXPECT_EQ(f.stack.GetIndex(), row.index);
        EXPECT_EQ(f.journal, row.calls);
        // The names are tested for emptiness before the lookup because actions[""] would insert an
        // empty pointer, which the loop below would then dereference.
        const std::string undoName = row.undoAction, redoName = row.redoAction;
        EXPECT_EQ(f.stack.GetUndoAction(), undoName.empty() ? v::UndoableAction::Ptr() : f.actions[undoName]);
        EXPECT_EQ(f.stack.GetRedoAction(), redoName.empty() ? v::UndoableAction::Ptr() : f.actions[redoName]);
        // The stack holds one reference to each kept action and none to a dropped one.
        for (const auto& [name, action] : f.actions) {
            const bool held = std::find(row.held.begin(), row.held.end(), name) != row.held.end();
            // The fixture's map accounts for one reference, so an action held by the stack counts
            // 2 and a dropped one 1.
            EXPECT_EQ(action->GetRefCount(), held ? 2 : 1) << name;
        }
    }
}

TEST(UndoStack, ClearWorksWhileDisabledAndGettersStayEmpty) {
    StackFixture f;
    f.stack.Push(f.Make("A"));
    f.stack.Push(f.Make("B"));
    f.stack.SetEnabled(false);
    // Disabling hides the history without deleting it: the getter is empty and Undo calls nothing,
    // yet the index stays at 1 for the two actions.
    EXPECT_TRUE(f.stack.GetUndoAction().isNull());
    f.stack.Undo();
    EXPECT_EQ(f.stack.GetIndex(), 1);
    EXPECT_TRUE(f.journal.empty());
    f.stack.Clear();
    EXPECT_TRUE(f.stack.GetActions().empty());
    EXPECT_EQ(f.stack.GetIndex(), -1);
    EXPECT_EQ(f.actions["A"]->GetRefCount(), 1);
}

TEST(UndoStack, EmptyEntryRaisesWhenReached) {
    v::UndoStack stack;
    // Push accepts an empty pointer; the error comes when Undo reaches the entry.
    stack.Push(v::UndoableAction::Ptr());
    EXPECT_THROW(stack.Undo(), Poco::NullPointerException);
}

TEST(UndoableActionGroup, WalksInOrderAndStopsAtTheFirstFailure) {
    std::vector<std::string> journal;
    v::UndoableActionGroup::Ptr empty(new v::UndoableActionGroup());
    // A group without members succeeds in both directions, as no member can fail.
    EXPECT_TRUE(empty->Redo());
    EXPECT_TRUE(empty->Undo());

    v::UndoableActionGroup::Ptr group(new v::UndoableActionGroup());
    group->Add(v::UndoableAction::Ptr(new UndoRecorder("1", journal)));
    // Fails both ways, so it stops the walk from either side: Redo goes forward and does not reach
    // 3, Undo goes backward and does not reach 1.
    group->Add(v::UndoableAction::Ptr(new UndoRecorder("2", journal, false, false)));
    group->Add(v::UndoableAction::Ptr(new UndoRecorder("3", journal)));
    EXPECT_EQ(group->GetCount(), 3u);
    EXPECT_FALSE(group->Redo());
    EXPECT_EQ(journal, (std::vector<std::string>{"redo 1", "redo 2"}));
    journal.clear();
    EXPECT_FALSE(group->Undo());
    EXPECT_EQ(journal, (std::vector<std::string>{"undo 3", "undo 2"}));

    journal.clear();
    v::UndoableActionGroup::Ptr fine(new v::UndoableActionGroup());
    fine->Add(v::UndoableAction::Ptr(new UndoRecorder("a", journal)));
    fine->Add(v::UndoableAction::Ptr(new UndoRecorder("b", journal)));
    EXPECT_TRUE(fine->Redo());
    EXPECT_TRUE(fine->Undo());
    EXPECT_EQ(journal, (std::vector<std::string>{"redo a", "redo b", "undo b", "undo a"}));

    v::UndoableActionGroup::Ptr holed(new v::UndoableActionGroup());
    // As with the stack, adding an empty pointer is accepted and the walk raises the error.
    holed->Add(v::UndoableAction::Ptr());
    EXPECT_THROW(holed->Redo(), Poco::NullPointerException);
}

} // namespace
