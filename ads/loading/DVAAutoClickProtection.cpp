/*
 * Builds the protection from server settings and sends its reports. When reporting templates
 * exist, even as an empty list, a blocked navigation is reported by filling each template with the
 * escaped navigation URL and pinging it. With no templates, the registered tracking gets a
 * navigationBlocked notification instead. Either path does nothing when no tracking is registered.
 */
#include "ads/loading/DVAAutoClickProtection.h"

#include "ads/foundation/DVAURLHelpers.h"
#include "ads/loading/DVAAdTracking.h"
#include "platform/foundation/URL.h"

namespace ads {

namespace {

constexpr std::string_view kNavigationURLPlaceholder = "{NAVIGATION_URL}";

// Replaces every placeholder, searching only the text left after each match, so a replacement is
// never expanded again. For example, "a{NAVIGATION_URL}b" with "X" gives "aXb". Text without the
// placeholder comes back unchanged.
std::string replacingPlaceholder(std::string_view text, std::string_view replacement)
{
    std::string result;
    for (std::size_t position = text.find(kNavigationURLPlaceholder); position != std::string_view::npos;
         position = text.find(kNavigationURLPlaceholder)) {
        result.append(text.substr(0, position)).append(replacement);
        text.remove_prefix(position + kNavigationURLPlaceholder.size());
    }
    return result.append(text);
}

bool isWebURLString(const std::string& text)
{
    auto url = platform::URL::parse(text);
    return !url.isError() && DVAURLIsHTTPOrHTTPS(*url);
}

} // namespace

DVAAutoClickProtection DVAAutoClickProtection::initWithDictionary(const platform::Dictionary& dictionary)
{
    const platform::Value* enable = dictionary.get("enable_protection");
    // isNumber admits booleans as well as numbers here, so true and 1 both turn it on; a string
    // such as "true" does not.
    DVAAutoClickProtection protection(enable && enable->isNumber() && enable->boolValue());
    const platform::Value* reportingURLs = dictionary.get("reporting_urls");
    if (!reportingURLs || !reportingURLs->isArray())
        return protection;
    std::vector<std::string> templates;
    for (const auto& entry : *reportingURLs->asArray()) {
        // Only kept templates count toward the cap. Over-long or non-string entries are skipped
        // without using a slot.
        if (templates.size() >= kDVAAutoClickProtectionMaxTemplates)
            break;
        const std::string* text = entry.asString();
        if (text && text->size() <= kDVAAutoClickProtectionMaxTemplateLength)
            templates.push_back(*text);
    }
    protection.m_reportingURLTemplates = std::move(templates);
    return protection;
}

void DVAAutoClickProtection::reportSpamOpenActionWithAdDebugDialogStringNavigationURLString(
    const std::optional<std::string>& debugDialog, const std::optional<std::string>& navigationURL)
{
    if (m_reportingURLTemplates) {
        // A missing navigation URL is reported as empty text.
        reportSpamOpenActionWithNavigationURLString(navigationURL.value_or(""));
        return;
    }
    auto tracking = DVARegisteredAdTracking();
    if (!tracking)
        return;
    platform::Dictionary userInfo;
    if (debugDialog)
        userInfo.set("debugDialog", *debugDialog);
    if (navigationURL)
        userInfo.set("navigationURL", *navigationURL);
    tracking->postJavaScriptNotificationUserInfo("navigationBlocked", userInfo);
}

void DVAAutoClickProtection::reportSpamOpenActionWithNavigationURLString(const std::string& navigationURL)
{
    auto tracking = DVARegisteredAdTracking();
    if (!tracking || !m_reportingURLTemplates)
        return;
    std::string escaped = DVAPercentEscapedString(navigationURL);
    for (const auto& urlTemplate : *m_reportingURLTemplates) {
        std::string urlString = replacingPlaceholder(urlTemplate, escaped);
        if (isWebURLString(urlString))
            tracking->pingURLString(urlString);
    }
}

} // namespace ads
