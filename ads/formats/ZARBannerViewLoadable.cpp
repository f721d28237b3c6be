/*
 * Supplies the loader's view of the ad-manager banner format, and the carrier that holds one
 * banner until the loader's delegate takes it. The class side reads sizes from the loader's
 * delegate, both to fill the request and to refuse a load that could never get a banner, and maps
 * mediation networks to a banner connector. The carrier passes the loader's ad unit and controller
 * on to its banner, completes its asset load on a later main-loop turn, and then moves the banner
 * out to the delegate.
 */
#include "ads/formats/ZARBannerViewLoadable.h"

#include "ads/foundation/DVARequestError.h"
#include "ads/loading/DVAAdLoader.h"
#include "ads/loading/DVAAdMediationDelegate.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/ViewController.h"

namespace ads {

namespace {

std::vector<DVAAdSize> validBannerSizes(const DVAAdLoader& adLoader)
{
    // A delegate that does not adopt ZARBannerAdLoaderDelegate gives no sizes, so it is refused
    // just like one that lists none.
    auto* delegate = dynamic_cast<ZARBannerAdLoaderDelegate*>(adLoader.delegate());
    return delegate ? delegate->validBannerSizesForAdLoader(adLoader) : std::vector<DVAAdSize>();
}

class BannerClass final : public DVALoadableClass {
public:
    std::string className() const override { return kZARBannerViewClassName; }
    std::string requiredDelegateProtocol() const override { return kZARBannerAdLoaderDelegate; }

    // {"allowed_response_types": ["iba"], "sz_array": the delegate's sizes}; empty without sizes.
    platform::Dictionary requestParametersForAdLoader(const DVAAdLoader& adLoader) const override
    {
        auto sizes = validBannerSizes(adLoader);
        // This returns an empty dictionary, not one holding an empty size array, so the request
        // carries neither key.
        if (sizes.empty())
            return {};
        platform::Array boxed;
        for (const auto& size : sizes)
            boxed.push_back(DVAMakeNSValueFromAdSize(size));
        return {{"allowed_response_types", platform::Array{"iba"}}, {"sz_array", std::move(boxed)}};
    }

    platform::ErrorOr<void> canInitWithAdLoaderError(const DVAAdLoader& adLoader) const override
    {
        if (validBannerSizes(adLoader).empty())
            return DVARequestErrorWithDescription(kDVAErrorInvalidArgument,
                                                  "Must provide at least one ad size to load banner ads.");
        return {};
    }

    std::shared_ptr<DVALoadable> initWithDictionaryOptions(const platform::Dictionary&,
                                                           const DVAAdConfiguration&) const override
    {
        return nullptr;
    }

    std::optional<DVAMediationConnectorKind>
    mediationConnectorKindForNetwork(const DVAMediationNetworkConfig& network) const override
    {
        // The comparison is exact, so "Banner" or an empty type gets no connector.
        if (network.responseType() != "banner")
            return std::nullopt;
        return DVAMediationConnectorKind::Banner;
    }
};

} // namespace

std::shared_ptr<DVALoadableClass> ZARBannerViewLoadableClass()
{
    // Built once, on the first call; every caller and every carrier's adClass() get the same
    // pointer, so classes can be compared by identity.
    static const auto adClass = std::make_shared<BannerClass>();
    return adClass;
}

void ZARLoadableBannerView::setAdUnitID(std::string adUnitID)
{
    // After the delegate has taken the banner, these setters do nothing.
    if (m_banner)
        m_banner->setAdUnitID(std::move(adUnitID));
}

void ZARLoadableBannerView::setRootViewController(platform::ViewController* rootViewController)
{
    if (m_banner)
        m_banner->setRootViewController(rootViewController);
}

void ZARLoadableBannerView::loadAssetsWithCompletionHandler(
    std::function<void(std::optional<platform::Error>)> completion)
{
    // Posted even though there is nothing to load, so the completion never runs inside this call;
    // a null completion is skipped.
    platform::DispatchQueue::main().async([completion = std::move(completion)] {
        if (completion)
            completion(std::nullopt);
    });
}

void ZARLoadableBannerView::adLoaderDidReceiveAd(DVAAdLoader& adLoader)
{
    MAIN_THREAD_ONLY();
    auto* delegate = dynamic_cast<ZARBannerAdLoaderDelegate*>(adLoader.delegate());
    if (delegate && m_banner)
        delegate->adLoaderDidReceiveZARBannerView(adLoader, std::move(m_banner));
}

} // namespace ads
