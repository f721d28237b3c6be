/*
 * Builds a reporter from server settings and posts JSON records of ad resource collections to its
 * report URL. initWithDictionary checks the click string and an https report URL, reads the
 * reporting switches, and gathers the headers to exclude. reportResourceCollection works on a
 * global queue, filters by whether the collection is malicious, builds the POST with
 * reportRequestForRecord and sends it, ignoring the response.
 */
#include "ads/loading/DVASafeBrowsingReporter.h"

#include "ads/foundation/DVAHeaderScrubbing.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/telemetry/DVAURLConnection.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/StringUtilities.h"

namespace ads {

namespace {

std::optional<bool> boolSetting(const platform::Dictionary& settings, std::string_view key)
{
    const auto* value = settings.get(key);
    // Only numeric values count; an absent key or a value of another type gives nothing, so the
    // caller's default applies.
    if (!value || !value->isNumber())
        return std::nullopt;
    return value->boolValue();
}

} // namespace

std::shared_ptr<const DVASafeBrowsingReporter>
DVASafeBrowsingReporter::initWithDictionary(const platform::Dictionary& settings)
{
    const auto* clickString = settings.get("click_string");
    const auto* reportURLText = settings.get("report_url");
    if (!clickString || !clickString->isString() || !reportURLText || !reportURLText->isString())
        return nullptr;
    // A click string over the maximum length refuses the whole reporter, not just the string.
    if (clickString->stringValue().size() > kDVASafeBrowsingMaxClickStringLength)
        return nullptr;
    auto reportURL = platform::URL::parse(reportURLText->stringValue());
    // The scheme is compared lowercased, so "HTTPS" passes; a URL with an empty host is refused.
    if (reportURL.isError() || platform::lowercased(reportURL->scheme()) != "https" ||
        reportURL->host().empty())
        return nullptr;
    std::shared_ptr<DVASafeBrowsingReporter> reporter(
        new DVASafeBrowsingReporter(reportURL.releaseValue(), clickString->stringValue()));
    // Defaults when a switch is absent: rendered ads and benign reports off, malicious reports on.
    reporter->m_shouldSendRenderedAd = boolSetting(settings, "rendered_ad_enabled").value_or(false);
    reporter->m_shouldReportBenignAds =
        boolSetting(settings, "non_malicious_reporting_enabled").value_or(false);
    reporter->m_shouldReportMaliciousAds =
        boolSetting(settings, "malicious_reporting_enabled").value_or(true);
    // Left unset when absent, which keeps "not given" apart from an explicit false.
    if (auto protection = boolSetting(settings, "protection_enabled"))
        reporter->m_autoClickProtection.emplace(*protection);
    // The always-scrubbed headers are joined by those the server names; the set drops duplicates.
    reporter->m_excludedHeaders.insert(kDVAAlwaysScrubbedHeaders.begin(), kDVAAlwaysScrubbedHeaders.end());
    for (auto& name : DVAHeaderNamesToScrub(settings.get("header_to_scrub")))
        reporter->m_excludedHeaders.insert(std::move(name));
    return reporter;
}

std::optional<platform::URLRequest>
DVASafeBrowsingReporter::reportRequestForRecord(const platform::Dictionary& record) const
{
    auto json = dva_JSONStringPretty(platform::Value(record), false);
    // A record that cannot become JSON yields no request and so no report.
    if (json.isError())
        return std::nullopt;
    platform::URLRequest request(m_reportURL);
    request.setHTTPMethod("POST");
    request.addValueForHTTPHeaderField("application/json", "Content-Type");
    request.setHTTPBody(platform::Data(json->begin(), json->end()));
    return request;
}

void DVASafeBrowsingReporter::reportResourceCollection(
    std::shared_ptr<const DVASafeBrowsingReportSource> collection) const
{
    if (!collection)
        return;
    platform::DispatchQueue::global().async(
        [reporter = shared_from_this(), collection = std::move(collection)] {
            auto record = collection->dictionaryRepresentation();
            bool malicious = collection->isMalicious();
            if (!(malicious ? reporter->m_shouldReportMaliciousAds : reporter->m_shouldReportBenignAds))
                return;
            auto request = reporter->reportRequestForRecord(record);
            if (!request)
                return;
            // The completion does nothing, so a failed send is neither retried nor reported.
            DVASendAsynchronousURLRequest(std::move(*request), DVABodyLoggingLevel::Content, {}, [](auto) {});
        });
}

} // namespace ads
