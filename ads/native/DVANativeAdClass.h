#pragma once

// The class side of a native format as the ad loader asks for it (DVALoadableClass): its name, the
// loader delegate protocol its ads need, its request parameters and the making of an ad from the
// ad's JSON. One object per format, made once; a format fills it with its own values.
//
// Immutable after it is made; the loader calls it on the main thread.

#include "ads/loading/DVALoadable.h"

#include <functional>
#include <memory>
#include <string>

namespace ads {

class DVANativeAdClass final : public DVALoadableClass {
public:
    using RequestParameters = std::function<platform::Dictionary(const DVAAdLoader&)>;
    // Null when the JSON makes no ad of the format (or the format is not made from JSON).
    using Maker =
        std::function<std::shared_ptr<DVALoadable>(const platform::Dictionary&, const DVAAdConfiguration&)>;

    DVANativeAdClass(std::string className, std::string requiredDelegateProtocol,
                     RequestParameters parameters, Maker maker);

    std::string className() const override { return m_className; }
    std::string requiredDelegateProtocol() const override { return m_requiredDelegateProtocol; }
    platform::Dictionary requestParametersForAdLoader(const DVAAdLoader& adLoader) const override;
    // Every format accepts every loader.
    platform::ErrorOr<void> canInitWithAdLoaderError(const DVAAdLoader&) const override { return {}; }
    std::shared_ptr<DVALoadable> initWithDictionaryOptions(const platform::Dictionary& dictionary,
                                                           const DVAAdConfiguration& options) const override;

private:
    const std::string m_className;
    const std::string m_requiredDelegateProtocol;
    const RequestParameters m_parameters;
    const Maker m_maker;
};

// The request parameters of the fixed native formats: {"format": the format number, "allowed_response_types":
// ["ina"], "native_advanced_statistics": the statistics kept for the loader's ad unit and the template
// (an empty list when there are none)}.
platform::Dictionary DVANativeFormatRequestParameters(const DVAAdLoader& adLoader, int64_t format,
                                                      const std::string& templateID);

} // namespace ads
