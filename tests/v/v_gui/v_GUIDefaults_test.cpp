#include "v_gui/v_GUIDefaults.h"

#include "v_graphics2d/v_Graphics2D.h"
#include "v_gui/v_GUIBubbleView.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUIList.h"

#include <gtest/gtest.h>

namespace {

// Text views start on the built-in face at size 12 until the application installs its own font.
TEST(GUIDefaults, TextViewsStartOnTheBuiltInFaceAtSizeTwelve) {
    EXPECT_EQ(v::GUIDefaultFont, 1);
    EXPECT_EQ(v::GUIDefaultFontSize, 12);
}

// The toolkit's light grey draws as the bytes 181, not as the framework's 0.75 grey (191).
TEST(GUIDefaults, LightGreyOfTheMarksDrawsAs181) {
    EXPECT_EQ(v::Graphics2D::ToBytes(v::GUILightGray), (v::Graphics2D::Color8{181, 181, 181, 255}));
    EXPECT_EQ(v::Graphics2D::ToBytes(v::ColorRGBA::lightGray), (v::Graphics2D::Color8{191, 191, 191, 255}));
}

// The bubbles and the list's sort arrow are drawn in the toolkit's light grey, the bytes 181.
TEST(GUIDefaults, TheMarksAreDrawnInTheToolkitsLightGrey) {
    v::RefPtr<v::GUIBubbleView> bubbles(new v::GUIBubbleView());
    bubbles->SetBubbles({"one"});
    v::RefPtr<v::GUIList> list(new v::GUIList());
    list->AddColumn("Name", true);
    const struct {
        const char* what;
        v::ColorRGBA colour;
    } marks[] = {
        {"bubble background", bubbles->GetBubble(0)->GetBackgroundColor()},
        {"bubble resting colour", bubbles->GetBubble(0)->Properties.at("bg").extract<v::ColorRGBA>()},
        {"sort arrow", list->GetColumn(0)->FindView("button")->FindView("icon")->GetForegroundColor()},
    };
    for (const auto& mark : marks)
        EXPECT_EQ(v::Graphics2D::ToBytes(mark.colour), (v::Graphics2D::Color8{181, 181, 181, 255}))
            << mark.what;
}

} // namespace
