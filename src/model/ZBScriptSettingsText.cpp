/*
 * Maps the two settings between text and number by plain comparisons, with a fixed fallback in
 * each direction instead of an error.
 */
#include "model/ZBScriptSettingsText.h"

#include <Poco/String.h>

int ScriptAccessInvalidFromString(const std::string& text) {
    const std::string upper = Poco::toUpper(text);
    if (upper == "ERROR") {
        return 0;
    }
    if (upper == "IGNORE") {
        return 2;
    }
    return 1;
}

std::string ScriptAccessInvalidToString(int action) {
    if (action == 0) {
        return "ERROR";
    }
    if (action == 2) {
        return "IGNORE";
    }
    return "WARN";
}

// 4000 is not among the results: "EDITOR" is read as any other text and gives 200.
int ScriptRuntimeTimeoutFromString(const std::string& text) {
    return Poco::toUpper(text) == "LONG" ? 2000 : 200;
}

std::string ScriptRuntimeTimeoutToString(int timeoutMs) {
    if (timeoutMs == 2000) {
        return "LONG";
    }
    if (timeoutMs == 4000) {
        return "EDITOR";
    }
    return "SHORT";
}
