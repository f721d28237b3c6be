/*
 * Implements the analytics bridge and the free helpers that use it. create builds the bridge from
 * registry classes; it requires the identifiers and analytics classes and takes the two reporters
 * only if they are present. The instance methods forward to those objects and skip a call whose
 * reporter or input is absent. The ping rewriter picks one of two modes from
 * "dvas:sai:using_macro:enabled": macro mode fills a "[gw_fbsaeid]" placeholder, and schema mode
 * appends the id to URLs that match server-set patterns. In both modes each rewrite logs the
 * event, and the results are merged by their text.
 */
#include "ads/telemetry/DVAAnalytics.h"

#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/telemetry/DVAOptionalLibraryBridge.h"
#include "platform/foundation/ClassRegistry.h"

#include <map>

namespace ads {

namespace {

constexpr std::string_view kAdEventIDMacro = "[gw_fbsaeid]";
constexpr const char* kAdEventIDParameter = "fbs_aeid";

// Only impressions and clicks have a schema setting, and any other event gets an empty list. A
// setting that is absent or is not an array also gives an empty list, and entries that are not
// strings are skipped.
std::vector<std::string> schemaPatterns(std::string_view eventName)
{
    std::string_view setting;
    if (eventName == DVAAnalytics::kAdImpressionEventName)
        setting = "dvas:sai:impression_ping_schema";
    else if (eventName == DVAAnalytics::kAdClickEventName)
        setting = "dvas:sai:click_ping_schema";
    else
        return {};
    std::vector<std::string> patterns;
    auto value = DVASettingsObject(setting);
    if (!value || !value->asArray())
        return patterns;
    for (const auto& pattern : *value->asArray()) {
        if (const auto* text = pattern.asString())
            patterns.push_back(*text);
    }
    return patterns;
}

// The next search starts after the inserted replacement, so a replacement that contains the target
// is not rescanned. For example, replacing "ab" with "xab" in "abab" gives "xabab", then the
// search from index 3 finds the second "ab", giving "xabxab", and the loop stops.
std::string replacingOccurrences(std::string text, std::string_view target, std::string_view replacement)
{
    for (auto at = text.find(target); at != std::string::npos;
         at = text.find(target, at + replacement.size()))
        text.replace(at, target.size(), replacement);
    return text;
}

// Macro mode: the ping names where the id goes with "[gw_fbsaeid]" as its "fbs_aeid" value.
std::optional<platform::URL> fillAdEventIDMacro(DVAAnalytics& bridge, const platform::URL& url,
                                                std::string_view eventName)
{
    auto adEventID = bridge.adEventID();
    // The first "fbs_aeid" value must be the macro itself, so a macro under another name, or
    // "fbs_aeid" with another value, leaves the URL as it is and logs nothing.
    if (!adEventID || DVAFirstQueryValueForName(url, kAdEventIDParameter) != kAdEventIDMacro)
        return url;
    // The event is logged before the text is rewritten, so it is logged even when the rewritten
    // text then fails to parse.
    bridge.logEventWithNameAdEventIDParameters(std::string(eventName), adEventID, std::nullopt);
    auto text = url.absoluteString();
    auto escapedMacro = DVAPercentEscapedString(kAdEventIDMacro);
    // The id is escaped like any value put into a URL.
    auto replacement = DVAPercentEscapedString(*adEventID);
    // The macro may appear escaped or raw in the URL text, and the escaped form is replaced when
    // it is present. The test's ping "...?fbs_aeid=%5Bgw_fbsaeid%5D&x=1" with id "aeid-1" becomes
    // "...?fbs_aeid=aeid-1&x=1".
    bool escaped = text.find(escapedMacro) != std::string::npos;
    text = replacingOccurrences(std::move(text), escaped ? std::string_view(escapedMacro) : kAdEventIDMacro,
                                replacement);
    auto rewritten = platform::URL::parse(text);
    // Text that no longer parses gives nothing, and the caller then leaves this URL out of its
    // result.
    if (rewritten.isError())
        return std::nullopt;
    return rewritten.value();
}

// Schema mode: pings that match the event's patterns and carry no id yet get it appended.
std::optional<platform::URL> appendAdEventID(DVAAnalytics& bridge, const platform::URL& url,
                                             std::string_view eventName,
                                             const std::vector<std::string>& patterns)
{
    // The pattern check comes first, so URLs outside the schema are neither changed nor logged. A
    // matching URL that already has "fbs_aeid" keeps its value and is not logged either.
    if (!DVAURLMatchesAnyPattern(url, patterns))
        return url;
    auto adEventID = bridge.adEventID();
    if (!adEventID || DVAQueryValuesForName(url, kAdEventIDParameter))
        return url;
    bridge.logEventWithNameAdEventIDParameters(std::string(eventName), adEventID, std::nullopt);
    return DVAURLByAppendingQueryParameters(url, {{kAdEventIDParameter, *adEventID}});
}

} // namespace

DVAAnalytics::DVAAnalytics(std::unique_ptr<DVAStubsForAPAIdentifiers> identifiers,
                           std::unique_ptr<DVAStubsForAPAnalytics> analytics,
                           std::unique_ptr<DVAStubsForAPAAdExposureReporter> exposureReporter,
                           std::unique_ptr<DVAStubsForAPAScreenViewReporter> screenViewReporter)
    : m_identifiers(std::move(identifiers)), m_analytics(std::move(analytics)),
      m_exposureReporter(std::move(exposureReporter)), m_screenViewReporter(std::move(screenViewReporter))
{
}

DVAAnalytics* DVAAnalytics::sharedInstance()
{
    return DVAOptionalLibraryBridge<DVAAnalytics>::sharedInstance("dvas:sai:enabled");
}

void DVAAnalytics::resetForTesting()
{
    DVAOptionalLibraryBridge<DVAAnalytics>::resetForTesting();
}

std::unique_ptr<DVAAnalytics> DVAAnalytics::create(const platform::ClassRegistry& registry)
{
    auto identifiers = registry.create<DVAStubsForAPAIdentifiers>(kAPAIdentifiersClassName);
    auto analytics = registry.create<DVAStubsForAPAnalytics>(kAPAnalyticsClassName);
    if (!identifiers || !analytics)
        return nullptr;
    // The reporters are passed as the registry gives them, possibly null, which every reporter
    // method below checks.
    return std::unique_ptr<DVAAnalytics>(
        new DVAAnalytics(std::move(identifiers), std::move(analytics),
                         registry.create<DVAStubsForAPAAdExposureReporter>(kAPAAdExposureReporterClassName),
                         registry.create<DVAStubsForAPAScreenViewReporter>(kAPAScreenViewReporterClassName)));
}

void DVAAnalytics::logEventWithNameAdEventIDParameters(const std::string& name,
                                                       const std::optional<std::string>& adEventID,
                                                       const std::optional<platform::Dictionary>& parameters)
{
    // An empty dictionary still counts as parameters, so event "_ar" with no id and {} logs {}.
    if (!adEventID && !parameters)
        return;
    platform::Dictionary eventParameters = parameters.value_or(platform::Dictionary{});
    if (adEventID)
        eventParameters.set("_aeid", *adEventID);
    // "_ac" with id "e1" and no parameters logs {"_aeid": "e1", "_r": 1}.
    if (name == kAdClickEventName)
        eventParameters.set("_r", 1);
    m_analytics->logInternalEventWithOriginNameParameters(kEventOrigin, name, eventParameters);
}

void DVAAnalytics::beginAdUnitExposure(const std::optional<std::string>& adUnitID)
{
    // An exposure call needs both a unit id and the optional reporter, or it does nothing.
    if (adUnitID && m_exposureReporter)
        m_exposureReporter->beginAdUnitExposure(*adUnitID);
}

void DVAAnalytics::endAdUnitExposure(const std::optional<std::string>& adUnitID)
{
    if (adUnitID && m_exposureReporter)
        m_exposureReporter->endAdUnitExposure(*adUnitID);
}

void DVAAnalytics::setScreenNameScreenClass(const std::optional<std::string>& screenName,
                                            const std::optional<std::string>& screenClass)
{
    if (m_screenViewReporter)
        m_screenViewReporter->setScreenNameScreenClass(screenName, screenClass);
}

DVAScreenNameAndClass DVAAnalytics::getScreenNameScreenClass() const
{
    // Without a screen-view reporter the answer is a default-constructed DVAScreenNameAndClass.
    if (!m_screenViewReporter)
        return {};
    return m_screenViewReporter->getScreenNameScreenClass();
}

void DVAAddAnalyticsRequestParameters(platform::Dictionary& parameters)
{
    // Each identifier is read from the library at this call, so one the library stops giving drops
    // out of later requests.
    auto* bridge = DVAAnalytics::sharedInstance();
    if (!bridge)
        return;
    if (auto value = bridge->doruvaAppID())
        parameters.set("gmp_app_id", *value);
    if (auto value = bridge->appInstanceID())
        parameters.set("fbs_aiid", *value);
    if (auto value = bridge->adEventID())
        parameters.set(kAdEventIDParameter, *value);
}

std::vector<platform::URL> DVAAnalyticsRewritePingURL(const std::vector<platform::URL>& urls,
                                                      std::string_view eventName)
{
    auto* bridge = DVAAnalytics::sharedInstance();
    // The schema patterns are read only in schema mode; macro mode ignores them.
    bool macroMode = DVASettingsBool("dvas:sai:using_macro:enabled", false);
    auto patterns = macroMode ? std::vector<std::string>{} : schemaPatterns(eventName);
    // Keyed by URL text, the map merges duplicates, including two inputs that are rewritten to the
    // same text, and returns the URLs ordered by that text.
    std::map<std::string, platform::URL> rewritten;
    for (const auto& url : urls) {
        std::optional<platform::URL> result = url;
        // Without a bridge each URL passes as it is, but it still goes through the merge.
        if (bridge)
            result = macroMode ? fillAdEventIDMacro(*bridge, url, eventName)
                               : appendAdEventID(*bridge, url, eventName, patterns);
        if (result)
            rewritten.insert_or_assign(result->absoluteString(), *result);
    }
    std::vector<platform::URL> result;
    result.reserve(rewritten.size());
    for (auto& [text, url] : rewritten)
        result.push_back(std::move(url));
    return result;
}

std::optional<std::vector<std::string>>
DVAAnalyticsRewritePingURLStrings(const std::vector<std::string>& strings, std::string_view eventName)
{
    auto urls = DVAURLsFromStrings(strings);
    // Nothing when the strings give no list of URLs, which the tests show for an empty input.
    if (!urls)
        return std::nullopt;
    return DVAStringsFromURLs(DVAAnalyticsRewritePingURL(*urls, eventName));
}

} // namespace ads
