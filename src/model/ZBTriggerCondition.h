#pragma once

#include <cstdint>
#include <map>
#include <string>

/// When a message fires for a change of one of its control's values: on every change, only
/// when the value rises, or only when it falls.
class ZBTriggerCondition {
public:
    enum Type : int32_t {
        ANY = 0,
        RISE = 1,
        FALL = 2,
    };

    /// "ANY", "RISE", "FALL"; any other code gives "ANY".
    static std::string ToString(int32_t condition);
    /// The code of a name in any ASCII letter case; an unknown text gives ANY.
    static Type FromString(const std::string& text);
};

/// The triggers of a message description: value name to condition, in name order (documents and
/// snapshots list them in this order, and the unsaved-changes test compares them byte for byte).
using ZBTriggerMap = std::map<std::string, ZBTriggerCondition::Type>;
