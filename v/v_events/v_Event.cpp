/*
 * Holds weak links to events until a flush dispatches them; the lock covers only the entry list
 * and the wake-up callback, and is released before that callback or an event's Dispatch runs.
 */
#include "v_events/v_Event.h"

namespace v {

EventQueue::~EventQueue() {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mEntries.clear();
}

void EventQueue::Add(AbstractEvent* event) {
    if (event == nullptr)
        return;
    auto link = std::make_unique<Link<AbstractEvent>>(event);
    std::function<void()> wakeUp;
    {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        mEntries.push_back(std::move(link));
        // Copied under the lock so that a concurrent SetWakeUp cannot change the callback during
        // the call.
        wakeUp = mWakeUp;
    }
    if (wakeUp)
        wakeUp();
}

void EventQueue::SetWakeUp(std::function<void()> wakeUp) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mWakeUp = std::move(wakeUp);
}

std::size_t EventQueue::Dispatch() {
    std::vector<std::unique_ptr<Link<AbstractEvent>>> entries;
    {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        // Events added while handlers run land in the emptied list and wait for the next flush.
        entries.swap(mEntries);
    }
    std::size_t dispatched = 0;
    for (const auto& link : entries) {
        if (AbstractEvent* event = link->Get()) {
            event->Dispatch();
            ++dispatched;
        }
    }
    return dispatched;
}

size_t EventQueue::GetSize() const {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return mEntries.size();
}

} // namespace v
