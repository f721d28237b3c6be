#pragma once

// Decides which of the SDK's three MRAID implementations an ad's page gets for its "mraid.js": the
// banner one for an ad in its slot's own ad view, the interstitial one for an interstitial slot, the
// expanded-banner one for any other ad view (an expanded copy, or a view with no slot). Each kind has
// an address: by default one under the scheme "dvamraid", which the SDK answers itself with the
// implementation it ships; the SDK-core constants may name others. Whatever the address, the script
// a page gets is always one the SDK ships, chosen by kind: nothing downloaded runs as MRAID.
//
// Neither web engine lets the app answer an http(s) load of the page's relative "mraid.js", so the
// implementation goes into the page as a script at document start, before any of the creative's own,
// and the page's mraid.js element is pointed at an empty script of the page's own where its engine
// loads one, else at the address (answered by the "dvamraid" scheme); the implementation defines `mraid`
// once and keeps it, whatever a second copy or a foreign mraid.js does.
//
// One per process. Any thread: its members are guarded by a mutex.

#include "ads/core/DVADMSGAdView.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/SharedString.h"
#include "platform/foundation/URL.h"

#include <optional>
#include <set>
#include <string>

namespace ads {

class DVADMSGSlot;

class DVAMRAIDInterceptor {
public:
    enum class Kind { Banner, ExpandedBanner, Interstitial };

    static constexpr const char* kURIScheme = "dvamraid";
    static constexpr const char* kRequestedFileName = "mraid.js";

    static DVAMRAIDInterceptor& sharedInstance();

    // Serves the SDK's implementations under "dvamraid://mraid/<file name>" in every web view; call
    // before the first web view is made (later calls do nothing).
    static void registerURISchemeHandler();
    // The implementation of the kind, ready to run in a page; every page shares the one copy.
    static const platform::SharedString& implementationScript(Kind);
    // Builds the implementation scripts on a thread of their own, so the first ad view's page need not
    // wait for them on the main thread. Any thread; returns at once.
    static void prepareImplementationScriptsInBackground();
    static std::string defaultImplementationURLString(Kind);

    bool canRedirect() const;
    void setEnabled(bool enabled);

    std::optional<std::string> bannerImplementationURLString() const;
    std::optional<std::string> expandedBannerImplementationURLString() const;
    std::optional<std::string> interstitialImplementationURLString() const;
    // Nothing leaves that kind without an address (its pages get no implementation).
    void setBannerImplementationURLString(std::optional<std::string>);
    void setExpandedBannerImplementationURLString(std::optional<std::string>);
    void setInterstitialImplementationURLString(std::optional<std::string>);

    bool URLisImplementationURL(const platform::URL&) const;
    // Whether the page's request is for "mraid.js" (the last path component exactly; queries aside)
    // and not already for one of the implementations.
    bool shouldRedirectRequest(const platform::URL&) const;

    static Kind kindForAdViewSlot(const DVADMSGAdView&, const DVADMSGSlot*);
    std::optional<std::string> MRAIDURLStringForAdViewSlot(const DVADMSGAdView&, const DVADMSGSlot*) const;
    // The implementation a page gets for the address of a kind; nothing for any other address.
    std::optional<platform::SharedString> implementationScriptForURLString(const std::string&) const;

    void resetForTesting();

private:
    DVAMRAIDInterceptor();
    std::optional<std::string> URLStringForKind(Kind) const;
    void setURLStringForKind(Kind, std::optional<std::string>);

    mutable platform::Mutex m_mutex;
    std::optional<std::string> m_URLStrings[3] GUARDED_BY(m_mutex);
    std::set<std::string> m_implementationURLStrings GUARDED_BY(m_mutex);
    bool m_enabled GUARDED_BY(m_mutex){true};
};

} // namespace ads
