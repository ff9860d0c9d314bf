#include "shell/ZBRootView.h"

ZBRootView::ZBRootView() = default;

ZBRootView::~ZBRootView() = default;
