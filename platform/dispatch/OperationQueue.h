#pragma once

#include <cstddef>
#include <functional>
#include <memory>

// A queue of operations run on worker threads, at most maxConcurrentOperationCount at a time
// (by default as many as the worker pool allows), started in the order they were added. While
// suspended, no new operation starts; running ones finish.
//
// Owned by one object (or process-wide). Every method may be called from any thread. Destroying
// the queue lets running operations finish and the ones waiting still start, unless the queue is
// suspended: then the waiting ones are dropped without running.

namespace platform {

class OperationQueue {
public:
    static constexpr int defaultMaxConcurrentOperationCount = -1;

    OperationQueue();
    ~OperationQueue();

    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    // An empty operation is ignored.
    void addOperation(std::function<void()> operation);

    void setSuspended(bool suspended);
    bool isSuspended() const;

    // Zero or less other than the default counts as 1.
    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;

    // Operations waiting or running.
    size_t operationCount() const;

    // Blocks until no operation is waiting or running. On a suspended queue with operations
    // waiting this waits until the queue is resumed from another thread. Called from one of the
    // queue's own operations it never returns.
    void waitUntilAllOperationsAreFinished();

private:
    struct State;

    std::shared_ptr<State> m_state;
};

} // namespace platform
