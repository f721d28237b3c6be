/*
 * Turns a view tree into one queued visit per view: the main thread reads the tree's shape, and
 * for each view it queues a task on a background-priority queue that waits on the main thread
 * while the view is visited, if it still exists. A final task clears the busy flag and reports
 * completion. The busy flag and sequence counter are atomics, so other threads can read them.
 */
#include "ads/foundation/DVAViewHierarchyTraverser.h"

#include "ads/foundation/DVAThreading.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/View.h"

#include <vector>

namespace ads {

std::shared_ptr<DVAViewHierarchyTraverser> DVAViewHierarchyTraverser::create()
{
    return std::make_shared<DVAViewHierarchyTraverser>(PrivateTag{});
}

DVAViewHierarchyTraverser::DVAViewHierarchyTraverser(PrivateTag)
    : m_lowPriorityQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("view-hierarchy"),
                                                       platform::QualityOfService::Background))
{
}

void DVAViewHierarchyTraverser::traverseView(platform::View* root, TraversalBlock traversalBlock,
                                             CompletionBlock completionBlock)
{
    MAIN_THREAD_ONLY();
    // A refusal is reported on a later main-queue turn, never from inside this call.
    if (!root || !traversalBlock || m_traversing.load()) {
        if (completionBlock)
            platform::DispatchQueue::main().async([completionBlock] { completionBlock(false); });
        return;
    }
    m_traversing.store(true);
    // Pre-increment makes the first traversal number 1.
    int64_t sequenceNumber = ++m_sequenceNumber;
    // Shared so that every queued visit calls the one block rather than a copy.
    auto sharedBlock = std::make_shared<TraversalBlock>(std::move(traversalBlock));

    std::vector<platform::View*> stack{root};
    while (!stack.empty()) {
        platform::View* view = stack.back();
        stack.pop_back();
        // The weak reference is only read on the main thread, where the view lives and dies.
        m_lowPriorityQueue->async(
            [weakView = platform::WeakPtr<platform::View>(view), sharedBlock, sequenceNumber] {
                // A synchronous hop holds the background task until the visit ends, so visits do
                // not pile up on the main queue.
                platform::DispatchQueue::main().sync([&weakView, &sharedBlock, sequenceNumber] {
                    if (auto* visited = weakView.get())
                        (*sharedBlock)(*visited, sequenceNumber);
                });
            });
        // Children are pushed in order and popped last first, so subviews [a, b] are visited b
        // before a.
        for (auto* subview : view->subviews())
            stack.push_back(subview);
    }
    // Queued after every visit, holding a strong reference to the traverser so that the flag is
    // still cleared if the owner lets go.
    m_lowPriorityQueue->async([self = shared_from_this(), completionBlock = std::move(completionBlock)] {
        platform::DispatchQueue::main().async([self, completionBlock] {
            self->m_traversing.store(false);
            if (completionBlock)
                completionBlock(true);
        });
    });
}

} // namespace ads
