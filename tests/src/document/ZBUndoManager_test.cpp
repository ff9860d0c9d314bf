/*
 * Drives an undo history with steps that only note their calls, then compares the notes, the
 * events fired and the contents of the stack. Steps, keeper and the extra listener write to one
 * shared string, so the order of calls across them can be read as a single text. Events are also
 * collected by type, because they fire even when no step is called.
 */
#include "document/ZBUndoManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Notes an undo as '-' and a redo as '+', each followed by the name. The journal is held by
// reference and has to exist whenever a step is called.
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

// Members are destroyed in reverse order, so the journal goes before the manager that may still
// hold steps. A step must therefore not write to it from a destructor.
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
    // Returns the pushed step so that a test can check by identity which one the history holds.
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
    // Two undos have left A as the last step done, so pushing D discards B and C. The index counts
    // from zero and points at D, the second of two.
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
    // The undone step still waits to be redone, so Clear has to drop that side of the history too.
    h.manager.Undo();
    h.fired.clear();
    h.manager.Clear();
    EXPECT_EQ(h.fired, (std::vector<ZBUndoAction::Type>{ZBUndoAction::CLEAR}));
    EXPECT_FALSE(h.manager.CanUndo());
    EXPECT_FALSE(h.manager.CanRedo());
    EXPECT_TRUE(h.manager.GetStack().GetActions().empty());
}

// The keeper hears each step with its place, and each move around the step's call (the journal
// shows the call between), before the listeners; a disabled history holds and moves nothing.
class Keeper : public ZBUndoKeeper {
public:
    explicit Keeper(std::string& journal) : mJournal(journal) {}
    void Pushed(const v::UndoableAction&, std::size_t index) override {
        mJournal += " pushed@" + std::to_string(index);
    }
    void Moving(const v::UndoableAction&, std::size_t index) override {
        // The trailing space sets off the step's own note, which lands between this call and
        // Moved.
        mJournal += " moving@" + std::to_string(index) + " ";
    }
    void Moved() override { mJournal += " moved"; }
    void Cleared() override { mJournal += " cleared"; }

private:
    std::string& mJournal;
};

TEST(ZBUndoManager, TheKeeperHearsStepsAndMovesBeforeTheListeners) {
    History h;
    Keeper keeper(h.journal);
    h.manager.SetKeeper(&keeper);
    struct Listener {
        std::string& journal;
        bool On(void*, ZBUndoAction::Type&) {
            journal += " heard";
            return false;
        }
    } listener{h.journal};
    h.manager.AddHandler(v::EventHandler<Listener, ZBUndoAction::Type>(&listener, &Listener::On));
    h.Push('A');
    h.Push('B');
    h.manager.Undo();
    h.manager.Undo();
    h.manager.Undo(); // nothing to take back: no move to hear of
    h.manager.Redo();
    h.Push('C');
    h.manager.Clear();
    // The third undo leaves only " heard", as no step is left to move. After the redo of A, C
    // takes the place of the undone B, hence the second pushed@1.
    EXPECT_EQ(h.journal,
              " pushed@0 heard pushed@1 heard moving@1 -B moved heard moving@0 -A moved heard heard"
              " moving@0 +A moved heard pushed@1 heard cleared heard");

    h.journal.clear();
    // Once disabled, the three calls still reach the listeners, but neither the keeper nor a step
    // is called.
    h.manager.GetStack().SetEnabled(false);
    h.Push('D');
    h.manager.Undo();
    h.manager.Redo();
    EXPECT_EQ(h.journal, " heard heard heard");
    // The listener is declared after the history and so is destroyed before the manager, which
    // would otherwise still hold its address.
    h.manager.RemoveHandler(v::EventHandler<Listener, ZBUndoAction::Type>(&listener, &Listener::On));
}

} // namespace
