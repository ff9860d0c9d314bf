/*
 * Tests the colour chooser together with the dialog it opens as a popup. The fixture puts one
 * chooser into a GUI and logs its two events in a single list, so tests can check their order as
 * well as their number. Colours reach the dialog through typed entries, picks in the colour field
 * or SetColor. The tests then check which of these the chooser follows at once and which it takes
 * over only when the popup closes.
 */
#include "v/v_gui/v_GUIDisplay_testutil.h"
#include "v_GUIWidgets_testutil.h"

#include <v_base/v_Factory.h>
#include <v_display/v_Display.h>
#include <v_gui/text/v_GUITextField.h>
#include <v_gui/v_GUI.h>
#include <v_gui/v_GUIColorChooser.h>
#include <v_gui/v_GUISlider.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using v::ColorRGBA;
using v::GUIColorChooser;
using Log = std::vector<std::string>;

using ChooserDisplay = guitest::WindowlessDisplay<600, 600>;

class ColorChooserTest : public widgettest::DrawingTest {
public:
    bool OnChanged(void*, v::VoidEventArg&) {
        log.push_back("changed");
        return false;
    }
    bool OnEnded(void*, v::VoidEventArg&) {
        log.push_back("ended");
        return false;
    }

protected:
    void SetUp() override {
        widgettest::DrawingTest::SetUp();
        gui = display.GetGUI();
        ASSERT_NE(gui, nullptr);
        // Popups live outside the view tree: the hidden cursor goes to the current display.
        v::Display::SetCurrent(&display);
        chooser = new GUIColorChooser();
        gui->AddView(chooser);
        // The GUI holds the chooser from here on, so the raw pointers to it and its dialog stay
        // good for the whole test.
        chooser->Release();
        chooser->SetFrame({20, 20, 60, 20});
        chooser->ColorChanged.AddHandler(
            v::EventHandler<ColorChooserTest, v::VoidEventArg>(this, &ColorChooserTest::OnChanged));
        chooser->EditingEnded.AddHandler(
            v::EventHandler<ColorChooserTest, v::VoidEventArg>(this, &ColorChooserTest::OnEnded));
        dialog = chooser->GetDialog();
    }
    void TearDown() override {
        v::GUI::SetHoveredView(nullptr);
        // Popups are closed while the display is still current, because ending a pick gives the
        // cursor back to that display.
        gui->ClosePopups();
        v::Display::SetCurrent(nullptr);
        widgettest::DrawingTest::TearDown();
    }
    // Clicks at (30, 30), inside the chooser's frame {20, 20, 60, 20}, and checks that the dialog
    // got a parent. No frame is rendered here, so the layout is requested directly; the colour
    // field's frame is needed by the picking test.
    void Open() {
        v::Pointer p;
        p.phase = v::Pointer::DOWN;
        p.x = 30;
        p.y = 30;
        gui->DeliverPointer(p);
        p.phase = v::Pointer::UP;
        gui->DeliverPointer(p);
        ASSERT_NE(dialog->GetParent(), nullptr);
        dialog->LayoutIfNeeded();
    }
    // Enters the text as a user would and then takes the focus away, so callers check the field
    // after editing has ended, with its text rewritten or restored.
    void Type(v::GUITextField* field, const std::string& text) {
        gui->SetFocus(field);
        gui->OnDisplayText(text);
        gui->SetFocus(nullptr);
    }
    std::vector<std::string> Values() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < 4; ++i)
            out.push_back(dialog->GetValueField(i)->GetText());
        return out;
    }

    ChooserDisplay display;
    v::GUI* gui = nullptr;
    GUIColorChooser* chooser = nullptr;
    v::GUIColorChooserDialog* dialog = nullptr;
    Log log;
};

TEST_F(ColorChooserTest, NewChooserIsRedAndOpensBelowItself) {
    EXPECT_EQ(chooser->GetColor(), ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(Values(), (std::vector<std::string>{"255", "0", "0", "255"}));
    EXPECT_EQ(dialog->GetHexField()->GetText(), "FF0000FF");
    EXPECT_EQ(dialog->GetFrame().w, 180.0f);
    EXPECT_EQ(dialog->GetFrame().h, 225.0f);
    Open();
    EXPECT_EQ(dialog->GetFrame().x, 20.0f);
    // The popup sits directly under the chooser: its top is 20 + 20 = 40, and its left edge is the
    // chooser's.
    EXPECT_EQ(dialog->GetFrame().y, 40.0f);
    EXPECT_TRUE(log.empty());

    auto& factories = v::FactoryRegistry<v::GUIView>::GetFactoriesByName();
    ASSERT_TRUE(factories.count("colorChooser"));
    v::GUIView* made = factories.at("colorChooser")->Create();
    EXPECT_NE(dynamic_cast<GUIColorChooser*>(made), nullptr);
    made->Release();
}

TEST_F(ColorChooserTest, HexAndDecimalEntries) {
    Open();
    // The leading # and lower-case digits are accepted, and six digits leave the colour opaque, so
    // the field then shows FF for the alpha.
    Type(dialog->GetHexField(), "#00ff00");
    EXPECT_EQ(dialog->GetColor(), ColorRGBA(0, 1, 0, 1));
    EXPECT_EQ(dialog->GetHexField()->GetText(), "00FF00FF");
    EXPECT_EQ(chooser->GetColor(), ColorRGBA(0, 1, 0, 1)) << "followed live";
    // Text without hex digits reads as zero in every channel, alpha included. Once alpha editing
    // is off, the same kind of text gives opaque black and the field shows six digits.
    Type(dialog->GetHexField(), "zz");
    EXPECT_EQ(dialog->GetColor(), ColorRGBA(0, 0, 0, 0));
    dialog->SetEditAlpha(false);
    EXPECT_FALSE(dialog->FindView("editAlpha")->IsVisible());
    Type(dialog->GetHexField(), "zzz");
    EXPECT_EQ(dialog->GetColor(), ColorRGBA(0, 0, 0, 1));
    EXPECT_EQ(dialog->GetHexField()->GetText(), "000000");
    EXPECT_EQ(log, (Log{"changed", "changed", "changed"}));

    dialog->SetEditAlpha(true);
    dialog->SetColor(ColorRGBA(0, 0, 0, 1));
    log.clear();
    // Values above 255 are cut to 255, which is 1.0 on the slider. A negative number or a word is
    // refused and the last good text returns.
    Type(dialog->GetValueField(1), "300");
    EXPECT_EQ(dialog->GetColor().g, 1.0f);
    EXPECT_EQ(dialog->GetValueField(1)->GetText(), "255");
    EXPECT_EQ(dialog->GetSlider(1)->GetValue(), 1.0f);
    Type(dialog->GetValueField(1), "-5");
    EXPECT_EQ(dialog->GetValueField(1)->GetText(), "255") << "restored";
    Type(dialog->GetValueField(1), "abc");
    EXPECT_EQ(dialog->GetValueField(1)->GetText(), "255");
    // This resets the dialog without telling the chooser, which keeps the green from the entry
    // 300. The comma in the next entry is accepted: read as just 1, it would give 1/255 instead of
    // full green.
    dialog->SetColor(ColorRGBA(0, 0, 0, 1));
    Type(dialog->GetValueField(1), "1,000");
    EXPECT_EQ(dialog->GetColor().g, 1.0f);
    // The swatch already holds this green: only the first entry changed it.
    EXPECT_EQ(log, (Log{"changed"}));
}

TEST_F(ColorChooserTest, PicksFromTheFieldAndTheHiddenCursor) {
    Open();
    const v::Rectangle<float> f = dialog->GetColorField()->GetFrame();
    ASSERT_GT(f.w, 0.0f);
    ASSERT_GT(f.h, 0.0f);
    // Down the left edge the field runs from white through pure red at half height to black. The
    // bottom is black away from that edge too, as the second pick shows.
    dialog->PickColor(f.x, f.y);
    EXPECT_EQ(dialog->GetColor(), ColorRGBA(1, 1, 1, 1));
    dialog->PickColor(f.x + f.w * 0.4f, f.y + f.h);
    EXPECT_EQ(dialog->GetColor(), ColorRGBA(0, 0, 0, 1));
    dialog->PickColor(f.x, f.y + f.h * 0.5f);
    EXPECT_EQ(dialog->GetColor(), ColorRGBA(1, 0, 0, 1));

    // A pick by pointer hides the cursor until the release.
    const std::size_t cursors = display.GetCursorStackSize();
    const v::Rectangle<float>& d = dialog->GetFrame();
    v::Pointer p;
    p.phase = v::Pointer::DOWN;
    // The field's frame is relative to the dialog, so the dialog's position is added; 2 more moves
    // the point off the corner.
    p.x = d.x + f.x + 2;
    p.y = d.y + f.y + 2;
    gui->DeliverPointer(p);
    EXPECT_TRUE(dialog->IsDragging());
    EXPECT_EQ(display.GetCursorStackSize(), cursors + 1);
    EXPECT_EQ(display.GetCursorKind(), 0);
    p.phase = v::Pointer::UP;
    gui->DeliverPointer(p);
    EXPECT_FALSE(dialog->IsDragging());
    EXPECT_EQ(display.GetCursorStackSize(), cursors);

    // Removed while picking: the drag ends and the cursor comes back.
    p.phase = v::Pointer::DOWN;
    gui->DeliverPointer(p);
    ASSERT_TRUE(dialog->IsDragging());
    gui->ClosePopups();
    EXPECT_FALSE(dialog->IsDragging());
    EXPECT_EQ(display.GetCursorStackSize(), cursors);
}

TEST_F(ColorChooserTest, ClosingReportsTheEndAfterAnyDifference) {
    Open();
    // Closing without an edit still reports the end, but no change.
    gui->ClosePopups();
    EXPECT_EQ(log, (Log{"ended"}));
    log.clear();
    Open();
    // A colour set on the dialog alone differs at closing.
    dialog->SetColor(ColorRGBA(0, 0, 1, 0.5f));
    // At closing the chooser takes over the dialog's colour first, so a handler for the end
    // already finds the new colour.
    gui->ClosePopups();
    EXPECT_EQ(log, (Log{"changed", "ended"}));
    EXPECT_EQ(chooser->GetColor(), ColorRGBA(0, 0, 1, 0.5f));

    // A translucent colour is drawn over a checkerboard: more than the opaque fill.
    const auto translucent = Record([&](v::Graphics2D& gr) { chooser->DrawContent(gr); });
    chooser->SetColor(ColorRGBA(0, 0, 1, 1));
    const auto opaque = Record([&](v::Graphics2D& gr) { chooser->DrawContent(gr); });
    EXPECT_TRUE(opaque.empty());
    EXPECT_FALSE(translucent.empty());
}

} // namespace
