/*
 * Builds the picker's checkboxes and keeps their checked states as the one record of the choice,
 * which GetAlignment reads back and OnBoxClicked compares before and after a click to decide
 * whether to notify.
 */
#include "v_gui/v_GUIAlignmentPicker.h"

#include "v_gui/v_GUICheckbox.h"
#include "v_gui/v_GUILayout.h"
#include "v_gui/v_GUIStandardIcon.h"

namespace v {

GUIAlignmentPicker::GUIAlignmentPicker() {
    SetLayout(new GUILayoutStack());
    SetBackgroundColor(ColorRGBA(0.25f, 0.25f, 0.25f, 1.0f));
    SetFlag(GUIViewFlag::SHADING, true);
    for (std::size_t k = 0; k < mBoxes.size(); ++k) {
        auto* box = &Add<GUICheckbox>();
        box->SetFlag(GUIViewFlag::ROUNDED, true);
        box->SetSize(17.0f, 17.0f);
        box->SetFlag(GUIViewFlag::SHADING, false);
        box->SetFixedState(true);
        box->GetIcon()->SetType(GUIStandardIcon::CIRCLE_FILLED);
        box->GetIcon()->SetInsets({1.0f, 1.0f, 1.0f, 1.0f});
        mSubscriptions += box->Changed.Connect(this, &GUIAlignmentPicker::OnBoxClicked);
        mBoxes[k] = box;
    }
    // Boxes run row by row: the remainder gives the column and the quotient the row, both counted
    // from 1. Box 5 gets 5 % 3 + 1 = 3 and 5 / 3 + 1 = 2, so end horizontally and centre
    // vertically.
    for (std::size_t k = 0; k < mBoxes.size(); ++k)
        mBoxes[k]->SetAlignment(static_cast<int32_t>(k % 3) + 1, static_cast<int32_t>(k / 3) + 1);
    // Must follow the loop above, since SetAlignment finds the box by its alignment.
    SetAlignment({GUIAlign::START, GUIAlign::START});
}

GUIAlignmentPicker::~GUIAlignmentPicker() = default;

GUIAlign GUIAlignmentPicker::GetAlignment() const {
    for (GUICheckbox* box : mBoxes) {
        if (box->IsChecked())
            return box->GetAlignment();
    }
    return {GUIAlign::START, GUIAlign::START};
}

void GUIAlignmentPicker::SetAlignment(const GUIAlign& alignment) {
    for (GUICheckbox* box : mBoxes)
        box->SetChecked(box->GetAlignment() == alignment);
}

bool GUIAlignmentPicker::OnBoxClicked(void* sender, VoidEventArg& /*arg*/) {
    const GUIAlign before = GetAlignment();
    for (GUICheckbox* box : mBoxes)
        box->SetChecked(box == sender);
    if (!(GetAlignment() == before)) {
        // Holds a reference during the notification, because a handler may drop the last other
        // one.
        const Ptr self(this, true);
        VoidEventArg arg;
        AlignmentChanged.Notify(this, arg);
    }
    return true;
}

} // namespace v
