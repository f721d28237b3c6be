// A weak reference to an object known by one of its interfaces (a table's data source, a scroll
// view's delegate). When the object is Weakable (every view controller and view is), the reference
// reads null once it is destroyed; an object that is not Weakable must outlive the reference.
// Main thread only.
#pragma once

#include "platform/ui/WeakPtr.h"

namespace platform {

template<typename Interface>
class WeakDelegate {
public:
    WeakDelegate() = default;
    WeakDelegate(Interface* object)
        : m_object(object)
    {
        if (auto* weakable = dynamic_cast<Weakable*>(object)) {
            m_link = WeakPtr<Weakable>(weakable);
            m_tracked = true;
        }
    }

    Interface* get() const
    {
        if (m_tracked && !m_link)
            return nullptr;
        return m_object;
    }
    Interface* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    Interface* m_object { nullptr };
    WeakPtr<Weakable> m_link;
    bool m_tracked { false };
};

}
