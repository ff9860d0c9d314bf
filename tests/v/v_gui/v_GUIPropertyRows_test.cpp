/*
 * The tests build a column of captioned property rows and check their geometry and the functions
 * that reach a row by its caption. Each Add function returns the value view inside the new row,
 * while the row itself is a child of the column named after the caption. The setters and getters
 * look up that name and then the views called "value", "value2" and so on. The tests hold the
 * returned pointers to see which view a call really reached. Frames are compared only after the
 * fixture's Layout, apart from heights that are fixed when a row is made.
 */
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_gui/text/v_GUITextArea.h>
#include <v_gui/text/v_GUITextField.h>
#include <v_gui/v_GUICheckbox.h>
#include <v_gui/v_GUIColorChooser.h>
#include <v_gui/v_GUIImage.h>
#include <v_gui/v_GUILabel.h>
#include <v_gui/v_GUIPopup.h>
#include <v_gui/v_GUIPropertyRows.h>
#include <v_gui/v_GUISlider.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace rows = v::GUIPropertyRows;
using Rect = v::Rectangle<float>;

class PropertyRowsTest : public g2dtest::RecordingTest {
protected:
    void SetUp() override {
        g2dtest::RecordingTest::SetUp();
        column = new v::GUIView({0, 0, 300, 10}, v::ColorRGBA(0, 0));
        // The height of 10 given above does not last: the column takes the height of its rows.
        rows::MakeColumn(column);
    }
    // Children are laid out before their parent sizes them; drawing lays each row out again
    // once the column has given it its width, as a second pass does here.
    void Layout() {
        column->LayoutIfNeeded();
        column->LayoutIfNeeded();
    }
    void TearDown() override {
        // The column has no parent, so this gives back the only reference the fixture holds.
        column->Release();
        g2dtest::RecordingTest::TearDown();
    }
    v::GUIView* column = nullptr;
};

TEST_F(PropertyRowsTest, TextFieldRowsStackWithCaptionsAndFillTheRest) {
    v::GUITextField* fields[3];
    for (int i = 0; i < 3; ++i)
        fields[i] = rows::AddTextFieldRow(column, "row" + std::to_string(i));
    Layout();
    for (int i = 0; i < 3; ++i) {
        v::GUIView* row = column->GetChild(static_cast<std::size_t>(i));
        // Rows are 24 high with a gap of 1, so their tops lie at 0, 25 and 50.
        EXPECT_EQ(row->GetFrame(), (Rect{0, 25.0f * static_cast<float>(i), 300, 24}));
        EXPECT_EQ(row->FindView("label")->GetFrame(), (Rect{0, 0, 90, 24}));
        // The caption takes 90 and the gap 1, so the value starts at 91 and gets 300 - 91 = 209.
        EXPECT_EQ(fields[i]->GetFrame(), (Rect{91, 0, 209, 24}));
        EXPECT_EQ(fields[i]->GetName(), "value");
    }
    EXPECT_EQ(column->GetFrame().h, 3 * 24.0f + 2) << "the column fits its rows";
    auto* label = static_cast<v::GUILabel*>(column->GetChild(0)->FindView("label"));
    EXPECT_EQ(label->GetForegroundColor(), v::ColorRGBA(1, 1, 1, 0.65f));

    // Several values share the width after the caption.
    const auto quad = rows::AddTextFieldQuadRow(column, "quad");
    Layout();
    EXPECT_EQ(quad[3]->GetName(), "value4");
    EXPECT_EQ(quad[3]->GetText(), "value4");
    EXPECT_EQ(quad[0]->GetFrame().w, quad[3]->GetFrame().w);
    // 206 units over four views: the layout rounds each share.
    EXPECT_NEAR(quad[3]->GetFrame().x + quad[3]->GetFrame().w, 300.0f, 2.0f);
}

TEST_F(PropertyRowsTest, RowKindsHeightsAndAccessors) {
    v::GUIImage* image = rows::AddImageRow(column, "image");
    EXPECT_EQ(column->FindView("image")->GetFrame().h, 100.0f);
    EXPECT_EQ(image->GetImageMode(), 3);
    // Two rows may have the same caption; the pointers tell which of them a lookup finds.
    v::GUICheckbox* first = rows::AddCheckBoxRow(column, "same");
    v::GUICheckbox* second = rows::AddCheckBoxRow(column, "same");
    rows::SetRowChecked(column, "same", true);
    EXPECT_TRUE(first->IsChecked());
    EXPECT_FALSE(second->IsChecked()) << "only the first row of a caption is reached";

    v::GUISlider* slider = rows::AddSliderRow(column, "slider");
    // Only the text shown changes. The row keeps its name "slider", and lookups go by the name.
    rows::SetRowLabel(column, "slider", "Level");
    EXPECT_EQ(static_cast<v::GUILabel*>(column->FindView("slider")->FindView("label"))->GetText(), "Level");
    rows::SetRowSlider(column, "Level", 0.5f);
    EXPECT_EQ(slider->GetValue(), 0.0f) << "the new caption finds nothing";
    rows::SetRowSlider(column, "slider", 0.5f);
    EXPECT_EQ(slider->GetValue(), 0.5f);

    v::GUIColorChooser* chooser = rows::AddColorRow(column, "colour");
    rows::SetRowColor(column, "colour", v::ColorRGBA(0, 1, 0, 1));
    EXPECT_EQ(chooser->GetColor(), v::ColorRGBA(0, 1, 0, 1));
    v::GUITextField* field = rows::AddTextFieldRow(column, "text");
    field->SetText("hello");
    // The text is filled beforehand to show that a missing row leaves the caller's string as it
    // was.
    std::string text = "untouched";
    rows::GetRowText(column, "missing", text);
    EXPECT_EQ(text, "untouched");
    rows::GetRowText(column, "text", text);
    EXPECT_EQ(text, "hello");
    const auto input = rows::AddSliderInputRow(column, "input");
    rows::SetRowSliderInput(column, "input", 0.25f);
    EXPECT_EQ(input->GetValue(), 0.25f);

    const std::size_t count = column->GetChildCount();
    rows::RemoveRow(column, "missing");
    EXPECT_EQ(column->GetChildCount(), count);
    // Removes just the first of the two rows, after which the caption leads to the second.
    rows::RemoveRow(column, "same");
    EXPECT_EQ(column->FindView("same")->FindView("value"), second);
}

TEST_F(PropertyRowsTest, TextAreaRowIsFiftyHighBetweenTheOtherKinds) {
    rows::AddTextFieldRow(column, "field");
    v::GUITextArea* area = rows::AddTextAreaRow(column, "notes");
    rows::AddImageRow(column, "image");
    Layout();
    EXPECT_EQ(column->FindView("field")->GetFrame(), (Rect{0, 0, 300, 24}));
    // The field row ends at 24 and the gap adds 1, so this one starts at 25. It ends at 75, which
    // puts the image row at 76.
    EXPECT_EQ(column->FindView("notes")->GetFrame(), (Rect{0, 25, 300, 50}));
    EXPECT_EQ(column->FindView("image")->GetFrame(), (Rect{0, 76, 300, 100}));
    EXPECT_EQ(area->GetName(), "value");
    EXPECT_EQ(area->GetFrame(), (Rect{91, 0, 209, 50}));
    EXPECT_EQ(column->GetFrame().h, 24.0f + 50 + 100 + 2);

    // The line break at the end has to survive the way into the area and back.
    area->SetText("two\nlines\n");
    std::string text;
    rows::GetRowText(column, "notes", text);
    EXPECT_EQ(text, "two\nlines\n");
}

TEST_F(PropertyRowsTest, PopupRowsFillFromTheListAndSelectByCaption) {
    const std::vector<std::string> items{"MIDI", "OSC", "Local"};
    v::GUIPopup* popup = rows::AddPopupRow(column, "kind", items);
    EXPECT_EQ(popup->GetName(), "value");
    EXPECT_EQ(popup->GetSelectedIndex(), -1) << "adding items selects none";
    popup->SetSelectedIndex(2);
    EXPECT_EQ(popup->GetSelectedText(), "Local");
    // The rows add their items by text alone, so a selected item has an empty name.
    EXPECT_EQ(popup->GetSelectedName(), "");

    const auto [first, second] = rows::AddPopupPairRow(column, "pair", items);
    EXPECT_EQ(first->GetName(), "value");
    EXPECT_EQ(second->GetName(), "value2");
    // The three children are the caption and the two selectors.
    EXPECT_EQ(column->FindView("pair")->GetChildCount(), 3u);
    second->SetSelectedIndex(1);
    EXPECT_EQ(second->GetSelectedText(), "OSC");
    first->SetSelectedIndex(0);
    EXPECT_EQ(first->GetSelectedText(), "MIDI");
    Layout();
    EXPECT_EQ(first->GetFrame().w, second->GetFrame().w) << "the pair shares the width";
    EXPECT_EQ(first->GetFrame().x, 91.0f);

    // This selection also gives the out of range call below something to clear.
    rows::SetRowPopup(column, "kind", 1);
    EXPECT_EQ(popup->GetSelectedText(), "OSC");
    rows::SetRowPopup(column, "missing", 0);
    rows::SetRowPopup(column, "kind", 7);
    EXPECT_EQ(popup->GetSelectedIndex(), -1) << "out of range selects none";

    rows::SetRowPopupPair(column, "pair", 2, 0);
    EXPECT_EQ(first->GetSelectedText(), "Local");
    EXPECT_EQ(second->GetSelectedText(), "MIDI");
    rows::SetRowPopupPair(column, "missing", 1, 1);
    // The first selector still holds the 2 set above, so a missing caption changed nothing.
    EXPECT_EQ(first->GetSelectedIndex(), 2);
    // On a single popup row the pair setter reaches the one selector and skips the missing second.
    rows::SetRowPopupPair(column, "kind", 0, 1);
    // The selector stood at -1 before, so the 0 can only come from the pair setter.
    EXPECT_EQ(popup->GetSelectedIndex(), 0);
}

} // namespace
