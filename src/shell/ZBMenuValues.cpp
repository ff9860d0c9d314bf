/*
 * Defines the values menu's constructor and destructor, both defaulted.
 */
#include "shell/ZBMenuValues.h"

ZBMenuValues::ZBMenuValues() = default;

ZBMenuValues::~ZBMenuValues() = default;
