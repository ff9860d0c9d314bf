/*
 * Compares the name registries for views and layouts with tables written by hand. Every listed
 * name must be registered, have a factory object of its own and create an object of exactly the
 * listed class, and the registry may hold nothing beyond the table. Views are also looked up the
 * other way, from class to name. A newly registered view or layout therefore needs a row here, or
 * the size check fails.
 */
#include "v/v_graphics2d/v_Graphics2DRecording_testutil.h"

#include <v_base/v_Factory.h>
#include <v_gui/text/v_GUITextArea.h>
#include <v_gui/text/v_GUITextField.h>
#include <v_gui/v_GUIBubbleView.h>
#include <v_gui/v_GUIButton.h>
#include <v_gui/v_GUICheckbox.h>
#include <v_gui/v_GUIColorChooser.h>
#include <v_gui/v_GUIImage.h>
#include <v_gui/v_GUILabel.h>
#include <v_gui/v_GUILayout.h>
#include <v_gui/v_GUIList.h>
#include <v_gui/v_GUIMenu.h>
#include <v_gui/v_GUIMenubar.h>
#include <v_gui/v_GUIPanelList.h>
#include <v_gui/v_GUIPopup.h>
#include <v_gui/v_GUIScrollPanel.h>
#include <v_gui/v_GUISection.h>
#include <v_gui/v_GUISlider.h>
#include <v_gui/v_GUISplitView.h>
#include <v_gui/v_GUIStandardIcon.h>
#include <v_gui/v_GUITabPanel.h>
// The HTML text area joins the table when its file is built in.
#if __has_include(<v_gui/text/v_GUITextAreaHTML.h>)
#include <v_gui/text/v_GUITextAreaHTML.h>
// Ties the table row to the header: without the header the row's typeid would not compile, and the
// sizes would differ if the class registered itself but had no row.
#define SONDRELL_TEST_HAS_TEXT_AREA_HTML 1
#endif

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

namespace {

// The expected class is kept as a type_index, which can be copied into a vector and used as the
// lookup key of the reverse map.
struct Entry {
    const char* name;
    std::type_index type;
};

class FactoriesTest : public g2dtest::RecordingTest {};

TEST_F(FactoriesTest, EveryViewNameMakesItsOwnClass) {
    const std::vector<Entry> views = {
        {"view", typeid(v::GUIView)},
        {"menu", typeid(v::GUIMenu)},
        {"tabPanel", typeid(v::GUITabPanel)},
        {"splitview", typeid(v::GUISplitView)},
        {"button", typeid(v::GUIButton)},
        {"menubar", typeid(v::GUIMenubar)},
        {"scrollPanel", typeid(v::GUIScrollPanel)},
        {"standardIcon", typeid(v::GUIStandardIcon)},
        {"hyperlink", typeid(v::GUIHyperlink)},
        {"checkBox", typeid(v::GUICheckbox)},
        {"label", typeid(v::GUILabel)},
        {"textField", typeid(v::GUITextField)},
        {"section", typeid(v::GUISection)},
        {"textArea", typeid(v::GUITextArea)},
#ifdef SONDRELL_TEST_HAS_TEXT_AREA_HTML
        {"textAreaHTML", typeid(v::GUITextAreaHTML)},
#endif
        {"image", typeid(v::GUIImage)},
        {"popup", typeid(v::GUIPopup)},
        {"list", typeid(v::GUIList)},
        {"scrollbar", typeid(v::GUIScrollbar)},
        {"panelList", typeid(v::GUIPanelList)},
        {"colorChooser", typeid(v::GUIColorChooser)},
        {"bubbleView", typeid(v::GUIBubbleView)},
        {"slider", typeid(v::GUISlider)},
        {"sliderInput", typeid(v::GUISliderInput)},
    };
    auto& factories = v::FactoryRegistry<v::GUIView>::GetFactoriesByName();
    auto& names = v::FactoryRegistry<v::GUIView>::GetNamesByType();
    // The table's names are all different, so equal sizes together with every name being found
    // leave no room for an unlisted registration.
    EXPECT_EQ(factories.size(), views.size());
    std::set<const void*> distinct;
    for (const Entry& entry : views) {
        SCOPED_TRACE(entry.name);
        // Stops the test on a missing name, because the at() calls below would throw.
        ASSERT_EQ(factories.count(entry.name), 1u);
        distinct.insert(factories.at(entry.name));
        v::GUIView* made = factories.at(entry.name)->Create();
        ASSERT_NE(made, nullptr);
        // typeid of the dereferenced pointer gives the class of the object itself, so a factory
        // that makes a base or derived class fails.
        EXPECT_EQ(std::type_index(typeid(*made)), entry.type);
        // The one reference belongs to the caller, and the Release at the end of the loop gives it
        // back.
        EXPECT_EQ(made->GetRefCount(), 1);
        ASSERT_EQ(names.count(entry.type), 1u);
        EXPECT_EQ(names.at(entry.type), entry.name);
        made->Release();
    }
    EXPECT_EQ(distinct.size(), views.size()) << "each name has its own factory";

    v::GUIView* view = factories.at("view")->Create();
    EXPECT_EQ(view->GetFrame(), (v::Rectangle<float>{0, 0, 100, 10}));
    view->Release();
}

TEST_F(FactoriesTest, EveryLayoutNameMakesItsOwnClass) {
    const std::vector<Entry> layouts = {
        {"layout", typeid(v::GUILayout)},           {"stack", typeid(v::GUILayoutStack)},
        {"vertical", typeid(v::GUILayoutVertical)}, {"horizontal", typeid(v::GUILayoutHorizontal)},
        {"grid", typeid(v::GUILayoutGrid)},         {"rows", typeid(v::GUILayoutRows)},
    };
    auto& factories = v::FactoryRegistry<v::GUILayout>::GetFactoriesByName();
    EXPECT_EQ(factories.size(), layouts.size());
    std::set<const void*> distinct;
    for (const Entry& entry : layouts) {
        SCOPED_TRACE(entry.name);
        // Layouts go through the same steps, but without the reference count and the lookup from
        // class to name.
        ASSERT_EQ(factories.count(entry.name), 1u);
        distinct.insert(factories.at(entry.name));
        v::GUILayout* made = factories.at(entry.name)->Create();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(std::type_index(typeid(*made)), entry.type);
        made->Release();
    }
    EXPECT_EQ(distinct.size(), layouts.size());
}

} // namespace
