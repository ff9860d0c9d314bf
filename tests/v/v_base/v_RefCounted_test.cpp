/*
 * Tests an intrusive reference count and its holder by watching when objects die. A new object
 * starts with one reference that belongs to its creator, and the holder takes that one over
 * without adding another. Raw calls, holder copies and assignments, object copies and threads are
 * then checked against the count and the number of deaths.
 */
#include "v_base/v_RefCounted.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Counts destructions so tests can tell exactly when (and how often) an object died.
class Tracked : public v::RefCounted {
public:
    explicit Tracked(int* deaths) : mDeaths(deaths) {}
    ~Tracked() override { ++*mDeaths; }

private:
    // Not owned: it points to a counter in the test, which must outlive the object.
    int* mDeaths;
};

TEST(RefCountedTest, ReleaseOfLastReferenceDestroysAndReturnsZero) {
    int deaths = 0;
    auto* object = new Tracked(&deaths);
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(deaths, 1);
}

TEST(RefCountedTest, AddRefThenReleaseKeepsObjectAlive) {
    int deaths = 0;
    auto* object = new Tracked(&deaths);
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release();
    EXPECT_EQ(deaths, 1);
}

TEST(RefCountedTest, HolderAdoptsCopiesAndReleases) {
    int deaths = 0;
    {
        v::RefPtr<Tracked> first(new Tracked(&deaths)); // adopts the creator's reference
        EXPECT_EQ(first->GetRefCount(), 1);
        {
            v::RefPtr<Tracked> second = first;
            EXPECT_EQ(first->GetRefCount(), 2);
            // A holder of the base type shares the same count, so both inner holders give back
            // their references at the end of the block: 3 drops to 1.
            v::RefPtr<v::RefCounted> base = second;
            EXPECT_EQ(first->GetRefCount(), 3);
        }
        EXPECT_EQ(first->GetRefCount(), 1);
        first = new Tracked(&deaths); // overwriting releases the old object
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 2);
}

TEST(RefCountedTest, DereferencingEmptyHolderThrows) {
    v::RefPtr<v::RefCounted> empty;
    EXPECT_THROW(empty->GetRefCount(), Poco::NullPointerException);
}

TEST(RefCountedTest, ReleaseRefEmptiesSlotAndIgnoresEmptySlot) {
    int deaths = 0;
    Tracked* slot = new Tracked(&deaths);
    // The slot is passed by reference and set to null, which makes the second call harmless.
    v::RefCounted::ReleaseRef(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(deaths, 1);
    v::RefCounted::ReleaseRef(slot);
    EXPECT_EQ(deaths, 1);
}

TEST(RefCountedTest, CopyStartsWithItsOwnSingleReference) {
    int deaths = 0;
    v::RefPtr<Tracked> original(new Tracked(&deaths));
    original->AddRef();
    // Copies the death counter's address but not the count of 2. The single death at the end is
    // the copy's; the holder still keeps the original.
    auto* copy = new Tracked(*original);
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(original->GetRefCount(), 2);
    copy->Release();
    original->Release();
    EXPECT_EQ(deaths, 1);
}

TEST(RefCountedTest, ReferencesFromManyThreadsBalance) {
    int deaths = 0;
    auto* object = new Tracked(&deaths);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Each thread adds before it releases and the creator's reference stays, so the count
        // cannot reach zero during the loops.
        threads.emplace_back([object] {
            for (int i = 0; i < 10000; ++i) {
                object->AddRef();
                object->Release();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(deaths, 0);
    object->Release();
    EXPECT_EQ(deaths, 1);
}

} // namespace
