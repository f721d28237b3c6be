/*
 * Turns the slot's loading steps into logbook events under the component "slot". Each event goes
 * to the slot's current logger, and resetLogger gives each load a logger of its own, so one load's
 * events share one logbook id. The payload-taking events wrap their payload in a one-entry
 * dictionary keyed by the event's name. With no logger yet, events are dropped.
 */
#include "ads/loading/DVASlot.h"

#include "ads/loading/DVAAd.h"
#include "ads/telemetry/DVALogbookEvents.h"
#include "ads/telemetry/DVALogbookLogger.h"

namespace ads {

namespace {

constexpr std::string_view kComponent = "slot";

platform::Value URLText(const std::optional<platform::URL>& url)
{
    // A missing address is logged as an empty string rather than left out, so the "url" key is
    // always present.
    return platform::Value(url ? url->absoluteString() : std::string());
}

} // namespace

void DVASlot::makeRootLoggingObject()
{
    // The hierarchy is what passes the new logger on to the owner and the ad view, so this must
    // run after each reset.
    DVALoggingHierarchy::sharedInstance().setLoggerForRootObject(m_logger, m_loggingObject);
}

// Each load has a logbook id of its own; the owner and the ad view hear of the new logger through the
// hierarchy.
void DVASlot::resetLogger()
{
    m_logger = DVALogbookLogger::create();
    makeRootLoggingObject();
}

void DVASlot::logEventNamed(std::string_view name)
{
    // Before the first resetLogger there is no logger, and events are dropped rather than queued.
    if (m_logger)
        m_logger->reportEvent(DVALogbookEventWithName(kComponent, std::string(name)));
}

void DVASlot::logEvent(std::string_view name, platform::Value payload)
{
    if (m_logger)
        m_logger->reportEvent(DVALogbookEventWithValue(
            kComponent, platform::Value(platform::Dictionary{{std::string(name), std::move(payload)}})));
}

void DVASlot::adLoadingStarted()
{
    // With no ad unit set, only "loading_started" is logged for this step.
    if (!m_adUnitID.empty())
        logEvent("ad_context",
                 platform::Value(platform::Dictionary{{"ad_unit_id", platform::Value(m_adUnitID)}}));
    logEventNamed("loading_started");
}

void DVASlot::adLoadingFromSecretAdURL(const platform::URL& url)
{
    logEvent("direct_loading_from_url", URLText(url));
}

void DVASlot::adFetchingStartedWithURL(const std::optional<platform::URL>& url)
{
    logEvent("url_fetching_started", platform::Value(platform::Dictionary{{"url", URLText(url)}}));
}

void DVASlot::adFetchingFailedWithResponseCodeError(int64_t responseCode, const platform::Error& error)
{
    // The response code is added to the shared error parameters, next to the error's code and
    // message.
    auto parameters = DVALogbookErrorParameters(&error);
    parameters.set("response_code", platform::Value(responseCode));
    logEvent("url_fetching_failed", platform::Value(std::move(parameters)));
}

void DVASlot::startedProcessingAd(const DVAAd& ad)
{
    // A missing query id is logged as an empty string, and the response type as its integer value.
    logEvent("ad_processing_started",
             platform::Value(platform::Dictionary{
                 {"dws_query_id", platform::Value(ad.DWSQueryID().value_or(""))},
                 {"reload_interval", platform::Value(ad.reloadInterval())},
                 {"response_type", platform::Value(static_cast<int64_t>(ad.responseType()))},
             }));
}

} // namespace ads
