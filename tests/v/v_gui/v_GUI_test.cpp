/*
 * Feeds pointer, key, text, scroll and menu input to a GUI and checks which views receive it, in
 * what order, and what happens to focus, captures, popups and modal views. Probe and FakeResponder
 * append "name:call" entries to one log held by the fixture, which tests empty with Take() before
 * the part they check. Input enters through the display's events or straight through the GUI's
 * handlers; without an event queue it is delivered at once, while GUIQueuedInputTest binds the
 * display to an application's queue and must dispatch it. Views are mostly owned by the tree, as
 * tests release their own reference after AddView. Render() has to run before a modal view's
 * placement or a hover set by cursor position can be checked.
 */
#include "TestSupport.h"
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_app/v_App.h>
#include <v_base/v_Time.h>
#include <v_display/v_Display.h>
#include <v_display/v_Redraw.h>
#include <v_gui/text/v_GUILogView.h>
#include <v_gui/text/v_GUITextArea.h>
#include <v_gui/text/v_GUITextField.h>
#include <v_gui/text/v_GUITextResponder.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUIContext.h>
#include <v_gui/v_GUIView.h>
#include <v_settings/v_Notification.h>
#include <v_settings/v_NotificationQueue.h>

#include <Poco/Timestamp.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using v::GUIView;
using v::GUIViewFlag;
using Rect = v::Rectangle<float>;

// A display of 800 x 600 that creates no render context and counts the requests to reset a text
// composition. A null queue makes its events arrive during the call that raises them.
class TestDisplay : public v::Display {
public:
    explicit TestDisplay(v::EventQueue* queue = nullptr) : v::Display(800, 600, queue) {}
    void CreateRenderContext() override {}
    void ResetComposition() override { ++compositionResets; }
    int compositionResets = 0;
};

// Records every call the GUI makes, under the view's name.
class Probe : public GUIView {
public:
    // The three input flags start on, and a test switches off what its case must lack. The log may
    // be null when the calls do not matter; otherwise it must outlive the probe, whose destructor
    // still writes to it.
    Probe(const std::string& name, const Rect& frame, std::vector<std::string>* log)
        : GUIView(frame, v::ColorRGBA(0.0f, 0.0f)), mLog(log) {
        SetName(name);
        SetFlag(GUIViewFlag::TAKES_POINTERS, true);
        SetFlag(GUIViewFlag::TAKES_SCROLL, true);
        SetFlag(GUIViewFlag::FOCUSABLE, true);
    }
    // Shows when the last reference went. The name can still be read here because the GUIView part
    // is destroyed after this body.
    ~Probe() override { Record("destroyed"); }
    void OnPointerDown(uint32_t, int32_t, float, float) override { Record("down"); }
    void OnPointerMove(uint32_t, int32_t, float x, float) override {
        // The x is cut to a whole number, so a move at 700.0 is logged as "move700".
        Record("move" + std::to_string(int(x)));
    }
    void OnPointerUp(uint32_t, int32_t, float, float) override { Record("up"); }
    void OnPointerCancel(uint32_t, int32_t, float, float) override { Record("cancel"); }
    void OnScroll(float, float, float, float) override { Record("scroll"); }
    void OnFocus() override { Record("focus"); }
    void OnUnfocus() override { Record("unfocus"); }
    // std::to_string(2.0f) gives "2.000000", and the first three characters are "2.0". This reads
    // well for scales below 10 with one decimal.
    void OnAdded() override { Record("added@" + std::to_string(GetScale()).substr(0, 3)); }
    void OnRemoved() override { Record("removed"); }
    bool OnKey(const v::Display::KeyEventData& key) override {
        Record("key" + std::to_string(key.key));
        // Reports the key as handled, which Key() then returns to the test.
        return true;
    }
    bool IsPopup() const override { return popup; }
    // Public, so a test can turn an ordinary probe into a popup before it is shown.
    bool popup = false;

private:
    void Record(const std::string& what) {
        if (mLog != nullptr)
            mLog->push_back(GetName() + ":" + what);
    }
    std::vector<std::string>* mLog;
};

// A text responder that keeps a text and a selected part and records its commands.
class FakeResponder : public v::GUITextResponder {
public:
    // Sets KEYBOARD_FOCUS, which Probe leaves alone, so that the Tab test can move between these
    // views.
    FakeResponder(const std::string& name, const Rect& frame, std::vector<std::string>* log) : mLog(log) {
        SetName(name);
        SetFrame(frame);
        SetFlag(GUIViewFlag::TAKES_POINTERS, true);
        SetFlag(GUIViewFlag::FOCUSABLE, true);
        SetFlag(GUIViewFlag::KEYBOARD_FOCUS, true);
    }
    bool OnKey(const v::Display::KeyEventData& key) override {
        Record("key" + std::to_string(key.key));
        return true;
    }
    // The call is logged even when the view is read-only, but the text grows only when it is
    // editable.
    void OnTextInput(const std::string& text) override {
        Record("text:" + text);
        if (IsEditable())
            this->text += text;
    }
    // Replaces the composition instead of adding to it, so an edit with empty text ends the
    // composition. The focus loss test relies on that.
    void OnTextEdit(const v::Display::TextEditEventData& edit, int32_t, int32_t) override {
        Record("edit:" + edit.text);
        composition = edit.text;
    }
    void OnFocus() override { Record("focus"); }
    void OnUnfocus() override { Record("unfocus"); }
    std::string GetComposition() const override { return composition; }
    std::string GetSelectedText() const override { return selected; }
    bool WantsTab() const override { return wantsTab; }
    // Clearing the selection leaves a trace besides the log entry: the Cut test reads it to learn
    // whether a delete followed the copy.
    void DeleteBackward() override {
        Record("deleteBackward");
        selected.clear();
    }
    void Undo() override { Record("undo"); }
    void Redo() override { Record("redo"); }
    void Select() override { Record("select"); }
    void SelectAll() override { Record("selectAll"); }

    std::string text;
    std::string selected;
    std::string composition;
    bool wantsTab = false;

private:
    void Record(const std::string& what) {
        if (mLog != nullptr)
            mLog->push_back(GetName() + ":" + what);
    }
    std::vector<std::string>* mLog;
};

// The id tells pointers apart for captures; tests with a single pointer leave it 0 and ask for
// GetCapture(0).
v::Pointer P(int phase, float x, float y, int id = 0) {
    v::Pointer p;
    p.id = id;
    p.phase = phase;
    p.x = x;
    p.y = y;
    return p;
}

// Common fixture: a display, its GUI and the call log. A derived fixture that wants queued input
// must set displayQueue before calling this SetUp, because the display takes the queue in its
// constructor.
class GUITest : public g2dtest::RecordingTest {
protected:
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        display = std::make_unique<TestDisplay>(displayQueue);
        gui = display->GetGUI();
        ASSERT_NE(gui, nullptr);
    }
    void TearDown() override {
        // The hovered view is static and would outlast this display, so it is cleared before the
        // display goes.
        v::GUI::SetHoveredView(nullptr);
        // Views destroyed along with the display may still write to the log, which is a member and
        // alive at this point.
        display.reset();
        g2dtest::RecordingTest::TearDown();
    }
    // Adds a probe to the GUI; the GUI's tree holds the only reference.
    Probe* Add(const std::string& name, const Rect& frame, GUIView* parent = nullptr) {
        auto* probe = new Probe(name, frame, &log);
        (parent != nullptr ? parent : gui)->AddView(probe);
        probe->Release();
        // Relies on AddView having called OnAdded at once, so the last entry is the one to drop.
        // Tests then see only what happens after the setup.
        log.pop_back(); // its "added"
        return probe;
    }
    // The pointers given together reach the GUI as one event and are handled in the order listed.
    void Pointers(std::vector<v::Pointer> pointers) { display->PointerEvent.Notify(display.get(), pointers); }
    // Goes straight to the GUI, past the display's key events, and returns whether the key was
    // handled. In these tests action 2 is a key down, sent again for a repeat, and 0 its release.
    bool Key(int key, int action, int modifiers = 0) {
        v::Display::KeyEventData data;
        data.key = key;
        data.action = action;
        data.modifiers = modifiers;
        return gui->OnDisplayKey(data);
    }
    // Hands over the entries so far and leaves the log empty, so successive checks do not see each
    // other's calls.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    // Declared before the display so that it is destroyed after it, even if TearDown did not reset
    // the display.
    std::vector<std::string> log;
    // The queue the display's events are bound to: none, immediate delivery.
    v::EventQueue* displayQueue = nullptr;
    std::unique_ptr<TestDisplay> display;
    // Borrowed from the display; not to be used once the display is reset.
    v::GUI* gui = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(GUITest, RootOfTheDisplay) {
    EXPECT_EQ(display->GetGUI(), gui);
    EXPECT_EQ(gui->GetDisplay(), display.get());
    EXPECT_EQ(gui->GetFrame(), Rect(0, 0, 800, 600));
    EXPECT_TRUE(gui->GetFlag(GUIViewFlag::TAB_SCOPE));
    ASSERT_NE(gui->GetGraphics(), nullptr);
    Probe* child = Add("a", {0, 0, 10, 10});
    EXPECT_EQ(child->GetGUI(), gui);
    // Pointers make the GUI's display current.
    TestDisplay other;
    // Makes another display current first, otherwise the check below would pass without the GUI
    // doing anything. The move lands on empty space, so no view has a part in it.
    v::Display::SetCurrent(&other);
    Pointers({P(v::Pointer::MOVE, 500, 500)});
    EXPECT_EQ(v::Display::GetCurrent(), display.get());
}

TEST_F(GUITest, FocusAndCaptureFromPresses) {
    Probe* a = Add("a", {0, 0, 100, 100});
    Probe* plain = Add("plain", {200, 0, 100, 100});
    plain->SetFlag(GUIViewFlag::FOCUSABLE, false);

    Pointers({P(v::Pointer::DOWN, 10, 10)});
    // The log further down also fixes the order: the view gains the focus before it hears of the
    // press.
    EXPECT_EQ(gui->GetFocusedView(), a);
    EXPECT_EQ(gui->GetCapture(0), a);
    // The captured view gets moves far outside its frame, and the up ends the capture.
    Pointers({P(v::Pointer::MOVE, 700, 500), P(v::Pointer::UP, 700, 500)});
    EXPECT_EQ(gui->GetCapture(0), nullptr);
    EXPECT_EQ(Take(), (Log{"a:focus", "a:down", "a:move700", "a:up"}));

    // A view that takes pointers but not the focus gets the press and leaves the focus alone.
    Pointers({P(v::Pointer::DOWN, 210, 10), P(v::Pointer::UP, 210, 10)});
    EXPECT_EQ(gui->GetFocusedView(), a);
    EXPECT_EQ(Take(), (Log{"plain:down", "plain:up"}));

    // A press on empty space clears the focus; so does a move without a capture.
    Pointers({P(v::Pointer::DOWN, 500, 500)});
    EXPECT_EQ(gui->GetFocusedView(), nullptr);
    EXPECT_EQ(Take(), (Log{"a:unfocus"}));

    // Two pointers capture two views at once.
    Pointers({P(v::Pointer::DOWN, 10, 10, 7), P(v::Pointer::DOWN, 210, 10, 8)});
    EXPECT_EQ(gui->GetCapture(7), a);
    EXPECT_EQ(gui->GetCapture(8), plain);
    // Drops the focus and the presses, so the next check sees the cancellations alone.
    Take();
    gui->CancelPointers();
    EXPECT_EQ(gui->GetCapture(7), nullptr);
    // A cancelled capture ends with a cancel and no up, and the focused view hears no unfocus.
    EXPECT_EQ(Take(), (Log{"a:cancel", "plain:cancel"}));
}

TEST_F(GUITest, HiddenGUIIgnoresInput) {
    Add("a", {0, 0, 100, 100});
    // The probe lies under the press and would take the focus, so the empty log at the end is due
    // to the hidden GUI.
    gui->SetVisible(false);
    Pointers({P(v::Pointer::DOWN, 10, 10)});
    EXPECT_EQ(gui->GetFocusedView(), nullptr);
    EXPECT_TRUE(gui->OnDisplayText("x")) << "text is reported handled while hidden";
    EXPECT_FALSE(Key('A', 2));
    EXPECT_TRUE(Take().empty());
}

TEST_F(GUITest, CapturedViewRemovedFromTheTreeIsStillSafe) {
    Probe* a = Add("a", {0, 0, 100, 100});
    Pointers({P(v::Pointer::DOWN, 10, 10)});
    gui->RemoveView(a); // the tree's reference is gone; the capture and the focus keep the view
    // Gives up the focus's reference, which leaves the capture's as the last one. The up below is
    // delivered first and then ends the capture, so "destroyed" comes after "up".
    gui->SetFocus(nullptr);
    Pointers({P(v::Pointer::UP, 10, 10)});
    // Delivered to the live view, then destroyed with the last reference (ASan checks the rest).
    EXPECT_EQ(Take(), (Log{"a:focus", "a:down", "a:removed", "a:unfocus", "a:up", "a:destroyed"}));
}

TEST_F(GUITest, PopupOpenedOnAPressFromItsOwner) {
    // The owner spans x 0 to 100: a release at 20 is over it and one at 400 is not.
    struct Row {
        const char* name;
        float releaseX;
        bool kept;
    };
    const Row rows[] = {
        {"released over the owner", 20, true},
        {"released elsewhere", 400, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one GUI, so the previous row's owner must go first.
        gui->RemoveAllViews();
        Probe* owner = Add("owner", {0, 0, 100, 30});
        // Held by a RefPtr because no tree owns it: the popup must still exist when its frame is
        // read after ShowPopup.
        v::RefPtr<Probe> popup(new Probe("popup", {0, 0, 80, 60}, &log));
        popup->popup = true;
        Pointers({P(v::Pointer::DOWN, 10, 10)});
        gui->ShowPopup(popup.get(), owner, owner->GetFrame(), 1, false);
        // Placement 1 puts the popup under its anchor: the owner is at y 0 and 30 high, so the
        // popup starts at y 30.
        EXPECT_EQ(popup->GetFrame(), Rect(0, 30, 80, 60));
        // Showing a popup cancels the captures.
        EXPECT_EQ(gui->GetCapture(0), nullptr);
        Take();
        // The button went down on the owner before the popup opened, so this release belongs to
        // the same click. Over the owner it must not close what that click has just opened.
        Pointers({P(v::Pointer::UP, row.releaseX, 10)});
        EXPECT_EQ(gui->GetPopups().size(), row.kept ? 1u : 0u);
        gui->ClosePopups();
        Take();
    }
}

TEST_F(GUITest, PressOutsidePopupsReachesTheOwnerThenCloses) {
    Probe* owner = Add("owner", {0, 0, 100, 30});
    v::RefPtr<Probe> popup(new Probe("popup", {0, 0, 80, 60}, &log));
    popup->popup = true;
    gui->ShowPopup(popup.get(), owner, owner->GetFrame(), 1, true);
    Take();
    // The point is outside the owner's frame as well as the popup's, yet the owner is sent the
    // press. The expected order is the popup's cancel, the owner's press and then the popup's
    // removal.
    Pointers({P(v::Pointer::DOWN, 400, 400)});
    EXPECT_TRUE(gui->GetPopups().empty());
    EXPECT_EQ(Take(), (Log{"popup:cancel", "owner:down", "popup:removed"}));

    // A move into a plain child of a popup without a prior press captures and focuses it.
    v::RefPtr<Probe> menu(new Probe("menu", {0, 0, 80, 60}, &log));
    menu->popup = true;
    gui->ShowPopup(menu.get(), owner, owner->GetFrame(), 1, false);
    // Added after the menu is shown, so the item is looked up in the popup's tree when the pointer
    // arrives.
    Probe* item = Add("item", {0, 0, 80, 20}, menu.get());
    Take();
    // The menu sits at (0, 30), below the owner, so this point is at (10, 5) inside the item.
    Pointers({P(v::Pointer::MOVE, 10, 35)});
    EXPECT_EQ(gui->GetCapture(0), item);
    EXPECT_EQ(Take(), (Log{"item:focus", "item:down", "item:move10"}));
}

TEST_F(GUITest, PopupPlacement) {
    struct Row {
        const char* name;
        Rect anchor;
        int placement;
        glm::vec2 expected;
    };
    // The popup is 80 x 100 in a GUI of 800 x 600. At the bottom, 570 + 20 + 100 = 690 does not
    // fit, so it goes to 570 - 100 = 470. At the right, 780 + 80 = 860 does not fit, so the right
    // edges meet at 780 + 20 - 80 = 720. Beside the anchor, 760 + 40 + 80 = 880 does not fit, so
    // it goes to 760 - 80 = 680.
    const Row rows[] = {
        {"below", {100, 100, 50, 20}, 1, {100, 120}},
        {"below at the bottom edge flips above", {100, 570, 50, 20}, 1, {100, 470}},
        {"below at the right edge aligns right edges", {780, 100, 20, 20}, 1, {720, 120}},
        {"beside", {100, 100, 50, 20}, 0, {150, 100}},
        {"beside at the right edge goes left", {760, 100, 40, 20}, 0, {680, 100}},
        {"placement 2 at the origin", {300, 300, 10, 10}, 2, {0, 0}},
        {"clamped into the GUI", {-50, -50, 10, 10}, 1, {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without a log, as this test reads frames and not calls.
        v::RefPtr<Probe> popup(new Probe("popup", {0, 0, 80, 100}, nullptr));
        gui->ShowPopup(popup.get(), nullptr, row.anchor, row.placement, false);
        EXPECT_EQ(popup->GetFrame().x, row.expected.x);
        EXPECT_EQ(popup->GetFrame().y, row.expected.y);
        // Empties the popup stack so that the next row's popup is placed against the GUI alone.
        gui->ClosePopups();
    }
    // A view that already has a parent is refused and not pushed.
    Probe* child = Add("child", {0, 0, 10, 10});
    gui->ShowPopup(child, nullptr, {0, 0, 1, 1}, 1, false);
    EXPECT_TRUE(gui->GetPopups().empty());
    EXPECT_EQ(child->GetParent(), gui);
}

TEST_F(GUITest, ModalFittedCentredAndQueued) {
    gui->SetScale(2.0f);
    v::RefPtr<Probe> first(new Probe("first", {0, 0, 900, 200}, &log));
    v::RefPtr<Probe> second(new Probe("second", {0, 0, 100, 100}, &log));
    // The third argument lets Escape close the modal view, and the second, false here, would let a
    // press outside do so.
    gui->ShowModal(first.get(), false, true);
    gui->ShowModal(second.get(), false, true);
    EXPECT_EQ(gui->GetModalView(), first.get());
    // A second modal view waits until the first closes, so one is counted in the queue and none of
    // its calls are logged yet.
    EXPECT_EQ(gui->GetModalQueueSize(), 1u);
    // Fitting and centring are checked after a frame. The view's 900 units exceed the GUI's 800,
    // so its width becomes 800 and its x 0.
    gui->Render();
    EXPECT_EQ(first->GetFrame().w, 800.0f);
    EXPECT_EQ(first->GetFrame().x, 0.0f);
    EXPECT_EQ(first->GetSizing().widthMode, v::GUISizing::FIXED);
    // Presses reach only the modal's tree; outside it they clear the focus.
    Probe* under = Add("under", {0, 0, 800, 600});
    Take();
    Pointers({P(v::Pointer::DOWN, 5, 590), P(v::Pointer::UP, 5, 590)});
    // Not even an unfocus is logged, because no view had the focus.
    EXPECT_EQ(Take(), Log{});
    // One Escape keystroke closes one modal: the press acts, repeats and the release do not.
    EXPECT_TRUE(Key(v::Key::ESCAPE, 2));
    EXPECT_EQ(gui->GetModalView(), second.get());
    // No release has come since the last press, so this counts as a repeat of the held key and
    // must not close the second view.
    EXPECT_TRUE(Key(v::Key::ESCAPE, 2));
    // Ends the keystroke, which is what lets the next press close the second view.
    EXPECT_TRUE(Key(v::Key::ESCAPE, 0));
    EXPECT_EQ(gui->GetModalView(), second.get());
    EXPECT_EQ(second->GetScale(), 2.0f);
    EXPECT_EQ(Take(), (Log{"first:removed", "second:added@2.0"}));
    EXPECT_TRUE(Key(v::Key::ESCAPE, 2));
    EXPECT_EQ(gui->GetModalView(), nullptr);
    (void)under;
}

TEST_F(GUITest, ViewsInsideAModalViewHaveNoGUI) {
    v::RefPtr<Probe> modal(new Probe("modal", {0, 0, 100, 100}, &log));
    auto* inner = new Probe("inner", {0, 0, 10, 10}, &log);
    modal->AddView(inner);
    inner->Release();
    Probe* inTree = Add("tree", {0, 0, 10, 10});
    gui->ShowModal(modal.get(), false, false);
    gui->Render();
    // Makes the GUI's own display current, so the null results below are not for want of a current
    // display.
    v::Display::SetCurrent(display.get());
    ASSERT_EQ(gui->GetModalView(), modal.get());
    // A modal view is shown without becoming a child of the GUI, so neither it nor its children
    // find the GUI. GetGUIContext does find its way from there, as the next test shows.
    EXPECT_EQ(modal->GetGUI(), nullptr);
    EXPECT_EQ(inner->GetGUI(), nullptr);
    EXPECT_EQ(inTree->GetGUI(), gui);
    gui->CloseModal(nullptr);
}

// Adds nothing: the tests compare addresses to tell one context from another.
struct TestContext : v::GUIContext {};

TEST_F(GUITest, ViewsFindTheContextOfTheGUIThatShowsThem) {
    TestContext mine;
    TestContext theirs;
    TestDisplay otherDisplay;
    v::GUI* other = otherDisplay.GetGUI();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(gui->GetContext(), nullptr);
    Probe* inTree = Add("tree", {0, 0, 10, 10});
    // One level below inTree, so the context has to be found through more than the direct parent.
    auto* deep = new Probe("deep", {0, 0, 5, 5}, nullptr);
    inTree->AddView(deep);
    deep->Release();
    EXPECT_EQ(deep->GetGUIContext(), nullptr) << "a GUI without a context gives none";

    gui->SetContext(&mine);
    other->SetContext(&theirs);
    // The RefPtr keeps the view alive after RemoveView, when its context is asked for again.
    v::RefPtr<Probe> elsewhere(new Probe("elsewhere", {0, 0, 10, 10}, nullptr));
    other->AddView(elsewhere.get());
    EXPECT_EQ(gui->GetGUIContext(), &mine);
    EXPECT_EQ(deep->GetGUIContext(), &mine);
    EXPECT_EQ(elsewhere->GetGUIContext(), &theirs);

    // Outside every tree: never added, removed, or in a modal view or popup no longer shown.
    v::RefPtr<Probe> loose(new Probe("loose", {0, 0, 10, 10}, nullptr));
    EXPECT_EQ(loose->GetGUIContext(), nullptr);
    other->RemoveView(elsewhere.get());
    EXPECT_EQ(elsewhere->GetGUIContext(), nullptr);

    v::RefPtr<Probe> modal(new Probe("modal", {0, 0, 100, 100}, nullptr));
    auto* inner = new Probe("inner", {0, 0, 10, 10}, nullptr);
    modal->AddView(inner);
    inner->Release();
    v::RefPtr<Probe> queued(new Probe("queued", {0, 0, 100, 100}, nullptr));
    other->ShowModal(modal.get(), false, false);
    other->ShowModal(queued.get(), false, false);
    EXPECT_EQ(modal->GetGUIContext(), &theirs);
    EXPECT_EQ(inner->GetGUIContext(), &theirs);
    EXPECT_EQ(queued->GetGUIContext(), nullptr) << "a queued modal view is not shown yet";
    // Closing the shown modal view brings up the queued one in the same call, so the two exchange
    // their answers.
    other->CloseModal(nullptr);
    EXPECT_EQ(inner->GetGUIContext(), nullptr);
    EXPECT_EQ(queued->GetGUIContext(), &theirs);
    other->CloseModal(nullptr);
    EXPECT_EQ(queued->GetGUIContext(), nullptr);

    v::RefPtr<Probe> popup(new Probe("popup", {0, 0, 50, 50}, nullptr));
    auto* item = new Probe("item", {0, 0, 10, 10}, nullptr);
    popup->AddView(item);
    item->Release();
    gui->ShowPopup(popup.get(), inTree, inTree->GetFrame(), 1, false);
    EXPECT_EQ(item->GetGUIContext(), &mine);
    gui->ClosePopups();
    EXPECT_EQ(item->GetGUIContext(), nullptr);

    // The context is a local of this test while the GUI lives until TearDown, so the GUI must let
    // go of the pointer here.
    gui->SetContext(nullptr);
    EXPECT_EQ(deep->GetGUIContext(), nullptr);
    other->SetContext(nullptr);
}

TEST_F(GUITest, OutsideClickClosesAModalThatAllowsIt) {
    v::RefPtr<Probe> modal(new Probe("modal", {0, 0, 100, 100}, &log));
    // The view itself does not take the press inside, so what keeps it open is that the point lies
    // within its frame.
    modal->SetFlag(GUIViewFlag::TAKES_POINTERS, false);
    gui->ShowModal(modal.get(), true, false);
    // Centring gives (800 - 100) / 2 = 350 and (600 - 100) / 2 = 250, so (360, 260) is inside and
    // (10, 10) outside.
    gui->Render(); // centred at (350, 250)
    Pointers({P(v::Pointer::DOWN, 360, 260)});
    EXPECT_EQ(gui->GetModalView(), modal.get()) << "a press inside the modal's frame keeps it";
    EXPECT_FALSE(Key(v::Key::ESCAPE, 2)) << "this modal does not close on Escape";
    EXPECT_EQ(gui->GetModalView(), modal.get());
    Pointers({P(v::Pointer::DOWN, 10, 10)});
    EXPECT_EQ(gui->GetModalView(), nullptr);
}

TEST_F(GUITest, QueuedModalDroppedByItsCreatorIsShownSafely) {
    v::RefPtr<Probe> first(new Probe("first", {0, 0, 10, 10}, &log));
    // A plain pointer instead of a RefPtr, so that after the Release below no reference of the
    // test's own remains.
    Probe* second = new Probe("second", {0, 0, 10, 10}, &log);
    gui->ShowModal(first.get(), false, false);
    gui->ShowModal(second, false, false);
    second->Release(); // the queue's reference keeps it
    gui->CloseModal(nullptr);
    EXPECT_EQ(gui->GetModalView(), second);
    gui->CloseModal(first.get()); // not the current one: nothing
    EXPECT_EQ(gui->GetModalView(), second);
    // With nullptr the current modal view is closed, whichever it is. This drops the last
    // reference to the second view, so "destroyed" follows its removal at once. The first is still
    // held by its RefPtr and logs no destruction.
    gui->CloseModal(nullptr);
    EXPECT_EQ(Take(), (Log{"first:added@1.0", "first:removed", "second:added@1.0", "second:removed",
                           "second:destroyed"}));
}

TEST_F(GUITest, TabMovesInsideTheScopeAndWraps) {
    Probe* scope = Add("scope", {0, 0, 400, 400});
    // Limits Tab to the views below this one. The responder outside is also a candidate for
    // keyboard focus, so leaving the scope would show.
    scope->SetFlag(GUIViewFlag::TAB_SCOPE, true);
    auto* one = new FakeResponder("one", {0, 0, 100, 20}, &log);
    auto* two = new FakeResponder("two", {0, 30, 100, 20}, &log);
    auto* outside = new FakeResponder("outside", {500, 0, 100, 20}, &log);
    scope->AddView(one);
    scope->AddView(two);
    gui->AddView(outside);
    one->Release();
    two->Release();
    outside->Release();

    gui->SetFocus(one);
    struct Step {
        int modifiers;
        GUIView* expected;
    };
    // Modifier 0 goes forward and 1 goes back. From one, forward gives two and then wraps to one;
    // back wraps to two and then gives one.
    const Step steps[] = {{0, two}, {0, one}, {1, two}, {1, one}};
    for (const Step& step : steps) {
        EXPECT_TRUE(Key(v::Key::TAB, 2, step.modifiers));
        EXPECT_EQ(gui->GetFocusedView(), step.expected);
    }
    Take();
    // A responder that wants Tab gets the key.
    one->wantsTab = true;
    EXPECT_TRUE(Key(v::Key::TAB, 2));
    EXPECT_EQ(gui->GetFocusedView(), one);
    // 258 is the key code of Tab as the probe logs it.
    EXPECT_EQ(Take(), Log{"one:key258"});
    // A focused view that became invisible loses the focus at the next key.
    one->SetVisible(false);
    // The hidden view is dropped before the key is handed out, so no key entry is logged and the
    // key counts as unhandled.
    EXPECT_FALSE(Key('A', 2));
    EXPECT_EQ(gui->GetFocusedView(), nullptr);
    EXPECT_EQ(Take(), Log{"one:unfocus"});
}

TEST_F(GUITest, TextReachesTheFocusedResponderAndFocusLossCommitsComposition) {
    auto* field = new FakeResponder("field", {0, 0, 100, 20}, &log);
    gui->AddView(field);
    field->Release();
    EXPECT_FALSE(gui->OnDisplayText("lost")) << "nobody focused";
    gui->SetFocus(field);
    gui->OnDisplayText("ab");
    v::Display::TextEditEventData edit;
    edit.text = "ka";
    gui->OnDisplayTextEdit(edit);
    EXPECT_TRUE(gui->HasComposition());
    // The unfinished composition is typed as text first, then cleared by an empty edit, and the
    // view hears of the focus loss last. The text is therefore "ab" + "ka".
    gui->SetFocus(nullptr);
    EXPECT_EQ(field->text, "abka");
    // The display is told once to drop its own composition state, so the committed text is not
    // left pending there.
    EXPECT_EQ(display->compositionResets, 1);
    EXPECT_EQ(Take(), (Log{"field:focus", "field:text:ab", "field:edit:ka", "field:text:ka",
                           "field:edit:", "field:unfocus"}));
}

// Collects the clipboard notifications the GUI posts to the application.
struct ClipboardCollector {
    void On(v::ClipboardNotification* n) { texts.push_back(n->GetText()); }
    std::vector<std::string> texts;
};

TEST_F(GUITest, TextCommandsReachTheFocusedResponder) {
    v::App app;
    v::NotificationQueue queue;
    // The GUI's clipboard notifications go to the application's queue, so one has to be set before
    // the first Copy.
    app.SetNotificationQueue(&queue);
    ClipboardCollector collector;
    queue.AddHandler(v::NotificationHandler<ClipboardCollector, v::ClipboardNotification>(
        &collector, &ClipboardCollector::On));

    auto* field = new FakeResponder("field", {0, 0, 100, 20}, &log);
    gui->AddView(field);
    field->Release();
    EXPECT_FALSE(gui->OnNotification(v::UndoNotification())) << "nobody focused";
    gui->SetFocus(field);
    Take();

    EXPECT_TRUE(gui->OnNotification(v::UndoNotification()));
    EXPECT_TRUE(gui->OnNotification(v::RedoNotification()));
    EXPECT_TRUE(gui->OnNotification(v::SelectNotification()));
    EXPECT_TRUE(gui->OnNotification(v::SelectAllNotification()));
    EXPECT_TRUE(gui->OnNotification(v::DeleteNotification()));
    // Quitting is not a text command, so it is reported as unhandled even with a responder
    // focused.
    EXPECT_FALSE(gui->OnNotification(v::QuitNotification()));
    EXPECT_EQ(Take(),
              (Log{"field:undo", "field:redo", "field:select", "field:selectAll", "field:deleteBackward"}));

    // Copy posts the selection; an empty selection posts nothing.
    field->selected = "sel";
    EXPECT_TRUE(gui->OnNotification(v::ClipboardNotification(v::ClipboardNotification::COPY)));
    field->selected.clear();
    // Still reported as handled although nothing is posted: the collected texts below hold no
    // empty string.
    EXPECT_TRUE(gui->OnNotification(v::ClipboardNotification(v::ClipboardNotification::COPY)));
    // Paste inserts as typed text.
    EXPECT_TRUE(gui->OnNotification(v::ClipboardNotification(v::ClipboardNotification::PASTE, "pasted")));
    EXPECT_EQ(field->text, "pasted");
    // Cut on a read-only responder only copies.
    field->SetEditable(false);
    field->selected = "ro";
    EXPECT_TRUE(gui->OnNotification(v::ClipboardNotification(v::ClipboardNotification::CUT)));
    // The delete that follows a copy in Cut would have cleared the selection, so its survival
    // shows that the delete was skipped.
    EXPECT_EQ(field->selected, "ro");
    field->SetEditable(true);
    EXPECT_TRUE(gui->OnNotification(v::ClipboardNotification(v::ClipboardNotification::CUT)));
    EXPECT_EQ(field->selected, "");
    // Posted notifications wait in the queue until this call, so the collector is empty before it.
    queue.Dispatch();
    // One entry from the copy, one from the read-only cut and one from the editable cut.
    EXPECT_EQ(collector.texts, (std::vector<std::string>{"sel", "ro", "ro"}));
    // The queue is a local destroyed before the application, so the application must not keep a
    // pointer to it.
    app.SetNotificationQueue(nullptr);
}

// Edit > Delete on a focused view that is not editable changes nothing: not its text, not its
// selection, and a log keeps its line count in step with its lines.
TEST_F(GUITest, DeleteThroughTheMenuLeavesAReadOnlyViewAsItWas) {
    struct Row {
        const char* name;
        bool editable;
        std::function<v::GUITextResponder*()> make;
        std::string after; // the text after Delete
    };
    const auto field = [] {
        auto* f = new v::GUITextField();
        f->SetText("hello world");
        return f;
    };
    const auto area = [] {
        auto* a = new v::GUITextArea();
        a->SetText("one\ntwo\n");
        return a;
    };
    // Hides the fixture's member of the same name in the rest of this test, which does not use the
    // call log.
    const auto log = [] {
        auto* l = new v::GUILogView();
        l->AddLine("one", Poco::Timestamp());
        l->AddLine("two", Poco::Timestamp());
        return l;
    };
    const Row rows[] = {
        {"read-only field", false, field, "hello world"},
        {"read-only area", false, area, "one\ntwo\n"},
        {"log view", false, log, "one\ntwo\n"},
        {"editable field", true, field, "hworld"},
        {"editable area", true, area, "oo\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        v::GUITextResponder* view = row.make();
        view->SetFrame({0, 0, 300, 100});
        // The log view is also made read-only here, so its row does not depend on the state it was
        // built with.
        if (!row.editable)
            view->SetEditable(false);
        gui->AddView(view);
        view->Release();
        gui->SetFocus(view);
        // The arguments are a start and a length. Five characters from index 1 of "hello world"
        // are "ello ", which leaves "hworld"; in "one\ntwo\n" they are "ne\ntw", which leaves
        // "oo\n".
        view->SetSelectionRange(1, 5);
        const v::GUITextSelection selection = view->GetSelection();
        // The command counts as handled for the read-only views too, although it changes nothing
        // in them.
        EXPECT_TRUE(gui->OnNotification(v::DeleteNotification()));
        EXPECT_EQ(view->GetText(), row.after);
        if (!row.editable) {
            EXPECT_TRUE(view->HasSelection());
            EXPECT_EQ(view->GetSelection(), selection);
        }
        if (auto* logView = dynamic_cast<v::GUILogView*>(view))
            EXPECT_EQ(logView->GetLineCount(), 2u);
        // Clearing the focus first gives up the GUI's hold on the view before it leaves the tree,
        // and the next row starts with no view focused.
        gui->SetFocus(nullptr);
        gui->RemoveView(view);
    }
}

TEST_F(GUITest, ScrollGoesToTheViewUnderTheWheel) {
    Add("a", {0, 0, 100, 100});
    Probe* b = Add("b", {200, 0, 100, 100});
    // The second scroll at x 210 is over this view. It is not delivered there, and it does not go
    // to the other view instead.
    b->SetFlag(GUIViewFlag::TAKES_SCROLL, false);
    v::Display::ScrollEventData scroll;
    scroll.x = 10;
    scroll.y = 10;
    scroll.dy = 0.1f;
    display->ScrollEvent.Notify(display.get(), scroll);
    scroll.x = 210;
    display->ScrollEvent.Notify(display.get(), scroll);
    EXPECT_EQ(Take(), Log{"a:scroll"});
    // With a popup shown, scrolling outside it reaches nobody.
    v::RefPtr<Probe> popup(new Probe("popup", {0, 0, 50, 50}, &log));
    gui->ShowPopup(popup.get(), nullptr, {300, 300, 10, 10}, 1, false);
    Take();
    // Back over the first view, which took the scroll before the popup was shown, so the popup is
    // what stops it now.
    scroll.x = 10;
    display->ScrollEvent.Notify(display.get(), scroll);
    EXPECT_EQ(Take(), Log{});
}

TEST_F(GUITest, FocusLossOfTheWindowClosesPopupsAndResetsInput) {
    Probe* a = Add("a", {0, 0, 100, 100});
    v::RefPtr<Probe> popup(new Probe("popup", {0, 0, 50, 50}, &log));
    gui->SetFocus(a);
    gui->ShowPopup(popup.get(), nullptr, {300, 300, 10, 10}, 1, false);
    // The gain comes first so that the next call is a real change from focused to unfocused.
    display->OnFocusChanged(true);
    display->OnFocusChanged(false);
    EXPECT_TRUE(gui->GetPopups().empty());
    EXPECT_EQ(gui->GetFocusedView(), nullptr);
}

TEST_F(GUITest, HoverFollowsTheDisplaysPointer) {
    Probe* a = Add("a", {0, 0, 100, 100});
    a->SetFlag(GUIViewFlag::HOVER_TRACKING, true);
    display->SetCursorPosition(10, 10);
    // The cursor position alone is not what is checked: the hovered view is brought up to date
    // while rendering.
    gui->Render();
    EXPECT_EQ(v::GUI::GetHoveredView(), a);
    display->SetCursorPosition(300, 300);
    gui->Render();
    EXPECT_EQ(v::GUI::GetHoveredView(), nullptr);
    // The pointer returns to the place where it hovered the view before, so the null result comes
    // from this switch.
    gui->SetHoverDisabled(true);
    display->SetCursorPosition(10, 10);
    gui->Render();
    EXPECT_EQ(v::GUI::GetHoveredView(), nullptr);
}

// A move of the mouse with no button down follows the hover at once, and asks for a frame only
// when a look changes: a view drawn with its hover colour gains or loses the hover, or the pointer's
// indicator is drawn. A view that only changes the cursor on hover, a view without hover tracking
// and a move within one view ask for none.
TEST_F(GUITest, AMoveAsksForAFrameOnlyWhenItChangesALook) {
    Probe* coloured = Add("coloured", {0, 0, 100, 100});
    coloured->SetFlag(GUIViewFlag::HOVER_TRACKING, true);
    Probe* cursorOnly = Add("cursor only", {200, 0, 100, 100});
    cursorOnly->SetFlag(GUIViewFlag::HOVER_TRACKING, true);
    // The coloured view above leaves this flag as GUIView sets it, and the table expects its
    // colour to count.
    cursorOnly->SetFlag(GUIViewFlag::HOVER_COLOR, false);
    Add("untracked", {400, 0, 100, 100});
    // The rows run in order and depend on each other: a row begins where the previous one left the
    // pointer and the hover.
    const struct {
        const char* move;
        float x;
        float y;
        bool indicator;
        const GUIView* hovered;
        bool frame;
    } cases[] = {
        {"over empty space", 600, 300, false, nullptr, false},
        {"within empty space", 620, 310, false, nullptr, false},
        {"into a view without hover tracking", 450, 50, false, nullptr, false},
        {"into a view that changes the cursor only", 250, 50, false, cursorOnly, false},
        {"within it", 260, 60, false, cursorOnly, false},
        {"into a view with a hover colour", 50, 50, false, coloured, true},
        {"within it", 60, 60, false, coloured, false},
        {"out of it", 600, 300, false, nullptr, true},
        {"with the pointer's indicator", 610, 300, true, nullptr, true},
    };
    // The schedule is shared by the whole process, so frames asked for elsewhere have to be
    // cleared before a row can be judged.
    v::RedrawSchedule& schedule = v::RedrawSchedule::Get();
    double now = v::GetMillis();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        gui->SetPointerIndicator(c.indicator);
        // Moving a second ahead makes frames planned for shortly after the previous row due, so
        // that the loop below can take them.
        now += 1000.0;
        // Takes frames until none is due. It runs after SetPointerIndicator, so a frame requested
        // by that call is not mistaken for one the move asked for.
        while (schedule.TakeFrame(now)) {
        }
        display->MoveCursor(c.x, c.y);
        EXPECT_EQ(v::GUI::GetHoveredView(), c.hovered);
        // Asked at the same time as the loop above, so a due frame must come from MoveCursor.
        EXPECT_EQ(schedule.IsDue(now), c.frame);
    }
}

// A display bound to an application's event queue, as in the program: its input waits for the
// queue's flush, once a frame.
class GUIQueuedInputTest : public GUITest {
protected:
    // The application must exist before its queue can be taken, and the queue must be known before
    // the base SetUp builds the display with it.
    void SetUp() override {
        app = std::make_unique<v::App>();
        displayQueue = app->GetEventQueue();
        GUITest::SetUp();
    }
    // The reverse of SetUp: the display is bound to the application's queue, so it is destroyed
    // before the application.
    void TearDown() override {
        GUITest::TearDown();
        app.reset();
    }
    // Delivers what the display has queued since the last call, as the program does once a frame.
    void Frame() { app->GetEventQueue()->Dispatch(); }

    std::unique_ptr<v::App> app;
};

TEST_F(GUIQueuedInputTest, KeysAndCharactersOfOneFrameReachATextViewInTheOrderTyped) {
    constexpr int kBackspace = 259;
    constexpr int kLeft = 263;
    constexpr int kHome = 268;
    // One keystroke: a key pressed and released, or a letter typed.
    struct Report {
        int key = 0;
        const char* text = nullptr;
    };
    const auto text = [](const char* t) { return Report{0, t}; };
    const auto key = [](int k) { return Report{k, nullptr}; };
    struct Row {
        const char* name;
        bool area;
        std::vector<Report> reports;
        std::string expected;
    };
    // The second field row goes "bc", "b", "bd", then "bxd" after Left and "abxd" after Home. If
    // the characters were applied before the keys, they would first give "bcdxa" and the result
    // would differ. An area's text ends in a newline of its own, hence the additional "\n" in its
    // rows.
    const Row rows[] = {
        {"field: abc, BackSpace", false, {text("a"), text("b"), text("c"), key(kBackspace)}, "ab"},
        {"field: BackSpace, Left and Home between characters",
         false,
         {text("b"), text("c"), key(kBackspace), text("d"), key(kLeft), text("x"), key(kHome), text("a")},
         "abxd"},
        {"area: end and Return three times",
         true,
         {text("e"), text("n"), text("d"), key(v::Key::ENTER), text("e"), text("n"), text("d"),
          key(v::Key::ENTER), text("e"), text("n"), text("d"), key(v::Key::ENTER)},
         "end\nend\nend\n\n"},
        {"area: BackSpace and Left between characters",
         true,
         {text("a"), text("b"), key(v::Key::ENTER), text("c"), key(kBackspace), text("d"), key(kLeft),
          text("x")},
         "ab\nxd\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The casts give both branches one type, which the conditional operator needs.
        v::GUITextResponder* view = row.area ? static_cast<v::GUITextResponder*>(new v::GUITextArea())
                                             : static_cast<v::GUITextResponder*>(new v::GUITextField());
        view->SetFrame({0, 0, 300, 200});
        gui->AddView(view);
        view->Release();
        gui->SetFocus(view);
        // As the window system reports typing: a letter's key goes down, its character follows,
        // the key comes up.
        for (const Report& report : row.reports) {
            // A letter's key code is its capital, so "a" is reported as key 65. This holds for the
            // single letters used in the rows.
            const int code = report.text != nullptr ? std::toupper(report.text[0]) : report.key;
            display->OnKeyDown(code, 0);
            if (report.text != nullptr)
                display->OnText(report.text);
            display->OnKeyUp(code);
        }
        // An empty area already reads as "\n". Anything else would mean that input had skipped the
        // queue.
        EXPECT_EQ(view->GetText(), row.area ? "\n" : "") << "nothing is applied before the flush";
        Frame();
        EXPECT_EQ(view->GetText(), row.expected);
        gui->RemoveView(view);
    }
}

// The plain base class can be used without a display or a GUI. Its text calls do nothing instead
// of failing, so a subclass overrides just what it supports.
TEST(GUITextResponder, BaseAnswersEmptyAndIgnoresCommands) {
    v::RefPtr<v::GUITextResponder> r(new v::GUITextResponder());
    r->InsertText("abc");
    r->SelectAll();
    EXPECT_EQ(r->GetText(), "");
    EXPECT_FALSE(r->HasSelection());
    EXPECT_EQ(r->GetSelection(), v::GUITextSelection{});
    EXPECT_FALSE(r->WantsTab());
    // Editable is the default, so a read-only view has to call SetEditable(false) itself.
    EXPECT_TRUE(r->IsEditable());
}

} // namespace
