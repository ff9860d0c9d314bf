/*
 * Counts references atomically; the Release that reaches zero deletes the object.
 */
#include "v_base/v_RefCounted.h"

namespace v {

int32_t RefCounted::AddRef() const {
    return mCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t RefCounted::Release() const {
    const int32_t count = mCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    // Returns the local copy, as mCount may be gone.
    return count;
}

} // namespace v
