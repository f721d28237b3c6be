/*
 * Checks BinaryHeap against sorted vectors. Random inputs of several sizes, empty included, must
 * come out ascending both from sortedValues() and from popping. An empty heap must give no top and
 * no pop result. A comparison lambda must order records by a key, and removeIf on a max-heap must
 * leave the rest popping in order.
 */
#include "platform/foundation/BinaryHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace platform {
namespace {

// Pops until pop() answers nothing, so the result is every element in heap order and the heap ends
// empty.
template<typename T, typename Compare> std::vector<T> drain(BinaryHeap<T, Compare>& heap)
{
    std::vector<T> values;
    while (auto value = heap.pop())
        values.push_back(*value);
    return values;
}

TEST(BinaryHeap, PopsInAscendingOrderForRandomInput)
{
    // A fixed seed keeps the inputs the same on every run; values below 50 make duplicates certain
    // at size 256.
    std::mt19937 generator(7);
    for (int size : {0, 1, 2, 3, 17, 256}) {
        std::vector<int> input(size);
        for (auto& value : input)
            value = static_cast<int>(generator() % 50);
        BinaryHeap<int> heap;
        for (int value : input)
            heap.push(value);
        EXPECT_EQ(heap.size(), input.size());
        std::sort(input.begin(), input.end());
        EXPECT_EQ(heap.sortedValues(), input) << "size " << size;
        EXPECT_EQ(drain(heap), input) << "size " << size;
        EXPECT_TRUE(heap.isEmpty());
    }
}

TEST(BinaryHeap, EmptyHeapAnswersNothing)
{
    BinaryHeap<std::string> heap;
    EXPECT_EQ(heap.top(), nullptr);
    EXPECT_FALSE(heap.pop().has_value());
}

TEST(BinaryHeap, CustomComparisonOrdersByKey)
{
    struct Entry {
        double fireDate;
        std::string name;
    };
    auto earlier = [](const Entry& left, const Entry& right) { return left.fireDate < right.fireDate; };
    BinaryHeap<Entry, decltype(earlier)> heap(earlier);
    heap.push({3.0, "c"});
    heap.push({1.0, "a"});
    heap.push({2.0, "b"});
    ASSERT_NE(heap.top(), nullptr);
    EXPECT_EQ(heap.top()->name, "a");
    std::string order;
    while (auto entry = heap.pop())
        order += entry->name;
    EXPECT_EQ(order, "abc");
}

TEST(BinaryHeap, RemoveIfKeepsTheRestOrdered)
{
    BinaryHeap<int, std::greater<int>> heap; // A max-heap through the comparison.
    for (int value = 1; value <= 20; ++value)
        heap.push(value);
    EXPECT_TRUE(heap.contains(10));
    // Of 1 to 20, the multiples of 3 are 3, 6, 9, 12, 15 and 18: six go and fourteen stay, which
    // is what the drain below lists from 20 down.
    EXPECT_EQ(heap.removeIf([](int value) { return value % 3 == 0; }), 6u);
    EXPECT_FALSE(heap.contains(9));
    EXPECT_EQ(drain(heap), (std::vector<int>{20, 19, 17, 16, 14, 13, 11, 10, 8, 7, 5, 4, 2, 1}));
}

} // namespace
} // namespace platform
