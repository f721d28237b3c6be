#pragma once

// How the mediation waterfall (the mediation library, above the formats) reaches the owner of a
// mediated ad. When a slot is about to process a mediation response, its owner (banner view,
// interstitial, ad loader) makes itself the ad's mediation delegate; the waterfall then asks it which
// kind of connector each network it tries needs and, when the owner takes networks' ads itself (the ad
// loader's native road), hands it each network's ad. Connectors, network configurations and mediated ads are
// the mediation library's; below it they are opaque. Main thread only.

#include "platform/foundation/Error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

class DVAAd;
class DVAAdLoader;
class DVAAdLoaderConfiguration;
class DVALoadable;
class DVASlot;

// A network adapter's link to the waterfall.
class DVAMediationConnector {
public:
    virtual ~DVAMediationConnector() = default;
    // The slot whose waterfall it reports to; null once there is none.
    virtual std::shared_ptr<DVASlot> slot() const = 0;
};

// One network of a mediation response.
class DVAMediationNetworkConfig {
public:
    virtual ~DVAMediationNetworkConfig() = default;
    // The kind of ad the network serves ("banner", "native"); empty when it does not say.
    virtual std::string responseType() const = 0;
};

// An ad a network served, before an owner takes it. The waterfall hangs the network's ping callbacks
// on it; whoever shows the ad reports its clicks and impressions through it.
class DVAMediatedAd {
public:
    virtual ~DVAMediatedAd() = default;
    // The ad the loader hands its delegate; null when this kind cannot go to an ad loader.
    virtual std::shared_ptr<DVALoadable> loadableAdForAdLoader(DVAAdLoader&) = 0;

    // The adapter class of the network that served it.
    const std::string& adNetworkClassName() const { return m_adNetworkClassName; }
    void setAdNetworkClassName(std::string name) { m_adNetworkClassName = std::move(name); }

    void addClickHandler(std::function<void()> handler) { m_clickHandlers.push_back(std::move(handler)); }
    void addImpressionHandler(std::function<void()> handler)
    {
        m_impressionHandlers.push_back(std::move(handler));
    }
    void addDownloadedImpressionHandler(std::function<void()> handler)
    {
        m_downloadedImpressionHandlers.push_back(std::move(handler));
    }
    // Each runs the callbacks of its kind once, in the order added.
    virtual void reportClick() { runHandlers(m_clickHandlers); }
    virtual void reportImpression() { runHandlers(m_impressionHandlers); }
    void reportDownloadedImpression() { runHandlers(m_downloadedImpressionHandlers); }

private:
    static void runHandlers(const std::vector<std::function<void()>>& handlers)
    {
        // A copy: a callback may add to the list it runs from.
        auto running = handlers;
        for (const auto& handler : running)
            handler();
    }

    std::string m_adNetworkClassName;
    std::vector<std::function<void()>> m_clickHandlers;
    std::vector<std::function<void()>> m_impressionHandlers;
    std::vector<std::function<void()>> m_downloadedImpressionHandlers;
};

// The kinds of connector an owner's networks need.
enum class DVAMediationConnectorKind {
    Banner,
    Interstitial,
    NativeAd,
};

// Held weakly by the ad (DVAAd::mediationDelegate).
class DVAAdMediationDelegate {
public:
    // The kind of connector that asks the network for the owner's ad; none when the owner takes no ad
    // the network serves.
    virtual std::optional<DVAMediationConnectorKind>
    mediationConnectorKindForNetwork(const DVAMediationNetworkConfig&) const = 0;
    // The loader's settings a connector works with; null for an owner that is no loader.
    virtual const DVAAdLoaderConfiguration*
    adLoaderConfigurationForAdNetworkConfiguration(const DVAAd&, const DVAMediationNetworkConfig&)
    {
        return nullptr;
    }
    // Whether the owner takes each network's ad itself (adProcessMediatedAdWithCompletionHandler)
    // rather than a bare view.
    virtual bool processesMediatedAds() const { return false; }
    // The completion gets an error, or nothing once the ad reached the owner's delegate.
    virtual void adProcessMediatedAdWithCompletionHandler(const std::shared_ptr<DVAAd>&,
                                                          std::shared_ptr<DVAMediatedAd>,
                                                          std::function<void(std::optional<platform::Error>)>)
    {
    }

protected:
    ~DVAAdMediationDelegate() = default;
};

} // namespace ads
