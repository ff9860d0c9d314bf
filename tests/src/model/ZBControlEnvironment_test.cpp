/*
 * Checks how controls reach the application around them: through an environment set on the root of
 * their tree, with a shared fallback when there is none. The test environment doubles as the route
 * index and writes down the calls it gets, so the tests can compare exact call order. They cover
 * the lookup through the tree, the rekeying of routes on value and property changes, the rebuild
 * of grid cells, and shared scripts loaded by require. The editor and client flags decide whether
 * the index hears of a change, so tests flip them between or before steps.
 */
#include "model/ZBControlEnvironment.h"

#include "model/ZBControl.h"
#include "model/ZBRouteIndex.h"
#include "model/ZBScript.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// An application state chosen by the test, with a route index that records what the controls ask
// of it and shared scripts by name. The test hands it to the root of a tree of controls.
class TestEnvironment : public ZBControlEnvironment, public ZBRouteIndex {
public:
    bool IsEditorShown() const override { return editor; }
    bool IsLoading() const override { return false; }
    bool IsEditorNetworkClient() const override { return client; }
    // The getter is const but hands out an index that can be changed. Returning this object itself
    // makes the calls of the controls land in the same list the test reads.
    ZBRouteIndex* GetLiveRouteIndex() const override { return const_cast<TestEnvironment*>(this); }
    std::optional<std::string> ResolveRequire(const std::string& name,
                                              const std::string& requester) const override {
        // Recorded before the lookup, so a request for an unknown script is kept too. The list is
        // mutable because this method is const.
        requests.emplace_back(name, requester);
        auto it = shared.find(name);
        return it != shared.end() ? std::optional<std::string>(it->second) : std::nullopt;
    }

    // The name is read at the time of the call, so the record shows whether a rename was already
    // in place when the index was told.
    void Rekey(ZBMIDIMessageDesc*, ZBControl* owner) override { calls.push_back("midi " + owner->GetName()); }
    void Rekey(ZBOSCMessageDesc*, ZBControl* owner) override { calls.push_back("osc " + owner->GetName()); }
    void AddControl(ZBControl* control) override { calls.push_back("add " + control->GetName()); }
    void RemoveControl(ZBControl* control) override { calls.push_back("remove " + control->GetName()); }

    bool editor = false;
    bool client = false;
    std::map<std::string, std::string> shared;
    mutable std::vector<std::pair<std::string, std::string>> requests;
    std::vector<std::string> calls;
};

ZBControl::Ptr Make(ZBControlType::Type type, const std::string& name) {
    ZBControl::Ptr control(
        new ZBControl(type, v::Rectangle<float>(0, 0, 100, 100), v::ColorRGBA(1, 0, 0, 1)));
    control->SetName(name);
    return control;
}

TEST(ZBControlEnvironment, WithoutAnApplicationTheEditorIsShownAndNothingIsThere) {
    const ZBControlEnvironment& none = ZBNoApplicationEnvironment::Shared();
    EXPECT_TRUE(none.IsEditorShown());
    EXPECT_FALSE(none.IsLoading());
    EXPECT_FALSE(none.IsEditorNetworkClient());
    EXPECT_EQ(none.GetLiveRouteIndex(), nullptr);
    EXPECT_EQ(none.ResolveRequire("any", "id"), std::nullopt);
    // TestEnvironment does not override this getter or the next one, so the interface supplies its
    // own answer for them.
    EXPECT_EQ(none.GetConfig(), nullptr);
    EXPECT_EQ(none.GetNotificationQueue(), nullptr);
    // A control whose root carries no environment answers so.
    ZBControl::Ptr fader = Make(ZBControlType::FADER, "f");
    // Addresses are compared: the control must return the one shared fallback object, not an equal
    // one.
    EXPECT_EQ(&fader->GetEnvironment(), &none);
}

TEST(ZBControlEnvironment, AControlAnswersTheEnvironmentOfItsRoot) {
    TestEnvironment first;
    TestEnvironment second;
    ZBControl::Ptr rootA = Make(ZBControlType::GROUP, "a");
    ZBControl::Ptr rootB = Make(ZBControlType::GROUP, "b");
    rootA->SetEnvironment(&first);
    rootB->SetEnvironment(&second);
    ZBControl::Ptr group = Make(ZBControlType::GROUP, "group");
    ZBControl::Ptr fader = Make(ZBControlType::FADER, "f");
    group->AddChild(fader);
    // Detached: no application; in a tree: its root's, however deep; moved: the new root's.
    EXPECT_EQ(&fader->GetEnvironment(), &ZBNoApplicationEnvironment::Shared());
    rootA->AddChild(group);
    EXPECT_EQ(&fader->GetEnvironment(), &first);
    EXPECT_EQ(&group->GetEnvironment(), &first);
    // A move is a removal followed by an add. The fader is never touched itself, so its answer has
    // to come from walking up to the current root, not from a pointer stored when it was added.
    rootA->RemoveChild(group.get());
    rootB->AddChild(group);
    EXPECT_EQ(&fader->GetEnvironment(), &second);
    // An environment set on a control below a root is not asked while it has a root above it.
    TestEnvironment third;
    // The group keeps this pointer while rootB's environment wins. Once it is removed, the group
    // is the root of its own tree and its environment takes effect.
    group->SetEnvironment(&third);
    EXPECT_EQ(&fader->GetEnvironment(), &second);
    rootB->RemoveChild(group.get());
    EXPECT_EQ(&fader->GetEnvironment(), &third);
    // A copy carries none.
    ZBControl::Ptr copy(new ZBControl(*rootA));
    EXPECT_EQ(&copy->GetEnvironment(), &ZBNoApplicationEnvironment::Shared());
}

TEST(ZBControlEnvironment, TwoTreesFollowTheirOwnEnvironments) {
    // One tree plays, the other is edited: a value change rekeys the routes only in the first.
    TestEnvironment playing;
    TestEnvironment editing;
    editing.editor = true;
    std::vector<ZBControl::Ptr> faders;
    std::vector<ZBControl::Ptr> roots;
    // One message description serves both faders, so the only difference between the two trees is
    // the environment's editor flag.
    v::RefPtr<ZBMIDIMessageDesc> midi(new ZBMIDIMessageDesc(v::MIDIMessage::CONTROLCHANGE));
    for (TestEnvironment* environment : {&playing, &editing}) {
        roots.push_back(Make(ZBControlType::GROUP, "root"));
        roots.back()->SetEnvironment(environment);
        faders.push_back(Make(ZBControlType::FADER, "f"));
        roots.back()->AddChild(faders.back());
        // The route sits under "x", the value changed below. Without a route there would be
        // nothing to rekey in either tree.
        faders.back()->GetValueMIDIRoutes()["x"].emplace_back(v::Link<ZBControl>(faders.back().get()), midi);
    }
    for (ZBControl::Ptr fader : faders)
        fader->SetValue<float>("x", 0.5f, ZBValueSource::TOUCH);
    EXPECT_EQ(playing.calls, (std::vector<std::string>{"midi f"}));
    EXPECT_TRUE(editing.calls.empty());
}

TEST(ZBControlEnvironment, ValueChangesRekeyTheirRoutesThroughTheLiveRouteIndex) {
    TestEnvironment environment;
    ZBControl::Ptr fader = Make(ZBControlType::FADER, "f");
    // The fader has no parent, so it is its own root and can carry the environment directly.
    fader->SetEnvironment(&environment);
    v::RefPtr<ZBMIDIMessageDesc> midi(new ZBMIDIMessageDesc(v::MIDIMessage::CONTROLCHANGE));
    v::RefPtr<ZBOSCMessageDesc> osc(new ZBOSCMessageDesc());
    fader->GetValueMIDIRoutes()["x"].emplace_back(v::Link<ZBControl>(fader.get()), midi);
    fader->GetValueOSCRoutes()["x"].emplace_back(v::Link<ZBControl>(fader.get()), osc);
    fader->GetPropertyOSCRoutes()["name"].emplace_back(v::Link<ZBControl>(fader.get()), osc);

    fader->SetValue<float>("x", 0.5f, ZBValueSource::TOUCH);
    // MIDI routes are rekeyed before OSC ones, and the route on the property "name" stays quiet
    // when a value changes.
    EXPECT_EQ(environment.calls, (std::vector<std::string>{"midi f", "osc f"}));
    environment.calls.clear();
    fader->SetProperty("name", std::string("g"));
    // "osc g" and not "osc f": the new name must be stored before the index is told, or the route
    // would be keyed by the old one.
    EXPECT_EQ(environment.calls, (std::vector<std::string>{"osc g"}));

    // In EDITOR mode no route follows.
    environment.calls.clear();
    environment.editor = true;
    // 0.25 differs from the 0.5 set before, so this is a real change and the silence comes from
    // the editor flag.
    fader->SetValue<float>("x", 0.25f, ZBValueSource::TOUCH);
    EXPECT_TRUE(environment.calls.empty());
}

TEST(ZBControlEnvironment, GridCellsLeaveAndJoinTheLiveRouteIndexUnlessAnEditorClient) {
    for (const bool client : {false, true}) {
        TestEnvironment environment;
        environment.client = client;
        ZBControl::Ptr grid = Make(ZBControlType::GRID, "grid");
        grid->SetEnvironment(&environment);
        // 2 by 1 gives two cells. The properties alone are not relied on to build them: UpdateGrid
        // is called after they are set.
        grid->SetProperty("gridX", 2);
        grid->SetProperty("gridY", 1);
        grid->UpdateGrid();
        ASSERT_EQ(grid->GetChildren().size(), 2u);
        // Drops the calls of the first build, so that only the rebuild from two to three cells is
        // compared.
        environment.calls.clear();
        grid->SetProperty("gridX", 3);
        grid->UpdateGrid();
        ASSERT_EQ(grid->GetChildren().size(), 3u);
        // Cells are made by the grid itself and named by it.
        EXPECT_EQ(grid->GetChildren()[2]->GetName(), "3");
        EXPECT_EQ(grid->GetChildren()[2]->GetType(), ZBControlType::FADER);
        // For an editor client the cells are still rebuilt, as the count of 3 above shows, but the
        // index is not told.
        if (client) {
            EXPECT_TRUE(environment.calls.empty());
        } else {
            // The old cells all leave before a new one joins. Cells 1 and 2 appear on both sides
            // because the rebuild replaces them instead of keeping them: 2 removals, then 3 adds.
            EXPECT_EQ(environment.calls,
                      (std::vector<std::string>{"remove 1", "remove 2", "add 1", "add 2", "add 3"}));
        }
    }
}

TEST(ZBControlEnvironment, RequireAsksTheEnvironmentForTheSharedScript) {
    TestEnvironment environment;
    environment.shared["five"] = "return 5";
    ZBControl::Ptr root = Make(ZBControlType::GROUP, "root");
    root->SetEnvironment(&environment);
    ZBControl::Ptr box = Make(ZBControlType::BOX, "box");
    root->AddChild(box);
    ZBScript script(box.get(), true); // require allowed
    // The first require succeeds, so the script goes on to the second, whose missing name stops it
    // with an error.
    script.SetSource("a = require('five')\nb = require('nope')\nfunction init() return a == 5 end");
    script.Compile(true);
    ASSERT_EQ(environment.requests.size(), 2u);
    // The requester is the box that owns the script, although the environment that answers sits on
    // the root.
    EXPECT_EQ(environment.requests[0], std::make_pair(std::string("five"), box->GetID()));
    EXPECT_EQ(environment.requests[1].first, "nope");
    // The missing one is reported at its line.
    EXPECT_EQ(script.GetErrorText(), "RUNTIME ERROR: shared script 'nope' not found");
    // The failing require is on the second line of the source, so error lines count from 0.
    EXPECT_EQ(script.GetErrorLine(), 1);
}

} // namespace
