// The test programs of the script API and of the folders above it register the API once, as the
// application does at start.

#include "scriptapi/ZBScriptAPI.h"

namespace {

const bool gScriptAPIInstalled = (ZBInstallScriptAPI(), true);

} // namespace
