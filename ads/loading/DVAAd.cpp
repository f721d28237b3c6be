/*
 * Builds an ad from a server dictionary and pings its tracking URLs. readDictionary takes each
 * field only when it has the expected type and fits the caps in the header; otherwise it keeps a
 * default or clears an optional field. The creative is either HTML with a web base URL or a URL to
 * fetch it from. The URL sets are filled through the add methods, which keep web URLs only, and
 * the ping methods hand a copy of a set to the registered tracker, emptying impression sets as
 * they go.
 */
#include "ads/loading/DVAAd.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/loading/DVAAdSize.h"
#include "ads/loading/DVAAdTracking.h"
#include "ads/telemetry/DVAAnalytics.h"

#include <algorithm>
#include <cctype>

namespace ads {

namespace {

// Booleans and numbers only: text such as "true" is a field of the wrong type.
std::optional<bool> boolForKey(const platform::Dictionary& dictionary, std::string_view key)
{
    // A missing key and a non-numeric value both give no value, so callers that test the optional
    // keep their current field.
    const platform::Value* value = dictionary.get(key);
    if (!value || !value->isNumber())
        return std::nullopt;
    return value->boolValue();
}

std::optional<double> doubleForKey(const platform::Dictionary& dictionary, std::string_view key)
{
    const platform::Value* value = dictionary.get(key);
    if (!value || !value->isNumber())
        return std::nullopt;
    return value->doubleValue();
}

std::optional<std::string> cappedStringForKey(const platform::Dictionary& dictionary, std::string_view key)
{
    // Text longer than 4 MiB counts as absent rather than being cut short.
    const std::string* text = dictionary.getString(key);
    if (!text || text->size() > kDVAAdMaxCreativeLength)
        return std::nullopt;
    return *text;
}

// Server-supplied addresses are fetched or pinged, so only web URLs are taken.
std::optional<platform::URL> webURLFromString(const std::string& text)
{
    auto url = platform::URL::parse(text);
    // A parse error and any scheme other than http or https, such as file, both give nothing.
    if (url.isError() || !DVAURLIsHTTPOrHTTPS(*url))
        return std::nullopt;
    return *url;
}

std::optional<platform::URL> webURLForKey(const platform::Dictionary& dictionary, std::string_view key)
{
    const std::string* text = dictionary.getString(key);
    return text ? webURLFromString(*text) : std::nullopt;
}

// "ad_json" as text: a string as it is, a dictionary written out compactly.
std::optional<std::string> adJSONText(const platform::Value& value)
{
    // Any other value type, such as a number or an array, gives nothing.
    if (const std::string* text = value.asString())
        return text->size() <= kDVAAdMaxCreativeLength ? std::optional(*text) : std::nullopt;
    if (!value.isDictionary())
        return std::nullopt;
    // A dictionary is capped on its written-out length, so a huge object is dropped only after it
    // has been serialized.
    auto text = DVAJSONStringFromObject(value, platform::JsonStyle::Compact);
    if (text.isError() || text->size() > kDVAAdMaxCreativeLength)
        return std::nullopt;
    return std::move(*text);
}

// The canonical upper-case form of 8-4-4-4-12 hexadecimal digits, else nothing.
std::optional<std::string> UUIDStringFromString(std::string_view text)
{
    // Only the layout is checked: x marks a hex digit and '-' a hyphen. For example,
    // 1b4e28ba-2fa1-11d2-883f-0016d3cca427 becomes 1B4E28BA-2FA1-11D2-883F-0016D3CCA427, while 32
    // digits without hyphens, or the same text in braces, fail the length test.
    constexpr std::string_view pattern = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
    if (text.size() != pattern.size())
        return std::nullopt;
    std::string result(text);
    for (std::size_t index = 0; index < pattern.size(); ++index) {
        // The unsigned cast keeps isxdigit and toupper defined for bytes above 127.
        unsigned char character = static_cast<unsigned char>(text[index]);
        bool matches = pattern[index] == '-' ? character == '-' : std::isxdigit(character) != 0;
        if (!matches)
            return std::nullopt;
        result[index] = static_cast<char>(std::toupper(character));
    }
    return result;
}

std::optional<DVAAdReward> rewardFromValue(const platform::Value& value)
{
    const platform::Array* rewards = value.asArray();
    // Only the first entry of the rewards array is read; any later entries are ignored.
    if (!rewards || rewards->empty() || !rewards->front().isDictionary())
        return std::nullopt;
    const platform::Dictionary& entry = *rewards->front().asDictionary();
    const std::string* type = entry.getString("rb_type");
    auto amount = doubleForKey(entry, "rb_amount");
    // Both a string type and a numeric amount are required, and a type over 1024 characters drops
    // the whole reward.
    if (!type || !amount || type->size() > 1024)
        return std::nullopt;
    return DVAAdReward{*type, *amount};
}

void addWebURLs(DVAAd::URLSet& set, const std::vector<platform::URL>& urls)
{
    for (const auto& url : urls) {
        // The cap is checked before each insert, so a set stops at 100 URLs. A URL already in the
        // set leaves the first entry in place and does not count twice.
        if (set.size() >= kDVAAdMaxURLsPerSet)
            return;
        if (DVAURLIsHTTPOrHTTPS(url))
            set.emplace(url.absoluteString(), url);
    }
}

std::vector<platform::URL> webURLsForKey(const platform::Dictionary& dictionary, std::string_view key)
{
    std::vector<platform::URL> urls;
    const platform::Value* value = dictionary.get(key);
    const platform::Array* array = value ? value->asArray() : nullptr;
    if (!array)
        return urls;
    for (const auto& element : *array) {
        // Only kept URLs are counted, so up to 100 usable URLs are collected even when earlier
        // elements are non-strings or non-web URLs.
        if (urls.size() >= kDVAAdMaxURLsPerSet)
            break;
        const std::string* text = element.asString();
        if (auto url = text ? webURLFromString(*text) : std::nullopt)
            urls.push_back(std::move(*url));
    }
    return urls;
}

// Clicks may happen again and ping again; an impression happens once.
enum class AfterPing { Keep, Empty };

std::vector<platform::URL> takeURLs(DVAAd::URLSet& set, AfterPing afterPing)
{
    std::vector<platform::URL> urls;
    urls.reserve(set.size());
    // Copies come out in the map's key order, that is, sorted by absolute string, not in the order
    // the server sent them.
    for (const auto& [text, url] : set)
        urls.push_back(url);
    // The set is emptied here, before any tracker is looked up.
    if (afterPing == AfterPing::Empty)
        set.clear();
    return urls;
}

// With an analytics event, the URLs learn the analytics library's ad event id when it is there.
void track(DVAAd::URLSet& set, AfterPing afterPing, const char* analyticsEventName = nullptr)
{
    if (set.empty())
        return;
    auto urls = takeURLs(set, afterPing);
    // The rewrite happens only when an event name is given and the analytics instance exists;
    // otherwise the URLs go out as stored.
    if (analyticsEventName && DVAAnalytics::sharedInstance())
        urls = DVAAnalyticsRewritePingURL(urls, analyticsEventName);
    // With no registered tracker nothing is sent.
    if (auto tracking = DVARegisteredAdTracking())
        tracking->trackURLs(urls);
}

} // namespace

// The ad's statistics report to the application's statistics, which are handed over as a weak
// reference, so the ad does not keep the application alive.
DVAAd::DVAAd()
    : m_statistics(
          DVAStatisticDictionary::initWithDelegate(DVAApplication::sharedInstance().weak_from_this()))
{
}

std::unique_ptr<DVAAd> DVAAd::initWithDictionary(const platform::Dictionary& dictionary)
{
    // readDictionary runs after the object is fully built, so a subclass's override is the one
    // called; a call from the constructor would reach only the base version.
    return makeFromDictionary<DVAAd>(dictionary);
}

void DVAAd::readCreative(const platform::Dictionary& dictionary)
{
    auto html = cappedStringForKey(dictionary, "ad_html");
    auto baseURL = webURLForKey(dictionary, "ad_base_url");
    // HTML is chosen only with a non-empty body and a web base URL. Otherwise ad_url is read, and
    // HTML without a usable base is dropped.
    if (baseURL && html && !html->empty()) {
        m_adHTML = std::move(html);
        m_adBaseURL = std::move(baseURL);
    } else {
        m_adURL = webURLForKey(dictionary, "ad_url");
    }
    // ad_json fills the HTML whenever none was chosen above, even when ad_url was read too. The
    // fetcher then loads nothing, because it fetches only for an ad without HTML.
    if (const platform::Value* adJSON = dictionary.get("ad_json"); adJSON && !m_adHTML)
        m_adHTML = adJSONText(*adJSON);
}

void DVAAd::readTrackingURLs(const platform::Dictionary& dictionary)
{
    addClickURLsFromArray(webURLsForKey(dictionary, "click_urls"));
    addImpressionURLsFromArray(webURLsForKey(dictionary, "impression_urls"));
    addDownloadedImpressionURLsFromArray(webURLsForKey(dictionary, "downloaded_impression_urls"));
    addManualImpressionURLsFromArray(webURLsForKey(dictionary, "manual_impression_urls"));
}

void DVAAd::readDictionary(const platform::Dictionary& dictionary)
{
    readCreative(dictionary);
    if (const std::string* sizeText = dictionary.getString("ad_size"))
        m_size = DVAParseCGSizeFromSizeString(*sizeText);
    if (const std::string* orientation = dictionary.getString("orientation")) {
        // A mask of zero means the text named no orientation, so the current mask stays.
        if (uint32_t mask = DVAInterfaceOrientationMaskFromString(*orientation))
            m_supportedOrientations = mask;
    }
    if (auto isJavaScript = boolForKey(dictionary, "ad_is_javascript")) {
        m_hasAdNetworkJavaScript = *isJavaScript;
        // The passback URL is read only when the ad declares network JavaScript.
        if (m_hasAdNetworkJavaScript)
            m_adNetworkPassbackURL = webURLForKey(dictionary, "ad_passback_url");
    }
    // Unlike the flags, this field and dws_query_id are overwritten: absent or oversize text
    // leaves them empty.
    m_debugDialogString = cappedStringForKey(dictionary, "debug_dialog");
    if (const platform::Value* viewability = dictionary.get("viewability");
        viewability && viewability->isDictionary())
        m_viewabilityConfigurations = *viewability->asDictionary();
    // This can only turn the displayed-impression definition on; false or absent leaves the
    // current value.
    if (boolForKey(dictionary, "use_displayed_impression").value_or(false))
        m_impressionDefinition = 1;
    readTrackingURLs(dictionary);
    auto width = doubleForKey(dictionary, "_native_interstitial_size_width");
    auto height = doubleForKey(dictionary, "_native_interstitial_size_height");
    // Both native dimensions together override the ad_size read earlier; one alone is ignored.
    if (width && height)
        m_size = {*width, *height};
    if (auto threshold = doubleForKey(dictionary, "_native_cropped_content_threshold"))
        m_croppedContentThreshold = *threshold;
    if (const platform::Value* request = dictionary.get("_native_original_request"))
        m_originalRequest = *request;
    if (const platform::Value* redirects = dictionary.get("_native_request_redirects");
        redirects && redirects->isArray()) {
        // Each entry goes through addRedirect, so entries past 20 are dropped.
        for (const auto& redirect : *redirects->asArray())
            addRedirect(redirect);
    }
    if (const std::string* identifier = dictionary.getString("_native_request_identifier"))
        m_requestIdentifier = UUIDStringFromString(*identifier);
    // A rewards value without a usable first entry clears any earlier reward.
    if (const platform::Value* rewards = dictionary.get("rewards"))
        m_reward = rewardFromValue(*rewards);
    if (auto blocked = boolForKey(dictionary, "custom_close_blocked"))
        m_customCloseBlocked = *blocked;
    if (auto disabled = boolForKey(dictionary, "disable_closable_area"))
        m_closableAreaDisabled = *disabled;
    m_DWSQueryID = cappedStringForKey(dictionary, "dws_query_id");
    if (const platform::Value* safeBrowsing = dictionary.get("safe_browsing");
        safeBrowsing && safeBrowsing->asDictionary())
        m_safeBrowsingReporter = DVASafeBrowsingReporter::initWithDictionary(*safeBrowsing->asDictionary());
    m_isSelfMediated = boolForKey(dictionary, "self_mediation").value_or(false);
    // Scrolling stays enabled unless the server sends the disable flag as a true number.
    m_scrollEnabled = !boolForKey(dictionary, "disable_activation_and_scroll").value_or(false);
}

void DVAAd::addRedirect(platform::Value redirect)
{
    if (m_redirects.size() < kDVAAdMaxRedirects)
        m_redirects.push_back(std::move(redirect));
}

void DVAAd::addClickURLsFromArray(const std::vector<platform::URL>& urls)
{
    addWebURLs(m_clickURLs, urls);
}

void DVAAd::addImpressionURLsFromArray(const std::vector<platform::URL>& urls)
{
    addWebURLs(m_impressionURLs, urls);
}

void DVAAd::addDownloadedImpressionURLsFromArray(const std::vector<platform::URL>& urls)
{
    addWebURLs(m_downloadedImpressionURLs, urls);
}

void DVAAd::addManualImpressionURLsFromArray(const std::vector<platform::URL>& urls)
{
    addWebURLs(m_manualImpressionURLs, urls);
}

void DVAAd::pingClickURLs()
{
    // Click URLs stay in their set, so every click pings them again under the click event name.
    track(m_clickURLs, AfterPing::Keep, DVAAnalytics::kAdClickEventName);
}

void DVAAd::pingImpressionURLs()
{
    track(m_impressionURLs, AfterPing::Empty, DVAAnalytics::kAdImpressionEventName);
}

void DVAAd::pingDownloadedImpressionURLs()
{
    // Downloaded and manual impressions are not tied to an analytics event.
    track(m_downloadedImpressionURLs, AfterPing::Empty);
}

void DVAAd::pingManualImpressionURLs()
{
    track(m_manualImpressionURLs, AfterPing::Empty);
}

void DVAAd::pingDebugSignal()
{
    if (m_debugSignalSent)
        return;
    // The flag is set before the tracker is looked up, so a call made with no tracker registered
    // still uses up the one send. Missing IDs go out as empty strings.
    m_debugSignalSent = true;
    if (auto tracking = DVARegisteredAdTracking())
        tracking->sendDebugSignal(m_adUnitID.value_or(""), m_debugSignalInformation.value_or(""));
}

} // namespace ads
