// Views that refer to another view they do not own: a popup's owner, a panel header's list. Each
// case removes the referred view while the reference is in use and goes on with the input that
// would reach it; the sanitizers report any use of freed memory.

#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"
#include "v/v_gui/v_GUIDisplay_testutil.h"

#include <v_display/v_Display.h>
#include <v_display/v_Pointer.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUIBubbleView.h>
#include <v_gui/v_GUIColorChooser.h>
#include <v_gui/v_GUIPanelList.h>
#include <v_gui/v_GUIPopup.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using LinkDisplay = guitest::WindowlessDisplay<800, 600>;

class ViewLinkTest : public g2dtest::RecordingTest {
public:
    void Send(int phase, glm::vec2 at, int button = v::Pointer::LEFT) {
        v::Pointer p;
        p.phase = phase;
        p.x = at.x;
        p.y = at.y;
        p.button = button;
        gui->DeliverPointer(p);
    }
    void Click(glm::vec2 at, int button = v::Pointer::LEFT) {
        Send(v::Pointer::DOWN, at, button);
        Send(v::Pointer::UP, at, button);
    }
    // The centre of a view in GUI space.
    static glm::vec2 Centre(const v::GUIView* view) {
        const v::Rectangle<float>& f = view->GetFrame();
        return view->ConvertToGUI({f.x + f.w * 0.5f, f.y + f.h * 0.5f});
    }

protected:
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        v::Display::SetCurrent(&display);
        gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
        panel = new v::GUIView({50, 40, 600, 500}, v::ColorRGBA(0, 0, 0, 1));
        gui->AddView(panel);
        panel->Release();
    }
    void TearDown() override {
        gui->ClosePopups();
        v::GUI::SetHoveredView(nullptr);
        g2dtest::RecordingTest::TearDown();
    }

    LinkDisplay display;
    v::GUI* gui = nullptr;
    v::GUIView* panel = nullptr;
};

// An owner removed while its popup shows: the next press outside the popup closes the popups and
// reaches nothing of the dead owner.
TEST_F(ViewLinkTest, APopupOwnerRemovedWhileItsPopupShowsLeavesThePressOutsideSafe) {
    struct Owner {
        const char* name;
        std::function<v::GUIView*()> make;
        // Opens the owner's popup with the pointer.
        std::function<void(ViewLinkTest&, v::GUIView*)> open;
    };
    const Owner owners[] = {
        {"popup selector",
         [] {
             auto* popup = new v::GUIPopup();
             popup->AddItem("Red", "red");
             popup->AddItem("Green", "green");
             return popup;
         },
         [](ViewLinkTest& t, v::GUIView* owner) { t.Click(Centre(owner)); }},
        {"colour chooser", [] { return new v::GUIColorChooser(); },
         [](ViewLinkTest& t, v::GUIView* owner) { t.Click(Centre(owner)); }},
        {"bubble view",
         [] {
             auto* bubbles = new v::GUIBubbleView();
             bubbles->SetBubbles({"first", "second"});
             return bubbles;
         },
         [](ViewLinkTest& t, v::GUIView* owner) {
             owner->LayoutIfNeeded();
             t.Click(Centre(owner->GetChild(0)), v::Pointer::RIGHT);
         }},
    };
    for (const Owner& row : owners) {
        SCOPED_TRACE(row.name);
        v::GUIView* owner = row.make();
        owner->SetFrame({100, 100, 200, 30});
        panel->AddView(owner);
        owner->Release();
        row.open(*this, owner);
        ASSERT_EQ(gui->GetPopups().size(), 1u);

        // The focus (a pressed bubble view takes it) moves on, as the keyboard may move it.
        const v::GUIViewLink<v::GUIView> watch(owner);
        panel->RemoveView(owner);
        gui->SetFocus(nullptr);
        ASSERT_EQ(watch.Get(), nullptr) << "the owner must really be gone";

        Click({700, 560});
        EXPECT_TRUE(gui->GetPopups().empty());
        EXPECT_EQ(gui->GetCapture(0), nullptr);
    }
}

// A panel list removed while one of its headers is pressed: the moves and the release that the
// GUI still sends to the header neither drag, click nor report anything.
TEST_F(ViewLinkTest, APanelListRemovedWhileAHeaderIsPressedLeavesTheMovesAndTheReleaseSafe) {
    struct Case {
        const char* name;
        bool reorderable;
        // Pointer y offsets from the press: before the list is removed, then after it.
        std::vector<float> movesBefore;
        std::vector<float> movesAfter;
    };
    const Case cases[] = {
        {"a click", false, {}, {3}},
        {"a drag that would start after the removal", true, {}, {30, 60}},
        {"a drag started before the removal", true, {30}, {60, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int toggled = 0;
        int moved = 0;
        struct Counter {
            int* toggled;
            int* moved;
            bool OnToggled(void*, v::VoidEventArg&) {
                ++*toggled;
                return false;
            }
            bool OnMoved(void*, std::pair<int, int>&) {
                ++*moved;
                return false;
            }
        } counter{&toggled, &moved};

        auto* list = new v::GUIPanelList();
        list->SetFrame({0, 0, 300, 400});
        list->SetReorderable(c.reorderable);
        list->SetAnimated(false);
        list->PanelToggled.AddHandler(
            v::EventHandler<Counter, v::VoidEventArg>(&counter, &Counter::OnToggled));
        list->PanelMoved.AddHandler(
            v::EventHandler<Counter, std::pair<int, int>>(&counter, &Counter::OnMoved));
        for (int i = 0; i < 3; ++i) {
            auto* content = new v::GUIView();
            content->SetSizing(v::GUISizing::FILL, v::GUISizing::FIXED, 1, 1);
            content->SetHeight(40);
            list->AddPanel("panel " + std::to_string(i), content);
            content->Release();
        }
        panel->AddView(list);
        list->Release();
        gui->LayoutIfNeeded();

        v::GUIPanelHeader* header = list->GetPanelHeader(1);
        const glm::vec2 press = Centre(header);
        Send(v::Pointer::DOWN, press);
        ASSERT_EQ(gui->GetCapture(0), header);
        for (float dy : c.movesBefore)
            Send(v::Pointer::MOVE, {press.x, press.y + dy});

        const v::GUIViewLink<v::GUIView> watch(list);
        panel->RemoveView(list);
        ASSERT_EQ(watch.Get(), nullptr) << "the list must really be gone";

        for (float dy : c.movesAfter)
            Send(v::Pointer::MOVE, {press.x, press.y + dy});
        if (c.movesBefore.empty()) {
            EXPECT_FALSE(header->IsDragging()) << "a drag cannot start without its list";
        }
        Send(v::Pointer::UP, {press.x, press.y + (c.movesAfter.empty() ? 0 : c.movesAfter.back())});
        EXPECT_EQ(gui->GetCapture(0), nullptr);
        EXPECT_EQ(toggled, 0);
        EXPECT_EQ(moved, 0);
    }
}

} // namespace
