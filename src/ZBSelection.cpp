/*
 * Keeps the selected controls free of nulls and duplicates, and fires after the list is updated,
 * so handlers see the new selection.
 */
#include "ZBSelection.h"

#include <algorithm>

ZBSelection::~ZBSelection() {
    mControls.clear();
}

void ZBSelection::Add(const ZBControl::Ptr& control) {
    if (control.isNull() || std::find(mControls.begin(), mControls.end(), control) != mControls.end())
        return;
    mControls.push_back(control);
    Notify(this);
}

void ZBSelection::Clear() {
    mControls.clear();
    Notify(this);
}
