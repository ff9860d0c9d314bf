#include "shell/ZBUpdater.h"

ZBUpdater::ZBUpdater() = default;

ZBUpdater::~ZBUpdater() = default;

void ZBUpdater::Check(bool /*silent*/) {}
