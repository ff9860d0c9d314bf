#include "v/v_graphics2d/v_Graphics2DScene_testutil.h"

#include <v_gui/text/v_GUITextArea.h>
#include <v_gui/text/v_GUITextField.h>
#include <v_gui/v_GUICheckbox.h>
#include <v_gui/v_GUIColorChooser.h>
#include <v_gui/v_GUILabel.h>
#include <v_gui/v_GUIPopup.h>
#include <v_gui/v_GUIPropertyRows.h>
#include <v_gui/v_GUISlider.h>
#include <v_gui/v_GUIView.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

testing::Environment* const kWindowSystem = testing::AddGlobalTestEnvironment(new gltest::WindowSystem);

namespace rows = v::GUIPropertyRows;
using v::GUIView;
using SceneBackends = testing::Types<gltest::gl3Backend, gltest::es2Backend>;

template <typename B>
class GUIInspectorScene : public g2dtest::SceneTest<B> {};
TYPED_TEST_SUITE(GUIInspectorScene, SceneBackends, gltest::BackendNames);

v::GUIView* Column(GUIView& root, const v::Rectangle<float>& frame) {
    auto* column = new GUIView(frame, v::ColorRGBA(0.2f, 0.2f, 0.2f, 1));
    rows::MakeColumn(column);
    root.AddView(column);
    column->Release();
    return column;
}

// Pixels of light text or marks inside a rectangle of the scene.
int BrightPixels(const g2dtest::Scene& scene, const v::Rectangle<float>& r) {
    int count = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x)
            count += scene.At(x, y).r > 150 ? 1 : 0;
    return count;
}

void Settle(GUIView& root) {
    for (int pass = 0; pass < 4; ++pass)
        root.LayoutIfNeeded();
}

// Two inspector columns holding every row kind: written as gui_inspector.png for people to look
// at.
TYPED_TEST(GUIInspectorScene, EveryRowKind) {
    v::RefPtr<GUIView> root(new GUIView({0, 0, 256, 192}, {0.25f, 0.25f, 0.25f, 1}));
    GUIView* left = Column(*root, {0, 0, 127, 192});
    rows::AddTextFieldRow(left, "Name")->SetText("fader 1");
    rows::AddTextFieldPairRow(left, "Size");
    rows::AddCheckBoxRow(left, "Visible")->SetChecked(true);
    rows::AddCheckBoxPairRow(left, "Lock", "X", "Y");
    rows::AddLabelRow(left, "Type")->SetText("Fader");
    rows::AddLabelPairRow(left, "Pair");
    rows::AddButtonRow(left, "Action");
    GUIView* right = Column(*root, {129, 0, 127, 192});
    rows::AddSliderRow(right, "Level")->SetValue(0.6f);
    rows::AddSliderInputRow(right, "Pan")->SetValue(0.25f);
    rows::AddColorRow(right, "Colour")->SetColor(v::ColorRGBA(1, 0, 0, 0.5f));
    rows::AddImageRow(right, "Image");
    Settle(*root);

    const g2dtest::Scene scene = this->Render("gui_inspector", [&](v::Graphics2D& g) { root->Draw(g); });

    // The slider of the first right row is filled with "slider.value" (102) up to 60 percent.
    const v::Rectangle<float> slider = right->GetChild(0)->FindView("value")->GetFrame();
    const int sx = 129 + static_cast<int>(slider.x);
    EXPECT_NEAR(scene.At(sx + static_cast<int>(slider.w * 0.3f), 12).r, 102, 8);
    EXPECT_NEAR(scene.At(sx + static_cast<int>(slider.w * 0.9f), 12).r, 26, 8);
    // The translucent red swatch of the colour row shows a checkerboard under the red.
    const v::Rectangle<float> swatch = right->FindView("Colour")->GetFrame();
    const g2dtest::Pixel red = scene.At(129 + 100, static_cast<int>(swatch.y) + 12);
    EXPECT_GT(red.r, red.g + 60);
    // The image row is black without a texture.
    const v::Rectangle<float> image = right->FindView("Image")->GetFrame();
    EXPECT_NEAR(scene.At(129 + 100, static_cast<int>(image.y) + 50).r, 0, 3);
}

// The selector and text area rows, which do not fit beside the others: written as
// gui_inspector_popup.png.
TYPED_TEST(GUIInspectorScene, PopupAndTextAreaRows) {
    v::RefPtr<GUIView> root(new GUIView({0, 0, 256, 192}, {0.25f, 0.25f, 0.25f, 1}));
    GUIView* column = Column(*root, {0, 0, 256, 192});
    const std::vector<std::string> items{"Note", "Control", "Program"};
    rows::AddPopupRow(column, "Message", items);
    rows::SetRowPopup(column, "Message", 1);
    rows::AddPopupPairRow(column, "Range", items);
    rows::SetRowPopupPair(column, "Range", 0, 2);
    rows::AddTextAreaRow(column, "Script")->SetText("function init()\n  level = 0\nend");
    rows::AddTextFieldRow(column, "Name")->SetText("after the area");
    Settle(*root);

    const g2dtest::Scene scene =
        this->Render("gui_inspector_popup", [&](v::Graphics2D& g) { root->Draw(g); });
    // The rows stack 24, 24, 50 and 24 high, 1 apart, and the column ends below the last.
    const v::Rectangle<float> script = column->FindView("Script")->GetFrame();
    EXPECT_EQ(script, (v::Rectangle<float>{0, 50, 256, 50}));
    EXPECT_EQ(column->GetFrame().h, 24.0f * 3 + 50 + 3);
    // The selector shows the chosen item's text and the arrow at its right.
    const v::Rectangle<float> popup = column->FindView("Message")->FindView("value")->GetFrame();
    EXPECT_GT(BrightPixels(scene, {popup.x + 2, popup.y, 60, popup.h}), 20);
    EXPECT_GT(BrightPixels(scene, {popup.x + popup.w - 16, popup.y, 16, popup.h}), 3);
    // The area draws its three lines one below the other, the last one within its 50 units.
    const float line = script.h / 3;
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(BrightPixels(scene, {95, script.y + line * static_cast<float>(i), 40, line}), 10) << i;
    EXPECT_EQ(BrightPixels(scene, {200, script.y + 2, 50, script.h - 4}), 0);
    // Nothing is drawn under the column.
    EXPECT_EQ(BrightPixels(scene, {0, 130, 256, 62}), 0);
    EXPECT_NEAR(scene.At(128, 160).r, 64, 3);
}

// The colour dialog open over a checkerboard: written as gui_color_chooser.png.
TYPED_TEST(GUIInspectorScene, OpenColorChooserOverACheckerboard) {
    v::RefPtr<v::GUIColorChooserDialog> dialog(new v::GUIColorChooserDialog());
    dialog->SetFrame({38, 2, 180, 188});
    dialog->SetColor(v::ColorRGBA(0.2f, 0.6f, 1.0f, 0.75f));
    for (int pass = 0; pass < 4; ++pass)
        dialog->LayoutIfNeeded();
    const g2dtest::Scene scene = this->Render("gui_color_chooser", [&](v::Graphics2D& g) {
        g.DrawCheckerBoard({0, 0, 256, 192}, 8);
        dialog->Draw(g);
    });
    // The colour field: white along its top, red at mid-height on its left edge.
    const v::Rectangle<float> field = dialog->GetColorField()->GetFrame();
    const int fx = 38 + static_cast<int>(field.x);
    const int fy = 2 + static_cast<int>(field.y);
    const g2dtest::Pixel top = scene.At(fx + 2, fy + 1);
    EXPECT_GT(top.g, 200);
    const g2dtest::Pixel left = scene.At(fx + 1, fy + static_cast<int>(field.h / 2));
    EXPECT_GT(left.r, 180);
    EXPECT_LT(left.g, 90);
    EXPECT_EQ(dialog->GetHexField()->GetText(), "3399FFBF");
}

} // namespace
