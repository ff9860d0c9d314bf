#pragma once

// The settings store: a process-wide map from dotted settings keys to typed
// values (bool, signed and unsigned 32-bit integers, double, text). Every
// change of a value posts a ConfigNotification with the key to each registered
// notification queue. The store merges and writes properties files
// ("key: value" lines).

#include <Poco/Dynamic/Var.h>
#include <Poco/Logger.h>
#include <Poco/Types.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace v {

class NotificationQueue;

class Config {
public:
    /// Maps a current key to the name under which older settings files stored it.
    using LegacyMap = std::unordered_map<std::string, std::string>;
    using ValueMap = std::unordered_map<std::string, Poco::Dynamic::Var>;

    Config();
    ~Config();

    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    /// Appends the queue to the receivers of change notifications (duplicates allowed).
    void AddNotificationQueue(NotificationQueue* queue);
    /// Removes the first occurrence of the queue; nothing when it is not registered.
    void RemoveNotificationQueue(NotificationQueue* queue);

    void SetNotificationsEnabled(bool enabled);
    bool GetNotificationsEnabled() const;

    bool HasKey(const std::string& key) const;
    /// Erases the key when present; posts nothing.
    void Remove(const std::string& key);

    /// Typed reads: the default when the key is absent, else the stored value
    /// converted to the requested type. A value that cannot be converted raises
    /// the library's conversion exception.
    bool GetBool(const std::string& key, bool def) const;
    Poco::Int32 GetInt(const std::string& key, Poco::Int32 def) const;
    Poco::UInt32 GetUInt(const std::string& key, Poco::UInt32 def) const;
    double GetDouble(const std::string& key, double def) const;
    std::string GetString(const std::string& key, const std::string& def) const;

    /// The same read for any type the variant converts to, under the store's lock.
    template <typename T>
    T GetValue(const std::string& key, const T& def) const {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        return GetValue<T>(mValues, key, def);
    }

    /// Reads a key of any map from text to Poco::Dynamic::Var (the store's, a
    /// view's or a display's option map) without a lock: the default when the
    /// key is absent, else the value converted to T. An empty value raises
    /// Poco::InvalidAccessException "Can not convert empty value.".
    template <typename T, typename Map>
    static T GetValue(const Map& map, const std::string& key, const T& def) {
        auto it = map.find(key);
        if (it == map.end())
            return def;
        return it->second.template convert<T>();
    }

    /// Typed writes: store the value (replacing value and type) unless the key
    /// already holds an equal value; a change is notified when notifications are on.
    void SetBool(const std::string& key, bool value);
    void SetInt(const std::string& key, Poco::Int32 value);
    void SetUInt(const std::string& key, Poco::UInt32 value);
    void SetDouble(const std::string& key, double value);
    void SetString(const std::string& key, const std::string& value);

    /// Posts one ConfigNotification with the key to every registered queue.
    void NotifyChange(const std::string& key);

    /// Merges a properties file into the keys the store already holds.
    void Load(const std::string& path, const LegacyMap& legacy = {});
    /// Merges properties text ("key: value" lines) the same way.
    void LoadFromString(const std::string& text, const LegacyMap& legacy = {});
    /// Writes every value to a properties file, keys in ascending order, replacing the file whole
    /// (see ReplaceFile). A file that already holds exactly these settings is left as it is (see
    /// ReplaceFileIfChanged). False when it cannot be written; the reason is logged and the old file
    /// kept.
    bool Save(const std::string& path);

private:
    template <typename T>
    void SetValue(const std::string& key, const T& value);

    class PropertyFile;
    void Merge(const PropertyFile& file, const LegacyMap& legacy);

    ValueMap mValues;
    std::vector<NotificationQueue*> mQueues;
    bool mNotificationsEnabled = true;
    mutable std::recursive_mutex mMutex;
    Poco::Logger& mLogger;
};

} // namespace v
