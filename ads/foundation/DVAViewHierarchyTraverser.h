#pragma once

// Walks a view tree for the content fingerprint without holding up the main thread: the tree's
// shape is read at once, depth first, and each view is then visited on its own, one at a time from
// a low-priority queue hopping to the main thread, so drawing and touches go between visits. A view
// that goes away before its turn is skipped. One traversal at a time; each gets the next sequence
// number, starting at 1.
//
// Owned by the content-hashing driver through a shared pointer. traverseView() and the blocks run on
// the main thread; traversing() and sequenceNumber() may be read from any thread.

#include "platform/dispatch/DispatchQueue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {
class View;
} // namespace platform

namespace ads {

class DVAViewHierarchyTraverser : public std::enable_shared_from_this<DVAViewHierarchyTraverser> {
    struct PrivateTag {};

public:
    using TraversalBlock = std::function<void(platform::View& view, int64_t sequenceNumber)>;
    using CompletionBlock = std::function<void(bool finished)>;

    static std::shared_ptr<DVAViewHierarchyTraverser> create();
    explicit DVAViewHierarchyTraverser(PrivateTag);

    // Without a root or a traversal block, or while a traversal runs, the completion hears false
    // later from the main queue; otherwise it hears true after the last visit.
    void traverseView(platform::View* root, TraversalBlock traversalBlock, CompletionBlock completionBlock);

    bool traversing() const { return m_traversing.load(); }
    int64_t sequenceNumber() const { return m_sequenceNumber.load(); }

private:
    std::shared_ptr<platform::DispatchQueue> m_lowPriorityQueue;
    std::atomic<bool> m_traversing{false};
    std::atomic<int64_t> m_sequenceNumber{0};
};

} // namespace ads
