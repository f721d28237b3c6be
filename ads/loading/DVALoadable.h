#pragma once

// What the ad loader needs of the ads it builds (native content, app-install, custom-template and
// unified ads, and the ad-manager banner): the class side that names its delegate protocol, gives its
// request parameters and builds an ad from a native response, and the ad that checks its
// configuration, loads its assets and tells the loader's delegate of itself. The native formats
// library implements them and registers its classes here; with none registered, no ad type has a
// class. Main thread only.

#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/loading/DVAAdMediationDelegate.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class ViewController;
}

namespace ads {

class DVAAdConfiguration;
class DVAAdLoader;
class DVALoadableClass;
class DVAMediationNetworkConfig;
class DVASlot;

inline constexpr const char* kDVANativeContentAdClassName = "DVANativeContentAd";
inline constexpr const char* kDVANativeAppInstallAdClassName = "DVANativeAppInstallAd";
inline constexpr const char* kDVANativeCustomTemplateAdClassName = "DVANativeCustomTemplateAd";
inline constexpr const char* kDVAUnifiedNativeAdClassName = "DVAUnifiedNativeAd";
inline constexpr const char* kZARBannerViewClassName = "ZARBannerView";
inline constexpr const char* kDVANativeContentAdLoaderDelegate = "DVANativeContentAdLoaderDelegate";
inline constexpr const char* kDVANativeAppInstallAdLoaderDelegate = "DVANativeAppInstallAdLoaderDelegate";
inline constexpr const char* kDVAUnifiedNativeAdLoaderDelegate = "DVAUnifiedNativeAdLoaderDelegate";

class DVALoadable {
public:
    virtual ~DVALoadable() = default;
    virtual std::shared_ptr<DVALoadableClass> adClass() const = 0;
    virtual bool hasValidConfigurationForRequestParameters(const platform::Dictionary* requestParameters) = 0;
    // The slot whose ad view holds the native support page the ad was preprocessed in.
    virtual void setSlot(std::shared_ptr<DVASlot> slot) = 0;
    virtual void setAdUnitID(std::string adUnitID) = 0;
    virtual void setRootViewController(platform::ViewController* rootViewController) = 0;
    // The completion gets an error, or nothing when the assets loaded.
    virtual void
    loadAssetsWithCompletionHandler(std::function<void(std::optional<platform::Error>)> completion) = 0;
    // Pings the ad's downloaded-impression URLs and tells the loader's delegate of the ad.
    virtual void adLoaderDidReceiveAd(DVAAdLoader& adLoader) = 0;
    // A unified ad that wraps this one and forwards its events; null for an ad no unified ad wraps.
    virtual std::shared_ptr<DVALoadable> unifiedAd() { return nullptr; }
};

class DVALoadableClass {
public:
    virtual ~DVALoadableClass() = default;
    virtual std::string className() const = 0;
    // The protocol the loader's delegate must adopt for ads of this class.
    virtual std::string requiredDelegateProtocol() const = 0;
    // The class's format parameters of a request; empty when it adds none.
    virtual platform::Dictionary requestParametersForAdLoader(const DVAAdLoader& adLoader) const = 0;
    // An error when the loader's settings do not allow this class.
    virtual platform::ErrorOr<void> canInitWithAdLoaderError(const DVAAdLoader& adLoader) const = 0;
    // Null when the dictionary makes no ad of this class.
    virtual std::shared_ptr<DVALoadable>
    initWithDictionaryOptions(const platform::Dictionary& dictionary,
                              const DVAAdConfiguration& options) const = 0;
    // The kind of connector that mediates a network serving ads of this class; none when it serves
    // none.
    virtual std::optional<DVAMediationConnectorKind>
    mediationConnectorKindForNetwork(const DVAMediationNetworkConfig&) const
    {
        return std::nullopt;
    }
};

class DVANativeAdClasses {
public:
    virtual ~DVANativeAdClasses() = default;
    // "1" content, "2" app install, "3" custom template, "6" unified, "-1" the ad-manager banner; null
    // for any other identifier.
    virtual std::shared_ptr<DVALoadableClass> adClassForAdTypeID(std::string_view adTypeID) = 0;
    // The class the first ad's "type" and "template_id" name; null when the response names none.
    virtual std::shared_ptr<DVALoadableClass> adClassForNativeResponse(const platform::Value& response) = 0;
};

inline void DVARegisterNativeAdClasses(std::shared_ptr<DVANativeAdClasses> classes)
{
    DVANeighbourRegistration<DVANativeAdClasses>::set(std::move(classes));
}

inline std::shared_ptr<DVANativeAdClasses> DVARegisteredNativeAdClasses()
{
    return DVANeighbourRegistration<DVANativeAdClasses>::get();
}

// The first element of the response's "ads" when it is a dictionary.
inline const platform::Dictionary* DVAFirstAdFromNativeResponse(const platform::Value& response)
{
    const platform::Dictionary* dictionary = response.asDictionary();
    const platform::Value* ads = dictionary ? dictionary->get("ads") : nullptr;
    const platform::Array* list = ads ? ads->asArray() : nullptr;
    return list && !list->empty() ? list->front().asDictionary() : nullptr;
}

} // namespace ads
