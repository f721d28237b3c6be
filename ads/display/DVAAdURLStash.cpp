/*
 * Implements the ad URL stash. A call that names an ad view makes or finds that view's collection
 * under its unique identifier. A call that names none reaches a collection through the normalised
 * main document its request carries. The maps change only under the mutex, and a collection taken
 * out under it is then reported or read with the mutex released. A lookup that finds a main
 * document's ad view gone drops everything kept for it, so a released ad view leaves even when
 * removeAdView is never called.
 */
#include "ads/display/DVAAdURLStash.h"

#include "ads/display/DVAAdView.h"
#include "ads/display/DVAAdViewResourceCollection.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/loading/DVASafeBrowsingReporter.h"
#include "platform/runloop/MainThread.h"

namespace ads {

namespace {

// Gives nothing when the request carries no main document; if an ad view is given, keyForRecord
// still finds that view's collection.
std::optional<platform::URL> normalizedMainDocumentURL(const platform::URLRequest& request)
{
    if (!request.mainDocumentURL())
        return std::nullopt;
    return DVANormalizedURL(*request.mainDocumentURL());
}

std::shared_ptr<const DVASafeBrowsingReporter> safeBrowsingReporter(const DVAAdView& adView)
{
    return adView.ad() ? adView.ad()->safeBrowsingReporter() : nullptr;
}

} // namespace

DVAAdURLStash& DVAAdURLStash::sharedInstance()
{
    // Allocated once and never deleted, so it stays valid until the process ends.
    static auto* s_stash = new DVAAdURLStash;
    return *s_stash;
}

DVAAdURLStash::DVAAdURLStash() = default;
DVAAdURLStash::~DVAAdURLStash() = default;

void DVAAdURLStash::adViewWillLoadRootContent(DVAAdView& adView)
{
    removeAdView(adView);
}

void DVAAdURLStash::adViewWillLoadURLRequest(DVAAdView* adView, const platform::URLRequest& request)
{
    // Normalised before locking, so two spellings of one document share a single map entry.
    auto mainDocumentURL = normalizedMainDocumentURL(request);
    if (!mainDocumentURL)
        return;
    platform::MutexLocker lock(m_mutex);
    // With an ad view given, this makes its collection when missing. Without one, it only finds
    // the document's live ad view; otherwise the record is dropped.
    auto key = keyForRecord(adView, mainDocumentURL);
    if (!key)
        return;
    auto& collection = m_adViewResourceCollections.at(*key);
    const auto& urlString = mainDocumentURL->absoluteString();
    // The document leads to the ad view that last loaded under it, when two ad views show one ad.
    m_mainDocumentURLAdViewKeys[urlString] = *key;
    auto& current = m_collectionMainDocumentURLs[*key];
    // Example: an ad view moving from page to next erases page's entry only if page still leads to
    // this ad view, then records next as its document.
    if (current != urlString) {
        // One main document per ad view: a new one moves the mapping.
        if (auto previous = m_mainDocumentURLAdViewKeys.find(current);
            previous != m_mainDocumentURLAdViewKeys.end() && previous->second == *key)
            m_mainDocumentURLAdViewKeys.erase(previous);
        current = urlString;
        collection->setMainDocumentURL(*mainDocumentURL);
    }
    collection->addURLRequest(request);
}

void DVAAdURLStash::adViewRequestWillReceiveResponse(DVAAdView* adView, const platform::URLRequest& request,
                                                     const platform::HTTPURLResponse& response)
{
    platform::MutexLocker lock(m_mutex);
    if (auto collection = collectionForRecord(adView, request))
        collection->addURLResponseForRequest(response, request);
}

void DVAAdURLStash::adViewRequestDidReceiveData(DVAAdView* adView, const platform::URLRequest& request,
                                                const platform::Data& data)
{
    platform::MutexLocker lock(m_mutex);
    if (auto collection = collectionForRecord(adView, request))
        collection->addResourceDataForRequest(data, request);
}

void DVAAdURLStash::removeAdView(DVAAdView& adView)
{
    MAIN_THREAD_ONLY();
    // Taken before the lock. The report below runs with the mutex released, using the collection
    // copied out under it.
    auto reporter = safeBrowsingReporter(adView);
    Key key = adView.uniqueIdentifier();
    std::shared_ptr<DVAAdViewResourceCollection> collection;
    {
        platform::MutexLocker lock(m_mutex);
        if (auto found = m_adViewResourceCollections.find(key); found != m_adViewResourceCollections.end())
            collection = found->second;
        removeInformationForAdViewKey(key);
    }
    // Without a reporter the collection is still forgotten, just not reported.
    if (collection && reporter)
        reporter->reportResourceCollection(collection);
}

void DVAAdURLStash::adViewDidStartLoad(DVAAdView& adView)
{
    platform::MutexLocker lock(m_mutex);
    ++m_adViewLoadingFrameCount[adView.uniqueIdentifier()];
}

void DVAAdURLStash::adViewDidFinishLoad(DVAAdView& adView)
{
    platform::MutexLocker lock(m_mutex);
    auto count = m_adViewLoadingFrameCount.find(adView.uniqueIdentifier());
    if (count == m_adViewLoadingFrameCount.end())
        return;
    // Example: two starts give 2, one finish makes it 1, and the next finish erases the entry. A
    // finish with no entry is ignored, so a count never goes below one.
    if (count->second > 1)
        --count->second;
    else
        m_adViewLoadingFrameCount.erase(count);
}

void DVAAdURLStash::adViewDidFinishLayout(DVAAdView& adView)
{
    // Uses only an existing collection; these events never create one.
    if (auto collection = existingCollection(adView))
        collection->adViewDidFinishLayout();
}

void DVAAdURLStash::adViewDidClickThroughToURL(DVAAdView& adView, const platform::URL& url)
{
    if (auto collection = existingCollection(adView))
        collection->addClickthroughURL(url);
}

void DVAAdURLStash::adViewDidAttemptAutoClickRequest(DVAAdView& adView, const platform::URLRequest& request)
{
    if (auto collection = existingCollection(adView))
        collection->addAutoClickRequest(request);
}

bool DVAAdURLStash::shouldInterceptRequest(const platform::URLRequest& request)
{
    MAIN_THREAD_ONLY();
    // Interception needs the setting present and true, a live ad view for the request, and that
    // ad's reporter.
    auto setting = DVASettingsObject("sb_response");
    if (!setting || !setting->boolValue())
        return false;
    auto* adView = adViewForURLRequest(request);
    auto reporter = adView ? safeBrowsingReporter(*adView) : nullptr;
    if (!reporter)
        return false;
    const auto& protection = reporter->autoClickProtection();
    // Malicious-ad reporting counts only with auto-click protection present and enabled; otherwise
    // the benign-ad setting decides.
    if (reporter->shouldReportMaliciousAds() && protection && protection->enabled())
        return true;
    return reporter->shouldReportBenignAds();
}

std::optional<platform::Data> DVAAdURLStash::responseBodyForRequest(const platform::URLRequest& request)
{
    auto mainDocumentURL = normalizedMainDocumentURL(request);
    if (!mainDocumentURL)
        return std::nullopt;
    std::shared_ptr<DVAAdViewResourceCollection> collection;
    {
        platform::MutexLocker lock(m_mutex);
        // Copied out under the lock, so the collection is read with the mutex released.
        collection = collectionForMainDocumentURL(*mainDocumentURL);
    }
    // Waits for the collection's own queue, which never waits for the stash.
    return collection ? collection->resourceDataForRequest(request) : std::nullopt;
}

bool DVAAdURLStash::hasLoadingAd() const
{
    platform::MutexLocker lock(m_mutex);
    // True while any ad view has a count entry. An entry starts at one and is erased rather than
    // left at zero.
    return !m_adViewLoadingFrameCount.empty();
}

DVAAdView* DVAAdURLStash::adViewForURLRequest(const platform::URLRequest& request)
{
    MAIN_THREAD_ONLY();
    auto mainDocumentURL = normalizedMainDocumentURL(request);
    if (!mainDocumentURL)
        return nullptr;
    platform::MutexLocker lock(m_mutex);
    auto collection = collectionForMainDocumentURL(*mainDocumentURL);
    return collection ? collection->adView() : nullptr;
}

std::optional<DVAAdURLStash::Key>
DVAAdURLStash::keyForRecord(DVAAdView* adView, const std::optional<platform::URL>& mainDocumentURL)
{
    // Without an ad view nothing is created: the key comes only from a main document that already
    // leads to a live ad view.
    if (!adView)
        return mainDocumentURL ? keyForMainDocumentURL(*mainDocumentURL) : std::nullopt;
    MAIN_THREAD_ONLY();
    Key key = adView->uniqueIdentifier();
    // operator[] inserts an empty slot for a new key, and the slot is filled with a fresh
    // collection, so a returned key always has one.
    auto& collection = m_adViewResourceCollections[key];
    if (!collection)
        collection = DVAAdViewResourceCollection::create(*adView);
    return key;
}

std::optional<DVAAdURLStash::Key> DVAAdURLStash::keyForMainDocumentURL(const platform::URL& url)
{
    auto urlString = DVANormalizedURL(url).absoluteString();
    auto key = m_mainDocumentURLAdViewKeys.find(urlString);
    if (key == m_mainDocumentURLAdViewKeys.end())
        return std::nullopt;
    Key found = key->second;
    auto collection = m_adViewResourceCollections.find(found);
    // A key is returned only when its collection exists and its ad view is not gone.
    if (collection != m_adViewResourceCollections.end() && !collection->second->adViewIsGone())
        return found;
    // Stale case: clears the key's collection, load count and current document entry, then also
    // this document's own entry, which may differ from the key's current one.
    removeInformationForAdViewKey(found);
    m_mainDocumentURLAdViewKeys.erase(urlString);
    return std::nullopt;
}

std::shared_ptr<DVAAdViewResourceCollection>
DVAAdURLStash::collectionForRecord(DVAAdView* adView, const platform::URLRequest& request)
{
    auto key = keyForRecord(adView, normalizedMainDocumentURL(request));
    // at() cannot miss here, because both ways of getting a key leave a collection under it.
    return key ? m_adViewResourceCollections.at(*key) : nullptr;
}

std::shared_ptr<DVAAdViewResourceCollection>
DVAAdURLStash::collectionForMainDocumentURL(const platform::URL& url)
{
    auto key = keyForMainDocumentURL(url);
    return key ? m_adViewResourceCollections.at(*key) : nullptr;
}

std::shared_ptr<DVAAdViewResourceCollection> DVAAdURLStash::existingCollection(DVAAdView& adView)
{
    platform::MutexLocker lock(m_mutex);
    auto found = m_adViewResourceCollections.find(adView.uniqueIdentifier());
    return found == m_adViewResourceCollections.end() ? nullptr : found->second;
}

void DVAAdURLStash::removeInformationForAdViewKey(Key key)
{
    // A key with nothing recorded is fine, since each erase and find allows for a missing entry.
    m_adViewLoadingFrameCount.erase(key);
    m_adViewResourceCollections.erase(key);
    auto mainDocumentURL = m_collectionMainDocumentURLs.find(key);
    if (mainDocumentURL == m_collectionMainDocumentURLs.end())
        return;
    if (auto entry = m_mainDocumentURLAdViewKeys.find(mainDocumentURL->second);
        entry != m_mainDocumentURLAdViewKeys.end() && entry->second == key)
        m_mainDocumentURLAdViewKeys.erase(entry);
    m_collectionMainDocumentURLs.erase(mainDocumentURL);
}

} // namespace ads
