#pragma once

// The ad server's request, per ad, for a report of everything the ad loaded while it was shown: where
// to post it, which verdicts to report, whether to send a picture of the rendered ad, the ad's
// auto-click protection, an opaque click string and the headers to leave out. Made from the
// "x-zeva-safe-browsing" header or an ad dictionary's "safe_browsing" object; the ad holds it, the ad
// view's resource collection builds the report (DVASafeBrowsingReportSource) and the reporter posts
// it when the ad view is done with the ad.
//
// Reports go only to https addresses and never carry cookies or credentials: "cookie", "set-cookie",
// "authorization" and "proxy-authorization" are always among the excluded headers.
//
// Immutable once made, so any thread may read it.

#include "ads/loading/DVAAutoClickProtection.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/net/URLRequest.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace ads {

// The longest click string a reporter keeps (the scrubbed header names have their own cap).
inline constexpr std::size_t kDVASafeBrowsingMaxClickStringLength = 4096;

// The report of one ad view, as the display library's resource collection builds it. Both calls may
// wait for that collection's own work; any thread but the collection's.
class DVASafeBrowsingReportSource {
public:
    virtual ~DVASafeBrowsingReportSource() = default;
    virtual platform::Dictionary dictionaryRepresentation() const = 0;
    virtual bool isMalicious() const = 0;
};

class DVASafeBrowsingReporter : public std::enable_shared_from_this<DVASafeBrowsingReporter> {
public:
    // Nothing without a "click_string" text or a "report_url" that is a valid https address.
    static std::shared_ptr<const DVASafeBrowsingReporter> initWithDictionary(const platform::Dictionary&);

    const platform::URL& reportURL() const { return m_reportURL; }
    bool shouldReportMaliciousAds() const { return m_shouldReportMaliciousAds; }
    bool shouldReportBenignAds() const { return m_shouldReportBenignAds; }
    bool shouldSendRenderedAd() const { return m_shouldSendRenderedAd; }
    const std::optional<DVAAutoClickProtection>& autoClickProtection() const { return m_autoClickProtection; }
    const std::string& clickString() const { return m_clickString; }
    // Lower-cased header names.
    const std::set<std::string>& excludedHeaders() const { return m_excludedHeaders; }

    // Builds the record off the main thread and posts it as JSON when its verdict is one to report;
    // not retried, its outcome only logged by the network logger.
    void reportResourceCollection(std::shared_ptr<const DVASafeBrowsingReportSource>) const;
    // The post of one record: nothing when the record cannot be written as JSON.
    std::optional<platform::URLRequest> reportRequestForRecord(const platform::Dictionary& record) const;

private:
    DVASafeBrowsingReporter(platform::URL reportURL, std::string clickString)
        : m_reportURL(std::move(reportURL)), m_clickString(std::move(clickString))
    {
    }

    platform::URL m_reportURL;
    bool m_shouldReportMaliciousAds{true};
    bool m_shouldReportBenignAds{false};
    bool m_shouldSendRenderedAd{false};
    std::optional<DVAAutoClickProtection> m_autoClickProtection;
    std::string m_clickString;
    std::set<std::string> m_excludedHeaders;
};

} // namespace ads
