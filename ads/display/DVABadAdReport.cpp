/*
 * Sends the bad-ad report. The destination is the setting's string, or the built-in URL when that
 * is missing, not a string or empty; it must parse and be https or loopback http. The optional
 * debug text has its headers scrubbed and is wrapped under "debugHeader" in a JSON dictionary,
 * then posted asynchronously, and the response is ignored.
 */
#include "ads/display/DVABadAdReport.h"

#include "ads/foundation/DVAHeaderScrubbing.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/foundation/DVAURLRequest.h"
#include "ads/telemetry/DVAURLConnection.h"

namespace ads {

namespace {

std::string reportURLText()
{
    auto setting = DVASettingsObject("bad_ad_report_path");
    if (setting && setting->isString() && !setting->asString()->empty())
        return *setting->asString();
    return kDVADefaultBadAdReportURL;
}

} // namespace

bool DVASendBadAdReport(const std::optional<std::string>& adDebugDialogString)
{
    auto url = platform::URL::parse(reportURLText());
    if (url.isError() || !DVAURLIsHTTPSOrLoopbackHTTP(url.value()))
        return false;
    // Stays a null value when there is no debug text, so the body reads {"debugHeader": null}.
    platform::Value debugHeader;
    if (adDebugDialogString) {
        auto namesSetting = DVASettingsObject("header_to_scrub");
        debugHeader = DVAScrubHeaderLines(*adDebugDialogString,
                                          DVAHeaderNamesToScrub(namesSetting ? &*namesSetting : nullptr));
    }
    auto body = dva_JSONStringPretty(platform::Dictionary{{"debugHeader", std::move(debugHeader)}}, false);
    // If the JSON cannot be written, an empty body is posted rather than the report being dropped.
    std::string text = body.isError() ? std::string() : body.value();
    auto request =
        DVAURLRequestWithURL(url.value(), platform::Data(text.begin(), text.end()), {}, "application/json");
    request.setCachePolicy(platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    // The completion discards the result: returning true means the request was sent, not that the
    // server received it.
    DVASendAsynchronousURLRequest(std::move(request), DVABodyLoggingLevel::DigestAndLength, {}, [](auto) {});
    return true;
}

} // namespace ads
