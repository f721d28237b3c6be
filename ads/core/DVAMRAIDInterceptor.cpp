/*
 * Keeps an optional address for each of the three MRAID kinds, plus the set of those addresses,
 * under one mutex, and builds and serves the shipped implementation script for each kind. The
 * scripts come from one embedded source, called with per-kind settings, built once and shared by
 * every caller. The "dvamraid" scheme handler maps a URL's last path component back to a kind and
 * answers with that kind's script. Every address lookup goes through URLStringForKind, and every
 * setter rebuilds the address set that URLisImplementationURL and shouldRedirectRequest consult.
 */
#include "ads/core/DVAMRAIDInterceptor.h"

#include "ads/core/DVADMSGSlot.h"
#include "platform/dispatch/WarmUp.h"
#include "platform/foundation/Json.h"
#include "platform/web/WebView.h"

#include <array>
#include <mutex>

namespace ads {

// The shipped script (resources/mraid.js), embedded at build time: a function of the kind's settings.
extern const char kDVAMRAIDImplementationSource[];

namespace {

// Each name's position is its Kind's underlying value (Banner 0, ExpandedBanner 1, Interstitial
// 2), so this order must match the enum's declaration order for kindForFileName and
// defaultImplementationURLString to agree.
constexpr std::array<const char*, 3> kFileNames{"mraid_app_banner.js", "mraid_app_expanded_banner.js",
                                                "mraid_app_interstitial.js"};

std::size_t indexOf(DVAMRAIDInterceptor::Kind kind)
{
    // This is valid only because the enumerators are 0, 1 and 2 in declaration order, which makes
    // the result an index into the three-element tables.
    return static_cast<std::size_t>(kind);
}

std::string makeImplementationScript(DVAMRAIDInterceptor::Kind kind)
{
    using Kind = DVAMRAIDInterceptor::Kind;
    // Banner gets inline/default, ExpandedBanner gets inline/expanded, and Interstitial gets
    // interstitial/default.
    platform::Dictionary settings{
        {"placementType", kind == Kind::Interstitial ? "interstitial" : "inline"},
        {"initialState", kind == Kind::ExpandedBanner ? "expanded" : "default"},
    };
    // The embedded source is an expression that takes the settings, so appending the call runs it.
    // For Banner the script ends in ({"initialState":"default","placementType":"inline"}); as the
    // tests expect.
    return std::string(kDVAMRAIDImplementationSource) + "(" + platform::toJson(settings) + ");\n";
}

// The last component of the URL's path, as the platform names it: trailing slashes aside.
std::string lastPathComponent(const platform::URL& url)
{
    std::string path = url.path();
    // A lone "/" is kept, so "/a/mraid.js/" becomes "/a/mraid.js" while "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    auto slash = path.rfind('/');
    // A path with no slash is returned whole, and "/" is returned as "/". For example,
    // "/mraid/mraid_app_banner.js" yields "mraid_app_banner.js".
    return slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

std::optional<DVAMRAIDInterceptor::Kind> kindForFileName(std::string_view fileName)
{
    // The comparison is exact and case-sensitive, and the matching index is turned back into its
    // Kind.
    for (std::size_t index = 0; index < kFileNames.size(); ++index) {
        if (fileName == kFileNames[index])
            return static_cast<DVAMRAIDInterceptor::Kind>(index);
    }
    return std::nullopt;
}

} // namespace

DVAMRAIDInterceptor& DVAMRAIDInterceptor::sharedInstance()
{
    // The instance is heap-allocated and never deleted, so it outlives static destruction;
    // initialising a function-local static runs once even under concurrent callers.
    static auto* s_instance = new DVAMRAIDInterceptor;
    return *s_instance;
}

DVAMRAIDInterceptor::DVAMRAIDInterceptor()
{
    resetForTesting();
}

void DVAMRAIDInterceptor::resetForTesting()
{
    for (auto kind : {Kind::Banner, Kind::ExpandedBanner, Kind::Interstitial})
        setURLStringForKind(kind, defaultImplementationURLString(kind));
    // This re-enables redirection too, so a reset leaves the instance exactly as a new one starts.
    setEnabled(true);
}

void DVAMRAIDInterceptor::registerURISchemeHandler()
{
    static std::once_flag s_once;
    // call_once registers the handler at most once per process, even from concurrent callers.
    std::call_once(s_once, [] {
        platform::WebView::registerURISchemeHandler(
            kURIScheme, [](const platform::URL& url) -> platform::ErrorOr<platform::URISchemeResponse> {
                auto kind = kindForFileName(lastPathComponent(url));
                if (!kind)
                    return platform::Error("DVAMRAIDInterceptor", 404,
                                           "No MRAID implementation at " + url.absoluteString());
                return platform::URISchemeResponse{implementationScript(*kind).string(), "text/javascript"};
            });
    });
}

const platform::SharedString& DVAMRAIDInterceptor::implementationScript(Kind kind)
{
    // The first call for any kind builds all three scripts together and every later caller reuses
    // them; the returned references stay valid for the process's lifetime.
    static const std::array<platform::SharedString, 3> s_scripts{
        makeImplementationScript(Kind::Banner), makeImplementationScript(Kind::ExpandedBanner),
        makeImplementationScript(Kind::Interstitial)};
    return s_scripts[indexOf(kind)];
}

void DVAMRAIDInterceptor::prepareImplementationScriptsInBackground()
{
    static std::once_flag s_once;
    // Asking for any one kind forces the static array above to initialise, which builds all three
    // scripts.
    std::call_once(s_once, [] { platform::startWarmUp([] { implementationScript(Kind::Banner); }); });
}

std::string DVAMRAIDInterceptor::defaultImplementationURLString(Kind kind)
{
    return std::string(kURIScheme) + "://mraid/" + kFileNames[indexOf(kind)];
}

bool DVAMRAIDInterceptor::canRedirect() const
{
    platform::MutexLocker lock(m_mutex);
    return m_enabled;
}

void DVAMRAIDInterceptor::setEnabled(bool enabled)
{
    platform::MutexLocker lock(m_mutex);
    m_enabled = enabled;
}

std::optional<std::string> DVAMRAIDInterceptor::URLStringForKind(Kind kind) const
{
    platform::MutexLocker lock(m_mutex);
    return m_URLStrings[indexOf(kind)];
}

void DVAMRAIDInterceptor::setURLStringForKind(Kind kind, std::optional<std::string> urlString)
{
    platform::MutexLocker lock(m_mutex);
    m_URLStrings[indexOf(kind)] = std::move(urlString);
    // The set is rebuilt from all three slots each time, so duplicate addresses collapse, and an
    // address still held by another kind stays in the set after one kind clears it.
    m_implementationURLStrings.clear();
    for (const auto& each : m_URLStrings) {
        if (each)
            m_implementationURLStrings.insert(*each);
    }
}

std::optional<std::string> DVAMRAIDInterceptor::bannerImplementationURLString() const
{
    return URLStringForKind(Kind::Banner);
}

std::optional<std::string> DVAMRAIDInterceptor::expandedBannerImplementationURLString() const
{
    return URLStringForKind(Kind::ExpandedBanner);
}

std::optional<std::string> DVAMRAIDInterceptor::interstitialImplementationURLString() const
{
    return URLStringForKind(Kind::Interstitial);
}

void DVAMRAIDInterceptor::setBannerImplementationURLString(std::optional<std::string> urlString)
{
    setURLStringForKind(Kind::Banner, std::move(urlString));
}

void DVAMRAIDInterceptor::setExpandedBannerImplementationURLString(std::optional<std::string> urlString)
{
    setURLStringForKind(Kind::ExpandedBanner, std::move(urlString));
}

void DVAMRAIDInterceptor::setInterstitialImplementationURLString(std::optional<std::string> urlString)
{
    setURLStringForKind(Kind::Interstitial, std::move(urlString));
}

bool DVAMRAIDInterceptor::URLisImplementationURL(const platform::URL& url) const
{
    platform::MutexLocker lock(m_mutex);
    // The match is on the exact absolute string, so the same address with an added query or
    // fragment is not found.
    return m_implementationURLStrings.contains(url.absoluteString());
}

bool DVAMRAIDInterceptor::shouldRedirectRequest(const platform::URL& url) const
{
    return !URLisImplementationURL(url) && lastPathComponent(url) == kRequestedFileName;
}

DVAMRAIDInterceptor::Kind DVAMRAIDInterceptor::kindForAdViewSlot(const DVADMSGAdView& adView,
                                                                 const DVADMSGSlot* slot)
{
    // An interstitial slot wins whichever view asks; a null slot always falls through to
    // ExpandedBanner.
    if (slot && slot->isInterstitial())
        return Kind::Interstitial;
    if (slot && slot->isSlotAdView(adView))
        return Kind::Banner;
    return Kind::ExpandedBanner;
}

std::optional<std::string> DVAMRAIDInterceptor::MRAIDURLStringForAdViewSlot(const DVADMSGAdView& adView,
                                                                            const DVADMSGSlot* slot) const
{
    return URLStringForKind(kindForAdViewSlot(adView, slot));
}

std::optional<platform::SharedString>
DVAMRAIDInterceptor::implementationScriptForURLString(const std::string& urlString) const
{
    // Each lookup takes the lock separately. If two kinds share an address, the first in this
    // order wins, and a kind with no address never matches.
    for (auto kind : {Kind::Banner, Kind::ExpandedBanner, Kind::Interstitial}) {
        if (URLStringForKind(kind) == urlString)
            return implementationScript(kind);
    }
    return std::nullopt;
}

} // namespace ads
