// What every benchmark program sets up before its first benchmark, as the program does at start
// (app/main.cpp): the figures of a large document are then the program's.

#include "v_system/v_Platform.h"

namespace {

const bool kFreedMemoryRetained = (v::RetainFreedMemory(), true);

} // namespace
