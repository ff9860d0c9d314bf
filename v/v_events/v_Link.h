#pragma once

#include <Poco/Exception.h>

#include <atomic>
#include <cstddef>
#include <mutex>

namespace v {

class LinkTargetBase;

/// Element of an intrusive doubly linked list kept by a link target. An element is in at most one
/// list at a time; its owner names that list.
class ListElementBase {
public:
    ListElementBase() = default;
    /// A copy starts outside every list.
    ListElementBase(const ListElementBase&) {}
    ListElementBase& operator=(const ListElementBase&) { return *this; }
    virtual ~ListElementBase();

    /// Leaves the owning list, if any.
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

/// The list of links that point at one object. Every list shares one recursive lock: a link that
/// moves between lists, or whose target dies while another thread moves it, is only ever seen in a
/// consistent state, and the lock outlives every target.
class LinkTargetBase {
public:
    LinkTargetBase() = default;
    /// A copied object has no links of its own.
    LinkTargetBase(const LinkTargetBase&) {}
    LinkTargetBase& operator=(const LinkTargetBase&) { return *this; }
    virtual ~LinkTargetBase();

    /// Appends the element at the tail, taking it out of any list it is in first.
    void AddLink(ListElementBase* element);
    /// Unlinks the element when it is in this list and clears its prev, next and owner.
    void RemoveLink(ListElementBase* element);
    /// Element at the index counted from the head, or null past the end.
    ListElementBase* GetLink(size_t index) const;
    size_t CountLinks() const;
    /// Clears prev, next and owner of every element and empties the list; destroys nothing.
    void DetachAll();

    /// Inserts after (before) the given element of this list; at the back (front) when it is null.
    void InsertLinkAfter(ListElementBase* element, ListElementBase* after);
    void InsertLinkBefore(ListElementBase* element, ListElementBase* before);
    void InsertLinkFront(ListElementBase* element);
    /// Destroys every element still in the list through its virtual destructor.
    void DestroyAllLinks();
    /// Number of elements before the element, or -1 when it is not in this list.
    long IndexOfLink(const ListElementBase* element) const;

    /// The lock every list and link takes.
    static std::recursive_mutex& GetLinkLock();

protected:
    ListElementBase* GetHeadLink() const;

private:
    void Unlink(ListElementBase* element);
    /// Inserts after (before) the anchor, or at the back (front) when the anchor is null or not in
    /// this list.
    void InsertLink(ListElementBase* element, ListElementBase* anchor, bool after);

    ListElementBase* mHead = nullptr;
    ListElementBase* mTail = nullptr;
};

template <class T>
class Link;

/// Base of objects that can be the target of weak links. When the object dies every link to it is
/// emptied before its memory is freed.
template <class T>
class LinkTarget : public LinkTargetBase {
public:
    LinkTarget() = default;
    LinkTarget(const LinkTarget&) : LinkTargetBase() {}
    LinkTarget& operator=(const LinkTarget&) { return *this; }
    ~LinkTarget() override;
};

/// Weak reference to a T that derives from LinkTarget<T>. It never keeps the target alive and reads
/// null once the target has been destroyed.
template <class T>
class Link : public ListElement<Link<T>> {
public:
    Link() = default;
    Link(T* target) { Set(target); }
    Link(const Link& other) : ListElement<Link<T>>() {
        std::lock_guard<std::recursive_mutex> guard(LinkTargetBase::GetLinkLock());
        Set(other.Get());
    }
    /// Takes over the other link's target; the other link is left empty.
    Link(Link&& other) : ListElement<Link<T>>() {
        std::lock_guard<std::recursive_mutex> guard(LinkTargetBase::GetLinkLock());
        Set(other.Get());
        other.Set(nullptr);
    }
    Link& operator=(const Link& other) {
        std::lock_guard<std::recursive_mutex> guard(LinkTargetBase::GetLinkLock());
        if (this != &other)
            Set(other.Get());
        return *this;
    }
    Link& operator=(Link&& other) {
        std::lock_guard<std::recursive_mutex> guard(LinkTargetBase::GetLinkLock());
        if (this != &other) {
            Set(other.Get());
            other.Set(nullptr);
        }
        return *this;
    }
    Link& operator=(T* target) {
        Set(target);
        return *this;
    }
    /// Leaves the list while the object is still a whole link, so that a dying target never sees
    /// a half-destroyed one.
    ~Link() override { this->Detach(); }

    /// Points the link at another target (or none). The target and the list the link is in change
    /// together under the link lock.
    void Set(T* target) {
        std::lock_guard<std::recursive_mutex> guard(LinkTargetBase::GetLinkLock());
        mTarget.store(target, std::memory_order_release);
        if (target != nullptr)
            static_cast<LinkTarget<T>*>(target)->AddLink(this);
        else
            this->Detach();
    }
    void Reset() { Set(nullptr); }

    T* Get() const { return mTarget.load(std::memory_order_acquire); }
    T* operator->() const {
        T* target = Get();
        if (target == nullptr)
            throw Poco::NullPointerException("empty link");
        return target;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsEmpty() const { return Get() == nullptr; }
    bool operator==(const Link& other) const { return Get() == other.Get(); }
    bool operator==(const T* target) const { return Get() == target; }

private:
    friend class LinkTarget<T>;
    /// Written under the link lock; read without it.
    std::atomic<T*> mTarget = nullptr;
};

template <class T>
LinkTarget<T>::~LinkTarget() {
    // Empty every link while the memory of the object is still valid. Taking each link out of the
    // list and emptying it happen under one hold of the lock, so a link that another thread has
    // meanwhile pointed elsewhere is in another list and keeps its new target.
    std::lock_guard<std::recursive_mutex> guard(GetLinkLock());
    while (ListElementBase* head = GetHeadLink()) {
        RemoveLink(head);
        if (auto* link = dynamic_cast<Link<T>*>(head))
            link->mTarget.store(nullptr, std::memory_order_release);
    }
}

} // namespace v
