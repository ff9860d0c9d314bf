#include "v_settings/v_NotificationQueue.h"

#include <chrono>
#include <thread>

namespace v {

NotificationQueue::~NotificationQueue() {
    std::lock_guard<std::recursive_mutex> handlerGuard(mHandlerLock);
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
    std::lock_guard<std::recursive_mutex> handlerGuard(mHandlerLock);
    std::size_t dispatched = 0;
    while (Notification* notification = TakeNext()) {
        ++dispatched;
        Deliver(notification);
    }
    return dispatched;
}

void NotificationQueue::Deliver(Notification* notification) {
    if (notification == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> handlerGuard(mHandlerLock);
    // Handlers may add or remove handlers while they run; work on a copy and skip removed ones.
    const auto handlers = mHandlers;
    for (const auto& entry : handlers) {
        if (!entry->removed)
            entry->handler->Notify(notification);
    }
    notification->Release();
}

void NotificationQueue::AddHandler(const AbstractNotificationHandler& handler) {
    auto entry = std::make_shared<Entry>();
    entry->handler.reset(handler.Clone());
    std::lock_guard<std::recursive_mutex> guard(mHandlerLock);
    mHandlers.push_back(std::move(entry));
}

void NotificationQueue::RemoveHandler(const AbstractNotificationHandler& handler) {
    std::lock_guard<std::recursive_mutex> guard(mHandlerLock);
    for (auto it = mHandlers.begin(); it != mHandlers.end(); ++it) {
        if (!(*it)->removed && (*it)->handler->Equals(handler)) {
            (*it)->removed = true;
            (*it)->handler.reset();
            mHandlers.erase(it);
            return;
        }
    }
}

void NotificationQueue::RemoveAllHandlers() {
    std::lock_guard<std::recursive_mutex> guard(mHandlerLock);
    for (auto& entry : mHandlers) {
        entry->removed = true;
        entry->handler.reset();
    }
    mHandlers.clear();
}

size_t NotificationQueue::CountHandlers() const {
    std::lock_guard<std::recursive_mutex> guard(mHandlerLock);
    return mHandlers.size();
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
