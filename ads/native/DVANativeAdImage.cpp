/*
 * Builds the image assets of native ads from their JSON dictionaries, from a picture already at
 * hand, or from a URL and a scale, and fetches and decodes a picture that is missing. A load sends
 * one capped http(s) request. The response arrives on a worker, which checks the size and the
 * leading bytes and decodes there, then posts a LoadOutcome to the main queue, where finishLoading
 * stores the picture and picks what the completion receives. Every completion, even an immediate
 * one, is posted to the main queue, so a caller never sees it inside its own call.
 */
#include "ads/native/DVANativeAdImage.h"

#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/telemetry/DVAURLConnection.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Image.h"

#include <cmath>
#include <cstdio>

namespace ads {

namespace {

// Scales that are NaN, infinite, zero or negative become 1, so a dictionary scale of -3 reads as 1
// while 2 stays 2.
double usableScale(double scale)
{
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

// Ad images come as PNG, JPEG or GIF. The image library reads many more formats (BMP, icons, SVG,
// TIFF, ...), whose decoders a server's bytes need not reach: the bytes must begin as one of the three.
bool isPNGJPEGOrGIF(std::string_view bytes)
{
    using namespace std::string_view_literals;
    // Only the leading bytes are compared, so input shorter than a signature, or any other format,
    // is turned away before the image library sees it.
    return bytes.starts_with("\x89PNG\r\n\x1a\n"sv) || bytes.starts_with("\xff\xd8\xff"sv) ||
           bytes.starts_with("GIF87a"sv) || bytes.starts_with("GIF89a"sv);
}

} // namespace

platform::ErrorOr<std::shared_ptr<const platform::Image>> DVADecodeNativeAdImageData(std::string_view bytes,
                                                                                     double scale)
{
    // The size check runs first: empty input and anything over kDVANativeAdImageMaximumBytes
    // (8,388,608, so 8,388,609 bytes fails) never reach the signature test or the decoder.
    if (bytes.empty() || bytes.size() > kDVANativeAdImageMaximumBytes)
        return DVARequestErrorWithDescription(kDVAErrorInternalError, "The image data has no usable size.");
    if (!isPNGJPEGOrGIF(bytes))
        return DVARequestErrorWithDescription(kDVAErrorInternalError,
                                              "The image data is no PNG, JPEG or GIF.");
    // Whatever the image library reports on bytes that pass both checks, such as a cut or corrupt
    // file, becomes this function's result.
    return platform::Image::createWithData(bytes, usableScale(scale));
}

std::shared_ptr<DVANativeAdImage> DVANativeAdImage::initWithDictionary(const platform::Dictionary& dictionary)
{
    // A missing or non-string "url" yields null, and so does a string that does not parse or whose
    // scheme is not http or https.
    const std::string* text = dictionary.getString("url");
    if (!text)
        return nullptr;
    auto url = platform::URL::parse(*text);
    if (url.isError() || !DVAURLIsHTTPOrHTTPS(url.value()))
        return nullptr;
    auto image = std::make_shared<DVANativeAdImage>(PrivateTag{});
    image->m_imageURL = url.releaseValue();
    const platform::Value* required = dictionary.get("require");
    // An absent "require" leaves the image required; a present one is read through boolValue.
    image->m_required = !required || required->boolValue();
    const platform::Value* scale = dictionary.get("scale");
    // A "scale" that is not a number counts as 1 before usableScale clamps it.
    image->m_scale = usableScale(scale && scale->isNumber() ? scale->doubleValue() : 1.0);
    return image;
}

std::shared_ptr<DVANativeAdImage>
DVANativeAdImage::initWithImage(std::shared_ptr<const platform::Image> picture)
{
    if (!picture)
        return nullptr;
    auto image = std::make_shared<DVANativeAdImage>(PrivateTag{});
    // The scale is taken from the picture so that scale() agrees with the image returned by
    // image().
    image->m_scale = picture->scale();
    image->m_image = std::move(picture);
    return image;
}

// Unlike initWithDictionary, this accepts any URL scheme; a non-http(s) URL fails only later, when
// loadImageWithCompletionHandler is called.
std::shared_ptr<DVANativeAdImage> DVANativeAdImage::initWithURLScale(platform::URL url, double scale)
{
    auto image = std::make_shared<DVANativeAdImage>(PrivateTag{});
    image->m_imageURL = std::move(url);
    image->m_scale = usableScale(scale);
    return image;
}

std::optional<std::vector<std::shared_ptr<DVANativeAdImage>>>
DVANativeAdImage::nativeAdImagesFromImageConfigurationArray(const platform::Array& configurations,
                                                            const DVANativeAdImageAdLoaderOptions* options)
{
    // Null options mean a single image.
    bool multiple = options && options->shouldRequestMultipleImages;
    std::vector<std::shared_ptr<DVANativeAdImage>> images;
    for (const auto& configuration : configurations) {
        if (const platform::Dictionary* dictionary = configuration.asDictionary()) {
            if (auto image = initWithDictionary(*dictionary))
                images.push_back(std::move(image));
        }
        // The break sits outside the dictionary check, so without multiple only the first entry is
        // looked at, even when it is no dictionary or gives no image.
        if (!multiple)
            break;
    }
    // An empty result, including one from an empty input array, is reported as nullopt rather than
    // as an empty vector.
    if (images.empty())
        return std::nullopt;
    return images;
}

std::string DVANativeAdImage::description() const
{
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    char scale[64];
    // %f prints six decimals, so a scale of 1.5 shows as 1.500000.
    std::snprintf(scale, sizeof scale, "%f", m_scale);
    return DVAFormat("<DVANativeAdImage: %@ scale: %@ URL: %@>",
                     {address, scale, m_imageURL ? m_imageURL->absoluteString() : "(null)"});
}

void DVANativeAdImage::loadImageWithCompletionHandler(Completion completion)
{
    MAIN_THREAD_ONLY();
    // Every path ends by posting to the main queue, so even an image that is already loaded
    // completes on a later turn, never inside this call.
    auto finish = [completion](std::optional<platform::Error> error) {
        platform::DispatchQueue::main().async([completion, error] {
            if (completion)
                completion(error);
        });
    };
    // An image that already has a picture sends no request.
    if (m_image)
        return finish(std::nullopt);
    if (!m_imageURL || !DVAURLIsHTTPOrHTTPS(*m_imageURL)) {
        return finish(DVARequestErrorWithDescription(
            kDVAErrorInternalError, DVAFormat("Couldn't create URL request for %@.",
                                              {m_imageURL ? m_imageURL->absoluteString() : ""})));
    }
    platform::URLRequest request(*m_imageURL, platform::URLRequestCachePolicy::UseProtocolCachePolicy,
                                 kTimeoutSeconds);
    // Caps the response at the same byte count the decoder accepts.
    request.setMaximumResponseSize(kDVANativeAdImageMaximumBytes);
    // The response comes on a worker, which decodes it there (a large picture takes longer than a frame
    // to decode); only the outcome goes to the main queue.
    DVASendAsynchronousURLRequest(
        std::move(request), DVABodyLoggingLevel::DigestAndLength, {},
        [weakSelf = weak_from_this(), scale = m_scale,
         completion = std::move(completion)](auto result) mutable {
            // The worker reads only the captured scale and the response. The expired check skips
            // decoding for an image already gone, and the object itself is touched only back on
            // the main queue.
            LoadOutcome outcome;
            if (result.isError()) {
                outcome.downloadError = result.error();
            } else if (!weakSelf.expired()) {
                const platform::Data& data = result->data;
                auto decoded = DVADecodeNativeAdImageData(
                    std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), scale);
                // The decoder's error is dropped here. finishLoading reports a failed decode with
                // its own message and the byte count.
                outcome.picture = decoded.isError() ? nullptr : decoded.releaseValue();
                outcome.byteCount = data.size();
            }
            platform::DispatchQueue::main().async(
                [weakSelf, outcome = std::move(outcome), completion = std::move(completion)] {
                    // If the image is destroyed before this runs, the completion is not called at
                    // all.
                    if (auto self = weakSelf.lock())
                        self->finishLoading(outcome, completion);
                });
        },
        DVACompletionQueue::Worker);
}

void DVANativeAdImage::finishLoading(const LoadOutcome& outcome, const Completion& completion)
{
    if (outcome.picture)
        m_image = outcome.picture;
    if (!completion)
        return;
    // A download error comes before everything else and is passed on unchanged.
    if (outcome.downloadError)
        return completion(outcome.downloadError);
    if (m_image)
        return completion(std::nullopt);
    // Reached when the body did not decode; for example, an empty response gives "Received 0
    // bytes."
    completion(DVARequestErrorWithDescription(kDVAErrorInternalError,
                                              DVAFormat("Failed to load %@. Received %@ bytes.",
                                                        {description(), std::to_string(outcome.byteCount)})));
}

} // namespace ads
