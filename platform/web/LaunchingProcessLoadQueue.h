#pragma once

// LaunchingProcessLoadQueue: lets the pages of a web process that has not yet committed a document start
// their loads one at a time. WebKitGTK can lose the first loads of two pages that start together in
// a web process it is still launching: one never starts, and the other never commits, or commits a
// document that no process runs (it runs no script, and ending its process ends nothing). An ad view
// so caught showed nothing, and its request never ended. A process launches when the app starts its
// ads (a banner and the interstitials it preloads, all at once) and again after one ends.
//
// So until a page of the process has committed, a page's load waits while another's is in flight,
// and starts once that one commits or ends; after a commit, every held load starts, in the order
// asked, and later loads go straight through until the process ends. A page's newer load takes the
// place of the one it has waiting.
//
// Pages are told apart by a key (their view). Main thread only.

#include "platform/runloop/Cancellable.h"

#include <deque>
#include <functional>
#include <optional>

namespace platform {

class LaunchingProcessLoadQueue {
public:
    using Page = const void*;

    // Starts `load` now, or holds it until the page in flight commits or ends.
    void load(Page, std::function<void()> start);
    bool isHolding(Page) const;
    // The page committed a document: the process is up.
    void pageCommitted(Page);
    // The page's load ended without a commit (failed, stopped or cut off), or the page went away: a
    // load it had waiting is dropped, and if its load was in flight, the next one starts.
    void pageLoadEnded(Page);
    // The process ended under the page (each page of the process hears it): the next process launches
    // as the first did. The pages' waiting loads are kept; the next starts at the next turn of the run
    // loop, once every page has heard of the end.
    void processEnded(Page);

    LaunchingProcessLoadQueue() = default;
    ~LaunchingProcessLoadQueue();
    LaunchingProcessLoadQueue(const LaunchingProcessLoadQueue&) = delete;
    LaunchingProcessLoadQueue& operator=(const LaunchingProcessLoadQueue&) = delete;

private:
    void startNext();

    Cancellable m_startAfterProcessEnd;
    bool m_processHasCommitted{false};
    std::optional<Page> m_inFlight;
    std::deque<std::pair<Page, std::function<void()>>> m_waiting;
};

} // namespace platform
