// The document's count for its limits keeps what it read of each control's property and value
// texts, by the control's revision. After every edit, every undo and every redo it answers as a
// fresh count does, one that reads every control again, on flat and nested documents and at and
// just past each limit the count guards (controls, levels, messages).
#include "document/ZBDocumentLimits.h"

#include "document/ZBDocument.h"
#include "document/ZBTextRoom.h"
#include "model/ZBControl.h"
#include "model/ZBMIDIMessageDesc.h"
#include "v_base/v_UndoableAction.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Limits = ZBDocumentLimits;

ZBControl::Ptr MakeLimitsControl(ZBControlType::Type type) {
    return ZBControl::Ptr(new ZBControl(type, v::Rectangle<float>(0, 0, 20, 50), v::ColorRGBA(1, 1, 1, 1)));
}

void AddMessages(ZBControl& control, size_t count) {
    for (size_t i = 0; i < count; ++i)
        control.GetMIDIMessages().push_back(
            v::RefPtr<ZBMIDIMessageDesc>(new ZBMIDIMessageDesc(v::MIDIMessage::CONTROLCHANGE)));
}

void Collect(const ZBControl& control, std::vector<ZBControl::TextTally>& kept) {
    kept.push_back(control.GetTextTally());
    control.GetTextTally() = ZBControl::TextTally();
    for (const ZBControl::Ptr& child : control.GetChildren())
        Collect(*child, kept);
}

void Restore(const ZBControl& control, const std::vector<ZBControl::TextTally>& kept, size_t& at) {
    control.GetTextTally() = kept[at++];
    for (const ZBControl::Ptr& child : control.GetChildren())
        Restore(*child, kept, at);
}

// The count of a document that has kept nothing; what the controls kept is left as it was, so the
// next count of the live document reads it.
Limits::Tally Fresh(const ZBDocument& document) {
    std::vector<ZBControl::TextTally> kept;
    Collect(*document.GetRoot(), kept);
    const Limits::Tally tally = Limits::Count(document);
    size_t at = 0;
    Restore(*document.GetRoot(), kept, at);
    return tally;
}

std::string Describe(const Limits::Tally& tally) {
    return std::to_string(tally.controls) + " controls, " + std::to_string(tally.messages) + " messages, " +
           std::to_string(tally.depth) + " levels, " + std::to_string(tally.textBytes) + " text bytes, " +
           std::to_string(tally.textElements) + " text elements";
}

// An edit of the table as one step of the history, made and taken back by its two halves.
class LimitsStep : public v::UndoableAction {
public:
    LimitsStep(std::function<void()> redo, std::function<void()> undo)
        : mRedo(std::move(redo)), mUndo(std::move(undo)) {}
    bool Redo() override {
        mRedo();
        return true;
    }
    bool Undo() override {
        mUndo();
        return true;
    }

private:
    std::function<void()> mRedo;
    std::function<void()> mUndo;
};

// The documents of the table: faders with their messages, on the root or in groups, or a chain
// of groups of a given depth.
struct Shape {
    const char* name;
    size_t faders;
    size_t groupSize; // 0: the faders sit on the root
    size_t messagesEach;
    size_t chain; // levels of a chain of groups below the root, the faders at its end
    size_t rootMessages;
};

ZBDocument::Ptr Build(const Shape& shape) {
    ZBDocument::Ptr document(new ZBDocument());
    ZBControl::Ptr end = document->GetRoot();
    AddMessages(*end, shape.rootMessages);
    for (size_t level = 0; level < shape.chain; ++level) {
        ZBControl::Ptr group = MakeLimitsControl(ZBControlType::GROUP);
        end->AddChild(group);
        end = group;
    }
    ZBControl::Ptr group;
    for (size_t i = 0; i < shape.faders; ++i) {
        ZBControl::Ptr parent = end;
        if (shape.groupSize != 0) {
            if (i % shape.groupSize == 0) {
                group = MakeLimitsControl(ZBControlType::GROUP);
                end->AddChild(group);
            }
            parent = group;
        }
        ZBControl::Ptr fader = MakeLimitsControl(ZBControlType::FADER);
        fader->SetName("fader" + std::to_string(i));
        AddMessages(*fader, shape.messagesEach);
        parent->AddChild(fader);
    }
    return document;
}

// The deepest control: the last one made.
ZBControl::Ptr Deepest(const ZBDocument& document) {
    ZBControl::Ptr control = document.GetRoot();
    while (!control->GetChildren().empty())
        control = control->GetChildren().back();
    return control;
}

// The edits of the table, each on the deepest control or its parent. A text edit of what the
// program sets as a text step has the bound its check gives, made or taken back (TextChange); the
// others are checked by counting the document, as the files layer checks steps that add controls,
// levels or messages (an added property counts every property's name).
struct Edit {
    const char* name;
    std::function<v::UndoableAction::Ptr(const ZBDocument&)> make;
    std::function<std::optional<Limits::Growth>(const ZBDocument&)> grown = [](const ZBDocument&) {
        return std::optional<Limits::Growth>();
    };
};

std::optional<Limits::Growth> Bound(size_t was, size_t now) {
    return Limits::TextChange(was, now);
}

// The deepest control renamed, a text step of the name's bound.
Edit Rename(const char* title, const std::string& name) {
    return {title,
            [name](const ZBDocument& document) {
                ZBControl::Ptr control = Deepest(document);
                const std::string was = control->GetName();
                return v::UndoableAction::Ptr(
                    new LimitsStep([control, name]() mutable { control->SetName(name); },
                                   [control, was]() mutable { control->SetName(was); }));
            },
            [size = name.size()](const ZBDocument& document) {
                return Bound(Deepest(document)->GetName().size(), size);
            }};
}

std::vector<Edit> Edits() {
    return {
        Rename("a long name", std::string(5000, '\'')),
        Rename("a name shortened", "f"),
        {"an added property",
         [](const ZBDocument& document) {
             ZBControl::Ptr control = Deepest(document);
             return v::UndoableAction::Ptr(
                 new LimitsStep([control]() mutable { control->SetProperty("added", std::string(300, 'a')); },
                                [control]() mutable { control->GetProperties().erase("added"); }));
         }},
        {"a string value",
         [](const ZBDocument& document) {
             ZBControl::Ptr control = Deepest(document);
             ZBControlValue value(ValueType::STRING);
             value.Set(std::string(700, 't'), ValueField::DEFAULT);
             return v::UndoableAction::Ptr(
                 new LimitsStep([control, value]() mutable { control->GetValueMap().emplace("text", value); },
                                [control]() mutable { control->GetValueMap().erase("text"); }));
         },
         [](const ZBDocument&) { return Bound(std::string("text").size() + 700, 0); }},
        {"a new id",
         [](const ZBDocument& document) {
             ZBControl::Ptr control = Deepest(document);
             const std::string was = control->GetID();
             return v::UndoableAction::Ptr(
                 new LimitsStep([control]() mutable { control->SetID(std::string(900, 'i')); },
                                [control, was]() mutable { control->SetID(was); }));
         },
         [](const ZBDocument& document) { return Bound(Deepest(document)->GetID().size(), 900); }},
        {"a message more",
         [](const ZBDocument& document) {
             ZBControl::Ptr control = Deepest(document);
             return v::UndoableAction::Ptr(
                 new LimitsStep([control]() mutable { AddMessages(*control, 1); },
                                [control]() mutable { control->GetMIDIMessages().pop_back(); }));
         }},
        {"a control more beside",
         [](const ZBDocument& document) {
             ZBControl::Ptr parent(Deepest(document)->GetParent(), true);
             ZBControl::Ptr added = MakeLimitsControl(ZBControlType::LABEL);
             added->SetName(std::string(100, 'n'));
             return v::UndoableAction::Ptr(
                 new LimitsStep([parent, added]() mutable { parent->AddChild(added); },
                                [parent, added]() mutable { parent->RemoveChild(added.get()); }));
         }},
        {"a level more",
         [](const ZBDocument& document) {
             ZBControl::Ptr control = Deepest(document);
             ZBControl::Ptr added = MakeLimitsControl(ZBControlType::FADER);
             return v::UndoableAction::Ptr(
                 new LimitsStep([control, added]() mutable { control->AddChild(added); },
                                [control, added]() mutable { control->RemoveChild(added.get()); }));
         }},
        {"the deepest control removed",
         [](const ZBDocument& document) {
             ZBControl::Ptr control = Deepest(document);
             ZBControl::Ptr parent(control->GetParent(), true);
             return v::UndoableAction::Ptr(
                 new LimitsStep([parent, control]() mutable { parent->RemoveChild(control.get()); },
                                [parent, control]() mutable { parent->AddChild(control); }));
         }},
        {"the deepest control moved to the first group",
         [](const ZBDocument& document) {
             ZBControl::Ptr control = Deepest(document);
             ZBControl::Ptr from(control->GetParent(), true);
             ZBControl::Ptr to = document.GetRoot();
             while (!to->GetChildren().empty() &&
                    to->GetChildren().front()->GetType() == ZBControlType::GROUP &&
                    to->GetChildren().front() != from)
                 to = to->GetChildren().front();
             return v::UndoableAction::Ptr(new LimitsStep(
                 [from, to, control]() mutable {
                     from->RemoveChild(control.get());
                     to->InsertChild(control, 0);
                 },
                 [from, to, control]() mutable {
                     to->RemoveChild(control.get());
                     from->AddChild(control);
                 }));
         }},
        {"a paste of three named controls",
         [](const ZBDocument& document) {
             ZBControl::Ptr parent(Deepest(document)->GetParent(), true);
             ZBControl::ControlList pasted;
             for (int i = 0; i < 3; ++i) {
                 ZBControl::Ptr control = MakeLimitsControl(ZBControlType::FADER);
                 control->SetName(std::string(400, '<'));
                 AddMessages(*control, 2);
                 pasted.push_back(control);
             }
             return v::UndoableAction::Ptr(new LimitsStep(
                 [parent, pasted]() mutable {
                     for (const ZBControl::Ptr& control : pasted)
                         parent->AddChild(control);
                 },
                 [parent, pasted]() mutable {
                     for (const ZBControl::Ptr& control : pasted)
                         parent->RemoveChild(control.get());
                 }));
         }},
    };
}

// The root, 762 groups and 15,237 faders make 16,000 controls, their messages and the root's 32,000.
constexpr size_t kFadersAtTheLimit = 15237;
constexpr size_t kRootMessagesAtTheLimit = Limits::kMaxMessages - 2 * kFadersAtTheLimit;

const Shape kShapes[] = {
    {"flat", 200, 0, 2, 0, 0},
    {"nested", 200, 20, 2, 0, 0},
    {"at the level limit", 1, 0, 0, Limits::kMaxControlDepth - 2, 0},
    {"past the level limit", 1, 0, 0, Limits::kMaxControlDepth - 1, 0},
    {"at the control and message limits", kFadersAtTheLimit, 20, 2, 0, kRootMessagesAtTheLimit},
    {"past the control limit", Limits::kMaxControls, 0, 0, 0, 0},
    {"past the message limit", kFadersAtTheLimit, 20, 2, 0, kRootMessagesAtTheLimit + 1},
};

TEST(ZBDocumentLimits, CountAfterEditsUndosAndRedosIsTheFreshCount) {
    for (const Shape& shape : kShapes) {
        ZBDocument::Ptr document = Build(shape);
        const auto same = [&](const std::string& when) {
            const Limits::Tally fresh = Fresh(*document);
            const Limits::Tally counted = Limits::Count(*document);
            EXPECT_EQ(Describe(counted), Describe(fresh)) << shape.name << ": " << when;
            EXPECT_EQ(Limits::CheckDocument(counted), Limits::CheckDocument(fresh))
                << shape.name << ": " << when;
            EXPECT_EQ(Limits::MayPassTextLimits(counted), Limits::MayPassTextLimits(fresh))
                << shape.name << ": " << when;
            return counted;
        };
        same("as built");
        for (const Edit& edit : Edits()) {
            const Limits::Tally before = same(std::string("before ") + edit.name);
            v::UndoableAction::Ptr step = edit.make(*document);
            step->Redo();
            document->GetUndoManager().Push(step);
            const Limits::Tally after = same(std::string("after ") + edit.name);
            document->GetUndoManager().Undo();
            EXPECT_EQ(Describe(same(std::string("after undoing ") + edit.name)), Describe(before))
                << shape.name;
            document->GetUndoManager().Redo();
            EXPECT_EQ(Describe(same(std::string("after redoing ") + edit.name)), Describe(after))
                << shape.name;
            document->GetUndoManager().Undo();
            same(std::string("after undoing ") + edit.name + " again");
        }
        document->Clear();
    }
}

// The room a document's check keeps for its saved text, checked as the files layer checks steps:
// a text edit spends its bound from the room while the room holds, else the document is counted
// (its bound past the text limits leaves the room unknown, as a refusal or a measure would); an
// edit of controls, levels or messages is counted. Wherever the room holds, after the edit, its
// undo, its redo and its undo again, it may leave no more than a fresh count of the document as it
// is: each edit is made once from the room the last one left and once from an unknown room (a step
// made while the room was not known, its bound kept for the undo and redo that follow).
void Check(const ZBDocument& document, const std::optional<Limits::Growth>& grown,
           v::UndoableAction::Ptr step) {
    ZBTextRoom& room = document.GetTextRoom();
    const std::uint64_t since = ZBControl::GetLatestRevision();
    step->Redo();
    if (grown && room.Spend(*grown, since))
        return;
    if (!grown)
        room.Unbounded();
    const Limits::Tally tally = Limits::Count(document);
    if (Limits::MayPassTextLimits(tally))
        room.Forget();
    else
        room.Set(Limits::kMaxTextSize - Limits::BoundBytes(tally),
                 Limits::kMaxElements - Limits::BoundElements(tally));
}

// A text step taken back or applied again from a room that holds and has its bound left keeps the
// room known, less the bound: the history's moves over text steps need no count of the document.
// The document's history starts empty, as a loaded document's does, so that its first step is a
// text step like the others.
TEST(ZBDocumentLimits, TheTextRoomLeavesNoMoreThanAFreshCount) {
    for (const Shape& shape : kShapes) {
        ZBDocument::Ptr document = Build(shape);
        document->GetUndoManager().Clear();
        const ZBTextRoom& room = document->GetTextRoom();
        int held = 0;
        const auto same = [&](const std::string& when) {
            if (!room.HoldsSince(ZBControl::GetLatestRevision()))
                return;
            ++held;
            const Limits::Tally fresh = Fresh(*document);
            ASSERT_FALSE(Limits::MayPassTextLimits(fresh)) << shape.name << ": " << when;
            EXPECT_LE(room.GetLeft().bytes, Limits::kMaxTextSize - Limits::BoundBytes(fresh))
                << shape.name << ": " << when;
            EXPECT_LE(room.GetLeft().elements, Limits::kMaxElements - Limits::BoundElements(fresh))
                << shape.name << ": " << when;
        };
        for (const bool forgotten : {false, true}) {
            for (const Edit& edit : Edits()) {
                const std::string name = std::string(edit.name) + (forgotten ? " from an unknown room" : "");
                if (forgotten)
                    document->GetTextRoom().Forget();
                const std::optional<Limits::Growth> bound = edit.grown(*document);
                const v::UndoableAction::Ptr step = edit.make(*document);
                Check(*document, bound, step);
                document->GetUndoManager().Push(step);
                same("after " + name);
                const auto move = [&](void (ZBUndoManager::*turn)(), const std::string& when) {
                    const bool heldBefore = room.HoldsSince(ZBControl::GetLatestRevision());
                    const Limits::Growth before = room.GetLeft();
                    (document->GetUndoManager().*turn)();
                    same(when);
                    if (bound && heldBefore && bound->bytes <= before.bytes &&
                        bound->elements <= before.elements) {
                        ASSERT_TRUE(room.HoldsSince(ZBControl::GetLatestRevision()))
                            << shape.name << ": " << when;
                        EXPECT_EQ(room.GetLeft().bytes, before.bytes - bound->bytes)
                            << shape.name << ": " << when;
                        EXPECT_EQ(room.GetLeft().elements, before.elements - bound->elements)
                            << shape.name << ": " << when;
                    }
                };
                move(&ZBUndoManager::Undo, "after undoing " + name);
                move(&ZBUndoManager::Redo, "after redoing " + name);
                move(&ZBUndoManager::Undo, "after undoing " + name + " again");
            }
        }
        // A document within the limits keeps its room known.
        EXPECT_EQ(held > 0, !Limits::MayPassTextLimits(Limits::Count(*document))) << shape.name;
        document->Clear();
    }
}

// The table's documents lie where they are named: within each limit or just past one.
TEST(ZBDocumentLimits, TheTableReachesEachLimit) {
    const struct {
        size_t shape;
        size_t controls, messages, depth;
        bool refused;
    } cases[] = {
        {2, Limits::kMaxControlDepth, 0, Limits::kMaxControlDepth, false},
        {3, Limits::kMaxControlDepth + 1, 0, Limits::kMaxControlDepth + 1, true},
        {4, Limits::kMaxControls, Limits::kMaxMessages, 3, false},
        {5, Limits::kMaxControls + 1, 0, 2, true},
        {6, Limits::kMaxControls, Limits::kMaxMessages + 1, 3, true},
    };
    for (const auto& c : cases) {
        ZBDocument::Ptr document = Build(kShapes[c.shape]);
        const Limits::Tally tally = Limits::Count(*document);
        EXPECT_EQ(tally.controls, c.controls) << kShapes[c.shape].name;
        EXPECT_EQ(tally.messages, c.messages) << kShapes[c.shape].name;
        EXPECT_EQ(tally.depth, c.depth) << kShapes[c.shape].name;
        EXPECT_EQ(Limits::CheckDocument(tally).empty(), !c.refused) << kShapes[c.shape].name;
        document->Clear();
    }
}

} // namespace
