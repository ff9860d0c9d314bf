/*
 * Gives property sections their way to the active document and the widgets they have in common.
 * The view is asked from the source on every call and the document from that view, so neither is
 * cached here and both may be null. Stepper rows go through one range setter, and a pair comes
 * back unparented for the caller to fill and place in a row.
 */
#include "panels/ZBEditorPanelBase.h"

#include "editor/ZBEditorDocumentView.h"
#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIPropertyRows.h"
#include "v_gui/v_GUIStandardIcon.h"

#include <utility>

namespace {

// The check box of a row of two widgets.
constexpr float kCheckWidth = 24.0f;

} // namespace

ZBEditorPanelBase::ZBEditorPanelBase(ZBDocumentViewSource source) : mSource(std::move(source)) {}

ZBEditorPanelBase::~ZBEditorPanelBase() = default;

ZBEditorDocumentView* ZBEditorPanelBase::ActiveView() const {
    return mSource ? mSource() : nullptr;
}

ZBDocument* ZBEditorPanelBase::ActiveDocument() const {
    ZBEditorDocumentView* view = ActiveView();
    return view != nullptr ? view->GetDocument() : nullptr;
}

v::GUIStepper<int>* ZBEditorPanelBase::NewStepper(int minimum, int maximum) {
    auto* stepper = new v::GUIStepper<int>();
    SetRange(*stepper, minimum, maximum);
    return stepper;
}

void ZBEditorPanelBase::SetRange(v::GUIStepper<int>& stepper, int minimum, int maximum) {
    stepper.SetMin(minimum);
    // Writing the value back after each bound clamps it at once: a shown 12 given the range 0 to
    // 10 passes the minimum unchanged and becomes 10 after the maximum.
    stepper.SetValue(stepper.GetValue());
    stepper.SetMax(maximum);
    stepper.SetValue(stepper.GetValue());
    stepper.SetStep(1);
}

v::GUIStepper<int>* ZBEditorPanelBase::AddStepperRow(const std::string& label, int minimum, int maximum) {
    v::GUIStepper<int>* stepper = NewStepper(minimum, maximum);
    v::GUIPropertyRows::AddRow(this, label, stepper);
    return stepper;
}

v::GUIView* ZBEditorPanelBase::NewPair(v::GUICheckbox** box) {
    auto* pair = new v::GUIView();
    auto* layout = new v::GUILayoutHorizontal();
    layout->SetDefaultSizing({v::GUISizing::FILL, v::GUISizing::FILL, 1.0f, 1.0f});
    layout->SetSpacing(1.0f, 0.0f);
    pair->SetLayout(layout);
    if (box != nullptr) {
        // The pair is not linked yet: the width is an unscaled one either way.
        auto& check = pair->Add<v::GUICheckbox>();
        // Overrides the layout's FILL default for the width, so the box keeps its fixed size and
        // the widget added next gets the remainder.
        check.SetSizing(v::GUISizing::FIXED, v::GUISizing::FILL, 1.0f, 1.0f);
        check.SetWidth(kCheckWidth);
        check.GetIcon()->SetInsets({1.5f, 1.5f, 1.5f, 1.5f});
        *box = &check;
    }
    return pair;
}
