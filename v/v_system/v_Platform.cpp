// The platform services that are the same on every system; the rest lives in
// the platform's back end (native/v_Platform_<SYSTEM>.cpp).

#include "v_system/v_Platform.h"

#include "v_settings/v_Log.h"

#include <Poco/Environment.h>

namespace v {

std::string GetOSArchitecture() {
    return Poco::Environment::osArchitecture();
}

int GetPlatformBits() {
    return static_cast<int>(sizeof(void*) * 8);
}

bool IsReleaseBuild() {
    return true;
}

void PromptForReview() {
    poco_debug(GetLogger("v"), "PromptForReview");
}

void Vibrate() {
    poco_debug(GetLogger("v"), "Vibrate");
}

void SetEditorModeHint(bool /*editorMode*/) {}

} // namespace v
