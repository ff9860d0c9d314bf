#pragma once

#include "v_events/v_Event.h"
#include "v_settings/v_Notification.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace v {

/// Stores posted notifications until its owner dispatches them to every registered handler.
/// Posting never waits for a dispatch: the posted list's lock is held only to append and to take
/// the next notification out, and handlers run under a lock of their own (recursive, so a handler
/// may post, add or remove handlers).
class NotificationQueue {
public:
    NotificationQueue() = default;
    NotificationQueue(const NotificationQueue&) = delete;
    NotificationQueue& operator=(const NotificationQueue&) = delete;
    /// Releases every notification still posted and destroys the handlers.
    ~NotificationQueue();

    /// Appends the notification; the queue takes over the caller's reference.
    void Post(Notification* notification);
    /// Like Post, but gives up when the lock cannot be taken within the time; the notification is
    /// then released and dropped. Returns whether it was posted.
    bool PostWithTimeout(Notification* notification, long milliseconds);
    /// Delivers every posted notification, in posting order, to every handler in registration order;
    /// answers how many were delivered.
    std::size_t Dispatch();
    /// Delivers the notification now, ahead of the posted ones, to every handler in registration
    /// order, then releases it (the queue takes over the caller's reference): for a command that
    /// must act where it was given among the input, not at the next dispatch.
    void Deliver(Notification* notification);

    /// Connects the object's method to every notification of type N until the subscription ends.
    template <class C, class N>
    [[nodiscard]] Subscription Connect(C* object, void (C::*method)(N*)) {
        return Connect(NotificationHandler<C, N>(object, method));
    }
    [[nodiscard]] Subscription Connect(const AbstractNotificationHandler& handler);

    /// Appends a clone of the handler (equal handlers are not checked for). The framework's own
    /// wiring; views hold Subscriptions instead.
    void AddHandler(const AbstractNotificationHandler& handler);
    /// Destroys and removes the first registered handler equal to the given one.
    void RemoveHandler(const AbstractNotificationHandler& handler);
    void RemoveAllHandlers();
    size_t CountHandlers() const;

    /// Releases every posted notification undelivered.
    void Clear();
    bool IsEmpty() const;
    size_t GetSize() const;

    /// The lock of the posted list (Post, PostWithTimeout and Dispatch take it briefly).
    std::recursive_mutex& GetLock() const { return mLock; }

private:
    /// Takes the oldest posted notification out, or null.
    Notification* TakeNext();

    struct Entry {
        std::unique_ptr<AbstractNotificationHandler> handler;
        bool removed = false;
        void Destroy() {
            removed = true;
            handler.reset();
        }
    };
    /// The handlers, shared with the subscriptions so that one outliving the queue finds the list
    /// still there and empty. Handlers run under its lock.
    struct HandlerList final : SubscriptionSource {
        mutable std::recursive_mutex lock;
        std::vector<std::shared_ptr<Entry>> entries;
        void Disconnect(const void* entry) override;
    };

    Entry* Append(const AbstractNotificationHandler& handler);

    mutable std::recursive_mutex mLock;
    std::deque<Notification*> mPosted;
    std::shared_ptr<HandlerList> mHandlers = std::make_shared<HandlerList>();
};

} // namespace v
