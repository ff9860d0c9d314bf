#include "shell/ZBMenuProperties.h"

ZBMenuProperties::ZBMenuProperties(int /*kind*/) {}

ZBMenuProperties::~ZBMenuProperties() = default;
