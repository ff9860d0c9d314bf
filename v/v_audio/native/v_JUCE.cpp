/*
 * Runs JUCE's message dispatch loop on a thread of its own, shared by a user count. The first
 * Acquire starts Run on that thread, and the last Release ends the loop, joins the thread and
 * deletes the manager. mLock guards the count, the running flag and the thread handle.
 */
#include "v_audio/native/v_JUCE.h"

#include <condition_variable>

namespace v {

JUCEMessageThread& JUCEMessageThread::GetInstance() {
    static JUCEMessageThread instance;
    return instance;
}

JUCEMessageThread::~JUCEMessageThread() {
    std::unique_lock<std::mutex> lock(mLock);
    if (mUsers > 0) {
        // However many users are left, a count of 1 makes the single Release below do the whole
        // teardown. The lock is dropped first because Release takes the same non-recursive mutex.
        mUsers = 1;
        lock.unlock();
        Release();
    }
}

void JUCEMessageThread::Acquire() {
    std::unique_lock<std::mutex> lock(mLock);
    if (mUsers++ > 0)
        return;
    mRunning = false;
    mThread = std::thread([this] { Run(); });
    mStarted.wait(lock, [this] { return mRunning; });
}

void JUCEMessageThread::Release() {
    std::unique_lock<std::mutex> lock(mLock);
    if (mUsers == 0 || --mUsers > 0)
        return;
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating())
        manager->stopDispatchLoop();
    // Joined through a local handle with the lock released, since Run takes mLock too and would
    // otherwise never finish.
    std::thread thread = std::move(mThread);
    lock.unlock();
    if (thread.joinable())
        thread.join();
    // Deleted only after the loop has ended: stopDispatchLoop still touches the manager after
    // posting the quit message.
    juce::MessageManager::deleteInstance();
    lock.lock();
    mRunning = false;
}

bool JUCEMessageThread::IsRunning() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mRunning;
}

void JUCEMessageThread::Call(const std::function<void()>& work) {
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr) {
        work();
        return;
    }
    // Blocks until the function has run, so the pointer to the caller's work stays valid.
    manager->callFunctionOnMessageThread(
        [](void* data) -> void* {
            (*static_cast<const std::function<void()>*>(data))();
            return nullptr;
        },
        const_cast<std::function<void()>*>(&work));
}

void JUCEMessageThread::Run() {
    juce::Thread::setCurrentThreadName("JUCE Message Thread");
    auto* manager = juce::MessageManager::getInstance();
    manager->setCurrentThreadAsMessageThread();
    {
        std::lock_guard<std::mutex> lock(mLock);
        mRunning = true;
    }
    mStarted.notify_all();
    manager->runDispatchLoop();
}

} // namespace v
