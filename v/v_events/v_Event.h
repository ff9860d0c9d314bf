#pragma once

#include "v_events/v_Link.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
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

/// What a connection made by Event::Connect is cut from: an event's list of handlers, which lives as
/// long as the event or the last subscription still holding it.
class SubscriptionSource {
public:
    virtual ~SubscriptionSource() = default;
    /// Removes the handler entry, waiting for a delivery that runs it to end. Nothing when the entry
    /// is gone already.
    virtual void Disconnect(const void* entry) = 0;
};

/// One handler connected to one event, disconnected when the subscription is destroyed, assigned
/// over or told to. It may outlive its event; it never keeps the event alive.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<SubscriptionSource> source, const void* entry)
        : mSource(std::move(source)), mEntry(entry) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& other) noexcept
        : mSource(std::move(other.mSource)), mEntry(std::exchange(other.mEntry, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Disconnect();
            mSource = std::move(other.mSource);
            mEntry = std::exchange(other.mEntry, nullptr);
        }
        return *this;
    }
    ~Subscription() { Disconnect(); }

    /// Once it returns, the handler never runs again.
    void Disconnect() {
        const void* entry = std::exchange(mEntry, nullptr);
        if (auto source = mSource.lock(); source != nullptr && entry != nullptr)
            source->Disconnect(entry);
        mSource.reset();
    }
    /// True until disconnected (the event may have died since).
    bool IsConnected() const { return mEntry != nullptr; }

private:
    std::weak_ptr<SubscriptionSource> mSource;
    const void* mEntry = nullptr;
};

/// The subscriptions an object holds for as long as it listens to something: re-attaching to a new
/// source is one assignment, which disconnects the old ones first.
class Subscriptions {
public:
    Subscriptions() = default;
    template <class... S>
    requires(sizeof...(S) > 0 && (std::is_same_v<S, Subscription> && ...))
        Subscriptions(S&&... items) { // NOLINT(google-explicit-constructor)
        mItems.reserve(sizeof...(S));
        (mItems.push_back(std::move(items)), ...);
    }
    Subscriptions(Subscriptions&&) noexcept = default;
    Subscriptions& operator=(Subscriptions&& other) noexcept {
        if (this != &other) {
            Clear();
            mItems = std::move(other.mItems);
        }
        return *this;
    }
    ~Subscriptions() { Clear(); }

    Subscriptions& operator+=(Subscription item) {
        mItems.push_back(std::move(item));
        return *this;
    }
    /// Disconnects every subscription, the latest first.
    void Clear() {
        while (!mItems.empty())
            mItems.pop_back();
    }
    bool IsEmpty() const { return mItems.empty(); }
    std::size_t GetSize() const { return mItems.size(); }

private:
    std::vector<Subscription> mItems;
};

/// Collects events with undelivered items and delivers them when the owning thread flushes it.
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
        if (HandlerList* list = FoundList())
            list->Clear();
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

    /// Connects the object's method until the subscription ends. Each call connects anew: two
    /// subscriptions of one method deliver twice.
    template <class C>
    [[nodiscard]] Subscription Connect(C* object, bool (C::*method)(void*, T&)) {
        return Subscribe(EventHandler<C, T>(object, method), false);
    }
    /// Connects a function taking (sender, payload), (payload) or nothing; one answering true ends
    /// the payload's delivery, as a handler does.
    template <class F>
    requires(!std::is_base_of_v<Handler, std::decay_t<F>>) [[nodiscard]] Subscription Connect(F&& function) {
        return Subscribe(FunctionHandler(std::forward<F>(function)), false);
    }
    /// Connects a clone of a handler of another kind (one reaching its object through a link).
    [[nodiscard]] Subscription Connect(const Handler& handler) { return Subscribe(handler, false); }
    /// Like Connect, but the handler runs before every handler already connected.
    template <class C>
    [[nodiscard]] Subscription ConnectFirst(C* object, bool (C::*method)(void*, T&)) {
        return Subscribe(EventHandler<C, T>(object, method), true);
    }
    template <class F>
    requires(!std::is_base_of_v<Handler, std::decay_t<F>>) [[nodiscard]] Subscription
        ConnectFirst(F&& function) {
        return Subscribe(FunctionHandler(std::forward<F>(function)), true);
    }

    /// Registers a clone of the handler unless an equal one is registered. The framework's own
    /// wiring; views hold Subscriptions instead.
    void AddHandler(const Handler& handler) { Insert(handler, false); }
    /// Like AddHandler, but the clone runs before every handler already registered.
    void AddHandlerFirst(const Handler& handler) { Insert(handler, true); }
    /// Destroys and removes the first registered handler equal to the given one.
    void RemoveHandler(const Handler& handler) {
        HandlerList* list = FoundList();
        if (list == nullptr)
            return;
        std::lock_guard<std::recursive_mutex> guard(list->lock);
        auto& entries = list->entries;
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if ((*it)->handler->Equals(handler)) {
                (*it)->Destroy();
                entries.erase(it);
                list->Recount();
                return;
            }
        }
    }
    void RemoveAllHandlers() {
        if (HandlerList* list = FoundList())
            list->Clear();
    }
    bool HasHandler(const Handler& handler) const {
        HandlerList* list = FoundList();
        if (list == nullptr)
            return false;
        std::lock_guard<std::recursive_mutex> guard(list->lock);
        for (const auto& entry : list->entries) {
            if (entry->handler->Equals(handler))
                return true;
        }
        return false;
    }
    /// Lock-free: worker threads ask it before they raise, and must not wait for a delivery.
    size_t CountHandlers() const {
        HandlerList* list = FoundList();
        return list == nullptr ? 0 : list->count.load(std::memory_order_acquire);
    }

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
        HandlerList* list = FoundList();
        if (list == nullptr)
            return;
        std::lock_guard<std::recursive_mutex> guard(list->lock);
        const auto handlers = list->entries;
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

    /// The registered handlers, shared with the subscriptions so that one outliving the event finds
    /// the list still there and empty.
    struct HandlerList final : SubscriptionSource {
        mutable std::recursive_mutex lock;
        EntryList entries;
        std::atomic<size_t> count{0};

        void Recount() { count.store(entries.size(), std::memory_order_release); }
        void Clear() {
            std::lock_guard<std::recursive_mutex> guard(lock);
            for (auto& entry : entries)
                entry->Destroy();
            entries.clear();
            Recount();
        }
        void Disconnect(const void* entry) override {
            std::lock_guard<std::recursive_mutex> guard(lock);
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                if (it->get() == entry) {
                    (*it)->Destroy();
                    entries.erase(it);
                    Recount();
                    return;
                }
            }
        }
    };

    /// A function as a handler: equal only to itself, so it is never taken for another.
    class FunctionHandler final : public Handler {
    public:
        template <class F>
        explicit FunctionHandler(F&& function) : mFunction(Adapt(std::forward<F>(function))) {}
        bool Invoke(void* sender, T& payload) const override { return mFunction(sender, payload); }
        bool Equals(const Handler& other) const override { return &other == this; }
        Handler* Clone() const override { return new FunctionHandler(*this); }

    private:
        template <class F>
        static std::function<bool(void*, T&)> Adapt(F&& function) {
            using Fn = std::decay_t<F>;
            if constexpr (std::is_invocable_v<Fn&, void*, T&>) {
                return [f = Fn(std::forward<F>(function))](void* sender, T& payload) mutable {
                    if constexpr (std::is_same_v<std::invoke_result_t<Fn&, void*, T&>, bool>)
                        return f(sender, payload);
                    else
                        return (f(sender, payload), false);
                };
            } else if constexpr (std::is_invocable_v<Fn&, T&>) {
                return [f = Fn(std::forward<F>(function))](void*, T& payload) mutable {
                    if constexpr (std::is_same_v<std::invoke_result_t<Fn&, T&>, bool>)
                        return f(payload);
                    else
                        return (f(payload), false);
                };
            } else {
                static_assert(std::is_invocable_v<Fn&>,
                              "a handler takes (sender, payload), (payload) or nothing");
                return [f = Fn(std::forward<F>(function))](void*, T&) mutable {
                    if constexpr (std::is_same_v<std::invoke_result_t<Fn&>, bool>)
                        return f();
                    else
                        return (f(), false);
                };
            }
        }

        std::function<bool(void*, T&)> mFunction;
    };

    /// The handler list, made when the first handler comes: most events of a document or a view
    /// never get one, and they are made by the ten thousand.
    HandlerList& List() {
        std::call_once(mListMade, [this] {
            mListOwner = std::make_shared<HandlerList>();
            mList.store(mListOwner.get(), std::memory_order_release);
        });
        return *mListOwner;
    }
    /// The handler list, or null while no handler ever came.
    HandlerList* FoundList() const { return mList.load(std::memory_order_acquire); }

    void Insert(const Handler& handler, bool first) {
        HandlerList& list = List();
        std::lock_guard<std::recursive_mutex> guard(list.lock);
        for (const auto& entry : list.entries) {
            if (entry->handler->Equals(handler))
                return;
        }
        Append(list, handler, first);
    }

    static Entry* Append(HandlerList& list, const Handler& handler, bool first) {
        std::lock_guard<std::recursive_mutex> guard(list.lock);
        auto entry = std::make_shared<Entry>();
        entry->handler.reset(handler.Clone());
        Entry* added = entry.get();
        auto& entries = list.entries;
        if (first)
            entries.insert(entries.begin(), std::move(entry));
        else
            entries.push_back(std::move(entry));
        list.Recount();
        return added;
    }

    Subscription Subscribe(const Handler& handler, bool first) {
        HandlerList& list = List();
        return Subscription(std::weak_ptr<SubscriptionSource>(mListOwner), Append(list, handler, first));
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
        // In the queue before it says it waits there: a flush that follows a true IsPending
        // delivers it. The flag changes only under the pending lock.
        if (!mPendingFlag.load()) {
            mQueue->Add(this);
            mPendingFlag.store(true);
        }
        return true;
    }

    void Deliver(const void* sender, T& payload) {
        HandlerList* list = FoundList();
        if (list == nullptr)
            return;
        std::lock_guard<std::recursive_mutex> guard(list->lock);
        const auto handlers = list->entries;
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
    /// Made once (List), then kept until the event dies.
    std::shared_ptr<HandlerList> mListOwner;
    std::atomic<HandlerList*> mList{nullptr};
    std::once_flag mListMade;
    std::vector<std::pair<void*, T>> mPending;
    std::recursive_mutex mPendingLock;
    std::recursive_mutex mNotifyLock;
    std::atomic<bool> mPendingFlag{false};
    std::atomic<bool> mEnabled{true};
};

} // namespace v
