#include "views/ZBAppDialogs.h"

ZBOptionsView::ZBOptionsView() {
    SetTitle("Options");
}

ZBOptionsView::~ZBOptionsView() = default;
