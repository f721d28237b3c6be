// Zeroing weak references for single-thread objects owned by one std::unique_ptr (views, layout
// guides, view controllers, and anything a delegate property or a deferred callback points at). An
// object derives from Weakable; anyone may keep a WeakPtr to it, or to one of its interfaces, which
// reads null once the object is being destroyed. Delegate holders keep a WeakPtr, so only a Weakable
// object can be a delegate: no plain pointer is ever kept in its place.
//
// An object deleted through `delete` (a std::unique_ptr) goes dead before its destructor runs, so
// nothing that its members' destructors call back can reach it half destroyed. An object destroyed
// any other way (on the stack, as a member, inside make_shared) goes dead as its Weakable part is
// destroyed, after its own members.
//
// List Weakable first among a class's bases: g++ takes a delete through a base at an offset for
// freeing a pointer that was never allocated, and warns.
//
// Main thread only (or the one thread the object belongs to): the link is not atomic.
#pragma once

#include <memory>
#include <new>
#include <type_traits>

namespace platform {

class Weakable;

namespace detail {
// Shared between an object and every WeakPtr to it; the object clears it as it dies.
struct WeakLink {
    bool alive{true};
};
} // namespace detail

class Weakable {
public:
    Weakable() = default;
    // A copy is a different object: it gets its own link, never the original's.
    Weakable(const Weakable&) {}
    Weakable& operator=(const Weakable&) { return *this; }

    // Marks the object dead before any destructor runs, then destroys and frees the whole object.
    void operator delete(Weakable* object, std::destroying_delete_t)
    {
        object->invalidateWeakPtrs();
        void* block = dynamic_cast<void*>(object);
        object->~Weakable();
        ::operator delete(block);
    }

protected:
    virtual ~Weakable() { invalidateWeakPtrs(); }

private:
    template<typename T> friend class WeakPtr;

    void invalidateWeakPtrs()
    {
        if (m_link)
            m_link->alive = false;
    }

    const std::shared_ptr<detail::WeakLink>& link() const
    {
        if (!m_link)
            m_link = std::make_shared<detail::WeakLink>();
        return m_link;
    }

    mutable std::shared_ptr<detail::WeakLink> m_link;
};

template<typename T> class WeakPtr {
public:
    WeakPtr() = default;
    WeakPtr(std::nullptr_t) {}

    template<typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>> WeakPtr(U* object)
    {
        static_assert(std::is_base_of_v<Weakable, U>, "only a Weakable object can be referenced weakly");
        if (!object)
            return;
        m_link = static_cast<const Weakable&>(*object).link();
        m_object = object;
    }

    template<typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    WeakPtr(U& object) : WeakPtr(&object)
    {
    }

    // A part of the object `owner` refers to (one of its interfaces, found at run time): it reads
    // null exactly when the owner does.
    template<typename U>
    WeakPtr(const WeakPtr<U>& owner, T* object)
        : m_link(owner ? owner.m_link : nullptr), m_object(owner ? object : nullptr)
    {
    }

    template<typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    WeakPtr(const WeakPtr<U>& other) : m_link(other.m_link), m_object(other.get())
    {
    }

    T* get() const { return m_link && m_link->alive ? m_object : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    void clear()
    {
        m_link.reset();
        m_object = nullptr;
    }

    // Compares the referenced object, so two dead pointers are equal and a dead one equals null.
    template<typename U> bool operator==(const WeakPtr<U>& other) const { return get() == other.get(); }
    bool operator==(const T* object) const { return get() == object; }

private:
    template<typename U> friend class WeakPtr;

    std::shared_ptr<detail::WeakLink> m_link;
    T* m_object{nullptr};
};

template<typename T> WeakPtr<T> makeWeakPtr(T& object)
{
    return WeakPtr<T>(object);
}

} // namespace platform
