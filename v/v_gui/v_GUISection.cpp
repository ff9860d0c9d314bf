/*
 * Builds the fixed view tree of a titled box: a header row holding a label, then a content panel,
 * stacked with a gap of 3. Everything happens in the constructor; afterwards owners reach the
 * parts through getters and add their own views to them.
 */
#include "v_gui/v_GUISection.h"

#include "v_base/v_Factory.h"
#include "v_gui/v_GUILabel.h"
#include "v_gui/v_GUILayout.h"

namespace v {

GUISection::GUISection() {
    SetSizing(GUISizing::DEFAULT, GUISizing::WRAP, 1.0f, 1.0f);
    auto* layout = new GUILayoutVertical();
    layout->SetSpacing(0.0f, 3.0f);
    SetLayout(layout);

    mHeader = &Add<GUIView>();
    mHeader->SetSizing(GUISizing::FILL, GUISizing::WRAP, 1.0f, 1.0f);
    auto* headerLayout = new GUILayoutHorizontal();
    headerLayout->SetPadding({0.0f, 0.0f, 10.0f, 0.0f});
    headerLayout->SetSpacing(5.0f, 0.0f);
    headerLayout->SetDefaultAlignment({GUIAlign::START, GUIAlign::CENTER});
    mHeader->SetLayout(headerLayout);

    mTitle = &mHeader->Add<GUILabel>();
    mTitle->SetSizing(GUISizing::FILL, GUISizing::FIXED, 1.0f, 1.0f);
    // The label's height mode is FIXED, so this 20 decides it; the width fills the row.
    mTitle->SetHeight(20.0f);
    mTitle->SetText("Section");
    mTitle->SetTextAlignment({GUIAlign::START, GUIAlign::CENTER});
    mTitle->SetShadow(true);
    // Alpha 0 lets whatever lies behind the header show through.
    mTitle->SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));

    mContent = &Add<GUIView>();
    mContent->SetSizing(GUISizing::FILL, GUISizing::WRAP, 1.0f, 1.0f);
    auto* contentLayout = new GUILayoutVertical();
    contentLayout->SetPadding({10.0f, 10.0f, 10.0f, 10.0f});
    contentLayout->SetSpacing(0.0f, 10.0f);
    mContent->SetLayout(contentLayout);
    // One grey serves fill and outline, so the panel shows no separate border.
    const ColorRGBA grey(0.33f, 0.33f, 0.33f, 1.0f);
    mContent->SetBackgroundColor(grey);
    mContent->SetOutlineColor(grey);
    mContent->SetFlag(GUIViewFlag::ROUNDED, true);
}

GUISection::~GUISection() = default;

class sectionViewFactory final : public RegisteredFactory<GUIView, GUISection> {
public:
    sectionViewFactory() : RegisteredFactory("section") {}
};
static sectionViewFactory sSectionFactory;

} // namespace v
