#pragma once

// A display with its GUI, made current, for the dialogs of this folder: a dialog is shown modal and
// placed by the GUI's render pass, and clicks, presses and keys go through the GUI's input path as
// the display delivers them. Drawing goes to a recording context, so no window is needed. The GUI
// carries an application context of the fixture's (its settings, queue and active document), as
// the application's windows carry its own; a view that needs it while built is handed it.

#include "editor/ZBEditorContext_testutil.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_gui/v_GUI.h"
#include "v_gui/v_GUIDialog.h"

#include <v_display/v_Display.h>
#include <v_display/v_Pointer.h>

#include <gtest/gtest.h>

namespace dialogtest {

class DialogFixture : public g2dtest::RecordingTest {
protected:
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        v::Display::SetCurrent(&display);
        gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
        gui->SetContext(&context);
    }
    void TearDown() override {
        while (gui->GetModalView() != nullptr)
            gui->CloseModal(nullptr);
        gui->SetContext(nullptr);
        v::GUI::SetHoveredView(nullptr);
        v::Display::SetCurrent(nullptr);
        g2dtest::RecordingTest::TearDown();
    }
    // Shown as the application shows its dialogs (Escape closes, an outside click does not), then
    // placed.
    void Show(v::GUIView* dialog) {
        gui->ShowModal(dialog, false, true);
        Render();
    }
    void Render() {
        gui->Render();
        gui->Render();
    }
    void Pointer(int phase, const glm::vec2& at) {
        v::Pointer p;
        p.phase = phase;
        p.x = at.x;
        p.y = at.y;
        gui->DeliverPointer(p);
    }
    // The centre of a view in GUI space.
    static glm::vec2 Centre(const v::GUIView* view) {
        const v::Rectangle<float>& f = view->GetFrame();
        return view->ConvertToGUI({f.x + f.w * 0.5f, f.y + f.h * 0.5f});
    }
    void Click(const v::GUIView* view) {
        const glm::vec2 at = Centre(view);
        Pointer(v::Pointer::DOWN, at);
        Pointer(v::Pointer::UP, at);
    }
    // A press on the view released far outside it.
    void PressAndSlideOff(const v::GUIView* view) {
        Pointer(v::Pointer::DOWN, Centre(view));
        Pointer(v::Pointer::MOVE, {1.0f, 1.0f});
        Pointer(v::Pointer::UP, {1.0f, 1.0f});
    }
    void Key(int key) {
        v::Display::KeyEventData data;
        data.key = key;
        data.action = v::Display::kKeyDown;
        gui->OnDisplayKey(data);
    }

    editortest::TestContext context;
    guitest::WindowlessDisplay<800, 600> display;
    v::GUI* gui = nullptr;
};

} // namespace dialogtest
