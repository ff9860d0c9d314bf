#include "panels/ZBEditorPanelBase.h"

#include "editor/ZBEditorDocumentView.h"
#include "v_gui/v_GUIPropertyRows.h"

#include <utility>

ZBEditorPanelBase::ZBEditorPanelBase(ZBDocumentViewSource source) : mSource(std::move(source)) {}

ZBEditorPanelBase::~ZBEditorPanelBase() {
    for (const auto& unbind : mUnbinds)
        unbind();
}

ZBEditorDocumentView* ZBEditorPanelBase::ActiveView() const {
    return mSource ? mSource() : nullptr;
}

ZBDocument* ZBEditorPanelBase::ActiveDocument() const {
    ZBEditorDocumentView* view = ActiveView();
    return view != nullptr ? view->GetDocument() : nullptr;
}

v::GUIStepper<int>* ZBEditorPanelBase::AddStepperRow(const std::string& label, int minimum, int maximum) {
    auto* stepper = new v::GUIStepper<int>();
    stepper->SetMin(minimum);
    stepper->SetValue(stepper->GetValue());
    stepper->SetMax(maximum);
    stepper->SetValue(stepper->GetValue());
    stepper->SetStep(1);
    v::GUIPropertyRows::AddRow(this, label, stepper);
    return stepper;
}
