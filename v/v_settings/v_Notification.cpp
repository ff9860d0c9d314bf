/*
 * Looks up a notification's property; a stored empty value counts as present.
 */
#include "v_settings/v_Notification.h"

namespace v {

Poco::Dynamic::Var Notification::GetProperty(const std::string& key, const Poco::Dynamic::Var& def) const {
    auto it = mProperties.find(key);
    return it != mProperties.end() ? it->second : def;
}

} // namespace v
