#pragma once

#include "v_base/v_RefCounted.h"

#include <Poco/Dynamic/Var.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace v {

/// A posted command or state change. Carries a free-form property map beside the fields of its type.
class Notification : public RefCounted {
public:
    using PropertyMap = std::unordered_map<std::string, Poco::Dynamic::Var>;

    Notification() = default;
    ~Notification() override = default;

    PropertyMap& GetProperties() { return mProperties; }
    const PropertyMap& GetProperties() const { return mProperties; }
    void SetProperties(const PropertyMap& properties) { mProperties = properties; }
    void SetProperty(const std::string& key, const Poco::Dynamic::Var& value) { mProperties[key] = value; }
    bool HasProperty(const std::string& key) const { return mProperties.count(key) != 0; }
    /// The value of the key, or the default when the key is absent.
    Poco::Dynamic::Var GetProperty(const std::string& key, const Poco::Dynamic::Var& def = {}) const;

private:
    PropertyMap mProperties;
};

class AboutNotification : public Notification {};

class PreferencesNotification : public Notification {
public:
    explicit PreferencesNotification(const std::string& text = std::string()) : mText(text) {}
    const std::string& GetText() const { return mText; }

private:
    std::string mText;
};

class NewNotification : public Notification {};
class UndoNotification : public Notification {};
class RedoNotification : public Notification {};
class SelectNotification : public Notification {};
class SelectAllNotification : public Notification {};
class DeleteNotification : public Notification {};
class HelpNotification : public Notification {};

/// A file request or answer. Actions: 0 open, 1 close, 2 save, 3 save as.
class FileNotification : public Notification {
public:
    enum Action : int32_t { OPEN = 0, CLOSE = 1, SAVE = 2, SAVE_AS = 3 };

    FileNotification(int32_t action = OPEN, const std::string& path = std::string())
        : mAction(action), mPath(path) {}
    int32_t GetAction() const { return mAction; }
    const std::string& GetPath() const { return mPath; }

private:
    int32_t mAction;
    std::string mPath;
};

/// A clipboard action with its text. Actions: 0 copy, 1 paste, 2 cut.
class ClipboardNotification : public Notification {
public:
    enum Action : int32_t { COPY = 0, PASTE = 1, CUT = 2 };

    ClipboardNotification(int32_t action = COPY, const std::string& text = std::string())
        : mAction(action), mText(text) {}
    int32_t GetAction() const { return mAction; }
    const std::string& GetText() const { return mText; }

private:
    int32_t mAction;
    std::string mText;
};

/// Posted after a settings key changed; carries the key only.
class ConfigNotification : public Notification {
public:
    explicit ConfigNotification(const std::string& key = std::string()) : mKey(key) {}
    const std::string& GetKey() const { return mKey; }

private:
    std::string mKey;
};

/// Kind 1 asks to quit now; kind 0 withdraws a quit request.
class QuitNotification : public Notification {
public:
    explicit QuitNotification(int32_t kind = 1) : mKind(kind) {}
    int32_t GetKind() const { return mKind; }

private:
    int32_t mKind;
};

/// A contact request with a text added to it.
class ContactNotification : public Notification {
public:
    explicit ContactNotification(const std::string& text = std::string()) : mText(text) {}
    const std::string& GetText() const { return mText; }

private:
    std::string mText;
};

/// A receiver of notifications: each handler sees every dispatched notification and passes on those
/// of its own type.
class AbstractNotificationHandler {
public:
    virtual ~AbstractNotificationHandler() = default;
    /// True when the notification is of the handler's type or derives from it.
    virtual bool Accepts(Notification* notification) const = 0;
    virtual void Notify(Notification* notification) const = 0;
    virtual bool Equals(const AbstractNotificationHandler& other) const = 0;
    virtual AbstractNotificationHandler* Clone() const = 0;
};

/// An object and one of its member functions taking an N.
template <class C, class N>
class NotificationHandler : public AbstractNotificationHandler {
public:
    using Method = void (C::*)(N* notification);

    NotificationHandler(C* object, Method method) : mObject(object), mMethod(method) {}

    bool Accepts(Notification* notification) const override {
        return dynamic_cast<N*>(notification) != nullptr;
    }
    void Notify(Notification* notification) const override {
        if (mObject == nullptr || mMethod == nullptr)
            return;
        if (N* typed = dynamic_cast<N*>(notification))
            (mObject->*mMethod)(typed);
    }
    bool Equals(const AbstractNotificationHandler& other) const override {
        const auto* handler = dynamic_cast<const NotificationHandler*>(&other);
        return handler != nullptr && handler->mObject == mObject && handler->mMethod == mMethod;
    }
    AbstractNotificationHandler* Clone() const override { return new NotificationHandler(*this); }

    C* GetObject() const { return mObject; }
    Method GetMethod() const { return mMethod; }

private:
    C* mObject;
    Method mMethod;
};

} // namespace v
