#pragma once

// The registry of every live ad view's loaded resources, so the SDK can report everything an ad
// loaded (safe browsing) and log ad traffic. It keeps one resource collection per ad view, maps each
// ad view's current main document (normalised) back to the ad view, and counts its page loads in
// progress. Requests, responses and body bytes reach it from the ad view (its ad's own fetch, its web
// view's loads), the ad-view delegate's navigation policy and the URL protocol; a record that names no
// ad view is filed by its main document. An ad view leaves it, with a report, when it is released or
// loads new root HTML, or without one when a lookup finds it gone.
//
// What it keeps is bounded by the live ad views: per ad view one collection (which caps its own
// resources, bytes and click-throughs), one main document and one load count.
//
// One per process, made by the SDK's early activities and never destroyed; tests make their own.
// Calls that take an ad view, and lookups that give one, run on the main thread where ad views live;
// the rest may come from any thread. Its maps are guarded by one mutex, never held while a report is
// built or a collection is read.

#include "platform/foundation/Mutex.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVAAdView;
class DVAAdViewResourceCollection;

class DVAAdURLStash {
public:
    static DVAAdURLStash& sharedInstance();
    DVAAdURLStash();
    ~DVAAdURLStash();
    DVAAdURLStash(const DVAAdURLStash&) = delete;
    DVAAdURLStash& operator=(const DVAAdURLStash&) = delete;

    // Before new HTML: the same as removeAdView.
    void adViewWillLoadRootContent(DVAAdView&);
    // Records for the ad view, or, without one, for the ad view whose main document the request names.
    void adViewWillLoadURLRequest(DVAAdView*, const platform::URLRequest&);
    void adViewRequestWillReceiveResponse(DVAAdView*, const platform::URLRequest&,
                                          const platform::HTTPURLResponse&);
    void adViewRequestDidReceiveData(DVAAdView*, const platform::URLRequest&, const platform::Data&);
    // Hands the ad view's collection to its ad's safe-browsing reporter and forgets the ad view.
    void removeAdView(DVAAdView&);
    void adViewDidStartLoad(DVAAdView&);
    void adViewDidFinishLoad(DVAAdView&);
    void adViewDidFinishLayout(DVAAdView&);
    void adViewDidClickThroughToURL(DVAAdView&, const platform::URL&);
    void adViewDidAttemptAutoClickRequest(DVAAdView&, const platform::URLRequest&);

    // Whether the request's ad wants its loads reported with their bodies (main thread).
    bool shouldInterceptRequest(const platform::URLRequest&);
    // The body bytes recorded for the request; nothing when its ad view or collection is not known.
    std::optional<platform::Data> responseBodyForRequest(const platform::URLRequest&);
    bool hasLoadingAd() const;
    // The live ad view whose main document the request names (main thread).
    DVAAdView* adViewForURLRequest(const platform::URLRequest&);

private:
    using Key = std::uint64_t;

    // The given ad view's key (its collection made when missing), else the key of the main document's
    // ad view.
    std::optional<Key> keyForRecord(DVAAdView*, const std::optional<platform::URL>& mainDocumentURL)
        REQUIRES(m_mutex);
    // The key of a main document's live ad view; the entries of one that is gone are dropped.
    std::optional<Key> keyForMainDocumentURL(const platform::URL&) REQUIRES(m_mutex);
    std::shared_ptr<DVAAdViewResourceCollection> collectionForMainDocumentURL(const platform::URL&)
        REQUIRES(m_mutex);
    std::shared_ptr<DVAAdViewResourceCollection> collectionForRecord(DVAAdView*, const platform::URLRequest&)
        REQUIRES(m_mutex);
    std::shared_ptr<DVAAdViewResourceCollection> existingCollection(DVAAdView&) EXCLUDES(m_mutex);
    // Drops the key's collection and load count, and its main document's entry while that still
    // leads to this key (another ad view may have taken the same document since).
    void removeInformationForAdViewKey(Key) REQUIRES(m_mutex);

    mutable platform::Mutex m_mutex;
    std::map<Key, std::shared_ptr<DVAAdViewResourceCollection>>
        m_adViewResourceCollections GUARDED_BY(m_mutex);
    // The main document each collection was last given, the other way round from the map below.
    std::map<Key, std::string> m_collectionMainDocumentURLs GUARDED_BY(m_mutex);
    std::map<std::string, Key> m_mainDocumentURLAdViewKeys GUARDED_BY(m_mutex);
    std::map<Key, int64_t> m_adViewLoadingFrameCount GUARDED_BY(m_mutex);
};

} // namespace ads
