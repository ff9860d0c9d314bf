/*
 * Holds posted notifications until Dispatch hands them, oldest first, to the registered handlers.
 * Two recursive locks split the work: mLock guards the posted list, and the lock inside the
 * handler list stays held while handlers run. Code that needs both takes the handler lock first
 * and then mLock, since the reverse order could deadlock against a running Dispatch. The queue
 * owns one reference to each notification it accepts and gives it up after delivery, in Clear, or
 * when a timed post fails.
 */
#include "v_settings/v_NotificationQueue.h"

#include <chrono>
#include <thread>

namespace v {

NotificationQueue::~NotificationQueue() {
    std::lock_guard<std::recursive_mutex> handlerGuard(mHandlers->lock);
    std::lock_guard<std::recursive_mutex> guard(mLock);
    Clear();
    RemoveAllHandlers();
}

void NotificationQueue::Post(Notification* notification) {
    if (notification == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mPosted.push_back(notification);
}

// Polls the lock about every 5 ms and tries at least once, even with a zero or negative time. With
// 12 ms the tries fall near 0, 5, 10 and 15 ms, and the last one gives up. The caller's reference
// is gone whichever result comes back.
bool NotificationQueue::PostWithTimeout(Notification* notification, long milliseconds) {
    if (notification == nullptr)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (mLock.try_lock()) {
            mPosted.push_back(notification);
            mLock.unlock();
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    notification->Release();
    return false;
}

Notification* NotificationQueue::TakeNext() {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (mPosted.empty())
        return nullptr;
    Notification* notification = mPosted.front();
    mPosted.pop_front();
    return notification;
}

std::size_t NotificationQueue::Dispatch() {
    std::lock_guard<std::recursive_mutex> handlerGuard(mHandlers->lock);
    std::size_t dispatched = 0;
    // The list is read afresh each round, so notifications that handlers post while running are
    // delivered and counted by this same call.
    while (Notification* notification = TakeNext()) {
        ++dispatched;
        Deliver(notification);
    }
    return dispatched;
}

void NotificationQueue::Deliver(Notification* notification) {
    if (notification == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> handlerGuard(mHandlers->lock);
    // Handlers may add or remove handlers while they run; work on a copy and skip removed ones.
    const auto handlers = mHandlers->entries;
    // The copied shared pointers keep an erased entry alive, so its flag can still be read. A
    // handler added during the loop is not in the copy and first sees the next notification.
    for (const auto& entry : handlers) {
        if (!entry->removed)
            entry->handler->Notify(notification);
    }
    notification->Release();
}

NotificationQueue::Entry* NotificationQueue::Append(const AbstractNotificationHandler& handler) {
    auto entry = std::make_shared<Entry>();
    entry->handler.reset(handler.Clone());
    // Fetched before the move below leaves entry null. The address also serves as the key by which
    // Disconnect finds the entry.
    Entry* added = entry.get();
    std::lock_guard<std::recursive_mutex> guard(mHandlers->lock);
    mHandlers->entries.push_back(std::move(entry));
    return added;
}

void NotificationQueue::AddHandler(const AbstractNotificationHandler& handler) {
    Append(handler);
}

Subscription NotificationQueue::Connect(const AbstractNotificationHandler& handler) {
    return Subscription(std::weak_ptr<SubscriptionSource>(mHandlers), Append(handler));
}

void NotificationQueue::HandlerList::Disconnect(const void* entry) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // Only addresses are compared, so an entry that was already removed simply matches
        // nothing. Destroy comes before the erase because a delivery in progress learns of the
        // removal from the flag.
        if (it->get() == entry) {
            (*it)->Destroy();
            entries.erase(it);
            return;
        }
    }
}

void NotificationQueue::RemoveHandler(const AbstractNotificationHandler& handler) {
    std::lock_guard<std::recursive_mutex> guard(mHandlers->lock);
    auto& entries = mHandlers->entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!(*it)->removed && (*it)->handler->Equals(handler)) {
            (*it)->Destroy();
            entries.erase(it);
            return;
        }
    }
}

void NotificationQueue::RemoveAllHandlers() {
    std::lock_guard<std::recursive_mutex> guard(mHandlers->lock);
    for (auto& entry : mHandlers->entries)
        entry->Destroy();
    mHandlers->entries.clear();
}

size_t NotificationQueue::CountHandlers() const {
    std::lock_guard<std::recursive_mutex> guard(mHandlers->lock);
    return mHandlers->entries.size();
}

void NotificationQueue::Clear() {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    while (!mPosted.empty()) {
        Notification* notification = mPosted.front();
        mPosted.pop_front();
        notification->Release();
    }
}

bool NotificationQueue::IsEmpty() const {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return mPosted.empty();
}

size_t NotificationQueue::GetSize() const {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return mPosted.size();
}

} // namespace v
