/*
 * Checks how MIDI message descriptions are filed for a control and found again by an arriving
 * message. The keys are the kind, the channel and, for some kinds, the first data number, closed
 * by -1. The fixture files descriptions through Insert and reads them back through Find, which
 * compares them by identity and in order. A description carries the path it was filed under from
 * its insertion until Remove or Clear empties it, and the tests read that path to see whether and
 * where it was filed.
 */
#include "routing/ZBMIDITree.h"

#include "model/ZBControl.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A detached control of the type, named after it.
ZBControl::Ptr NewControl(ZBControlType::Type type) {
    ZBControl::Ptr control(new ZBControl(type, v::Rectangle<float>(0, 0, 50, 50), v::ColorRGBA(1, 0, 0, 1)));
    control->SetName(ZBControlType::ToString(type));
    return control;
}

using M = v::MIDIMessage;
using S = ZBMessagePartSource;

v::RefPtr<ZBMIDIMessageDesc> Describe(int32_t kind, int32_t channel, int32_t data1 = 0, int32_t data2 = 0) {
    v::RefPtr<ZBMIDIMessageDesc> description(new ZBMIDIMessageDesc(kind));
    description->GetMessage().SetChannel(channel);
    description->GetMessage().SetData1(data1);
    description->GetMessage().SetData2(data2);
    return description;
}

class MIDITreeTest : public ::testing::Test {
protected:
    // Files a new description for the shared box and returns it, so that a test can recognise it
    // among the found ones and later remove that very entry.
    v::RefPtr<ZBMIDIMessageDesc> Insert(int32_t kind, int32_t channel, int32_t data1 = 0) {
        v::RefPtr<ZBMIDIMessageDesc> description = Describe(kind, channel, data1);
        tree.Insert(description.get(), box.get());
        return description;
    }

    // Takes the kind first, while the message's constructor takes the channel first. The results
    // keep the tree's order, so comparing with a list also checks the order.
    std::vector<const ZBMIDIMessageDesc*> Find(int32_t kind, int32_t channel, int32_t data1, int32_t data2) {
        std::vector<const ZBMIDIMessageDesc*> out;
        for (const auto& pair : tree.Find(M(channel, kind, data1, data2)))
            out.push_back(pair.second.get());
        return out;
    }

    ZBMIDITree tree;
    // Everything filed through the fixture belongs to this one control, so the control alone
    // cannot tell two entries under a key apart.
    ZBControl::Ptr box = NewControl(ZBControlType::BOX);
};

TEST_F(MIDITreeTest, LookupsPerKindChannelAndNumber) {
    auto noteOff = Insert(M::NOTE_OFF, 0, 60);
    auto noteOn = Insert(M::NOTE_ON, 1, 61);
    auto poly = Insert(M::POLYPRESSURE, 1, 3);
    auto cc = Insert(M::CONTROLCHANGE, 2, 7);
    // Filed by kind and channel only, which is why a message with program 42 finds it below.
    auto program = Insert(M::PROGRAMCHANGE, 0);
    auto pressure = Insert(M::CHANNELPRESSURE, 9);
    auto bend = Insert(M::PITCHBEND, 5);
    auto song = Insert(M::SONGSELECT, 0);
    // Filed under channel 3, it must stay out of the result for a song select on channel 0.
    auto songElsewhere = Insert(M::SONGSELECT, 3);
    using List = std::vector<const ZBMIDIMessageDesc*>;
    // Each row is one arriving message and the exact list it must find. Polyphonic pressure on
    // channel 1 with number 61 finds nothing although a note-on is filed with those numbers,
    // because the kinds have separate branches; only the two note kinds share one.
    struct Case {
        int32_t kind, channel, data1, data2;
        List found;
    } cases[] = {
        {M::NOTE_ON, 0, 60, 100, {noteOff.get()}}, // note-on and note-off share their keys
        {M::NOTE_OFF, 0, 60, 0, {noteOff.get()}},
        {M::NOTE_OFF, 1, 61, 5, {noteOn.get()}},
        {M::NOTE_ON, 0, 61, 5, {}},
        {M::POLYPRESSURE, 1, 3, 9, {poly.get()}},
        {M::POLYPRESSURE, 1, 61, 9, {}},
        {M::CONTROLCHANGE, 2, 7, 0, {cc.get()}},
        {M::CONTROLCHANGE, 2, 7, 127, {cc.get()}},
        {M::CONTROLCHANGE, 3, 7, 64, {}},
        {M::CONTROLCHANGE, 2, 8, 64, {}},
        {M::PROGRAMCHANGE, 0, 42, 0, {program.get()}},
        {M::PROGRAMCHANGE, 1, 42, 0, {}},
        {M::CHANNELPRESSURE, 9, 1, 0, {pressure.get()}},
        {M::PITCHBEND, 5, 8192, 0, {bend.get()}},
        {M::PITCHBEND, 4, 8192, 0, {}},
        {M::SONGSELECT, 0, 12, 0, {song.get()}},  // arriving system messages carry channel 0
        {M::CONTROLCHANGE, 2, 7, -1, {cc.get()}}, // a -1 byte is listed once, not twice
        {M::CONTROLCHANGE, 200, 7, 300, {}},      // out-of-range numbers find nothing
        {0x85, 0, 60, 1, {}},
        {M::SYSTEMEXCLUSIVE, 0, 0, 0, {}},
        {M::CLOCK, 0, 0, 0, {}},
        {0, 0, 0, 0, {}},
        {-1, -1, -1, -1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Find(c.kind, c.channel, c.data1, c.data2), c.found)
            << c.kind << " " << c.channel << " " << c.data1 << " " << c.data2;
    EXPECT_EQ(songElsewhere->GetInsertPath(), (std::vector<int32_t>{243, 3, -1}));
}

TEST_F(MIDITreeTest, InsertPathsAndKindsWithoutKeys) {
    // The note kinds share 112 as their first key. The 9 of the program change and the 8192 of the
    // pitch bend are missing from their paths, because those kinds end at the channel. An empty
    // path means that the description was not filed at all.
    struct Case {
        int32_t kind;
        int32_t channel;
        int32_t data1;
        std::vector<int32_t> path;
    } cases[] = {
        {M::NOTE_ON, 0, 60, {112, 0, 60, -1}},
        {M::NOTE_OFF, 15, 1, {112, 15, 1, -1}},
        {M::CONTROLCHANGE, 2, 7, {176, 2, 7, -1}},
        {M::PROGRAMCHANGE, 4, 9, {192, 4, -1}},
        {M::PITCHBEND, 1, 8192, {224, 1, -1}},
        {M::SYSTEMEXCLUSIVE, 0, 0, {}},
        {M::SONGPOSITION, 0, 100, {}},
        {M::CLOCK, 0, 0, {}},
    };
    for (const Case& c : cases) {
        auto description = Insert(c.kind, c.channel, c.data1);
        EXPECT_EQ(description->GetInsertPath(), c.path) << c.kind;
    }
    EXPECT_TRUE(Find(M::SONGPOSITION, 0, 100, 0).empty());
}

TEST_F(MIDITreeTest, KeysAreTakenFromTheMessageForTheControl) {
    ZBControl::Ptr fader = NewControl(ZBControlType::FADER);
    fader->SetValue("x", 0.5f, -1);
    v::RefPtr<ZBMIDIMessageDesc> description = Describe(M::CONTROLCHANGE, 0);
    // The number in the key comes from the control: x is 0.5, scaled to 0..100, which gives 50.
    // The message's own first data number, left at 0, is not used.
    description->GetValues()[ZBMIDIMessageDesc::DATA1] = ZBMIDIMessageValue{S::VALUE, "x", 0, 100};
    // The second data part is no key: the lookups below pass 3, which is not what x scaled to
    // 0..127 gives, and still find the description.
    description->GetValues()[ZBMIDIMessageDesc::DATA2] = ZBMIDIMessageValue{S::VALUE, "x", 0, 127};
    tree.Insert(description.get(), fader.get());
    EXPECT_EQ(description->GetInsertPath(), (std::vector<int32_t>{176, 0, 50, -1}));
    ASSERT_EQ(tree.Find(M(0, M::CONTROLCHANGE, 50, 3)).size(), 1u);
    EXPECT_EQ(tree.Find(M(0, M::CONTROLCHANGE, 50, 3))[0].first.get(), fader.get());
}

TEST_F(MIDITreeTest, DoubleInsertOrderRemoveAndClear) {
    auto first = Insert(M::CONTROLCHANGE, 0, 1);
    // The description already has an insert path, so this second call adds nothing; it appears
    // once in the list below.
    tree.Insert(first.get(), box.get());
    auto second = Insert(M::CONTROLCHANGE, 0, 1);
    EXPECT_EQ(Find(M::CONTROLCHANGE, 0, 1, 9),
              (std::vector<const ZBMIDIMessageDesc*>{first.get(), second.get()}));

    // Each of one control's descriptions under one key takes out its own entry.
    tree.Remove(first.get(), box.get());
    // The entries under the key go from first, second to second alone, then second, first.
    // Removing second must therefore leave first, which now stands behind it.
    tree.Insert(first.get(), box.get());
    tree.Remove(second.get(), box.get());
    EXPECT_EQ(Find(M::CONTROLCHANGE, 0, 1, 9), std::vector<const ZBMIDIMessageDesc*>{first.get()});
    tree.Remove(first.get(), box.get());
    EXPECT_TRUE(first->GetInsertPath().empty());
    EXPECT_TRUE(tree.GetRoot().children.empty()); // every node of the path is gone

    // Removing the later of two descriptions of one control takes that one out, not the control's
    // first entry under the key.
    auto early = Insert(M::CONTROLCHANGE, 0, 2);
    auto late = Insert(M::CONTROLCHANGE, 0, 2);
    tree.Remove(late.get(), box.get());
    EXPECT_EQ(Find(M::CONTROLCHANGE, 0, 2, 9), std::vector<const ZBMIDIMessageDesc*>{early.get()});
    tree.Remove(early.get(), box.get());

    auto a = Insert(M::NOTE_ON, 0, 60);
    auto b = Insert(M::PITCHBEND, 3);
    // The two paths have four and three keys, yet the count is 2: it does not include every node
    // on the way.
    EXPECT_EQ(tree.GetNodeCount(), 2u);
    // Clear must also empty the paths of the descriptions it drops. With its old path left, a
    // would count as still filed and the Insert below would do nothing.
    tree.Clear();
    EXPECT_TRUE(a->GetInsertPath().empty());
    EXPECT_TRUE(b->GetInsertPath().empty());
    EXPECT_TRUE(Find(M::NOTE_ON, 0, 60, 1).empty());
    tree.Insert(a.get(), box.get());
    EXPECT_EQ(Find(M::NOTE_ON, 0, 60, 1).size(), 1u);
}

TEST(ZBMIDITree, KeyDepthAndValueSlot) {
    // The depth equals the length of the insert path with its closing -1: four with a number in
    // the key, three without, zero for kinds that are not filed. The slot is 2, 1 and 0 to match.
    // 0x91, a note-on status with a channel mixed in, is not a kind, since the channel is given
    // separately.
    struct Case {
        int32_t kind;
        int depth;
        int slot;
    } cases[] = {
        {M::NOTE_OFF, 4, 2},      {M::NOTE_ON, 4, 2},       {M::POLYPRESSURE, 4, 2},
        {M::CONTROLCHANGE, 4, 2}, {M::PROGRAMCHANGE, 3, 1}, {M::CHANNELPRESSURE, 3, 1},
        {M::PITCHBEND, 3, 1},     {M::SONGSELECT, 3, 1},    {M::SYSTEMEXCLUSIVE, 0, 0},
        {M::SONGPOSITION, 0, 0},  {M::CLOCK, 0, 0},         {0x91, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZBMIDITree::KeyDepth(c.kind), c.depth) << c.kind;
        EXPECT_EQ(ZBMIDIMessageDesc::GetValueSlot(c.kind), c.slot) << c.kind;
    }
}

} // namespace
