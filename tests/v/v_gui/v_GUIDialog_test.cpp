/*
 * Exercises modal dialogs through the GUI that shows them, with real pointer and key events but no
 * window. Show hands a dialog to the GUI's modal queue, rendering places it, and the tests then
 * click at positions computed from the laid-out frames. A button or Escape reports its type
 * through ButtonPressed and the dialog closes after the handlers return, so many tests turn on
 * what a handler does in between. The About tests reuse the fixture with a frame that closes on a
 * press instead.
 */
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_display/v_Display.h>
#include <v_display/v_Pointer.h>
#include <v_gui/text/v_GUITextArea.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUIButton.h>
#include <v_gui/v_GUIDialog.h>
#include <v_gui/v_GUIDialogAbout.h>
#include <v_gui/v_GUILabel.h>
#include <v_gui/v_GUIScrollPanel.h>
#include <v_gui/v_GUIStandardIcon.h>
#include <v_gui/v_GUITabPanel.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using v::GUIDialog;
using v::GUIDialogButton;
using v::GUIView;

// The first descendant with the name, depth first.
GUIView* Find(const GUIView* view, const std::string& name) {
    // The starting view is not tested itself, and a matching child wins over matches deeper in its
    // siblings that come later. Null means that no descendant has the name.
    for (GUIView* child : view->GetChildren()) {
        if (child->GetName() == name)
            return child;
        if (GUIView* found = Find(child, name))
            return found;
    }
    return nullptr;
}

class DialogDisplay : public v::Display {
public:
    DialogDisplay(int w, int h) : v::Display(w, h, nullptr) {}
    void CreateRenderContext() override {}
};

// An 800 x 600 display with its GUI, made current; the GUI places modal views when it renders.
class DialogTest : public g2dtest::RecordingTest {
protected:
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        display = std::make_unique<DialogDisplay>(800, 600);
        v::Display::SetCurrent(display.get());
        gui = display->GetGUI();
        ASSERT_NE(gui, nullptr);
        dialog = v::RefPtr<GUIDialog>(new GUIDialog());
        dialog->ButtonPressed.AddHandler(
            v::EventHandler<DialogTest, GUIDialogButton::Type>(this, &DialogTest::Pressed));
    }
    void TearDown() override {
        // Views left in the modal queue come up one after another as each is closed, so this
        // repeats until none is shown. Dialog and hovered view are let go before the display goes
        // away.
        while (gui->GetModalView() != nullptr)
            gui->CloseModal(nullptr);
        dialog.reset();
        v::GUI::SetHoveredView(nullptr);
        display.reset();
        g2dtest::RecordingTest::TearDown();
    }
    void Pointer(int phase, float x, float y) {
        v::Pointer p;
        p.phase = phase;
        p.x = x;
        p.y = y;
        gui->DeliverPointer(p);
    }
    void Click(float x, float y) {
        Pointer(v::Pointer::DOWN, x, y);
        Pointer(v::Pointer::UP, x, y);
    }
    // The centre of a view in GUI space.
    glm::vec2 Centre(const GUIView* view) const {
        // A frame is given in the parent's space, and that is the space ConvertToGUI expects, so
        // the view's own x and y are part of the point.
        const v::Rectangle<float>& f = view->GetFrame();
        return view->ConvertToGUI({f.x + f.w * 0.5f, f.y + f.h * 0.5f});
    }
    void ClickOn(const GUIView* view) {
        const glm::vec2 c = Centre(view);
        Click(c.x, c.y);
    }
    void Key(int key, int action) {
        v::Display::KeyEventData data;
        data.key = key;
        data.action = action;
        gui->OnDisplayKey(data);
    }
    // A view's final frame exists only after rendering, so positions must not be read or clicked
    // before this. The second pass lets the layout settle. Views that are not dialogs are not
    // shown here, only rendered.
    void ShowAndPlace(GUIView* view) {
        if (auto* d = dynamic_cast<GUIDialog*>(view))
            d->Show();
        gui->Render();
        gui->Render();
    }

public:
    bool Pressed(void* sender, GUIDialogButton::Type& type) {
        EXPECT_EQ(sender, dialog.get());
        // The type is stored before the test's hook runs, so a hook that closes or replaces the
        // dialog cannot lose it.
        types.push_back(type);
        if (onPressed)
            onPressed();
        return false;
    }

protected:
    std::unique_ptr<DialogDisplay> display;
    v::GUI* gui = nullptr;
    v::RefPtr<GUIDialog> dialog;
    std::vector<int> types;
    // Optional action run inside the event, while the dialog is still being handled. It stays set
    // until a test replaces it, so it also applies to later presses in the same test.
    std::function<void()> onPressed;
};

TEST_F(DialogTest, EachButtonFiresItsTypeAndThenCloses) {
    const struct {
        const char* name;
        int type;
    } cases[] = {{"other", 2}, {"ok", 0}, {"cancel", 1}};
    // The same dialog is shown again for each case, which also proves that it can be reopened
    // after closing.
    for (const auto& c : cases) {
        types.clear();
        ShowAndPlace(dialog.get());
        ASSERT_EQ(gui->GetModalView(), dialog.get());
        // Stays at -1 if the handler never runs, which keeps that case apart from a dialog that
        // had already closed.
        int seenWhileHandling = -1;
        onPressed = [&] { seenWhileHandling = gui->GetModalView() == dialog.get() ? 1 : 0; };
        ClickOn(Find(dialog.get(), c.name));
        EXPECT_EQ(types, std::vector<int>{c.type}) << c.name;
        EXPECT_EQ(seenWhileHandling, 1) << "handlers run before the dialog closes";
        EXPECT_EQ(gui->GetModalView(), nullptr) << c.name;
    }
}

TEST_F(DialogTest, APressReleasedOutsideTheButtonFiresNothing) {
    ShowAndPlace(dialog.get());
    const glm::vec2 ok = Centre(dialog->GetOKButton());
    Pointer(v::Pointer::DOWN, ok.x, ok.y);
    // OK's centre is near x = 547, so the release lands near 347. That is still inside the dialog,
    // which begins at 200, but left of Cancel, which begins at 365, so no button is under it.
    Pointer(v::Pointer::MOVE, ok.x - 200, ok.y);
    Pointer(v::Pointer::UP, ok.x - 200, ok.y);
    EXPECT_TRUE(types.empty());
    EXPECT_EQ(gui->GetModalView(), dialog.get());
}

TEST_F(DialogTest, EscapeFiresCancelOnceAndAnOutsideClickChangesNothing) {
    ShowAndPlace(dialog.get());
    // The dialog starts at x = 200, so this point is well outside. The click must neither close it
    // nor count as Cancel.
    Click(5, 5);
    EXPECT_TRUE(types.empty());
    EXPECT_EQ(gui->GetModalView(), dialog.get());

    Key(256, v::Display::kKeyDown);
    // The first key down has already closed the dialog, so the repeat and the release must find
    // nothing to cancel.
    Key(256, v::Display::kKeyDown); // auto-repeat
    Key(256, v::Display::kKeyUp);
    EXPECT_EQ(types, std::vector<int>{1});
    EXPECT_EQ(gui->GetModalView(), nullptr);
}

TEST_F(DialogTest, AModalShownByAHandlerIsQueuedAndFollowsTheDialog) {
    v::RefPtr<GUIView> next(new GUIView({0, 0, 50, 50}, v::ColorRGBA(1, 0, 0, 1)));
    // The dialog is still the current modal view while this runs, so the new view has to wait. It
    // comes up when the dialog closes after the handler, which leaves the queue empty.
    onPressed = [&] { gui->ShowModal(next.get(), false, true); };
    ShowAndPlace(dialog.get());
    ClickOn(dialog->GetOKButton());
    EXPECT_EQ(gui->GetModalView(), next.get());
    EXPECT_EQ(gui->GetModalQueueSize(), 0u);
}

TEST_F(DialogTest, AHandlerThatReplacesTheDialogKeepsItsReplacementShown) {
    // The handler closes the dialog itself and shows another view at once: the dialog is no
    // longer current, so neither a button nor Escape may close the replacement.
    v::RefPtr<GUIView> next(new GUIView({0, 0, 50, 50}, v::ColorRGBA(1, 0, 0, 1)));
    onPressed = [&] {
        dialog->Close();
        gui->ShowModal(next.get(), false, true);
    };
    ShowAndPlace(dialog.get());
    ClickOn(dialog->GetCancelButton());
    EXPECT_EQ(gui->GetModalView(), next.get());
    // Clears the first replacement so that the same hook can be tried again, this time through
    // Escape.
    gui->CloseModal(nullptr);

    types.clear();
    ShowAndPlace(dialog.get());
    Key(256, v::Display::kKeyDown);
    // The handler's own Close reports nothing, so Cancel appears once although the dialog was
    // closed from within the event.
    EXPECT_EQ(types, std::vector<int>{1});
    EXPECT_EQ(gui->GetModalView(), next.get());
}

TEST_F(DialogTest, CloseActsOnlyOnTheCurrentModalView) {
    v::RefPtr<GUIView> other(new GUIView({0, 0, 50, 50}, v::ColorRGBA(1, 0, 0, 1)));
    gui->ShowModal(other.get(), false, true);
    dialog->Show(); // queued behind
    // While another view is current this does nothing: that view stays, and the dialog keeps its
    // place in the queue, as the next step shows.
    dialog->Close();
    EXPECT_EQ(gui->GetModalView(), other.get());
    gui->CloseModal(nullptr);
    EXPECT_EQ(gui->GetModalView(), dialog.get());
    dialog->Close();
    // A repeated Close on a dialog that is no longer shown is harmless. None of these calls counts
    // as a button press.
    dialog->Close();
    EXPECT_EQ(gui->GetModalView(), nullptr);
    EXPECT_TRUE(types.empty());
}

TEST_F(DialogTest, TheDialogIsCentredWithItsButtonsAtTheRightEnd) {
    ShowAndPlace(dialog.get());
    const v::Rectangle<float>& f = dialog->GetFrame();
    EXPECT_EQ(f.w, 400.0f);
    EXPECT_EQ(f.x, 200.0f);
    // The height adds up to 210, so the top is (600 - 210) / 2 = 195. Rounding keeps the frame on
    // whole pixels when the height is odd.
    EXPECT_EQ(f.y, std::round((600.0f - f.h) * 0.5f));
    const v::Rectangle<float>& cancel = dialog->GetCancelButton()->GetFrame();
    const v::Rectangle<float>& other = dialog->GetOtherButton()->GetFrame();
    const v::Rectangle<float>& ok = dialog->GetOKButton()->GetFrame();
    // From the right: OK starts at 380 - 65 = 315, Other at 240 and Cancel at 165.
    EXPECT_EQ(ok.x + ok.w, 400.0f - 20.0f);
    EXPECT_EQ(other.x + other.w + 10.0f, ok.x);
    EXPECT_EQ(cancel.x + cancel.w + 10.0f, other.x);
    EXPECT_EQ(ok.w, 65.0f);
    EXPECT_EQ(ok.h, 25.0f);
    // Title bar 30, content 100, buttons 25 with 15 below, 20 between the parts.
    EXPECT_EQ(f.h, 30.0f + 20.0f + 100.0f + 20.0f + 25.0f + 15.0f);
}

TEST_F(DialogTest, SetIconShowsOrHidesTheIconBeforeTheTitle) {
    EXPECT_FALSE(dialog->GetIcon()->IsVisible());
    dialog->SetIcon(v::GUIStandardIcon::WARNING);
    EXPECT_TRUE(dialog->GetIcon()->IsVisible());
    EXPECT_EQ(dialog->GetIcon()->GetType(), v::GUIStandardIcon::WARNING);
    ShowAndPlace(dialog.get());
    const v::Rectangle<float>& icon = dialog->GetIcon()->GetFrame();
    EXPECT_EQ(icon.x, 20.0f);
    EXPECT_EQ(dialog->GetTitleLabel()->GetFrame().x, icon.x + icon.w + 3.0f);
    // Zero means no icon. The title moves back to the left margin of 20, but only at the next
    // render, when the layout runs again.
    dialog->SetIcon(0);
    EXPECT_FALSE(dialog->GetIcon()->IsVisible());
    gui->Render();
    EXPECT_EQ(dialog->GetTitleLabel()->GetFrame().x, 20.0f);
    dialog->SetTitle("Routing");
    EXPECT_EQ(dialog->GetTitleLabel()->GetText(), "Routing");
}

TEST_F(DialogTest, SetContentReplacesTheContent) {
    v::RefPtr<GUIView> first(new GUIView({0, 0, 10, 10}, v::ColorRGBA(1, 0, 0, 1)));
    v::RefPtr<GUIView> second(new GUIView({0, 0, 10, 10}, v::ColorRGBA(0, 1, 0, 1)));
    // The test's own references keep both views alive, so the first can still be asked for its
    // parent after it has been replaced.
    dialog->SetContent(first.get());
    dialog->SetContent(second.get());
    ASSERT_EQ(dialog->GetContent()->GetChildCount(), 1u);
    EXPECT_EQ(dialog->GetContent()->GetChild(0), second.get());
    EXPECT_EQ(first->GetParent(), nullptr);
}

TEST_F(DialogTest, ANewPreferencesDialogShowsOnlyDoneAndNoPage) {
    v::RefPtr<v::GUIDialogPreferences> prefs(new v::GUIDialogPreferences());
    EXPECT_FALSE(prefs->GetCancelButton()->IsVisible());
    EXPECT_FALSE(prefs->GetOtherButton()->IsVisible());
    EXPECT_TRUE(prefs->GetOKButton()->IsVisible());
    EXPECT_EQ(prefs->GetOKButton()->GetLabel()->GetText(), "Done");
    EXPECT_EQ(prefs->GetTitleLabel()->GetText(), "Preferences");
    v::GUITabPanel* tabs = prefs->GetTabPanel();
    ASSERT_EQ(Find(prefs.get(), "tabPanel"), tabs);
    EXPECT_EQ(tabs->GetTabBarPosition(), 3);
    EXPECT_EQ(tabs->GetSelectedIndex(), -1);

    v::RefPtr<GUIView> general(new GUIView({0, 0, 300, 200}, v::ColorRGBA(0, 0, 0, 0)));
    // Only this page gets a name. Selection goes by that name, so the other one cannot be reached
    // through its title.
    general->SetName("general");
    v::RefPtr<GUIView> unnamed(new GUIView({0, 0, 300, 200}, v::ColorRGBA(0, 0, 0, 0)));
    prefs->AddPage("Unnamed", unnamed.get());
    prefs->AddPage("General", general.get());
    EXPECT_EQ(tabs->GetSelectedIndex(), -1) << "adding selects nothing";
    EXPECT_EQ(prefs->GetPage(1), general.get());
    // Each page is wrapped in a scroll view, and that wrapper is what the tab panel holds. GetPage
    // looks through it and returns the page itself, or null for an index outside 0 to 1 here.
    EXPECT_EQ(tabs->GetTabView(1)->GetName(), "scrollView");
    EXPECT_EQ(prefs->GetPage(-1), nullptr);
    EXPECT_EQ(prefs->GetPage(2), nullptr);

    prefs->SelectPage(""); // even with a page of empty name
    EXPECT_EQ(tabs->GetSelectedIndex(), -1);
    prefs->SelectPage("General"); // the tab title is not the page's name
    EXPECT_EQ(tabs->GetSelectedIndex(), -1);
    prefs->SelectPage("general");
    EXPECT_EQ(tabs->GetSelectedIndex(), 1);
    // An unknown name leaves the current selection alone instead of clearing it.
    prefs->SelectPage("missing");
    EXPECT_EQ(tabs->GetSelectedIndex(), 1);

    prefs->Show();
    gui->Render();
    gui->Render();
    EXPECT_EQ(prefs->GetFrame().w, 550.0f);
    EXPECT_EQ(prefs->GetFrame().h, 500.0f);
    // The tab bar runs down the left side, 110 wide, right under the title bar.
    const v::Rectangle<float>& bar = tabs->GetTabBar()->GetFrame();
    EXPECT_EQ(bar.w, 110.0f);
    const glm::vec2 barInGUI = tabs->GetTabBar()->ConvertToGUI({bar.x, bar.y});
    // Comparing in GUI space shows that nothing between dialog and tab bar adds an inset on the
    // left. The content starts at 30, the height of the title bar, without the gap of 20 that a
    // plain dialog has.
    EXPECT_EQ(barInGUI.x, prefs->GetFrame().x);
    EXPECT_EQ(prefs->GetContent()->GetFrame().y, 30.0f);
}

TEST_F(DialogTest, AnAlertShowsItsMessageBesideAWarningIconWithAllThreeButtons) {
    v::RefPtr<v::GUIDialogAlert> alert(new v::GUIDialogAlert());
    EXPECT_EQ(alert->GetTitleLabel()->GetText(), "Warning");
    EXPECT_EQ(alert->GetWarningIcon()->GetType(), v::GUIStandardIcon::WARNING);
    EXPECT_FALSE(alert->GetMessageView()->IsEditable());
    for (const auto& [button, text] :
         {std::pair{alert->GetOKButton(), "OK"}, std::pair{alert->GetCancelButton(), "Cancel"},
          std::pair{alert->GetOtherButton(), "Other"}}) {
        EXPECT_TRUE(button->IsVisible());
        EXPECT_EQ(button->GetLabel()->GetText(), text);
    }
    alert->GetMessageView()->SetText("Save the changes?");
    // The text area hands its text back with a closing line break, so callers that compare the
    // message must expect it.
    EXPECT_EQ(alert->GetMessageView()->GetText(), "Save the changes?\n");
    alert->Show();
    gui->Render();
    gui->Render();
    EXPECT_EQ(alert->GetFrame().w, 400.0f);
    EXPECT_EQ(alert->GetWarningIcon()->GetFrame().w, 37.0f);
    // The icon takes a fixed 37, and the message gets most of what is left of the 400.
    EXPECT_GT(alert->GetMessageView()->GetFrame().w, 200.0f);
}

// --- About frame

class AboutTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        about = v::RefPtr<v::GUIDialogAbout>(new v::GUIDialogAbout());
        button = new v::GUIButton();
        // Fixed sizing keeps the layout from stretching the button, so it stays at 80 x 25 and
        // leaves room around it in the content.
        button->SetSizing(v::GUISizing::FIXED, v::GUISizing::FIXED, 1, 1);
        button->SetSize(80, 25);
        // The button gives the frame one child that takes presses, to be told apart from the areas
        // that do not. It is added before Show so that the first layout includes it.
        Find(about.get(), "content")->AddView(button);
        button->Release();
        about->Show();
        gui->Render();
        gui->Render();
    }
    void TearDown() override {
        about.reset();
        DialogTest::TearDown();
    }
    v::RefPtr<v::GUIDialogAbout> about;
    v::GUIButton* button = nullptr;
};

TEST_F(AboutTest, TheFrameHasItsNamedParts) {
    EXPECT_EQ(about->GetFrame().w, 644.0f);
    EXPECT_EQ(about->GetFrame().h, 387.0f);
    for (const char* name :
         {"root", "header", "headerContent", "headerContentLeft", "headerContentRight", "content"})
        EXPECT_NE(Find(about.get(), name), nullptr) << name;
    EXPECT_EQ(Find(about.get(), "header")->GetFrame().h, 135.0f);
    EXPECT_EQ(Find(about.get(), "headerContentLeft")->GetFrame().w,
              Find(about.get(), "headerContentRight")->GetFrame().w);
    // The content begins at 136, one below the header of 135.
    EXPECT_EQ(Find(about.get(), "content")->GetFrame().y, 136.0f);
}

TEST_F(AboutTest, APressNoChildTakesClosesItAndAPressOnAChildDoesNot) {
    // The button takes the press, so the frame does not see it as its own and stays open.
    ClickOn(button);
    EXPECT_EQ(gui->GetModalView(), about.get());
    const glm::vec2 header = Centre(Find(about.get(), "header"));
    Pointer(v::Pointer::DOWN, header.x, header.y);
    EXPECT_EQ(gui->GetModalView(), nullptr) << "the press itself closes it";
    // The matching release is still delivered, now with no modal view, so that the pointer
    // sequence ends properly.
    Pointer(v::Pointer::UP, header.x, header.y);
}

TEST_F(AboutTest, TheReleaseOfTheClosingPressLeavesTheNextModalViewShown) {
    v::RefPtr<GUIView> next(new GUIView({0, 0, 50, 50}, v::ColorRGBA(1, 0, 0, 1)));
    // About is current, so this view waits behind it and comes up as soon as the press closes
    // About.
    gui->ShowModal(next.get(), false, false);
    const glm::vec2 header = Centre(Find(about.get(), "header"));
    Pointer(v::Pointer::DOWN, header.x, header.y);
    ASSERT_EQ(gui->GetModalView(), next.get());
    // This release belongs to a press made on the closed frame. It must not be taken as a click
    // on, or outside, the view that has just appeared.
    Pointer(v::Pointer::UP, header.x, header.y);
    EXPECT_EQ(gui->GetModalView(), next.get());
}

TEST_F(AboutTest, AnOutsidePressAndEscapeCloseIt) {
    // Unlike a plain dialog, which ignores outside clicks, this frame closes on them, and already
    // on the press.
    Pointer(v::Pointer::DOWN, 5, 5);
    EXPECT_EQ(gui->GetModalView(), nullptr);
    Pointer(v::Pointer::UP, 5, 5);
    about->Show();
    Key(256, v::Display::kKeyDown);
    EXPECT_EQ(gui->GetModalView(), nullptr);
    EXPECT_TRUE(types.empty());
}

TEST_F(AboutTest, CloseClosesWhicheverModalViewIsCurrent) {
    // SetUp has left About showing. It is closed first so that the plain dialog becomes current at
    // once instead of being queued.
    gui->CloseModal(nullptr);
    dialog->Show();
    // About is not shown at this point, yet its Close ends the other dialog. A plain dialog's
    // Close acts only when that dialog itself is current.
    about->Close();
    EXPECT_EQ(gui->GetModalView(), nullptr);
}

} // namespace
