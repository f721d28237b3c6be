#pragma once

// Every network resource one ad view's ad loaded for one main document: requests, responses, bodies,
// server addresses and how the resources led to one another (redirects, referrers), with the URLs the
// user clicked through to, the ad's auto-click attempts and a picture of the rendered ad. The ad URL
// stash feeds it; it turns into the safe-browsing report record (dictionaryRepresentation) that the
// ad's DVASafeBrowsingReporter posts.
//
// Greedy collection (on until switched off) keeps the resources across a change of main document;
// the picture and the reporter always belong to the current one. What an ad makes the collection
// keep is capped: kMaximumResources resources, kMaximumContentBytes body bytes in all,
// kMaximumClickthroughURLs click-throughs; the rest is not recorded.
//
// Shared (the stash owns it, a report being built keeps it); holds its ad view weakly. All state lives
// on the collection's own serial lock queue: the adders queue their work and return, the readers wait
// for it. What only the main thread may read (the ad view's touch, its ad, its picture) is read there
// and then queued, so it lands a little after the work that asked for it.

#include "ads/display/DVAAdViewResource.h"
#include "ads/loading/DVASafeBrowsingReporter.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

class DVAAdView;

class DVAAdViewResourceCollection final : public DVASafeBrowsingReportSource,
                                          public std::enable_shared_from_this<DVAAdViewResourceCollection> {
public:
    static constexpr std::size_t kMaximumResources = 512;
    static constexpr std::size_t kMaximumContentBytes = 8 * 1024 * 1024;
    static constexpr std::size_t kMaximumClickthroughURLs = 64;

    // Main thread.
    static std::shared_ptr<DVAAdViewResourceCollection> create(DVAAdView&);
    // The process-wide switch; any thread.
    static void setGreedyCollectionEnabled(bool);

    // The normalised main-document URL the resources belong to.
    void setMainDocumentURL(platform::URL);
    std::optional<platform::URL> mainDocumentURL() const;
    // Adopts the ad view's ad's reporter unless the collection has one.
    void updateSafeBrowsingReporter();

    void addURLRequest(const platform::URLRequest&);
    void addURLResponseForRequest(const platform::HTTPURLResponse&, const platform::URLRequest&);
    void addResourceDataForRequest(const platform::Data&, const platform::URLRequest&);
    void addClickthroughURL(const platform::URL&);
    // Records the request as an auto-click attempt, re-typing it when it was recorded before.
    void addAutoClickRequest(const platform::URLRequest&);
    // Main thread: takes the picture of the rendered ad when the reporter asks for one.
    void adViewDidFinishLayout();

    // Whether any resource is an auto-click attempt.
    bool isMalicious() const override;
    platform::Dictionary dictionaryRepresentation() const override;
    // The body bytes recorded for the request.
    std::optional<platform::Data> resourceDataForRequest(const platform::URLRequest&) const;

    // Main thread.
    DVAAdView* adView() const { return m_adView.get(); }
    // Any thread: whether the ad view is gone.
    bool adViewIsGone() const { return m_adViewLifetime.expired(); }

private:
    explicit DVAAdViewResourceCollection(DVAAdView&);

    // Queues the work on the lock queue; the collection stays alive for it. The analysis checks the
    // work on its own, so it opens with ON_QUEUE(*collection.m_lockQueue).
    void onLockQueue(std::function<void(DVAAdViewResourceCollection&)>);
    DVAAdViewResource* resourceForRequest(const DVAAdViewResourceRequest&) const REQUIRES(*m_lockQueue);
    DVAAdViewResource* addResourceRequest(const DVAAdViewResourceRequest&) REQUIRES(*m_lockQueue);
    DVAAdViewResource* findOrAddResource(const DVAAdViewResourceRequest&) REQUIRES(*m_lockQueue);
    void addParentForResource(DVAAdViewResource&) REQUIRES(*m_lockQueue);
    DVAAdViewResource* redirectSourceForRequest(const DVAAdViewResourceRequest&) REQUIRES(*m_lockQueue);
    DVAAdViewResource* referringResourceForRequest(const DVAAdViewResourceRequest&) const
        REQUIRES(*m_lockQueue);
    void addRedirectDestinationForResource(const DVAAdViewResource&) REQUIRES(*m_lockQueue);
    void classifyByTouch(DVAAdViewResource&) REQUIRES(*m_lockQueue);
    bool holds(const DVAAdViewResource&) const REQUIRES(*m_lockQueue);

    const std::shared_ptr<platform::DispatchQueue> m_lockQueue;
    // Main thread only.
    platform::WeakPtr<DVAAdView> m_adView;
    std::weak_ptr<const void> m_adViewLifetime;

    // The resources are reached only through m_resources, so they too stay on the lock queue.
    std::vector<std::unique_ptr<DVAAdViewResource>> m_resources GUARDED_BY(*m_lockQueue);
    std::map<std::string, std::size_t> m_requestIndexForCanonicalURL GUARDED_BY(*m_lockQueue);
    std::map<std::string, std::deque<std::size_t>> m_requestIndicesForRedirectToURL GUARDED_BY(*m_lockQueue);
    std::optional<platform::Data> m_imageData GUARDED_BY(*m_lockQueue);
    std::optional<platform::URL> m_mainDocumentURL GUARDED_BY(*m_lockQueue);
    std::shared_ptr<const DVASafeBrowsingReporter> m_safeBrowsingReporter GUARDED_BY(*m_lockQueue);
    std::vector<platform::URL> m_clickthroughURLs GUARDED_BY(*m_lockQueue);
    std::size_t m_contentBytes GUARDED_BY(*m_lockQueue){0};
};

} // namespace ads
