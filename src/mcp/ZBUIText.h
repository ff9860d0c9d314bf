#pragma once

// The language of the interface texts: one process-wide index (0 English, 1 Japanese) chosen once
// at start-up. Main thread only.

#include <cstdint>

namespace ZBUIText {

/// Selects the language of the index when it is 0 or 1; any other value selects English.
void SetLanguage(int64_t index);
/// 0 English, 1 Japanese.
int GetLanguage();

} // namespace ZBUIText
