/*
 * Each URL gets a new tracker, owned by m_trackers, with the collection as its weak delegate. When
 * a tracker reports it is done, cleanup is posted to the main queue, so no tracker is destroyed
 * inside its own callback. Cleanup then removes every tracker that has tracked. Mediation
 * templates are expanded by the registered expander, rewritten by analytics for impressions and
 * clicks, and tracked the same way.
 */
#include "ads/telemetry/DVAClickTrackerCollection.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/telemetry/DVAAnalytics.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"

#include <algorithm>

namespace ads {

DVAClickTrackerCollection& DVAClickTrackerCollection::sharedInstance()
{
    // Allocated and never deleted, so the shared instance's destructor never runs.
    static auto* s_instance = new DVAClickTrackerCollection();
    return *s_instance;
}

DVAClickTrackerCollection::~DVAClickTrackerCollection()
{
    for (auto& tracker : m_trackers)
        tracker->reset();
}

void DVAClickTrackerCollection::trackURLs(const platform::Array& URLs)
{
    MAIN_THREAD_ONLY();
    for (const auto& element : URLs) {
        const auto* text = element.asString();
        if (!text)
            continue;
        auto url = platform::URL::parse(*text);
        // Strings that fail to parse are skipped silently.
        if (!url.isError())
            trackURL(*url);
    }
}

void DVAClickTrackerCollection::trackURLs(const std::vector<platform::URL>& URLs)
{
    MAIN_THREAD_ONLY();
    for (const auto& url : URLs)
        trackURL(url);
}

void DVAClickTrackerCollection::trackURL(const platform::URL& url)
{
    MAIN_THREAD_ONLY();
    // Each tracker lives on the heap, so this reference stays valid when the vector reallocates.
    auto& tracker = *m_trackers.emplace_back(std::make_unique<DVAClickTracker>());
    tracker.setDelegate(platform::makeWeakPtr(*this));
    tracker.trackURL(url);
}

void DVAClickTrackerCollection::trackMediationURLsFromTemplates(
    const std::optional<platform::Array>& templates, const std::optional<std::string>& defaultTemplate,
    const DVAMediationTrackingValues& values)
{
    MAIN_THREAD_ONLY();
    auto expander = DVARegisteredMediationURLExpander();
    // Without a registered expander, no mediation URL is tracked at all.
    if (!expander)
        return;
    platform::Array urlTemplates = templates.value_or(platform::Array{});
    // The default applies only when no list is given; a present but empty list tracks nothing.
    if (!templates && defaultTemplate)
        urlTemplates.push_back(*defaultTemplate);
    auto& application = DVAApplication::sharedInstance();
    const bool isAnalyticsEvent = values.eventType == DVAAnalytics::kAdImpressionEventName ||
                                  values.eventType == DVAAnalytics::kAdClickEventName;
    for (const auto& urlTemplate : urlTemplates) {
        const auto* text = urlTemplate.asString();
        if (!text)
            continue;
        // A sequence number is taken for each string template, even when its expansion gives no
        // URL.
        auto sequenceNumber = application.nextSequenceNumberAsString();
        auto url = expander->mediationURLFrom(*text, values, application.sessionIdentifier(), sequenceNumber);
        // Rewriting happens only for impression and click events, and only when an analytics
        // instance exists.
        if (url && isAnalyticsEvent && DVAAnalytics::sharedInstance()) {
            // A URL the rewrite cannot keep is not pinged.
            auto rewritten = DVAAnalyticsRewritePingURL({*url}, values.eventType);
            url = rewritten.empty() ? std::nullopt : std::optional(rewritten.front());
        }
        if (url)
            trackURL(*url);
    }
}

void DVAClickTrackerCollection::trackerDidFinishTracking(DVAClickTracker&)
{
    // Deferred to a later main-queue turn, because the tracker is still inside URLTrackingDidEnd()
    // when it calls here.
    platform::DispatchQueue::main().async([self = platform::makeWeakPtr(*this)] {
        if (self)
            self->cleanupTrackers();
    });
}

void DVAClickTrackerCollection::cleanupTrackers()
{
    MAIN_THREAD_ONLY();
    std::erase_if(m_trackers, [](const auto& tracker) { return tracker->hasTracked(); });
}

} // namespace ads
