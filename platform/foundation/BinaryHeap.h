#pragma once

// BinaryHeap: a priority queue whose top is the smallest element under its comparison (a min-heap by
// default), used for timer and scheduler queues. Unlike std::priority_queue it can answer whether it
// holds a value, hand back all values in order, and remove the values a predicate picks.
// Value type; the owner decides the thread. Not synchronised.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

template<typename T, typename Compare = std::less<T>> class BinaryHeap {
public:
    BinaryHeap() = default;
    explicit BinaryHeap(Compare compare) : m_compare(std::move(compare)) {}

    size_t size() const { return m_elements.size(); }
    bool isEmpty() const { return m_elements.empty(); }

    void push(T value)
    {
        m_elements.push_back(std::move(value));
        siftUp(m_elements.size() - 1);
    }

    // The smallest element; null when the heap is empty.
    const T* top() const { return m_elements.empty() ? nullptr : &m_elements.front(); }

    // Removes and returns the smallest element; nothing when the heap is empty.
    std::optional<T> pop()
    {
        if (m_elements.empty())
            return std::nullopt;
        std::swap(m_elements.front(), m_elements.back());
        T result = std::move(m_elements.back());
        m_elements.pop_back();
        if (!m_elements.empty())
            siftDown(0);
        return result;
    }

    bool contains(const T& value) const
    {
        return std::find(m_elements.begin(), m_elements.end(), value) != m_elements.end();
    }

    // Removes every element the predicate accepts and answers how many went.
    template<typename Predicate> size_t removeIf(Predicate predicate)
    {
        auto removed = std::erase_if(m_elements, predicate);
        if (removed != 0)
            std::make_heap(m_elements.begin(), m_elements.end(), reversedCompare());
        return removed;
    }

    void clear() { m_elements.clear(); }

    // All elements, smallest first.
    std::vector<T> sortedValues() const
    {
        std::vector<T> values = m_elements;
        std::sort(values.begin(), values.end(), m_compare);
        return values;
    }

private:
    // The standard heap algorithms build a max-heap; reversing the comparison puts the smallest on top.
    auto reversedCompare() const
    {
        return [this](const T& left, const T& right) { return m_compare(right, left); };
    }

    void siftUp(size_t index)
    {
        while (index > 0) {
            size_t parent = (index - 1) / 2;
            if (!m_compare(m_elements[index], m_elements[parent]))
                return;
            std::swap(m_elements[index], m_elements[parent]);
            index = parent;
        }
    }

    void siftDown(size_t index)
    {
        size_t count = m_elements.size();
        while (true) {
            size_t smallest = index;
            size_t left = 2 * index + 1;
            size_t right = left + 1;
            if (left < count && m_compare(m_elements[left], m_elements[smallest]))
                smallest = left;
            if (right < count && m_compare(m_elements[right], m_elements[smallest]))
                smallest = right;
            if (smallest == index)
                return;
            std::swap(m_elements[index], m_elements[smallest]);
            index = smallest;
        }
    }

    std::vector<T> m_elements;
    [[no_unique_address]] Compare m_compare{};
};

} // namespace platform
