#include "document/ZBUndoManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Step : public v::UndoableAction {
public:
    Step(char name, std::string& journal) : mName(name), mJournal(journal) {}
    bool Undo() override {
        mJournal += '-';
        mJournal += mName;
        return false; // the history steps regardless
    }
    bool Redo() override {
        mJournal += '+';
        mJournal += mName;
        return true;
    }

private:
    char mName;
    std::string& mJournal;
};

struct History {
    ZBUndoManager manager;
    std::string journal;
    std::vector<ZBUndoAction::Type> fired;
    History() { manager.AddHandler(v::EventHandler<History, ZBUndoAction::Type>(this, &History::On)); }
    bool On(void* sender, ZBUndoAction::Type& type) {
        EXPECT_EQ(sender, &manager);
        fired.push_back(type);
        return false;
    }
    v::UndoableAction::Ptr Push(char name) {
        v::UndoableAction::Ptr step(new Step(name, journal));
        manager.Push(step);
        return step;
    }
};

TEST(ZBUndoManager, StepsAndEvents) {
    History h;
    const auto a = h.Push('A');
    h.Push('B');
    h.Push('C');
    h.manager.Undo();
    h.manager.Undo();
    EXPECT_EQ(h.manager.GetUndoAction(), a);
    const auto d = h.Push('D');
    EXPECT_EQ(h.manager.GetStack().GetIndex(), 1);
    EXPECT_EQ(h.manager.GetStack().GetActions(), (std::vector<v::UndoableAction::Ptr>{a, d}));
    EXPECT_FALSE(h.manager.CanRedo());
    EXPECT_TRUE(h.manager.CanUndo());
    EXPECT_EQ(h.journal, "-C-B"); // pushing never calls a step
    using T = ZBUndoAction;
    EXPECT_EQ(h.fired,
              (std::vector<ZBUndoAction::Type>{T::PUSH, T::PUSH, T::PUSH, T::UNDO, T::UNDO, T::PUSH}));

    h.manager.Undo();
    EXPECT_EQ(h.manager.GetRedoAction(), d);
    h.manager.Redo();
    EXPECT_EQ(h.journal, "-C-B-D+D");
    EXPECT_EQ(h.manager.GetStack().GetLimit(), 0u);
}

TEST(ZBUndoManager, EventsFireAlsoWhenNothingHappens) {
    History h;
    h.manager.Undo();
    h.manager.Redo();
    EXPECT_TRUE(h.journal.empty());
    EXPECT_EQ(h.fired, (std::vector<ZBUndoAction::Type>{ZBUndoAction::UNDO, ZBUndoAction::REDO}));

    h.Push('A');
    h.manager.Undo();
    h.fired.clear();
    h.manager.Clear();
    EXPECT_EQ(h.fired, (std::vector<ZBUndoAction::Type>{ZBUndoAction::CLEAR}));
    EXPECT_FALSE(h.manager.CanUndo());
    EXPECT_FALSE(h.manager.CanRedo());
    EXPECT_TRUE(h.manager.GetStack().GetActions().empty());
}

} // namespace
