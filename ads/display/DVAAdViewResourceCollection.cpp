/*
 * Records, on one serial lock queue, what an ad view's ad loads. Each request becomes a
 * DVAAdViewResource, found again by request equality, and responses and body bytes attach to it. A
 * 3xx response leaves a Location entry that the next request to that URL claims as its parent;
 * without one, the Referer or the main-document URL picks the parent. Adders queue their work and
 * return, while readers block with sync and so see every add queued before them. Ad-view state is
 * read on the main thread first, so touch typing, reporter adoption and the picture land one hop
 * later.
 */
#include "ads/display/DVAAdViewResourceCollection.h"

#include "ads/display/DVAAdView.h"
#include "ads/display/DVAAdViewPicture.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAEncoding.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <atomic>

namespace ads {

namespace {

// Read on each collection's lock queue when its main document changes; atomic because the setter
// may run on any thread.
std::atomic<bool> s_greedyCollectionEnabled{true};

// Value of the record's top-level "type" key.
constexpr int64_t kReportType = 11;
// Value of the "type" key inside "rendered_ad".
constexpr int64_t kRenderedAdPictureType = 1;

// Both lookup maps use this normalized string, so a request URL, a Referer and a Location that
// normalize alike reach the same entry.
std::string canonicalKey(const platform::URL& url)
{
    return DVANormalizedURL(url).absoluteString();
}

// Absent, empty and unparseable values all give nullopt, so a bad Referer falls back to the main
// document and a bad Location records no redirect.
std::optional<platform::URL> urlFromHeader(const std::optional<std::string>& value)
{
    if (!value || value->empty())
        return std::nullopt;
    auto url = platform::URL::parse(*value);
    if (url.isError())
        return std::nullopt;
    return DVANormalizedURL(*url);
}

} // namespace

// Built with new because the constructor is private; it must be owned by a shared_ptr before any
// adder runs, since onLockQueue and the main-thread hops call shared_from_this.
std::shared_ptr<DVAAdViewResourceCollection> DVAAdViewResourceCollection::create(DVAAdView& adView)
{
    MAIN_THREAD_ONLY();
    return std::shared_ptr<DVAAdViewResourceCollection>(new DVAAdViewResourceCollection(adView));
}

DVAAdViewResourceCollection::DVAAdViewResourceCollection(DVAAdView& adView)
    : m_lockQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("url-collection"))), m_adView(&adView),
      m_adViewLifetime(adView.lifetime())
{
}

void DVAAdViewResourceCollection::setGreedyCollectionEnabled(bool enabled)
{
    s_greedyCollectionEnabled = enabled;
}

void DVAAdViewResourceCollection::onLockQueue(std::function<void(DVAAdViewResourceCollection&)> work)
{
    // The strong capture keeps the collection alive until this work has run, even if every owner
    // lets go first.
    m_lockQueue->async([self = shared_from_this(), work = std::move(work)] { work(*self); });
}

void DVAAdViewResourceCollection::setMainDocumentURL(platform::URL url)
{
    onLockQueue([url = std::move(url)](DVAAdViewResourceCollection& collection) {
        ON_QUEUE(*collection.m_lockQueue);
        // The same URL again leaves everything, the reporter and picture included, as it was.
        if (collection.m_mainDocumentURL == url)
            return;
        collection.m_mainDocumentURL = url;
        // Without greedy collection the resources, both maps, the click-throughs and the byte
        // budget start over, so sequence numbers restart at 0.
        if (!s_greedyCollectionEnabled) {
            collection.m_resources.clear();
            collection.m_requestIndexForCanonicalURL.clear();
            collection.m_requestIndicesForRedirectToURL.clear();
            collection.m_clickthroughURLs.clear();
            collection.m_contentBytes = 0;
        }
        // The reporter comes back on the next adder call, through updateSafeBrowsingReporter.
        collection.m_imageData.reset();
        collection.m_safeBrowsingReporter.reset();
    });
}

std::optional<platform::URL> DVAAdViewResourceCollection::mainDocumentURL() const
{
    std::optional<platform::URL> url;
    // sync also waits for all work queued before it.
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        url = m_mainDocumentURL;
    });
    return url;
}

void DVAAdViewResourceCollection::updateSafeBrowsingReporter()
{
    // The ad view and its ad are main-thread only, so they are checked here and only the reporter
    // pointer travels to the lock queue.
    DVARunOnMainThread([self = shared_from_this()] {
        auto* adView = self->adView();
        if (!adView || !adView->ad() || !adView->ad()->safeBrowsingReporter())
            return;
        self->onLockQueue(
            [reporter = adView->ad()->safeBrowsingReporter()](DVAAdViewResourceCollection& collection) {
                ON_QUEUE(*collection.m_lockQueue);
                // The first reporter stays; another is adopted only after setMainDocumentURL has
                // reset this one.
                if (!collection.m_safeBrowsingReporter)
                    collection.m_safeBrowsingReporter = reporter;
            });
    });
}

void DVAAdViewResourceCollection::addURLRequest(const platform::URLRequest& request)
{
    // Its work goes through the main thread, so the reporter lands after this request is recorded.
    updateSafeBrowsingReporter();
    onLockQueue([request = DVAAdViewResourceRequest(request)](DVAAdViewResourceCollection& collection) {
        ON_QUEUE(*collection.m_lockQueue);
        collection.addResourceRequest(request);
    });
}

void DVAAdViewResourceCollection::addURLResponseForRequest(const platform::HTTPURLResponse& response,
                                                           const platform::URLRequest& request)
{
    updateSafeBrowsingReporter();
    onLockQueue(
        [request = DVAAdViewResourceRequest(request), response](DVAAdViewResourceCollection& collection) {
            ON_QUEUE(*collection.m_lockQueue);
            // Null when the resource cap is reached and the request is new; the response is then
            // dropped.
            auto* resource = collection.findOrAddResource(request);
            if (!resource)
                return;
            resource->addRequestHeaders(request.headers());
            const auto& stored = resource->response();
            // An identical response reported again stops here, so a repeated 302 does not push a
            // second redirect entry for two later requests to claim.
            if (stored && stored->url() == response.url() && stored->statusCode() == response.statusCode() &&
                stored->allHeaderFields() == response.allHeaderFields())
                return;
            resource->setResponse(response);
            // Any status from 300 to 399 counts; one without a usable Location header records
            // nothing.
            if (response.statusCode() >= 300 && response.statusCode() < 400)
                collection.addRedirectDestinationForResource(*resource);
        });
}

void DVAAdViewResourceCollection::addResourceDataForRequest(const platform::Data& data,
                                                            const platform::URLRequest& request)
{
    updateSafeBrowsingReporter();
    onLockQueue([request = DVAAdViewResourceRequest(request), data](DVAAdViewResourceCollection& collection) {
        ON_QUEUE(*collection.m_lockQueue);
        auto* resource = collection.findOrAddResource(request);
        if (!resource)
            return;
        resource->addRequestHeaders(request.headers());
        // appendContent takes at most what is left of the cap, so m_contentBytes never passes it
        // and the subtraction never wraps.
        collection.m_contentBytes +=
            resource->appendContent(data, kMaximumContentBytes - collection.m_contentBytes);
    });
}

void DVAAdViewResourceCollection::addClickthroughURL(const platform::URL& url)
{
    onLockQueue([url](DVAAdViewResourceCollection& collection) {
        ON_QUEUE(*collection.m_lockQueue);
        // Past the cap later click-throughs are dropped, so click_url then names the last kept
        // one.
        if (collection.m_clickthroughURLs.size() < kMaximumClickthroughURLs)
            collection.m_clickthroughURLs.push_back(url);
    });
}

void DVAAdViewResourceCollection::addAutoClickRequest(const platform::URLRequest& request)
{
    onLockQueue([request = DVAAdViewResourceRequest(request)](DVAAdViewResourceCollection& collection) {
        ON_QUEUE(*collection.m_lockQueue);
        // An existing resource is re-typed too; a new one is typed before its touch classification
        // lands, and that only fills Unclassified, so AutoClick stays. At the resource cap the
        // attempt is not recorded.
        if (auto* resource = collection.addResourceRequest(request))
            resource->setType(DVAAdViewResourceType::AutoClick);
    });
}

void DVAAdViewResourceCollection::adViewDidFinishLayout()
{
    MAIN_THREAD_ONLY();
    auto* adView = this->adView();
    auto reporter = adView && adView->ad() ? adView->ad()->safeBrowsingReporter() : nullptr;
    // No ad, no reporter, or a reporter that wants no rendered ad: no picture.
    if (!reporter || !reporter->shouldSendRenderedAd())
        return;
    // Held weakly, so a picture that finishes after the collection is gone is dropped rather than
    // keeping it alive.
    DVATakePictureOfAdView(*adView, [weakSelf = weak_from_this(), reporter](auto picture) {
        auto self = weakSelf.lock();
        if (!self || !picture)
            return;
        auto png = picture->PNGRepresentation();
        if (png.isError())
            return;
        // The comparison below also drops the picture while the collection has no reporter yet,
        // since null never equals the captured one.
        self->onLockQueue([reporter, png = png.releaseValue()](DVAAdViewResourceCollection& collection) {
            ON_QUEUE(*collection.m_lockQueue);
            // A picture of an earlier ad never joins a later ad's report.
            if (collection.m_safeBrowsingReporter == reporter)
                collection.m_imageData = png;
        });
    });
}

bool DVAAdViewResourceCollection::isMalicious() const
{
    bool malicious = false;
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        malicious = std::any_of(m_resources.begin(), m_resources.end(), [](const auto& resource) {
            return resource->type() == DVAAdViewResourceType::AutoClick;
        });
    });
    return malicious;
}

platform::Dictionary DVAAdViewResourceCollection::dictionaryRepresentation() const
{
    // Built outside the lock queue; neither key reads collection state.
    platform::Dictionary record{
        {"type", kReportType},
        {"page_url", "mobileapp::" + DVAApplication::sharedInstance().mainBundleIdentifier()}};
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        if (m_mainDocumentURL)
            record.set("url", m_mainDocumentURL->absoluteString());
        if (m_imageData) {
            record.set("rendered_ad", platform::Dictionary{{"type", kRenderedAdPictureType},
                                                           {"mime_type", "image/png"},
                                                           {"image", DVABase64EncodedString(*m_imageData)}});
        }
        if (m_safeBrowsingReporter)
            record.set("creative_properties",
                       platform::Dictionary{{"click_string", m_safeBrowsingReporter->clickString()}});
        // Without a reporter no header names are excluded here.
        std::set<std::string> excluded;
        if (m_safeBrowsingReporter)
            excluded = m_safeBrowsingReporter->excludedHeaders();
        platform::Array resources;
        for (const auto& resource : m_resources)
            resources.emplace_back(resource->dictionaryRepresentationExcludingHeaders(excluded));
        // Click-throughs follow the resources, their ids continuing the sequence numbers: five
        // resources and two click-throughs give ids 5 and 6.
        for (std::size_t index = 0; index < m_clickthroughURLs.size(); ++index) {
            resources.emplace_back(platform::Dictionary{
                {"ad_resource_type", static_cast<int64_t>(DVAAdViewResourceType::AfterTouch)},
                {"url", m_clickthroughURLs[index].absoluteString()},
                {"id", m_resources.size() + index}});
        }
        record.set("resources", std::move(resources));
        if (!m_clickthroughURLs.empty())
            record.set("click_url", m_clickthroughURLs.back().absoluteString());
    });
    return record;
}

std::optional<platform::Data>
DVAAdViewResourceCollection::resourceDataForRequest(const platform::URLRequest& request) const
{
    std::optional<platform::Data> content;
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        // nullopt both when no resource matches and when the match has had no data yet.
        if (auto* resource = resourceForRequest(DVAAdViewResourceRequest(request)))
            content = resource->content();
    });
    return content;
}

DVAAdViewResource*
DVAAdViewResourceCollection::resourceForRequest(const DVAAdViewResourceRequest& request) const
{
    // A linear scan over at most kMaximumResources entries; the first equal request wins.
    auto found = std::find_if(m_resources.begin(), m_resources.end(),
                              [&](const auto& resource) { return resource->request() == request; });
    return found == m_resources.end() ? nullptr : found->get();
}

DVAAdViewResource* DVAAdViewResourceCollection::findOrAddResource(const DVAAdViewResourceRequest& request)
{
    // Returned without merging headers; both callers merge them afterwards.
    if (auto* resource = resourceForRequest(request))
        return resource;
    return addResourceRequest(request);
}

DVAAdViewResource* DVAAdViewResourceCollection::addResourceRequest(const DVAAdViewResourceRequest& request)
{
    if (auto* resource = resourceForRequest(request)) {
        resource->addRequestHeaders(request.headers());
        return resource;
    }
    // Sightings of recorded requests still merge above even when the cap is reached.
    if (m_resources.size() >= kMaximumResources)
        return nullptr;
    // The sequence number is the vector index, which holds() and both maps depend on.
    auto sequenceNumber = m_resources.size();
    auto& resource = *m_resources.emplace_back(
        std::make_unique<DVAAdViewResource>(request, static_cast<int64_t>(sequenceNumber)));
    // try_emplace keeps the earliest resource for a URL as its referrer target.
    m_requestIndexForCanonicalURL.try_emplace(canonicalKey(request.URL()), sequenceNumber);
    // The URL is indexed first, so a request whose referrer is its own URL finds itself; addChild
    // refuses that link.
    addParentForResource(resource);
    classifyByTouch(resource);
    return &resource;
}

void DVAAdViewResourceCollection::classifyByTouch(DVAAdViewResource& resource)
{
    // Touch state is read when the main thread runs this, not when the request arrived; with no ad
    // view the resource counts as BeforeTouch.
    platform::DispatchQueue::main().async([self = shared_from_this(), resource = &resource] {
        auto* adView = self->adView();
        auto type = adView && adView->touched() ? DVAAdViewResourceType::AfterTouch
                                                : DVAAdViewResourceType::BeforeTouch;
        self->onLockQueue([resource, type](DVAAdViewResourceCollection& collection) {
            ON_QUEUE(*collection.m_lockQueue);
            // holds skips a resource cleared by a non-greedy document change; the Unclassified
            // check keeps an AutoClick set meanwhile.
            if (collection.holds(*resource) && resource->type() == DVAAdViewResourceType::Unclassified)
                resource->setType(type);
        });
    });
}

bool DVAAdViewResourceCollection::holds(const DVAAdViewResource& resource) const
{
    // The pointer check rejects another resource now sitting at this index after a reset.
    auto index = static_cast<std::size_t>(resource.sequenceNumber());
    return index < m_resources.size() && m_resources[index].get() == &resource;
}

void DVAAdViewResourceCollection::addParentForResource(DVAAdViewResource& resource)
{
    // A pending redirect outranks the referrer.
    auto* parent = redirectSourceForRequest(resource.request());
    if (!parent)
        parent = referringResourceForRequest(resource.request());
    if (parent)
        parent->addChild(resource);
}

DVAAdViewResource*
DVAAdViewResourceCollection::redirectSourceForRequest(const DVAAdViewResourceRequest& request)
{
    auto sources = m_requestIndicesForRedirectToURL.find(canonicalKey(request.URL()));
    if (sources == m_requestIndicesForRedirectToURL.end() || sources->second.empty())
        return nullptr;
    // Entries are claimed in order, each once: after one 302 to a URL, the first request for it
    // becomes the redirecting resource's child and a second falls back to its referrer.
    auto index = sources->second.front();
    sources->second.pop_front();
    return index < m_resources.size() ? m_resources[index].get() : nullptr;
}

DVAAdViewResource*
DVAAdViewResourceCollection::referringResourceForRequest(const DVAAdViewResourceRequest& request) const
{
    // Without a usable Referer the request's main document serves as referrer.
    auto referrer = urlFromHeader(request.headers().get("Referer"));
    if (!referrer && request.mainDocumentURL())
        referrer = DVANormalizedURL(*request.mainDocumentURL());
    if (!referrer)
        return nullptr;
    auto entry = m_requestIndexForCanonicalURL.find(referrer->absoluteString());
    if (entry == m_requestIndexForCanonicalURL.end() || entry->second >= m_resources.size())
        return nullptr;
    return m_resources[entry->second].get();
}

void DVAAdViewResourceCollection::addRedirectDestinationForResource(const DVAAdViewResource& resource)
{
    if (!resource.response())
        return;
    // The target is normalized, matching canonicalKey on the later request for it.
    auto target = urlFromHeader(resource.response()->valueForHTTPHeaderField("Location"));
    if (!target)
        return;
    m_requestIndicesForRedirectToURL[target->absoluteString()].push_back(
        static_cast<std::size_t>(resource.sequenceNumber()));
}

} // namespace ads
