/*
 * Keeps intrusive doubly linked lists: the neighbour and owner pointers live in the elements, so
 * linking allocates nothing. Insertions end in InsertLink and single removals in Unlink, both run
 * under one process-wide lock. That lock is recursive because the methods nest: Link::Set, for
 * one, already holds it when AddLink takes it again.
 */
#include "v_events/v_Link.h"

namespace v {

ListElementBase::~ListElementBase() {
    // The derived part is already gone, so only the base Detach can run. An element still linked
    // here would otherwise leave its neighbours pointing at freed memory.
    ListElementBase::Detach();
}

void ListElementBase::Detach() {
    std::lock_guard<std::recursive_mutex> guard(LinkTargetBase::GetLinkLock());
    // The owner is read under the lock, so it cannot change before RemoveLink acts on it.
    if (LinkTargetBase* owner = mOwner)
        owner->RemoveLink(this);
}

std::recursive_mutex& LinkTargetBase::GetLinkLock() {
    // Never destroyed: links in static objects may still leave their lists at exit.
    static auto* lock = new std::recursive_mutex();
    return *lock;
}

LinkTargetBase::~LinkTargetBase() {
    // ~LinkTarget has already taken its links out by now, so links held by value are not deleted
    // here.
    DestroyAllLinks();
}

void LinkTargetBase::Unlink(ListElementBase* element) {
    // Caller holds the lock of the list that owns the element.
    if (element->mPrev != nullptr)
        element->mPrev->mNext = element->mNext;
    if (element->mNext != nullptr)
        element->mNext->mPrev = element->mPrev;
    // A sole element is both head and tail, so both tests match and both ends become null.
    if (mHead == element)
        mHead = element->mNext;
    if (mTail == element)
        mTail = element->mPrev;
    // Cleared last, because the repairs above read these pointers.
    element->mPrev = nullptr;
    element->mNext = nullptr;
    element->mOwner = nullptr;
}

void LinkTargetBase::AddLink(ListElementBase* element) {
    InsertLinkAfter(element, nullptr);
}

void LinkTargetBase::RemoveLink(ListElementBase* element) {
    if (element == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(GetLinkLock());
    // Unlinking another list's element here would leave the head or tail of its real owner
    // unrepaired.
    if (element->mOwner != this)
        return;
    Unlink(element);
}

ListElementBase* LinkTargetBase::GetLink(size_t index) const {
    std::lock_guard<std::recursive_mutex> guard(GetLinkLock());
    ListElementBase* element = mHead;
    // With two elements, index 2 steps past both and gives null.
    while (element != nullptr && index > 0) {
        element = element->mNext;
        --index;
    }
    return element;
}

size_t LinkTargetBase::CountLinks() const {
    std::lock_guard<std::recursive_mutex> guard(GetLinkLock());
    size_t count = 0;
    for (ListElementBase* element = mHead; element != nullptr; element = element->mNext)
        ++count;
    return count;
}

void LinkTargetBase::DetachAll() {
    std::lock_guard<std::recursive_mutex> guard(GetLinkLock());
    ListElementBase* element = mHead;
    while (element != nullptr) {
        // Read before the pointers are cleared, or the walk would stop at the first element.
        ListElementBase* next = element->mNext;
        element->mPrev = nullptr;
        element->mNext = nullptr;
        element->mOwner = nullptr;
        element = next;
    }
    mHead = nullptr;
    mTail = nullptr;
}

void LinkTargetBase::InsertLinkAfter(ListElementBase* element, ListElementBase* after) {
    InsertLink(element, after, true);
}

void LinkTargetBase::InsertLinkBefore(ListElementBase* element, ListElementBase* before) {
    InsertLink(element, before, false);
}

void LinkTargetBase::InsertLink(ListElementBase* element, ListElementBase* anchor, bool after) {
    if (element == nullptr || element == anchor)
        return;
    std::lock_guard<std::recursive_mutex> guard(GetLinkLock());
    // Must come before the neighbours are chosen. Appending C to A-B-C first makes B the tail;
    // otherwise C would become its own neighbour.
    if (LinkTargetBase* owner = element->mOwner)
        owner->Unlink(element);
    if (anchor != nullptr && anchor->mOwner != this)
        anchor = nullptr;
    // The neighbours the element goes between; null at an end of the list.
    ListElementBase* prev = nullptr;
    ListElementBase* next = nullptr;
    if (after) {
        prev = anchor != nullptr ? anchor : mTail;
        next = prev != nullptr ? prev->mNext : mHead;
    } else {
        next = anchor != nullptr ? anchor : mHead;
        prev = next != nullptr ? next->mPrev : mTail;
    }
    element->mOwner = this;
    element->mPrev = prev;
    element->mNext = next;
    (prev != nullptr ? prev->mNext : mHead) = element;
    (next != nullptr ? next->mPrev : mTail) = element;
}

void LinkTargetBase::InsertLinkFront(ListElementBase* element) {
    InsertLinkBefore(element, nullptr);
}

void LinkTargetBase::DestroyAllLinks() {
    // The lock is not held while an element is destroyed: its destructor may run any code.
    for (;;) {
        ListElementBase* element = nullptr;
        {
            std::lock_guard<std::recursive_mutex> guard(GetLinkLock());
            element = mHead;
            if (element == nullptr)
                return;
            // Unlinked before the delete, so the destructor's Detach finds no owner. The head is
            // read afresh on each pass, since a destructor may change the list. Elements must come
            // from new.
            Unlink(element);
        }
        delete element;
    }
}

long LinkTargetBase::IndexOfLink(const ListElementBase* element) const {
    std::lock_guard<std::recursive_mutex> guard(GetLinkLock());
    long index = 0;
    for (ListElementBase* e = mHead; e != nullptr; e = e->mNext, ++index) {
        if (e == element)
            return index;
    }
    return -1;
}

// The lock is released on return, so a caller that acts on the element holds it across both steps,
// as ~LinkTarget does.
ListElementBase* LinkTargetBase::GetHeadLink() const {
    std::lock_guard<std::recursive_mutex> guard(GetLinkLock());
    return mHead;
}

} // namespace v
