/*
 * Implements an intrusive doubly linked list whose links live in the elements themselves. The
 * insert methods and RemoveLink go through Unlink to take an element out, and each list guards its
 * chain with its own recursive lock. An element's owner pointer names its list, so membership is
 * tested without a search. Destroying an element takes it out of its list, while destroying a list
 * deletes the elements still in it.
 */
#include "v/v_Link.h"

namespace v {

ListElementBase::~ListElementBase() {
    ListElementBase::Detach();
}

void ListElementBase::Detach() {
    if (LinkTargetBase* owner = mOwner)
        owner->RemoveLink(this);
}

// LinkTarget's destructor runs before this one and empties the list, so weak links are not deleted
// here. Other lists must hold only elements made with new, or call DetachAll first.
LinkTargetBase::~LinkTargetBase() {
    DestroyAllLinks();
}

void LinkTargetBase::Unlink(ListElementBase* element) {
    // Caller holds the lock of the list that owns the element.
    if (element->mPrev != nullptr)
        element->mPrev->mNext = element->mNext;
    if (element->mNext != nullptr)
        element->mNext->mPrev = element->mPrev;
    if (mHead == element)
        mHead = element->mNext;
    if (mTail == element)
        mTail = element->mPrev;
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
    std::lock_guard<std::recursive_mutex> guard(mLinkLock);
    // An element of another list, or of none, is left alone.
    if (element->mOwner != this)
        return;
    Unlink(element);
}

ListElementBase* LinkTargetBase::GetLink(size_t index) const {
    std::lock_guard<std::recursive_mutex> guard(mLinkLock);
    ListElementBase* element = mHead;
    while (element != nullptr && index > 0) {
        element = element->mNext;
        --index;
    }
    return element;
}

size_t LinkTargetBase::CountLinks() const {
    std::lock_guard<std::recursive_mutex> guard(mLinkLock);
    size_t count = 0;
    for (ListElementBase* element = mHead; element != nullptr; element = element->mNext)
        ++count;
    return count;
}

void LinkTargetBase::DetachAll() {
    std::lock_guard<std::recursive_mutex> guard(mLinkLock);
    ListElementBase* element = mHead;
    while (element != nullptr) {
        // The next pointer is saved before it is cleared, or the walk would stop at the first
        // element.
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
    // Placing an element next to itself changes nothing; going on would unlink it and then point
    // it at itself.
    if (element == nullptr || element == after)
        return;
    // Leave another list before taking this list's lock, so that two lists never lock each other.
    if (LinkTargetBase* owner = element->mOwner; owner != nullptr && owner != this)
        owner->RemoveLink(element);
    std::lock_guard<std::recursive_mutex> guard(mLinkLock);
    // Unlinking first lets an element move within its own list, and keeps mTail correct before it
    // is read below.
    if (element->mOwner == this)
        Unlink(element);
    // A neighbour from another list counts as none, so the element is appended.
    if (after != nullptr && after->mOwner != this)
        after = nullptr;
    // If this is still null the list is empty, and the element becomes both head and tail.
    // Inserting C after A in A, B gives A, C, B and leaves the tail at B.
    if (after == nullptr)
        after = mTail;
    element->mOwner = this;
    element->mPrev = after;
    if (after != nullptr) {
        element->mNext = after->mNext;
        if (after->mNext != nullptr)
            after->mNext->mPrev = element;
        after->mNext = element;
    } else {
        element->mNext = nullptr;
        mHead = element;
    }
    if (mTail == after)
        mTail = element;
}

void LinkTargetBase::InsertLinkBefore(ListElementBase* element, ListElementBase* before) {
    if (element == nullptr || element == before)
        return;
    // Leave another list before taking this list's lock, so that two lists never lock each other.
    if (LinkTargetBase* owner = element->mOwner; owner != nullptr && owner != this)
        owner->RemoveLink(element);
    std::lock_guard<std::recursive_mutex> guard(mLinkLock);
    if (element->mOwner == this)
        Unlink(element);
    if (before != nullptr && before->mOwner != this)
        before = nullptr;
    // Mirrors InsertLinkAfter: without a neighbour the element goes before the head, and in an
    // empty list it becomes head and tail.
    if (before == nullptr)
        before = mHead;
    element->mOwner = this;
    element->mNext = before;
    if (before != nullptr) {
        element->mPrev = before->mPrev;
        if (before->mPrev != nullptr)
            before->mPrev->mNext = element;
        before->mPrev = element;
    } else {
        element->mPrev = nullptr;
        mTail = element;
    }
    if (mHead == before)
        mHead = element;
}

void LinkTargetBase::InsertLinkFront(ListElementBase* element) {
    InsertLinkBefore(element, nullptr);
}

void LinkTargetBase::DestroyAllLinks() {
    std::lock_guard<std::recursive_mutex> guard(mLinkLock);
    while (ListElementBase* element = mHead) {
        // Unlinking clears the owner, so the element's destructor finds no list to leave when it
        // is deleted.
        Unlink(element);
        delete element;
    }
}

long LinkTargetBase::IndexOfLink(const ListElementBase* element) const {
    std::lock_guard<std::recursive_mutex> guard(mLinkLock);
    long index = 0;
    for (ListElementBase* e = mHead; e != nullptr; e = e->mNext, ++index) {
        if (e == element)
            return index;
    }
    return -1;
}

ListElementBase* LinkTargetBase::GetHeadLink() const {
    std::lock_guard<std::recursive_mutex> guard(mLinkLock);
    return mHead;
}

} // namespace v
