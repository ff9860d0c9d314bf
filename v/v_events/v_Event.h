#pragma once

#include "v_events/v_Link.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace v {

/// Payload of events that carry nothing.
struct VoidEventArg {};

class EventQueue;

/// Common base of all events, so that a queue can keep weak links to events of any payload type.
class AbstractEvent : public LinkTarget<AbstractEvent> {
public:
    AbstractEvent() = default;
    ~AbstractEvent() override = default;
    /// Delivers the pending items (queued events); called by the queue's flush.
    virtual void Dispatch() = 0;
};

/// A receiver of an event's payloads. Invoke returns true when the payload has been handled, which
/// ends its delivery.
template <class T>
class AbstractEventHandler {
public:
    virtual ~AbstractEventHandler() = default;
    virtual bool Invoke(void* sender, T& payload) const = 0;
    virtual bool Equals(const AbstractEventHandler& other) const = 0;
    virtual AbstractEventHandler* Clone() const = 0;
};

/// An object and one of its member functions.
template <class C, class T>
class EventHandler : public AbstractEventHandler<T> {
public:
    using Method = bool (C::*)(void* sender, T& payload);

    EventHandler(C* object, Method method) : mObject(object), mMethod(method) {}

    bool Invoke(void* sender, T& payload) const override {
        if (mObject == nullptr || mMethod == nullptr)
            return false;
        return (mObject->*mMethod)(sender, payload);
    }
    bool Equals(const AbstractEventHandler<T>& other) const override {
        const auto* handler = dynamic_cast<const EventHandler*>(&other);
        return handler != nullptr && handler->mObject == mObject && handler->mMethod == mMethod;
    }
    AbstractEventHandler<T>* Clone() const override { return new EventHandler(*this); }

    C* GetObject() const { return mObject; }
    Method GetMethod() const { return mMethod; }

private:
    C* mObject;
    Method mMethod;
};

/// Collects events with undelivered items and delivers them when the owning thread flushes it.
class EventQueue;

/// The event queue of the running application object, or none when there is none (a tool, a
/// test without one): events bound to it run on the main thread. Defined with the application
/// object (v_App.cpp).
EventQueue* GetApplicationEventQueue();

class EventQueue {
public:
    EventQueue() = default;
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;
    ~EventQueue();

    /// Appends a link to the event.
    void Add(AbstractEvent* event);
    /// Takes every entry out and dispatches each event that is still alive, in the order they were added;
    /// answers how many were dispatched.
    std::size_t Dispatch();
    /// Number of entries waiting for the next flush (including links emptied by destroyed events).
    size_t GetSize() const;
    /// Called, on the adding thread, after every Add: wakes the thread that flushes the queue.
    void SetWakeUp(std::function<void()> wakeUp);

private:
    mutable std::recursive_mutex mLock;
    std::vector<std::unique_ptr<Link<AbstractEvent>>> mEntries;
    std::function<void()> mWakeUp;
};

/// Multicast event with payload T. Immediate when no queue is set (handlers run inside Notify on the
/// raising thread), otherwise queued: payloads are stored and delivered at the queue's next flush.
///
/// A queued raise never waits for the delivering thread: it takes only the pending list's lock,
/// which delivery holds just to swap the list out, and the handler count is read without a lock.
/// Handlers run under the handler lock, so adding and removing handlers waits for a delivery.
template <class T>
class Event : public AbstractEvent {
public:
    using Handler = AbstractEventHandler<T>;

    Event() = default;
    explicit Event(EventQueue* queue) : mQueue(queue) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event() override {
        std::lock_guard<std::recursive_mutex> guard(mHandlerLock);
        for (auto& entry : mHandlers)
            entry->Destroy();
        mHandlers.clear();
    }

    /// Binds the event to a queue (or none for immediate delivery). Done by the owner before the
    /// event is raised for the first time.
    void SetQueue(EventQueue* queue) {
        std::lock_guard<std::recursive_mutex> guard(mNotifyLock);
        mQueue = queue;
    }
    EventQueue* GetQueue() const { return mQueue; }

    void SetEnabled(bool enabled) { mEnabled.store(enabled); }
    bool IsEnabled() const { return mEnabled.load(); }
    /// True while the event waits in its queue with undelivered items.
    bool IsPending() const { return mPendingFlag.load(); }

    /// Raises the event. With a mutable payload, immediate handlers work on the caller's object.
    void Notify(const void* sender, T& payload) {
        if (IsEnabled() && !EnqueueIfQueued(sender, payload))
            Deliver(sender, payload);
    }
    void Notify(const void* sender, const T& payload) {
        if (IsEnabled() && !EnqueueIfQueued(sender, payload)) {
            T copy(payload);
            Deliver(sender, copy);
        }
    }
    void Notify(const void* sender) requires std::is_default_constructible_v<T> { Notify(sender, T()); }

    /// Registers a clone of the handler unless an equal one is registered.
    void AddHandler(const Handler& handler) { Insert(handler, false); }
    /// Like AddHandler, but the clone runs before every handler already registered.
    void AddHandlerFirst(const Handler& handler) { Insert(handler, true); }
    /// Destroys and removes the first registered handler equal to the given one.
    void RemoveHandler(const Handler& handler) {
        std::lock_guard<std::recursive_mutex> guard(mHandlerLock);
        for (auto it = mHandlers.begin(); it != mHandlers.end(); ++it) {
            if ((*it)->handler->Equals(handler)) {
                (*it)->Destroy();
                mHandlers.erase(it);
                mHandlerCount.store(mHandlers.size(), std::memory_order_release);
                return;
            }
        }
    }
    void RemoveAllHandlers() {
        std::lock_guard<std::recursive_mutex> guard(mHandlerLock);
        for (auto& entry : mHandlers)
            entry->Destroy();
        mHandlers.clear();
        mHandlerCount.store(0, std::memory_order_release);
    }
    bool HasHandler(const Handler& handler) const {
        std::lock_guard<std::recursive_mutex> guard(mHandlerLock);
        for (const auto& entry : mHandlers) {
            if (entry->handler->Equals(handler))
                return true;
        }
        return false;
    }
    /// Lock-free: worker threads ask it before they raise, and must not wait for a delivery.
    size_t CountHandlers() const { return mHandlerCount.load(std::memory_order_acquire); }
    /// The lock held while handlers are registered and while they run.
    std::recursive_mutex& GetHandlerLock() const { return mHandlerLock; }

    void Dispatch() override {
        if (!IsEnabled()) {
            // The queue has dropped its entry; let the next raise register the event again so the
            // kept items are not stranded once the event is enabled.
            std::lock_guard<std::recursive_mutex> guard(mPendingLock);
            mPendingFlag.store(false);
            return;
        }
        std::vector<std::pair<void*, T>> items;
        {
            std::lock_guard<std::recursive_mutex> guard(mPendingLock);
            if (mPending.empty())
                return;
            items.swap(mPending);
            mPendingFlag.store(false);
        }
        std::lock_guard<std::recursive_mutex> guard(mHandlerLock);
        const auto handlers = mHandlers;
        for (auto& item : items)
            Run(handlers, item.first, item.second);
    }

private:
    /// A registered clone. Deliveries work on a copy of the list; an entry removed meanwhile is
    /// marked so that a running delivery skips it.
    struct Entry {
        std::unique_ptr<Handler> handler;
        bool removed = false;
        void Destroy() {
            removed = true;
            handler.reset();
        }
    };
    using EntryList = std::vector<std::shared_ptr<Entry>>;

    void Insert(const Handler& handler, bool first) {
        std::lock_guard<std::recursive_mutex> guard(mHandlerLock);
        for (const auto& entry : mHandlers) {
            if (entry->handler->Equals(handler))
                return;
        }
        auto entry = std::make_shared<Entry>();
        entry->handler.reset(handler.Clone());
        if (first)
            mHandlers.insert(mHandlers.begin(), std::move(entry));
        else
            mHandlers.push_back(std::move(entry));
        mHandlerCount.store(mHandlers.size(), std::memory_order_release);
    }

    /// Stores a copy of the payload when the event is bound to a queue; false when it is immediate.
    /// The notify lock is held only while the queue is read and the payload stored: an immediate
    /// delivery runs without it. Handlers run under the handler lock and may raise their own event,
    /// so the handler lock always comes first; an event switched between queued and immediate while
    /// it runs would otherwise take the two in both orders, on two threads each waiting for the other.
    bool EnqueueIfQueued(const void* sender, const T& payload) {
        std::lock_guard<std::recursive_mutex> notifyGuard(mNotifyLock);
        if (mQueue == nullptr)
            return false;
        std::lock_guard<std::recursive_mutex> guard(mPendingLock);
        mPending.emplace_back(const_cast<void*>(sender), payload);
        if (!mPendingFlag.exchange(true))
            mQueue->Add(this);
        return true;
    }

    void Deliver(const void* sender, T& payload) {
        std::lock_guard<std::recursive_mutex> guard(mHandlerLock);
        const auto handlers = mHandlers;
        Run(handlers, const_cast<void*>(sender), payload);
    }

    static void Run(const EntryList& handlers, void* sender, T& payload) {
        for (const auto& entry : handlers) {
            if (entry->removed)
                continue;
            if (entry->handler->Invoke(sender, payload))
                break;
        }
    }

    EventQueue* mQueue = nullptr;
    EntryList mHandlers;
    std::vector<std::pair<void*, T>> mPending;
    mutable std::recursive_mutex mHandlerLock;
    std::recursive_mutex mPendingLock;
    std::recursive_mutex mNotifyLock;
    std::atomic<size_t> mHandlerCount{0};
    std::atomic<bool> mPendingFlag{false};
    std::atomic<bool> mEnabled{true};
};

} // namespace v
