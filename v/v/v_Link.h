#pragma once

#include <Poco/Exception.h>

#include <cstddef>
#include <mutex>

namespace v {

class LinkTargetBase;

// Element of an intrusive doubly linked list kept by a link target. An element is in at most one
// list at a time; its owner names that list.
class ListElementBase {
public:
    ListElementBase() = default;
    // A copy starts outside every list.
    ListElementBase(const ListElementBase&) {}
    ListElementBase& operator=(const ListElementBase&) { return *this; }
    virtual ~ListElementBase();

    // Leaves the owning list, if any.
    virtual void Detach();

    ListElementBase* GetPrevElement() const { return mPrev; }
    ListElementBase* GetNextElement() const { return mNext; }
    LinkTargetBase* GetOwner() const { return mOwner; }

private:
    friend class LinkTargetBase;
    ListElementBase* mPrev = nullptr;
    ListElementBase* mNext = nullptr;
    LinkTargetBase* mOwner = nullptr;
};

template <class T>
class ListElement : public ListElementBase {
public:
    T* GetPrev() const { return static_cast<T*>(static_cast<ListElement*>(GetPrevElement())); }
    T* GetNext() const { return static_cast<T*>(static_cast<ListElement*>(GetNextElement())); }
};

// The list of links that point at one object, guarded by a recursive lock.
class LinkTargetBase {
public:
    LinkTargetBase() = default;
    // A copied object has no links of its own.
    LinkTargetBase(const LinkTargetBase&) {}
    LinkTargetBase& operator=(const LinkTargetBase&) { return *this; }
    virtual ~LinkTargetBase();

    // Appends the element at the tail, taking it out of any list it is in first.
    void AddLink(ListElementBase* element);
    // Unlinks the element when it is in this list and clears its prev, next and owner.
    void RemoveLink(ListElementBase* element);
    // Element at the index counted from the head, or null past the end.
    ListElementBase* GetLink(size_t index) const;
    size_t CountLinks() const;
    // Clears prev, next and owner of every element and empties the list; destroys nothing.
    void DetachAll();

    // Inserts after (before) the given element of this list; at the back (front) when it is null.
    void InsertLinkAfter(ListElementBase* element, ListElementBase* after);
    void InsertLinkBefore(ListElementBase* element, ListElementBase* before);
    void InsertLinkFront(ListElementBase* element);
    // Destroys every element still in the list through its virtual destructor.
    void DestroyAllLinks();
    // Number of elements before the element, or -1 when it is not in this list.
    long IndexOfLink(const ListElementBase* element) const;

protected:
    ListElementBase* GetHeadLink() const;
    std::recursive_mutex& GetLinkLock() const { return mLinkLock; }

private:
    void Unlink(ListElementBase* element);

    mutable std::recursive_mutex mLinkLock;
    ListElementBase* mHead = nullptr;
    ListElementBase* mTail = nullptr;
};

template <class T>
class Link;

// Base of objects that can be the target of weak links. When the object dies every link to it is
// emptied before its memory is freed.
template <class T>
class LinkTarget : public LinkTargetBase {
public:
    LinkTarget() = default;
    LinkTarget(const LinkTarget&) : LinkTargetBase() {}
    LinkTarget& operator=(const LinkTarget&) { return *this; }
    ~LinkTarget() override;
};

// Weak reference to a T that derives from LinkTarget<T>. It never keeps the target alive and reads
// null once the target has been destroyed.
template <class T>
class Link : public ListElement<Link<T>> {
public:
    Link() = default;
    Link(T* target) { Set(target); }
    Link(const Link& other) : ListElement<Link<T>>() { Set(other.mTarget); }
    Link& operator=(const Link& other) {
        if (this != &other)
            Set(other.mTarget);
        return *this;
    }
    Link& operator=(T* target) {
        Set(target);
        return *this;
    }
    ~Link() override = default;

    // Points the link at another target (or none).
    void Set(T* target) {
        mTarget = target;
        if (target != nullptr)
            static_cast<LinkTarget<T>*>(target)->AddLink(this);
        else
            this->Detach();
    }
    void Reset() { Set(nullptr); }

    T* Get() const { return mTarget; }
    T* operator->() const {
        if (mTarget == nullptr)
            throw Poco::NullPointerException("empty link");
        return mTarget;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return mTarget != nullptr; }
    bool IsEmpty() const { return mTarget == nullptr; }
    bool operator==(const Link& other) const { return mTarget == other.mTarget; }
    bool operator==(const T* target) const { return mTarget == target; }

private:
    friend class LinkTarget<T>;
    T* mTarget = nullptr;
};

template <class T>
LinkTarget<T>::~LinkTarget() {
    // Empty every link while the memory of the object is still valid.
    for (;;) {
        ListElementBase* head;
        {
            std::lock_guard<std::recursive_mutex> guard(GetLinkLock());
            head = GetHeadLink();
        }
        if (head == nullptr)
            break;
        RemoveLink(head);
        if (auto* link = dynamic_cast<Link<T>*>(head))
            link->mTarget = nullptr;
    }
}

} // namespace v
