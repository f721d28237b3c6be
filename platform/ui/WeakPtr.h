// Zeroing weak references for main-thread objects that are owned by one std::unique_ptr (views,
// layout guides, view controllers). An object derives from Weakable; anyone may keep a WeakPtr to it,
// which reads null once the object has been destroyed. Main thread only: the link is not atomic.
#pragma once

#include <memory>
#include <type_traits>

namespace platform {

class Weakable;

namespace detail {
// Shared between an object and every WeakPtr to it; the object clears it as it dies.
struct WeakLink {
    bool alive { true };
};
}

class Weakable {
public:
    Weakable() = default;
    // A copy is a different object: it gets its own link, never the original's.
    Weakable(const Weakable&) { }
    Weakable& operator=(const Weakable&) { return *this; }

protected:
    ~Weakable()
    {
        if (m_link)
            m_link->alive = false;
    }

private:
    template<typename T>
    friend class WeakPtr;

    const std::shared_ptr<detail::WeakLink>& link() const
    {
        if (!m_link)
            m_link = std::make_shared<detail::WeakLink>();
        return m_link;
    }

    mutable std::shared_ptr<detail::WeakLink> m_link;
};

template<typename T>
class WeakPtr {
public:
    WeakPtr() = default;
    WeakPtr(std::nullptr_t) { }

    template<typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    WeakPtr(U* object)
    {
        if (!object)
            return;
        m_link = static_cast<const Weakable&>(*object).link();
        m_object = object;
    }

    template<typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    WeakPtr(U& object)
        : WeakPtr(&object)
    {
    }

    template<typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    WeakPtr(const WeakPtr<U>& other)
        : m_link(other.m_link)
        , m_object(other.get())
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
    template<typename U>
    bool operator==(const WeakPtr<U>& other) const { return get() == other.get(); }
    bool operator==(const T* object) const { return get() == object; }

private:
    template<typename U>
    friend class WeakPtr;

    std::shared_ptr<detail::WeakLink> m_link;
    T* m_object { nullptr };
};

template<typename T>
WeakPtr<T> makeWeakPtr(T& object)
{
    return WeakPtr<T>(object);
}

}
