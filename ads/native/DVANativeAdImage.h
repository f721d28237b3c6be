#pragma once

// One image asset of a native ad: a headline image, an app icon, a logo, an AdChoices icon or an
// image of a custom template. The formats and the AdChoices attribution build images from the image
// dictionaries of the ad's JSON ({"url", "require", "scale"}) and load them while the ad loads its
// assets; the publisher reads the decoded image, its address and its scale. Images come over http(s)
// only; a download is capped in bytes and decoded off the main thread by a decoder that refuses
// pictures over the platform's pixel cap before allocating them and reports whatever does not decode.
//
// Shared-owned by its ad and the publisher. Main thread only; the completion of a load always comes on
// a later turn of the main queue.

#include "ads/loading/DVAAdLoaderOptions.h"
#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Image;
}

namespace ads {

// Bytes of an image download the decoder takes at most.
inline constexpr std::uint64_t kDVANativeAdImageMaximumBytes = 8 * 1024 * 1024;

// The picture the bytes hold at the scale, decoded; an error for bytes past the cap, an image that is
// no PNG, JPEG or GIF, a picture over the platform's pixel cap, and bytes that are cut short, corrupt or
// no image at all. Any thread.
platform::ErrorOr<std::shared_ptr<const platform::Image>> DVADecodeNativeAdImageData(std::string_view bytes,
                                                                                     double scale);

class DVANativeAdImage : public std::enable_shared_from_this<DVANativeAdImage> {
    struct PrivateTag {};

public:
    using Completion = std::function<void(std::optional<platform::Error>)>;
    static constexpr double kTimeoutSeconds = 60;

    // Null when "url" is no http(s) URL. Required unless "require" says otherwise; "scale" is a finite
    // positive number, else 1.
    static std::shared_ptr<DVANativeAdImage> initWithDictionary(const platform::Dictionary& dictionary);
    // Loaded already, at the image's scale.
    static std::shared_ptr<DVANativeAdImage> initWithImage(std::shared_ptr<const platform::Image> image);
    static std::shared_ptr<DVANativeAdImage> initWithURLScale(platform::URL url, double scale);
    // With shouldRequestMultipleImages every dictionary that makes an image gives one, in order;
    // otherwise only the first dictionary counts. Nothing when no image results.
    static std::optional<std::vector<std::shared_ptr<DVANativeAdImage>>>
    nativeAdImagesFromImageConfigurationArray(const platform::Array& configurations,
                                              const DVANativeAdImageAdLoaderOptions* options);

    explicit DVANativeAdImage(PrivateTag) {}

    bool required() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    const std::shared_ptr<const platform::Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<const platform::Image> image) { m_image = std::move(image); }
    const std::optional<platform::URL>& imageURL() const { return m_imageURL; }
    void setImageURL(std::optional<platform::URL> url) { m_imageURL = std::move(url); }
    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }

    // Downloads and decodes the image unless it has one; the completion gets nothing on success and
    // request error 11 when no request can be made or nothing decodes, or the download's own error.
    void loadImageWithCompletionHandler(Completion completion);

    // "<DVANativeAdImage: 0x… scale: 1.000000 URL: https://…>".
    std::string description() const;

private:
    // What a load brought, as the worker that took the response left it.
    struct LoadOutcome {
        std::optional<platform::Error> downloadError;
        std::shared_ptr<const platform::Image> picture;
        std::size_t byteCount{0};
    };
    void finishLoading(const LoadOutcome& outcome, const Completion& completion);

    bool m_required{true};
    std::shared_ptr<const platform::Image> m_image;
    std::optional<platform::URL> m_imageURL;
    double m_scale{1.0};
};

} // namespace ads
