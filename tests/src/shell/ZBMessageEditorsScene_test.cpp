// The four message editors of the side panel drawn on a real GL3 context under Xvfb with the
// application's faces, each holding a typical message, written as PNG for people to look at.

#include "editor/ZBControlFactory.h"
#include "editor/ZBEditorCommands_testutil.h"
#include "editor/ZBEditorHost.h"
#include "panels/ZBMappingGamePadView.h"
#include "panels/ZBMappingLocalView.h"
#include "panels/ZBMappingMIDIView.h"
#include "panels/ZBMappingOSCView.h"
#include "panels/ZBMessageMenus.h"

#include "shell/ZBShellScene_testutil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

testing::Environment* const kMessageEditorsWindowSystem =
    testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

using EditorScene = zbtest::ShellScene<250, 700>;

TEST_F(EditorScene, EachEditorWithATypicalMessage) {
    editortest::World world;
    const int32_t icons = OpenApplicationFont("IcoMoonFree");
    ASSERT_GT(icons, 0);
    zbtest::SceneIconHost host(icons);
    world.Select({world.fader});
    auto source = [&world] { return world.view.get(); };
    // The pickers' menus, empty: the scene shows none of them.
    ZBMessageMenus::Ptr menus(new ZBMessageMenus({}, {}));

    // A note-on on channel 2 whose velocity is the fader's value, on connections 1 and 3.
    v::RefPtr<ZBMIDIMessageDesc> midi = world.fader->GetMIDIMessages()[0];
    midi->SetMessage(v::MIDIMessage(1, v::MIDIMessage::NOTE_ON, 60, 0));
    midi->SetConnections(ZBConnectionBits<10>::FromString("0000000101"));
    // The fader's OSC message with its value argument selected.
    v::RefPtr<ZBOSCMessageDesc> osc = world.fader->GetOSCMessages()[0];
    osc->SetSelectedIsArgument(true);
    osc->SetSelectedIndex(0);
    // The button's local message aimed at the fader's value.
    v::RefPtr<ZBLocalMessageDesc> local = world.button->GetLocalMessages()[0];
    local->SetType(ZBMessagePartSource::VALUE);
    local->SetValue(world.button->GetPrimaryValueName());
    local->SetDstType(ZBMessagePartSource::VALUE);
    local->SetDstVar("x");
    local->GetTriggers()[world.button->GetPrimaryValueName()] = ZBTriggerCondition::RISE;
    v::RefPtr<ZBGamePadMessageDesc> pad(new ZBGamePadMessageDesc());
    pad->SetType(v::GamePadInput::STICK_LEFT_X);
    pad->SetTargetType(ZBMessagePartSource::VALUE);
    pad->SetTargetVar("x");
    pad->SetConnections(ZBConnectionBits<4>::FromString("0001"));
    world.fader->GetGamePadMessages().push_back(pad);

    struct Case {
        const char* name;
        v::GUIView::Ptr view;
    };
    // The MIDI editor shows what it is given from its first SetMessage on, as in the side panel.
    ZBMappingMIDIView::Ptr midiEditor(
        new ZBMappingMIDIView(host.GetIconFont(), *menus, source, ZBControl::Ptr(), nullptr), false);
    midiEditor->SetMessage(world.fader, midi);
    Case cases[] = {
        {"message-editor-midi", v::GUIView::Ptr(midiEditor.get(), true)},
        {"message-editor-osc",
         v::GUIView::Ptr(new ZBMappingOSCView(host.GetIconFont(), *menus, source, world.fader, osc), false)},
        {"message-editor-local",
         v::GUIView::Ptr(new ZBMappingLocalView(host.GetIconFont(), *menus, source, world.button, local),
                         false)},
        {"message-editor-gamepad",
         v::GUIView::Ptr(new ZBMappingGamePadView(host.GetIconFont(), *menus, source, world.fader, pad),
                         false)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const g2dtest::Scene scene = Render(c.name, *c.view);
        // The editors' grey and their white text.
        EXPECT_GT(CountPixels(scene, 54, 54, 54), 1000);
        EXPECT_GT(BrightPixels(scene, 180), 150);
    }
}

} // namespace
