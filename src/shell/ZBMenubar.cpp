#include "shell/ZBMenubar.h"

ZBMenubar::ZBMenubar() = default;

ZBMenubar::~ZBMenubar() = default;

void ZBMenubar::LoadRecentFiles() {}

void ZBMenubar::SaveRecentFiles() {}

void ZBMenubar::AddRecentFile(const std::string& /*path*/) {}
