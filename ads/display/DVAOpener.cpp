/*
 * Implements the parts of the click-through opener that need no concrete opener. These are reads
 * through the weakly held ad view, the scheme check that decides which addresses ad content may
 * open, and composer entry points gated by mayOpenURL. They also include the report of an open
 * action blocked before any touch. DVAMakeOpener asks the registered maker for the concrete
 * opener.
 */
#include "ads/display/DVAOpener.h"

#include "ads/display/DVAAdURLStash.h"
#include "ads/display/DVAAdView.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace ads {

namespace {

// Lowercases byte by byte; each char goes to std::tolower as unsigned char, which keeps the call
// defined for bytes above 127.
std::string lowerCased(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return lower;
}

// Expects an already lowercased scheme. Declared entries are lowercased before comparing and
// non-string entries are skipped; a missing or non-array list allows nothing.
bool isDeclaredScheme(const std::string& scheme)
{
    const auto* listed = platform::Bundle::main().objectForInfoDictionaryKey("LSApplicationQueriesSchemes");
    const auto* schemes = listed ? listed->asArray() : nullptr;
    if (!schemes)
        return false;
    return std::any_of(schemes->begin(), schemes->end(), [&](const platform::Value& value) {
        return value.asString() && lowerCased(*value.asString()) == scheme;
    });
}

} // namespace

DVADMSGAdView* DVAOpener::DMSGAdView() const
{
    // Each ad view read answers null, false or 0 once the ad view is gone.
    auto* adView = m_adView.get();
    return adView ? &adView->DMSGAdView() : nullptr;
}

bool DVAOpener::adWasTouched() const
{
    auto* adView = m_adView.get();
    return adView && adView->touched();
}

std::uint64_t DVAOpener::adTouchNumber() const
{
    auto* adView = m_adView.get();
    return adView ? adView->touchNumber() : 0;
}

bool DVAOpener::allowsURL(const platform::URL& url) const
{
    return DVAOpenerAllowsURL(url);
}

void DVAOpener::openEmailComposer(const platform::URL& url)
{
    // The composer opens only for an address mayOpenURL accepts.
    if (mayOpenURL(url))
        performOpenEmailComposer(url);
}

void DVAOpener::openSmsComposer(const platform::URL& url)
{
    if (mayOpenURL(url))
        performOpenSmsComposer(url);
}

void DVAOpener::didBlockOpenActionBeforeTouch()
{
    // Nothing is recorded or reported unless the ad has auto-click protection and it is enabled.
    if (!m_autoClickProtection || !m_autoClickProtection->enabled())
        return;
    auto* adView = m_adView.get();
    // The stash records the attempt only when both the ad view and the navigation request exist.
    // The report goes out regardless, with a missing debug string or URL left empty.
    if (adView && m_navigationRequest)
        DVAAdURLStash::sharedInstance().adViewDidAttemptAutoClickRequest(*adView, *m_navigationRequest);
    std::optional<std::string> navigationURL;
    if (m_navigationRequest)
        navigationURL = m_navigationRequest->url().absoluteString();
    m_autoClickProtection->reportSpamOpenActionWithAdDebugDialogStringNavigationURLString(
        adView ? adView->adDebugDialogString() : std::nullopt, navigationURL);
}

std::unique_ptr<DVAOpener> DVAMakeOpener()
{
    auto maker = DVARegisteredOpenerMaker();
    // Null when no maker has been registered.
    return maker ? maker->makeOpener() : nullptr;
}

bool DVAOpenerAllowsURL(const platform::URL& url)
{
    // A call opens only once the person confirmed it in the opener's alert.
    static constexpr std::array<std::string_view, 5> alwaysAllowed{"http", "https", "mailto", "sms", "tel"};
    static constexpr std::array<std::string_view, 4> neverAllowed{"file", "javascript", "data", "about"};
    // Lowercasing first makes "HTTPS" match "https". An empty scheme and the refused list are
    // checked before the allowed list and then the app's declared schemes.
    auto scheme = lowerCased(url.scheme());
    if (scheme.empty() || std::find(neverAllowed.begin(), neverAllowed.end(), scheme) != neverAllowed.end())
        return false;
    return std::find(alwaysAllowed.begin(), alwaysAllowed.end(), scheme) != alwaysAllowed.end() ||
           isDeclaredScheme(scheme);
}

void DVAOpener::presentViewControllerThroughOverlayFromViewController(
    std::unique_ptr<platform::ViewController> controller, platform::ViewController& presenter)
{
    // The base presents animated, straight from the presenter and without any overlay.
    presenter.presentViewController(std::move(controller), true);
}

} // namespace ads
