#pragma once

#include <Poco/AutoPtr.h>

#include <atomic>
#include <cstdint>

namespace v {

/// Base of every shared object. An object starts with one reference, held by its creator; the release
/// that brings the count to zero destroys it through the virtual destructor. The count is atomic, so
/// references may be added and released on any thread.
class RefCounted {
public:
    RefCounted() = default;
    /// A copy is a new object: it starts with its own single reference.
    RefCounted(const RefCounted&) {}
    RefCounted& operator=(const RefCounted&) { return *this; }
    virtual ~RefCounted() = default;

    /// Adds one reference; returns the new count.
    int32_t AddRef() const;
    /// Drops one reference and destroys the object when it was the last; returns the new count.
    int32_t Release() const;
    int32_t GetRefCount() const { return mCount.load(std::memory_order_acquire); }

    /// Releases the reference held in a pointer slot (if any) and empties the slot.
    template <class T>
    static void ReleaseRef(T*& slot) {
        const RefCounted* object = slot;
        slot = nullptr;
        if (object != nullptr)
            object->Release();
    }

    /// Adapters for Poco::AutoPtr, the holder used throughout the program.
    void duplicate() const { AddRef(); }
    void release() const { Release(); }
    int referenceCount() const { return GetRefCount(); }

private:
    mutable std::atomic<int32_t> mCount{1};
};

/// Intrusive holder of a RefCounted object. Taking a raw pointer adopts the creator's reference;
/// copying adds one, dropping or overwriting releases one; dereferencing an empty holder throws
/// Poco::NullPointerException.
template <class T>
using RefPtr = Poco::AutoPtr<T>;

} // namespace v
