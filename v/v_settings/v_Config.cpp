/*
 * Keeps settings in one mutex-guarded map, each value stored with its type. The public setters all
 * end in the private SetValue, which drops writes that change nothing and otherwise tells the
 * registered queues through NotifyChange. Load and LoadFromString parse properties text and hand
 * it to Merge, which also writes through SetValue, so loaded values notify like any others. Merge
 * fills only keys already held and lets the held value's type choose the parser, so defaults must
 * be set before loading. Save writes the map back as text.
 */
#include "v_settings/v_Config.h"

#include "v_base/v_File.h"
#include "v_settings/v_Log.h"
#include "v_settings/v_NotificationQueue.h"

#include <Poco/AutoPtr.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/NumberParser.h>
#include <Poco/Util/PropertyFileConfiguration.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace v {

// The properties file with the library's parsers of typed values made reachable.
class Config::PropertyFile : public Poco::Util::PropertyFileConfiguration {
public:
    using Poco::Util::AbstractConfiguration::parseBool;
    using Poco::Util::AbstractConfiguration::parseInt;
    using Poco::Util::AbstractConfiguration::parseUInt;

protected:
    ~PropertyFile() override = default;
};

namespace {

// True when a write would change nothing. With Int32 1 stored, SetInt(1) matches, whereas
// SetUInt(1) does not and turns the entry into a UInt32 1.
template <typename T>
bool HoldsEqual(const Poco::Dynamic::Var& current, const T& value) {
    // Only a value of the same type counts as unchanged: a write of another type
    // replaces the value and its type even when the two convert to each other.
    if (current.isEmpty() || current.type() != typeid(T))
        return false;
    return current.extract<T>() == value; // doubles by IEEE equality: NaN never equals
}

std::vector<std::string> SortedKeys(const Config::ValueMap& values) {
    std::vector<std::string> keys;
    keys.reserve(values.size());
    for (const auto& entry : values)
        keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

Config::Config() : mLogger(GetLogger("v.Config")) {}

Config::~Config() = default;

// The pointer is kept but not owned: a queue must be removed before it is destroyed. A queue added
// twice gets each change twice.
void Config::AddNotificationQueue(NotificationQueue* queue) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mQueues.push_back(queue);
}

// Undoes one AddNotificationQueue call, so a queue added twice needs two removals.
void Config::RemoveNotificationQueue(NotificationQueue* queue) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto it = std::find(mQueues.begin(), mQueues.end(), queue);
    if (it != mQueues.end())
        mQueues.erase(it);
}

// Writes made while this is off are stored without notice, and switching it on again does not
// report them later.
void Config::SetNotificationsEnabled(bool enabled) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mNotificationsEnabled = enabled;
}

bool Config::GetNotificationsEnabled() const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mNotificationsEnabled;
}

bool Config::HasKey(const std::string& key) const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mValues.find(key) != mValues.end();
}

// A later Load does not bring the key back, since Merge visits only keys still in the map.
void Config::Remove(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mValues.erase(key);
}

bool Config::GetBool(const std::string& key, bool def) const {
    return GetValue<bool>(key, def);
}

Poco::Int32 Config::GetInt(const std::string& key, Poco::Int32 def) const {
    return GetValue<Poco::Int32>(key, def);
}

Poco::UInt32 Config::GetUInt(const std::string& key, Poco::UInt32 def) const {
    return GetValue<Poco::UInt32>(key, def);
}

double Config::GetDouble(const std::string& key, double def) const {
    return GetValue<double>(key, def);
}

std::string Config::GetString(const std::string& key, const std::string& def) const {
    return GetValue<std::string>(key, def);
}

// Common end of the typed setters and of Merge. Lookup, write and notification happen under one
// lock, so queues are told of changes in the order they were stored. A key not yet present is
// added and notified too.
template <typename T>
void Config::SetValue(const std::string& key, const T& value) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    auto it = mValues.find(key);
    if (it != mValues.end()) {
        if (HoldsEqual(it->second, value))
            return;
        // Assigning to the variant swaps its type as well as its value, and that type later
        // decides how Merge parses the key.
        it->second = value;
    } else {
        mValues.emplace(key, value);
    }
    if (mNotificationsEnabled)
        NotifyChange(key);
}

void Config::SetBool(const std::string& key, bool value) {
    SetValue<bool>(key, value);
}

void Config::SetInt(const std::string& key, Poco::Int32 value) {
    SetValue<Poco::Int32>(key, value);
}

void Config::SetUInt(const std::string& key, Poco::UInt32 value) {
    SetValue<Poco::UInt32>(key, value);
}

void Config::SetDouble(const std::string& key, double value) {
    SetValue<double>(key, value);
}

void Config::SetString(const std::string& key, const std::string& value) {
    SetValue<std::string>(key, value);
}

// Does not look at mNotificationsEnabled; SetValue does that before calling, so a direct call
// posts even while notifications are off.
void Config::NotifyChange(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (NotificationQueue* queue : mQueues) {
        if (queue)
            queue->Post(new ConfigNotification(key));
    }
}

// For a key holding Int32 5, the file text "8" is parsed as Int32, stored and notified; merging
// the same text again finds 8 already there and posts nothing. Keys found only in the file are
// ignored.
void Config::Merge(const PropertyFile& file, const LegacyMap& legacy) {
    // Keys in ascending order, so the change notifications of one merge come in a fixed order.
    std::vector<std::string> keys;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        keys = SortedKeys(mValues);
    }
    for (const std::string& key : keys) {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        auto it = mValues.find(key);
        if (it == mValues.end())
            continue;
        std::string name = key;
        // The current name wins; the legacy name is consulted only when the file lacks the current
        // one. With neither present the held value stays.
        if (!file.hasProperty(name)) {
            auto old = legacy.find(key);
            if (old == legacy.end() || !file.hasProperty(old->second))
                continue;
            name = old->second;
        }
        // Exceptions are caught per key, so one unreadable value is logged, keeps its old content
        // and does not stop the keys after it.
        try {
            // Values are taken as written: "${...}" in a text is not expanded.
            const std::string raw = file.getRawString(name);
            const std::type_info& type = it->second.type();
            if (it->second.isEmpty())
                continue;
            // Exact types are tested before isNumeric, because both integer types are numeric too
            // and would otherwise be turned into doubles.
            if (type == typeid(bool))
                SetValue<bool>(key, PropertyFile::parseBool(raw));
            else if (type == typeid(std::string))
                SetValue<std::string>(key, raw);
            else if (type == typeid(Poco::Int32))
                SetValue<Poco::Int32>(key, PropertyFile::parseInt(raw));
            else if (type == typeid(Poco::UInt32))
                SetValue<Poco::UInt32>(key, PropertyFile::parseUInt(raw));
            else if (it->second.isNumeric())
                SetValue<double>(key, Poco::NumberParser::parseFloat(raw));
        } catch (const Poco::Exception& e) {
            poco_error_f2(mLogger, "Processing Config: FAILED: '%s': %s", name, e.displayText());
        } catch (const std::exception& e) {
            poco_error_f2(mLogger, "Processing Config: FAILED: '%s': %s", name, std::string(e.what()));
        }
    }
}

void Config::Load(const std::string& path, const LegacyMap& legacy) {
    // Held from the file check to the end of the merge, so other threads cannot read a half-loaded
    // store. Merge and SetValue lock again on the same thread, which only a recursive mutex
    // allows.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    poco_notice_f1(mLogger, "Loading Config: '%s'...", path);
    if (!Poco::File(path).exists()) {
        poco_notice(mLogger, "File does not exist... bailing!");
        return;
    }
    try {
        // Read whole before parsing: the parser loops until end of file and
        // would never get there on a stream that fails (a folder, say).
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        if (!in || !(text << in.rdbuf()) || in.bad())
            throw Poco::OpenFileException(path);
        std::istringstream parsed(text.str());
        Poco::AutoPtr<PropertyFile> file(new PropertyFile);
        file->load(parsed);
        Merge(*file, legacy);
        poco_notice(mLogger, "Loading Config: DONE!");
    } catch (const Poco::Exception& e) {
        poco_error_f2(mLogger, "Loading Config: FAILED: '%s': %s", path, e.displayText());
    } catch (const std::exception& e) {
        poco_error_f2(mLogger, "Loading Config: FAILED: '%s': %s", path, std::string(e.what()));
    }
}

void Config::LoadFromString(const std::string& text, const LegacyMap& legacy) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    poco_notice(mLogger, "Loading Config from string: ...");
    try {
        std::istringstream in(text);
        Poco::AutoPtr<PropertyFile> file(new PropertyFile);
        // The whole text is parsed before Merge touches the store, so a parse failure changes
        // nothing.
        file->load(in);
        Merge(*file, legacy);
        poco_notice(mLogger, "Loading Config from string: DONE!");
    } catch (const Poco::Exception& e) {
        poco_error_f1(mLogger, "Loading Config from string: FAILED: '%s'", e.displayText());
    } catch (const std::exception& e) {
        poco_error_f1(mLogger, "Loading Config from string: FAILED: '%s'", std::string(e.what()));
    }
}

bool Config::Save(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    poco_notice_f1(mLogger, "Saving Config: '%s'...", path);
    std::string reason;
    try {
        // Collects the values in its own sorted map, which gives the file its key order whatever
        // order mValues yields.
        Poco::AutoPtr<Poco::Util::PropertyFileConfiguration> file(new Poco::Util::PropertyFileConfiguration);
        for (const auto& [key, value] : mValues) {
            if (value.isEmpty())
                continue;
            // The type itself is not written: Int32 7 and UInt32 7 both become "7", and on loading
            // Merge takes the type from the value held then.
            const std::type_info& type = value.type();
            if (type == typeid(bool))
                file->setBool(key, value.extract<bool>());
            else if (type == typeid(std::string))
                file->setString(key, value.extract<std::string>());
            else if (type == typeid(Poco::Int32))
                file->setInt(key, value.extract<Poco::Int32>());
            else if (type == typeid(Poco::UInt32))
                file->setUInt(key, value.extract<Poco::UInt32>());
            else if (type == typeid(double))
                file->setDouble(key, value.extract<double>());
        }
        std::ostringstream text;
        file->save(text);
        // The old file stays whole until the new one is complete; a file that already holds these
        // settings is left as it is.
        if (ReplaceFileIfChanged(path, text.str(), reason)) {
            poco_notice(mLogger, "Saving Config: DONE!");
            return true;
        }
    } catch (const Poco::Exception& e) {
        reason = e.displayText();
    } catch (const std::exception& e) {
        reason = e.what();
    }
    poco_error_f2(mLogger, "Saving Config: FAILED: '%s': %s", path, reason);
    return false;
}

} // namespace v
