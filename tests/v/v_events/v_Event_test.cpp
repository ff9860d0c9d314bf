#include "v_events/v_Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A receiver that records what it saw and answers as configured.
struct Recorder {
    std::string name;
    std::vector<std::string>* log;
    std::vector<int> stopOn; // payloads it reports as handled
    int add = 0;             // added to the payload before passing it on

    Recorder() = default;
    Recorder(std::string n, std::vector<std::string>* l, std::vector<int> stop = {}, int plus = 0)
        : name(std::move(n)), log(l), stopOn(std::move(stop)), add(plus) {}

    bool OnInt(void* /*sender*/, int& payload) {
        log->push_back(name + ":" + std::to_string(payload));
        payload += add;
        for (int value : stopOn) {
            if (value == payload - add)
                return true;
        }
        return false;
    }
    bool OnOther(void* /*sender*/, int& /*payload*/) { return false; }
};

using IntHandler = v::EventHandler<Recorder, int>;

TEST(EventTest, QueuedDeliveryGroupsPayloadsPerEventInFirstPendingOrder) {
    struct Case {
        std::string raised;   // events raised before the flush, one letter each
        std::string expected; // order of arrival at the flush
    };
    const std::vector<Case> cases = {
        {"ABA", "AAB"}, {"A", "A"}, {"BABA", "BBAA"}, {"ABCBA", "AABBC"}, {"", ""},
    };
    for (const auto& c : cases) {
        v::EventQueue queue;
        std::vector<std::string> log;
        std::map<char, std::unique_ptr<v::Event<int>>> events;
        std::map<char, Recorder> receivers;
        for (char name : std::string("ABC")) {
            events[name] = std::make_unique<v::Event<int>>(&queue);
            receivers[name] = Recorder{std::string(1, name), &log};
            events[name]->AddHandler(IntHandler(&receivers[name], &Recorder::OnInt));
        }
        int serial = 0;
        for (char name : c.raised)
            events[name]->Notify(nullptr, serial++);
        EXPECT_TRUE(log.empty()) << c.raised;
        EXPECT_EQ(queue.GetSize(), std::set<char>(c.raised.begin(), c.raised.end()).size()) << c.raised;
        queue.Dispatch();
        std::string order;
        int last = -1;
        char lastEvent = 0;
        for (const auto& entry : log) {
            const char name = entry[0];
            const int value = std::stoi(entry.substr(2));
            if (name == lastEvent) {
                EXPECT_GT(value, last) << c.raised << ": payloads of one event keep posting order";
            }
            order += name;
            last = value;
            lastEvent = name;
        }
        EXPECT_EQ(order, c.expected) << c.raised;
        EXPECT_EQ(queue.GetSize(), 0u);
    }
}

TEST(EventTest, HandledPayloadStopsOnlyThatPayload) {
    for (bool queued : {false, true}) {
        v::EventQueue queue;
        v::Event<int> event(queued ? &queue : nullptr);
        std::vector<std::string> log;
        Recorder first{"first", &log, {1}};
        Recorder second{"second", &log};
        event.AddHandler(IntHandler(&first, &Recorder::OnInt));
        event.AddHandler(IntHandler(&second, &Recorder::OnInt));
        event.Notify(nullptr, 1);
        event.Notify(nullptr, 2);
        queue.Dispatch();
        EXPECT_EQ(log, (std::vector<std::string>{"first:1", "first:2", "second:2"})) << "queued=" << queued;
    }
}

TEST(EventTest, ImmediateHandlersRunInsideNotifyAndSeeChangedPayload) {
    v::Event<int> event;
    std::vector<std::string> log;
    Recorder first{"first", &log, {}, 10};
    Recorder second{"second", &log};
    event.AddHandler(IntHandler(&first, &Recorder::OnInt));
    event.AddHandler(IntHandler(&second, &Recorder::OnInt));
    int payload = 5;
    event.Notify(&event, payload);
    EXPECT_EQ(log, (std::vector<std::string>{"first:5", "second:15"}));
    EXPECT_EQ(payload, 15); // the caller's object was handed through
}

TEST(EventTest, QueuedHandlersSeeChangedPayloadToo) {
    v::EventQueue queue;
    v::Event<int> event(&queue);
    std::vector<std::string> log;
    Recorder first{"first", &log, {}, 10};
    Recorder second{"second", &log};
    event.AddHandler(IntHandler(&first, &Recorder::OnInt));
    event.AddHandler(IntHandler(&second, &Recorder::OnInt));
    event.Notify(nullptr, 1);
    queue.Dispatch();
    EXPECT_EQ(log, (std::vector<std::string>{"first:1", "second:11"}));
}

TEST(EventTest, SenderReachesHandler) {
    struct SenderCheck {
        const void* seen = nullptr;
        bool On(void* sender, v::VoidEventArg&) {
            seen = sender;
            return false;
        }
    } check;
    v::Event<v::VoidEventArg> event;
    event.AddHandler(v::EventHandler<SenderCheck, v::VoidEventArg>(&check, &SenderCheck::On));
    const int owner = 0;
    event.Notify(&owner);
    EXPECT_EQ(check.seen, &owner);
}

TEST(EventTest, RegistrationRefusesEqualHandlers) {
    v::Event<int> event;
    std::vector<std::string> log;
    Recorder a{"a", &log}, b{"b", &log};
    event.AddHandler(IntHandler(&a, &Recorder::OnInt));
    event.AddHandler(IntHandler(&a, &Recorder::OnInt));
    event.AddHandlerFirst(IntHandler(&a, &Recorder::OnInt));
    EXPECT_EQ(event.CountHandlers(), 1u);
    // Same object, other member; other object, same member: both distinct.
    event.AddHandler(IntHandler(&a, &Recorder::OnOther));
    event.AddHandlerFirst(IntHandler(&b, &Recorder::OnInt));
    EXPECT_EQ(event.CountHandlers(), 3u);
    event.Notify(nullptr, 7);
    EXPECT_EQ(log, (std::vector<std::string>{"b:7", "a:7"}));

    event.RemoveHandler(IntHandler(&a, &Recorder::OnInt));
    EXPECT_FALSE(event.HasHandler(IntHandler(&a, &Recorder::OnInt)));
    EXPECT_TRUE(event.HasHandler(IntHandler(&a, &Recorder::OnOther)));
    event.RemoveHandler(IntHandler(&a, &Recorder::OnInt)); // nothing left to remove
    EXPECT_EQ(event.CountHandlers(), 2u);
    event.RemoveAllHandlers();
    EXPECT_EQ(event.CountHandlers(), 0u);
}

TEST(EventTest, HandlerWithoutObjectDoesNothing) {
    IntHandler handler(nullptr, &Recorder::OnInt);
    int payload = 1;
    EXPECT_FALSE(handler.Invoke(nullptr, payload));
    std::unique_ptr<v::AbstractEventHandler<int>> clone(handler.Clone());
    EXPECT_TRUE(clone->Equals(handler));
}

TEST(EventTest, EventDestroyedWhilePendingIsSkipped) {
    v::EventQueue queue;
    std::vector<std::string> log;
    Recorder a{"a", &log}, b{"b", &log};
    auto first = std::make_unique<v::Event<int>>(&queue);
    v::Event<int> second(&queue);
    first->AddHandler(IntHandler(&a, &Recorder::OnInt));
    second.AddHandler(IntHandler(&b, &Recorder::OnInt));
    first->Notify(nullptr, 1);
    second.Notify(nullptr, 2);
    first->Notify(nullptr, 3);
    first.reset(); // its queue entry now holds an empty link
    EXPECT_EQ(queue.GetSize(), 2u);
    queue.Dispatch();
    EXPECT_EQ(log, (std::vector<std::string>{"b:2"}));
    EXPECT_EQ(queue.GetSize(), 0u);
}

// A handler that raises its own event again, with the next payload, until the payload is 3.
struct Reraiser {
    v::Event<int>* event;
    std::vector<int> seen;
    bool On(void*, int& payload) {
        seen.push_back(payload);
        if (payload < 3)
            event->Notify(nullptr, payload + 1);
        return false;
    }
};

TEST(EventTest, RaisingDuringDeliveryWaitsForNextFlush) {
    v::EventQueue queue;
    v::Event<int> event(&queue);
    Reraiser reraiser{&event, {}};
    event.AddHandler(v::EventHandler<Reraiser, int>(&reraiser, &Reraiser::On));
    event.Notify(nullptr, 1);
    queue.Dispatch();
    EXPECT_EQ(reraiser.seen, (std::vector<int>{1}));
    EXPECT_TRUE(event.IsPending());
    queue.Dispatch();
    EXPECT_EQ(reraiser.seen, (std::vector<int>{1, 2}));
    queue.Dispatch();
    EXPECT_EQ(reraiser.seen, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(event.IsPending());
    EXPECT_EQ(queue.GetSize(), 0u);
}

// A handler that raises its own event, queued and then immediate once the event is switched at run
// time: both deliveries take the event's locks in one order, so a thread raising the event at once
// never waits for a flushing thread whose handler waits for it.
TEST(EventTest, AHandlerRaisingItsEventSwitchedBetweenModesKeepsOneLockOrder) {
    v::EventQueue queue;
    v::Event<int> event(&queue);
    Reraiser reraiser{&event, {}};
    event.AddHandler(v::EventHandler<Reraiser, int>(&reraiser, &Reraiser::On));
    event.Notify(nullptr, 1);
    queue.Dispatch();
    event.SetQueue(nullptr);
    event.Notify(nullptr, 5);
    EXPECT_EQ(reraiser.seen, (std::vector<int>{1, 5}));
    // The payload raised while queued is still delivered by the queue; its raise runs at once.
    queue.Dispatch();
    EXPECT_EQ(reraiser.seen, (std::vector<int>{1, 5, 2, 3}));
    EXPECT_FALSE(event.IsPending());
}

// A handler that changes the registrations of its own event while a delivery runs.
struct Editor {
    v::Event<int>* event;
    std::vector<std::string>* log;
    std::unique_ptr<v::AbstractEventHandler<int>> toRemove;
    std::unique_ptr<v::AbstractEventHandler<int>> toAdd;
    bool On(void*, int& payload) {
        log->push_back("editor:" + std::to_string(payload));
        if (toRemove)
            event->RemoveHandler(*toRemove);
        if (toAdd)
            event->AddHandler(*toAdd);
        return false;
    }
};

TEST(EventTest, HandlersChangedDuringDeliveryTakeEffectNextTime) {
    for (bool queued : {false, true}) {
        v::EventQueue queue;
        v::Event<int> event(queued ? &queue : nullptr);
        std::vector<std::string> log;
        Recorder removed{"removed", &log}, added{"added", &log};
        Editor editor;
        editor.event = &event;
        editor.log = &log;
        editor.toRemove.reset(new IntHandler(&removed, &Recorder::OnInt));
        editor.toAdd.reset(new IntHandler(&added, &Recorder::OnInt));
        event.AddHandler(v::EventHandler<Editor, int>(&editor, &Editor::On));
        event.AddHandler(IntHandler(&removed, &Recorder::OnInt));
        event.Notify(nullptr, 1);
        event.Notify(nullptr, 2);
        queue.Dispatch();
        // The removed handler is never called once gone; the added one is not called in the that was running
        // when it was added. delivery that was running when it was added. Queued, both payloads share one
        // delivery; immediate, each Notify is a delivery of its own.
        const std::vector<std::string> expected =
            queued ? std::vector<std::string>{"editor:1", "editor:2"}
                   : std::vector<std::string>{"editor:1", "editor:2", "added:2"};
        EXPECT_EQ(log, expected) << "queued=" << queued;
        log.clear();
        editor.toAdd.reset();
        event.Notify(nullptr, 3);
        queue.Dispatch();
        EXPECT_EQ(log, (std::vector<std::string>{"editor:3", "added:3"})) << "queued=" << queued;
    }
}

TEST(EventTest, DisabledEventNeitherRaisesNorDelivers) {
    v::EventQueue queue;
    v::Event<int> event(&queue);
    std::vector<std::string> log;
    Recorder r{"r", &log};
    event.AddHandler(IntHandler(&r, &Recorder::OnInt));
    event.Notify(nullptr, 1);
    event.SetEnabled(false);
    event.Notify(nullptr, 2);
    queue.Dispatch();
    EXPECT_TRUE(log.empty());
    event.SetEnabled(true);
    queue.Dispatch(); // the item kept from before stays for the event's next entry
    event.Notify(nullptr, 3);
    queue.Dispatch();
    EXPECT_EQ(log, (std::vector<std::string>{"r:1", "r:3"}));
}

TEST(EventTest, RaisesFromOtherThreadsArriveOnFlushingThreadInOrder) {
    struct Counter {
        std::thread::id flusher;
        std::vector<int> last = std::vector<int>(4, -1);
        int total = 0;
        bool outOfOrder = false;
        bool wrongThread = false;
        bool On(void*, std::pair<int, int>& item) {
            if (std::this_thread::get_id() != flusher)
                wrongThread = true;
            if (item.second <= last[item.first])
                outOfOrder = true;
            last[item.first] = item.second;
            ++total;
            return false;
        }
    } counter;
    counter.flusher = std::this_thread::get_id();
    v::EventQueue queue;
    v::Event<std::pair<int, int>> event(&queue);
    event.AddHandler(v::EventHandler<Counter, std::pair<int, int>>(&counter, &Counter::On));
    constexpr int kPerThread = 2000;
    std::atomic<int> running{4};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                event.Notify(nullptr, std::make_pair(t, i));
            --running;
        });
    }
    while (running > 0)
        queue.Dispatch();
    for (auto& thread : threads)
        thread.join();
    queue.Dispatch();
    EXPECT_EQ(counter.total, 4 * kPerThread);
    EXPECT_FALSE(counter.outOfOrder);
    EXPECT_FALSE(counter.wrongThread);
}

TEST(EventTest, BindingAQueueSwitchesBetweenModes) {
    v::EventQueue queue;
    v::Event<int> event;
    std::vector<std::string> log;
    Recorder r{"r", &log};
    event.AddHandler(IntHandler(&r, &Recorder::OnInt));
    event.SetQueue(&queue);
    EXPECT_EQ(event.GetQueue(), &queue);
    event.Notify(nullptr, 1);
    EXPECT_TRUE(log.empty());
    queue.Dispatch();
    event.SetQueue(nullptr);
    event.Notify(nullptr, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"r:1", "r:2"}));
}

// A worker thread raising a queued event (and asking whether anyone listens, as the sockets do)
// never waits for a delivery in progress on the flushing thread.
struct BlockingDelivery {
    v::Event<int>* event = nullptr;
    bool workerFinished = false;
    std::vector<int> seen;
    std::thread worker;

    bool On(void*, int& payload) {
        seen.push_back(payload);
        if (payload != 0)
            return false;
        // Inside the delivery: another thread raises twice. It must get through while this
        // handler still runs; the bound only keeps a faulty build from hanging (the thread is
        // joined once the delivery is over).
        std::promise<void> done;
        std::future<void> finished = done.get_future();
        worker = std::thread([this, done = std::move(done)]() mutable {
            for (int i = 1; i <= 2; ++i) {
                if (event->CountHandlers() != 0)
                    event->Notify(nullptr, i);
            }
            done.set_value();
        });
        workerFinished = finished.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        return false;
    }
};

TEST(EventTest, RaisingFromAWorkerNeverWaitsForADeliveryInProgress) {
    v::EventQueue queue;
    v::Event<int> event(&queue);
    BlockingDelivery receiver;
    receiver.event = &event;
    event.AddHandler(v::EventHandler<BlockingDelivery, int>(&receiver, &BlockingDelivery::On));
    event.Notify(nullptr, 0);
    queue.Dispatch();
    receiver.worker.join();
    EXPECT_TRUE(receiver.workerFinished);
    EXPECT_EQ(receiver.seen, (std::vector<int>{0}));
    // What the worker raised arrives at the next flush, in order.
    queue.Dispatch();
    EXPECT_EQ(receiver.seen, (std::vector<int>{0, 1, 2}));
}

} // namespace

namespace {

TEST(EventTest, AQueuedRaiseFromAnotherThreadWakesTheFlushingThread) {
    v::EventQueue queue;
    std::atomic<int> wakes{0};
    queue.SetWakeUp([&] { ++wakes; });
    v::Event<int> event(&queue);
    std::vector<std::string> log;
    Recorder recorder("r", &log);
    event.AddHandler(IntHandler(&recorder, &Recorder::OnInt));

    std::thread([&] { event.Notify(nullptr, 7); }).join();
    EXPECT_GE(wakes.load(), 1);
    queue.Dispatch();
    EXPECT_EQ(log, (std::vector<std::string>{"r:7"}));

    // An immediate event does not go through the queue and wakes nothing.
    const int before = wakes.load();
    v::Event<int> immediate;
    immediate.AddHandler(IntHandler(&recorder, &Recorder::OnInt));
    immediate.Notify(nullptr, 8);
    EXPECT_EQ(wakes.load(), before);
}

} // namespace

namespace {

TEST(EventSubscription, DeliversUntilItEndsHoweverItEnds) {
    for (bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "queued" : "immediate");
        v::EventQueue queue;
        v::Event<int> event(queued ? &queue : nullptr);
        std::vector<std::string> log;
        Recorder a{"a", &log};
        auto raise = [&](int payload) {
            log.clear();
            event.Notify(nullptr, payload);
            queue.Dispatch();
            return log;
        };
        v::Subscription first = event.Connect(&a, &Recorder::OnInt);
        v::Subscription second = event.Connect(&a, &Recorder::OnInt); // a second connection of one method
        EXPECT_EQ(event.CountHandlers(), 2u);
        EXPECT_EQ(raise(1), (std::vector<std::string>{"a:1", "a:1"}));

        v::Subscription moved = std::move(second); // a move keeps the one connection
        EXPECT_FALSE(second.IsConnected());
        EXPECT_EQ(raise(2), (std::vector<std::string>{"a:2", "a:2"}));

        moved = v::Subscription(); // assigned over: disconnected
        EXPECT_EQ(raise(3), (std::vector<std::string>{"a:3"}));

        event.Notify(nullptr, 4); // raised, then ended before a queued delivery
        first.Disconnect();
        queue.Dispatch();
        EXPECT_EQ(raise(5), std::vector<std::string>{});
        EXPECT_EQ(log, std::vector<std::string>{});
        EXPECT_EQ(event.CountHandlers(), 0u);
    }
}

TEST(EventSubscription, FunctionsOfEachShapeAndFirstPlace) {
    v::Event<int> event;
    std::vector<std::string> log;
    v::Subscriptions held(
        event.Connect([&](void* sender, int& payload) {
            log.push_back("sender " + std::to_string(sender != nullptr) + " " + std::to_string(payload));
            return payload == 9; // handled: nothing after it sees 9
        }),
        event.Connect([&](int& payload) { log.push_back("payload " + std::to_string(payload++)); }),
        event.Connect([&] { log.push_back("nothing"); }));
    held += event.ConnectFirst([&](int& payload) { log.push_back("first " + std::to_string(payload)); });
    EXPECT_EQ(held.GetSize(), 4u);
    const int owner = 0;
    int payload = 1;
    event.Notify(&owner, payload);
    EXPECT_EQ(log, (std::vector<std::string>{"first 1", "sender 1 1", "payload 1", "nothing"}));
    EXPECT_EQ(payload, 2);
    log.clear();
    event.Notify(nullptr, 9);
    EXPECT_EQ(log, (std::vector<std::string>{"first 9", "sender 0 9"}));
    held.Clear();
    EXPECT_TRUE(held.IsEmpty());
    EXPECT_EQ(event.CountHandlers(), 0u);
}

TEST(EventSubscription, ReattachingIsOneAssignment) {
    v::Event<int> oldA, oldB, fresh;
    int seen = 0;
    auto count = [&](int&) { ++seen; };
    v::Subscriptions subscriptions(oldA.Connect(count), oldB.Connect(count));
    EXPECT_EQ(oldA.CountHandlers() + oldB.CountHandlers(), 2u);
    subscriptions = v::Subscriptions(fresh.Connect(count));
    EXPECT_EQ(oldA.CountHandlers() + oldB.CountHandlers(), 0u);
    oldA.Notify(nullptr, 1);
    fresh.Notify(nullptr, 1);
    EXPECT_EQ(seen, 1);
}

TEST(EventSubscription, OutlivingItsEventOrEndingDuringADeliveryIsSafe) {
    // Outlives: the event dies first; ending the subscription afterwards touches nothing freed.
    v::Subscription outliving;
    {
        v::Event<int> event;
        outliving = event.Connect([](int&) {});
        EXPECT_TRUE(outliving.IsConnected());
    }
    outliving.Disconnect();
    EXPECT_FALSE(outliving.IsConnected());

    // A handler ending a later handler's subscription while the payload is delivered: the later one
    // does not run, now or next time; a handler ending its own subscription runs to its end.
    v::Event<int> event;
    std::vector<std::string> log;
    v::Subscription later;
    v::Subscription self;
    v::Subscription ender = event.Connect([&](int&) {
        log.push_back("ender");
        later.Disconnect();
        self.Disconnect();
    });
    self = event.Connect([&](int&) { log.push_back("self"); });
    later = event.Connect([&](int&) { log.push_back("later"); });
    event.Notify(nullptr, 1);
    event.Notify(nullptr, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"ender", "ender"}));
}

TEST(EventSubscription, EndingWaitsForADeliveryRunningOnAnotherThread) {
    // A worker raises without pause; each round connects a handler that writes into an object,
    // waits until the handler has run, ends the subscription and frees the object at once. Were
    // the end not to wait for a running delivery, the handler would write into freed memory.
    v::Event<int> event;
    std::atomic<bool> stop{false};
    std::thread raiser([&] {
        while (!stop.load())
            event.Notify(nullptr, 1);
    });
    for (int round = 0; round < 200; ++round) {
        auto calls = std::make_unique<std::atomic<int>>(0);
        v::Subscription subscription = event.Connect([counter = calls.get()](int&) {
            ++*counter;
            for (int pass = 0; pass < 50; ++pass) // long enough to be caught inside
                std::this_thread::yield();
            ++*counter;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (calls->load() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_GT(calls->load(), 0) << "round " << round << ": the worker's raise never arrived";
        subscription.Disconnect();
        calls.reset();
    }
    stop.store(true);
    raiser.join();
}

} // namespace
