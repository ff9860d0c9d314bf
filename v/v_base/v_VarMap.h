#pragma once

#include <Poco/Dynamic/Var.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace v {

/// A map from text to dynamic values. It has no lock of its own: its owner guards it.
/// The readers convert the stored value to their type and answer the default only when
/// the key is absent; a key holding an empty value raises Poco's
/// "Can not convert empty value." (Poco::InvalidAccessException), and a value that
/// does not convert raises the library's conversion error.
class VarMap : public std::unordered_map<std::string, Poco::Dynamic::Var> {
public:
    using std::unordered_map<std::string, Poco::Dynamic::Var>::unordered_map;

    bool Has(const std::string& key) const { return find(key) != end(); }

    void Set(const std::string& key, const Poco::Dynamic::Var& value) { (*this)[key] = value; }

    template <typename T>
    T Get(const std::string& key, const T& def) const {
        const auto it = find(key);
        if (it == end()) {
            return def;
        }
        return it->second.convert<T>();
    }

    std::string GetString(const std::string& key, const std::string& def = std::string()) const {
        return Get<std::string>(key, def);
    }
    bool GetBool(const std::string& key, bool def = false) const { return Get<bool>(key, def); }
    /// The same reading for any map of this kind, such as a view's property map.
    static bool GetBool(const std::unordered_map<std::string, Poco::Dynamic::Var>& map,
                        const std::string& key, bool def) {
        const auto it = map.find(key);
        return it == map.end() ? def : it->second.convert<bool>();
    }
    int GetInt(const std::string& key, int def = 0) const { return Get<int>(key, def); }
    std::int64_t GetInt64(const std::string& key, std::int64_t def = 0) const {
        return Get<Poco::Int64>(key, def);
    }
    double GetDouble(const std::string& key, double def = 0.0) const { return Get<double>(key, def); }
};

} // namespace v
