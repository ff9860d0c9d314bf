/*
 * Checks v::NotificationQueue: who receives a posted notification, in which order, when it is
 * released, and how posting behaves across threads. Handlers join a listener object to one of its
 * methods and write to a shared log, which the tests compare with literal lists. A global counter
 * of destructions, reset for each fixture test, shows that each posted notification is released
 * once, whether delivered, dropped or cleared. Posting hands the reference to the queue, and
 * handlers run on the thread that calls Dispatch(). The helper that blocks the queue from another
 * thread must end before that queue is used again.
 */
#include "v_settings/v_NotificationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts destructions, so each test can check that every reference was released exactly once.
std::atomic<int> gDeaths{0};

struct Tracked : v::Notification {
    explicit Tracked(int id = 0) : id(id) {}
    ~Tracked() override { ++gDeaths; }
    int id;
};

// Inherits only the constructors, and serves to show delivery to handlers of the base type.
struct DerivedTracked : Tracked {
    using Tracked::Tracked;
};

// Writes one log entry for each call. With a queue set, it also answers low ids by posting again
// from inside the handler.
struct Listener {
    std::vector<std::string>* log;
    std::string name;
    v::NotificationQueue* queue = nullptr;
    int repostBelow = 0;

    void OnTracked(Tracked* n) {
        log->push_back(name + ":" + std::to_string(n->id));
        // The new id is higher by 10, so with repostBelow at 10 the id 1 leads to 11, which posts
        // nothing more, and the chain ends.
        if (queue != nullptr && n->id < repostBelow)
            queue->Post(new Tracked(n->id + 10));
    }
    void OnConfig(v::ConfigNotification* n) { log->push_back(name + ":config:" + n->GetKey()); }
};

using TrackedHandler = v::NotificationHandler<Listener, Tracked>;

class NotificationQueueTest : public ::testing::Test {
protected:
    // The counter is global and would otherwise carry the deaths of the test before.
    void SetUp() override { gDeaths = 0; }
    std::vector<std::string> log;
};

TEST_F(NotificationQueueTest, PostedWithoutHandlersIsReleasedAtDispatch) {
    v::NotificationQueue queue;
    queue.Post(new Tracked(1));
    queue.Post(new Tracked(2));
    EXPECT_EQ(queue.GetSize(), 2u);
    // Without handlers the notifications still wait, and are released by the dispatch and not by
    // the post.
    EXPECT_EQ(gDeaths, 0);
    queue.Dispatch();
    EXPECT_EQ(gDeaths, 2);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST_F(NotificationQueueTest, EveryHandlerSeesEveryNotificationOfItsType) {
    v::NotificationQueue queue;
    Listener a{&log, "a"}, b{&log, "b"};
    queue.AddHandler(TrackedHandler(&a, &Listener::OnTracked));
    queue.AddHandler(v::NotificationHandler<Listener, v::ConfigNotification>(&b, &Listener::OnConfig));
    queue.AddHandler(TrackedHandler(&b, &Listener::OnTracked));
    queue.AddHandler(TrackedHandler(&a, &Listener::OnTracked)); // registered twice: called twice
    EXPECT_EQ(queue.CountHandlers(), 4u);
    queue.Post(new Tracked(1));
    queue.Post(new v::ConfigNotification("general.debug"));
    queue.Post(new DerivedTracked(2)); // a handler of a base type also takes derived types
    queue.Dispatch();
    // Notifications are taken in the order posted, and for each one the handlers run in the order
    // registered. That is why id 1 gives a, b, a before the config entry appears.
    EXPECT_EQ(log,
              (std::vector<std::string>{"a:1", "b:1", "a:1", "b:config:general.debug", "a:2", "b:2", "a:2"}));
    // Three notifications were posted, but the config one is not a Tracked and does not count.
    EXPECT_EQ(gDeaths, 2);
}

TEST_F(NotificationQueueTest, RemoveHandlerTakesFirstEqualOnly) {
    v::NotificationQueue queue;
    Listener a{&log, "a"};
    queue.AddHandler(TrackedHandler(&a, &Listener::OnTracked));
    queue.AddHandler(TrackedHandler(&a, &Listener::OnTracked));
    queue.RemoveHandler(TrackedHandler(&a, &Listener::OnTracked));
    // No such handler is registered, so this must change nothing: of the two equal ones, the call
    // before took one and one is left.
    queue.RemoveHandler(v::NotificationHandler<Listener, v::ConfigNotification>(&a, &Listener::OnConfig));
    EXPECT_EQ(queue.CountHandlers(), 1u);
    queue.Post(new Tracked(3));
    queue.Dispatch();
    EXPECT_EQ(log, (std::vector<std::string>{"a:3"}));
    queue.RemoveAllHandlers();
    EXPECT_EQ(queue.CountHandlers(), 0u);
}

TEST_F(NotificationQueueTest, HandlerWithoutObjectOrOfOtherTypeDoesNothing) {
    TrackedHandler orphan(nullptr, &Listener::OnTracked);
    // These two live on the stack, so they go straight to the handlers. A queue would release them
    // and delete what was not allocated.
    v::ConfigNotification config("k");
    Tracked tracked(1);
    EXPECT_FALSE(orphan.Accepts(&config));
    EXPECT_TRUE(orphan.Accepts(&tracked));
    orphan.Notify(&tracked); // must not call through a null object

    Listener a{&log, "a"};
    TrackedHandler handler(&a, &Listener::OnTracked);
    // Notify() checks the type itself, so a notification of another type is ignored even when
    // Accepts() was not asked.
    handler.Notify(&config);
    EXPECT_TRUE(log.empty());
    std::unique_ptr<v::AbstractNotificationHandler> clone(handler.Clone());
    EXPECT_TRUE(clone->Equals(handler));
    // The type and the method are the same and only the object differs, so the object takes part
    // in the comparison.
    EXPECT_FALSE(clone->Equals(orphan));
}

TEST_F(NotificationQueueTest, PostFromHandlerIsDeliveredInSameDispatch) {
    v::NotificationQueue queue;
    // Ids below 10 are posted again with 10 added, into the queue that is being dispatched.
    Listener a{&log, "a", &queue, 10};
    queue.AddHandler(TrackedHandler(&a, &Listener::OnTracked));
    queue.Post(new Tracked(1));
    queue.Post(new Tracked(2));
    queue.Dispatch();
    // The new notifications join the end of the queue, so 11 comes after the 2 that was already
    // waiting.
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:2", "a:11", "a:12"}));
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(gDeaths, 4);
}

TEST_F(NotificationQueueTest, ClearAndDestructionReleaseUndelivered) {
    {
        v::NotificationQueue queue;
        queue.Post(new Tracked(1));
        queue.Clear();
        // Clear() releases at once and does not wait for a dispatch.
        EXPECT_EQ(gDeaths, 1);
        queue.Post(new Tracked(2));
        queue.Post(new Tracked(3));
    }
    EXPECT_EQ(gDeaths, 3);
}

// Holds a queue's lock on another thread until told to let go.
class LockHolder {
public:
    explicit LockHolder(v::NotificationQueue& queue)
        : mThread([this, &queue] {
              // Taken before mHeld is set, so whoever sees the flag knows that the queue is
              // locked.
              std::lock_guard<std::recursive_mutex> hold(queue.GetLock());
              std::unique_lock<std::mutex> lock(mMutex);
              mHeld = true;
              mChanged.notify_all();
              // Waiting gives up mMutex, so the other side can set mRelease, but the queue's own
              // lock stays held all the while.
              mChanged.wait(lock, [this] { return mRelease; });
          }) {
        std::unique_lock<std::mutex> lock(mMutex);
        // The constructor returns only once the lock is held. The flag also covers a thread that
        // gave its notice before this wait began.
        mChanged.wait(lock, [this] { return mHeld; });
    }
    ~LockHolder() {
        {
            // The flag changes under the mutex, so the waiting thread cannot test it and then miss
            // the notice before it sleeps.
            std::lock_guard<std::mutex> lock(mMutex);
            mRelease = true;
        }
        mChanged.notify_all();
        // Joining here ensures that the queue is free again and that the thread no longer uses the
        // members about to be destroyed.
        mThread.join();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mHeld = false;
    bool mRelease = false;
    // Declared last, because the thread starts at once and uses the mutex, the condition and the
    // flags above, which must exist by then.
    std::thread mThread;
};

// A lock that this thread already holds does not count as busy, because it is recursive. Only a
// lock held by another thread can make the post fail.
TEST_F(NotificationQueueTest, PostWithTimeoutOutcomes) {
    struct Case {
        const char* what;
        bool heldByOtherThread;
        bool heldByThisThread;
        long timeout;
        bool posted;
    };
    const Case cases[] = {
        {"free lock", false, false, 100, true},
        {"free lock, zero time", false, false, 0, true},
        {"held by this thread (recursive)", false, true, 0, true},
        {"held elsewhere longer than the time-out", true, false, 30, false},
        {"held elsewhere, zero time", true, false, 0, false},
    };
    for (const auto& c : cases) {
        gDeaths = 0;
        v::NotificationQueue queue;
        Listener a{&log, "a"};
        queue.AddHandler(TrackedHandler(&a, &Listener::OnTracked));
        bool result;
        {
            std::unique_ptr<LockHolder> holder;
            if (c.heldByOtherThread)
                holder = std::make_unique<LockHolder>(queue);
            // Deferred, so that the lock is taken only in the rows that ask for it and is given
            // back at the end of the block in either case.
            std::unique_lock<std::recursive_mutex> own(queue.GetLock(), std::defer_lock);
            if (c.heldByThisThread)
                own.lock();
            // The queue takes over the notification even when it answers false, so the caller must
            // not release it.
            result = queue.PostWithTimeout(new Tracked(7), c.timeout);
            // A dropped notification is released at once, exactly once.
            EXPECT_EQ(gDeaths, c.posted ? 0 : 1) << c.what;
        }
        EXPECT_EQ(result, c.posted) << c.what;
        // Read after the block, when no other thread holds the lock any more and the size can be
        // asked for without waiting.
        EXPECT_EQ(queue.GetSize(), c.posted ? 1u : 0u) << c.what;
        log.clear();
        queue.Dispatch();
        EXPECT_EQ(log.size(), c.posted ? 1u : 0u) << c.what;
        // The count is 1 in each row: a dropped notification died in the call, a posted one in the
        // dispatch.
        EXPECT_EQ(gDeaths, 1) << c.what;
    }
}

TEST_F(NotificationQueueTest, PostingFromManyThreadsLosesNothing) {
    v::NotificationQueue queue;
    Listener a{&log, "a"};
    queue.AddHandler(TrackedHandler(&a, &Listener::OnTracked));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&queue] {
            for (int i = 0; i < 500; ++i)
                queue.Post(new Tracked(i));
        });
    }
    // These dispatches run while the workers are still posting. The handlers run on this thread
    // alone, so the log needs no lock of its own.
    for (int i = 0; i < 50; ++i)
        queue.Dispatch();
    for (auto& thread : threads)
        thread.join();
    // Takes whatever was posted after the last of the 50 rounds. With the workers joined nothing
    // more can arrive, so 4 times 500 entries must be there.
    queue.Dispatch();
    EXPECT_EQ(log.size(), 2000u);
    EXPECT_EQ(gDeaths, 2000);
}

// A worker posting (with or without a time-out) never waits for a dispatch in progress.
struct BlockingListener {
    v::NotificationQueue* queue = nullptr;
    bool posted = false;
    std::atomic<bool> postedWithoutWaiting{false};
    std::vector<int> seen;
    std::thread worker;

    void OnTracked(Tracked* n) {
        seen.push_back(n->id);
        // Only id 0 starts the worker. The ids 1 and 2 that the worker posts come through this
        // same method and are just recorded.
        if (n->id != 0)
            return;
        // The bound only keeps a faulty build from hanging; the thread is joined after the
        // dispatch.
        std::promise<void> done;
        // Taken before the promise moves into the thread, after which this function has no access
        // to it.
        std::future<void> finished = done.get_future();
        // The lambda is mutable because setting the promise changes its captured copy.
        worker = std::thread([this, done = std::move(done)]() mutable {
            queue->Post(new Tracked(1));
            // With no time to wait, this succeeds only if the lock is free at that moment,
            // although the dispatch is still inside this handler.
            postedWithoutWaiting = queue->PostWithTimeout(new Tracked(2), 0);
            done.set_value();
        });
        // The handler stays here until both posts are through, so a post that waited for the
        // dispatch to end would leave this false after ten seconds.
        posted = finished.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }
};

TEST_F(NotificationQueueTest, PostingNeverWaitsForADispatchInProgress) {
    v::NotificationQueue queue;
    BlockingListener listener;
    listener.queue = &queue;
    queue.AddHandler(
        v::NotificationHandler<BlockingListener, Tracked>(&listener, &BlockingListener::OnTracked));
    queue.Post(new Tracked(0));
    queue.Dispatch();
    // The thread must be joined before the listener goes, since destroying a running std::thread
    // ends the program.
    listener.worker.join();
    queue.Dispatch();
    EXPECT_TRUE(listener.posted);
    EXPECT_TRUE(listener.postedWithoutWaiting);
    // Posted during the dispatch: delivered in order.
    EXPECT_EQ(listener.seen, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(gDeaths, 3);
}

TEST_F(NotificationQueueTest, PropertiesKeepTheirValues) {
    v::RefPtr<v::FileNotification> request(new v::FileNotification(v::FileNotification::SAVE, "a.sndr"));
    // Properties are values stored by name beside the notification's own fields, and are converted
    // when read.
    request->SetProperty("export_xml", true);
    EXPECT_TRUE(request->HasProperty("export_xml"));
    EXPECT_TRUE(request->GetProperty("export_xml").convert<bool>());
    // An absent name gives the default passed in.
    EXPECT_EQ(request->GetProperty("missing", 5).convert<int>(), 5);
    v::RefPtr<v::FileNotification> answer(new v::FileNotification(v::FileNotification::SAVE, "b.sndr"));
    // Hands the whole set of properties from one notification to another, so an answer can carry
    // those of its request.
    answer->SetProperties(request->GetProperties());
    EXPECT_TRUE(answer->GetProperty("export_xml").convert<bool>());
}

} // namespace

namespace {

// A subscription stands for one registration, so two of them for the same listener and method end
// separately.
TEST(NotificationQueueSubscription, DeliversUntilItEndsAndMayOutliveTheQueue) {
    std::vector<std::string> log;
    Listener listener{&log, "l"};
    // Declared outside the block, so that it is still connected when the queue is destroyed.
    v::Subscription outliving;
    {
        v::NotificationQueue queue;
        v::Subscription subscription = queue.Connect(&listener, &Listener::OnTracked);
        outliving = queue.Connect(&listener, &Listener::OnTracked);
        EXPECT_EQ(queue.CountHandlers(), 2u);
        queue.Post(new Tracked(1));
        queue.Dispatch();
        EXPECT_EQ(log, (std::vector<std::string>{"l:1", "l:1"}));
        // Ends one of the two equal registrations, so id 2 is logged once where id 1 was logged
        // twice.
        subscription.Disconnect();
        queue.Post(new Tracked(2));
        queue.Dispatch();
        EXPECT_EQ(log, (std::vector<std::string>{"l:1", "l:1", "l:2"}));
    }
    outliving = v::Subscription(); // the queue is gone; ending touches nothing freed
    EXPECT_FALSE(outliving.IsConnected());
}

} // namespace
