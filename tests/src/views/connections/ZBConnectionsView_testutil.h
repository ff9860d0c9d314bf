#pragma once

// The connections dialog over a connection set of the test's own (settings, queues, a folder, and
// when asked loopback MIDI ports and gamepads whose joysticks the test plugs), shown as the modal
// view of a GUI without a window. Widgets are worked through their own events, as a click or a
// finished edit raises them.

#include "connections/ZBConnections_testutil.h"
#include "document/ZBTestEnvironment_testutil.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_gui/text/v_GUITextField.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIButton.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUIDefaults.h"
#include "v_gui/v_GUIMenu.h"
#include "v_gui/v_GUIPopup.h"
#include "v_midi/native/v_MIDI_LOOPBACK.h"
#include "v_midi/native/v_VirtualMIDI_LOOPBACK.h"
#include "views/connections/ZBConnectionsView.h"

#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/ServerSocket.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zbtest {

// A UDP port of the loopback interface that was free a moment ago.
inline int FreeUDPPort() {
    Poco::Net::DatagramSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    return socket.address().port();
}

// A TCP port of the loopback interface that was free a moment ago.
inline int FreeTCPPort() {
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    return socket.address().port();
}

class ConnectionsViewTest : public g2dtest::RecordingTest {
protected:
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        state.folder = folder.Path();
        // The bridge socket takes a port of its own, so that tests running side by side never share one.
        state.bridgeLocalPort = FreeUDPPort();
        state.bridgeRemotePort = FreeUDPPort();
        state.greetingHost = "127.0.0.1";
        gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
        // Dialogs close themselves on the current display's GUI.
        v::Display::SetCurrent(&display);
    }
    void TearDown() override {
        if (gui != nullptr) {
            gui->ClosePopups();
            while (gui->GetModalView() != nullptr)
                gui->CloseModal(gui->GetModalView());
        }
        v::Display::SetCurrent(nullptr);
        view.reset();
        set.reset();
        state.events.Dispatch();
        midi.reset();
        state.events.Dispatch();
        v::MIDI::GetParameters().clear();
        pads.reset();
        g2dtest::RecordingTest::TearDown();
    }

    // Loopback MIDI ports (added to devices first) as the host's manager.
    void StartMIDI() {
        v::PdrMIDI::Options options;
        options.devices = std::move(devicesOwned);
        options.virtualLibrary = std::make_unique<v::LoopbackVirtualMIDILibrary>();
        options.queue = &state.events;
        options.audio = false;
        options.thread = false;
        options.owner = "test.owner";
        midi = std::make_unique<v::PdrMIDI>(std::move(options));
        state.midi = midi.get();
        state.events.Dispatch();
    }
    // Four gamepad slots whose joysticks the test plugs.
    void StartGamePads() {
        pads = std::make_unique<v::PdrGamePads>(std::make_unique<FakeGamePadSource>(&joysticks));
        state.pads = pads.get();
    }
    // One main-loop turn of the gamepads: the manager, the set's adapters, the queued events.
    void GamePadTurn() {
        pads->Update();
        for (int slot = 0; slot < 4; ++slot) {
            if (v::GamePadEventAdapter* adapter = set->GetGamePadAdapter(slot))
                adapter->Update();
        }
        state.events.Dispatch();
    }

    ZBConnections& MakeSet() {
        view.reset();
        set = std::make_unique<ZBConnections>(std::make_unique<TestHost>(state));
        return *set;
    }
    // The face the view is handed for its rows' port icons.
    int32_t iconFont = v::GUIDefaultFont;
    ZBConnectionsView& MakeView() {
        if (!set)
            MakeSet();
        view = new ZBConnectionsView(&settings, *set, iconFont);
        return *view;
    }
    // Shown as the modal view, Escape closing it and an outside click not.
    ZBConnectionsView& Show() {
        if (!view)
            MakeView();
        gui->ShowModal(view.get(), false, true);
        return *view;
    }
    bool Shown() const { return gui->GetModalView() == view.get(); }

public:
    // A release over the button, as a click ends.
    static void Click(v::GUIButton* button) {
        bool up = false;
        button->Pressed.Notify(button, up);
    }
    static void Press(v::GUIButton* button) {
        bool down = true;
        button->Pressed.Notify(button, down);
    }
    static void Toggle(v::GUICheckbox* box) {
        box->SetChecked(!box->IsChecked());
        v::VoidEventArg arg;
        box->Changed.Notify(box, arg);
    }
    // An edit that ends with the text.
    static void Commit(v::GUITextField* field, const std::string& text) {
        field->SetText(text);
        v::VoidEventArg arg;
        field->TextChanged.Notify(field, arg);
    }
    static void Pick(v::GUIPopup* popup, int index) {
        popup->SetSelectedIndex(index);
        v::VoidEventArg arg;
        popup->SelectionChanged.Notify(popup, arg);
    }
    // Choosing an enabled item of a menu; false when the item cannot be chosen.
    static bool Choose(v::GUIMenu* menu, int index) {
        if (index < 0 || index >= menu->GetItemCount() || !menu->IsItemEnabled(index))
            return false;
        menu->SetHighlightedItem(index);
        v::VoidEventArg arg;
        menu->ItemSelected.Notify(menu, arg);
        return true;
    }
    static std::vector<std::string> Items(const v::GUIMenu* menu) {
        std::vector<std::string> items;
        for (int i = 0; i < menu->GetItemCount(); ++i)
            items.push_back(menu->GetItemText(i));
        return items;
    }

protected:
    // The popup menu shown at the top of the GUI's popups, or null.
    v::GUIView* TopPopup() const {
        const std::vector<v::GUIView*> popups = gui->GetPopups();
        return popups.empty() ? nullptr : popups.back();
    }
    void Escape() {
        gui->OnDisplayKey({v::Key::ESCAPE, 2, 0, 0.0});
        gui->OnDisplayKey({v::Key::ESCAPE, 0, 0, 0.0});
    }

    ZBTestEnvironment settings;
    TempFolder folder;
    HostState state;
    std::unique_ptr<v::LoopbackMIDIDevices> devicesOwned = std::make_unique<v::LoopbackMIDIDevices>();
    v::LoopbackMIDIDevices* devices = devicesOwned.get();
    std::unique_ptr<v::PdrMIDI> midi;
    std::array<FakeJoystick, 4> joysticks;
    std::unique_ptr<v::PdrGamePads> pads;
    guitest::WindowlessDisplay<800, 700> display;
    v::GUI* gui = nullptr;
    std::unique_ptr<ZBConnections> set;
    ZBConnectionsView::Ptr view;
};

} // namespace zbtest
