/*
 * Reads an attribution dictionary into display durations, a font, two colours, optional text and a
 * list of icons to load, with each field falling back to a default when its key is absent or
 * unusable. A load starts every icon at once. Each callback holds only a weak reference, so
 * results that arrive after the attribution is gone are dropped. Successes collect in
 * m_availableImages; when their count reaches the icon count, they are published to m_icons and
 * the stored completion runs. A failure takes the completion first, and std::exchange makes sure
 * only one of the two paths can ever call it.
 */
#include "ads/native/DVANativeAdAttribution.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"

#include <algorithm>
#include <cmath>

namespace ads {

namespace {

// Stands in for a null dictionary, so the constructor takes every default.
const platform::Dictionary kNoAttribution;

// Milliseconds from the server as seconds; short, missing or unusable values give the default.
double durationFromMilliseconds(const platform::Dictionary& dictionary, std::string_view key,
                                double defaultValue)
{
    const platform::Value* value = dictionary.get(key);
    // A value that is not a number becomes 0, which is below the minimum and so gives the default;
    // 2500 ms gives 2.5 s.
    double seconds = value && value->isNumber() ? value->doubleValue() / 1000 : 0;
    // isfinite rejects infinity and NaN. The comparison is inclusive, so 50 ms (0.05 s) is kept,
    // while 49.9 ms falls back to the default.
    return std::isfinite(seconds) && seconds >= DVANativeAdAttribution::kMinimumDuration ? seconds
                                                                                         : defaultValue;
}

double textSize(const platform::Dictionary& dictionary)
{
    const platform::Value* value = dictionary.get("text_size");
    double size = value && value->isNumber() ? value->doubleValue() : 0;
    // Zero, negative or non-finite sizes give the default 12; -3, for example, gives 12.
    if (!std::isfinite(size) || size <= 0)
        return DVANativeAdAttribution::kDefaultTextSize;
    // Only the upper end is capped: 1e9 becomes 100, while any positive size below that, such as
    // 0.5, stays.
    return std::min(size, DVANativeAdAttribution::kMaximumTextSize);
}

// {"r", "g", "b"} from 0 to 255 and "a" from 0 to 1 (1 when absent); nothing without all three
// components.
std::optional<platform::Color> colorFromDictionary(const platform::Dictionary* dictionary)
{
    if (!dictionary)
        return std::nullopt;
    auto component = [dictionary](std::string_view key, double scale) -> std::optional<double> {
        const platform::Value* value = dictionary->get(key);
        if (!value || !value->isNumber())
            return std::nullopt;
        double number = value->doubleValue() / scale;
        // A non-finite component counts as present and becomes 0. Finite values are clamped, so r
        // 1000 gives 1 and g -5 gives 0.
        return std::isfinite(number) ? std::clamp(number, 0.0, 1.0) : 0.0;
    };
    auto red = component("r", 255);
    auto green = component("g", 255);
    auto blue = component("b", 255);
    if (!red || !green || !blue)
        return std::nullopt;
    // Alpha uses scale 1, so 7 clamps to 1. A missing or non-numeric alpha gives 1.0 and does not
    // reject the colour.
    return platform::Color(*red, *green, *blue, component("a", 1).value_or(1.0));
}

} // namespace

std::shared_ptr<DVANativeAdAttribution>
DVANativeAdAttribution::initWithDictionary(const platform::Dictionary* dictionary)
{
    // PrivateTag can only be named inside the class, so shared ownership, which the weak_from_this
    // in loading needs, always comes from here.
    return std::make_shared<DVANativeAdAttribution>(PrivateTag{}, dictionary ? *dictionary : kNoAttribution);
}

DVANativeAdAttribution::DVANativeAdAttribution(PrivateTag, const platform::Dictionary& dictionary)
    : m_iconPresentationDuration(
          durationFromMilliseconds(dictionary, "presentation_ms", kDefaultIconPresentationDuration)),
      m_iconAnimationDuration(
          durationFromMilliseconds(dictionary, "animation_ms", kDefaultIconAnimationDuration)),
      m_font(platform::Font::systemFont(textSize(dictionary))),
      m_textColor(colorFromDictionary(dictionary.getDictionary("text_color"))
                      .value_or(platform::Color(12 / 255.0, 174 / 255.0, 206 / 255.0))),
      m_backgroundColor(
          colorFromDictionary(dictionary.getDictionary("bg_color")).value_or(platform::Color(0.8, 0.8, 0.8)))
{
    if (const std::string* text = dictionary.getString("text"))
        m_text = *text;
    // Any "images" key, even an empty list or a value that is not an array, returns before "image"
    // is read. Entries that are not dictionaries, or whose image makes nothing, are skipped.
    if (const platform::Value* images = dictionary.get("images")) {
        if (const platform::Array* list = images->asArray()) {
            for (const auto& entry : *list) {
                const platform::Dictionary* imageDictionary = entry.asDictionary();
                if (auto image =
                        imageDictionary ? DVANativeAdImage::initWithDictionary(*imageDictionary) : nullptr)
                    m_loadingImages.push_back(std::move(image));
            }
        }
        return;
    }
    if (const platform::Dictionary* imageDictionary = dictionary.getDictionary("image")) {
        if (auto image = DVANativeAdImage::initWithDictionary(*imageDictionary))
            m_loadingImages.push_back(std::move(image));
    }
}

void DVANativeAdAttribution::completeLater(Completion completion, std::optional<platform::Error> error)
{
    // Posting to the main queue makes the completion run on a later turn, even when it is called
    // from inside loadAssetsWithCompletionHandler. A null completion is skipped.
    platform::DispatchQueue::main().async([completion = std::move(completion), error = std::move(error)] {
        if (completion)
            completion(error);
    });
}

void DVANativeAdAttribution::loadAssetsWithCompletionHandler(Completion completion)
{
    MAIN_THREAD_ONLY();
    // With no icons, the completion gets no error and m_icons is left unchanged.
    if (m_loadingImages.empty())
        return completeLater(std::move(completion), std::nullopt);
    // Clearing this makes a repeated load count its successes from zero against m_loadingImages.
    m_availableImages.clear();
    m_assetCompletionHandler = std::move(completion);
    for (const auto& image : m_loadingImages) {
        image->loadImageWithCompletionHandler(
            [weakSelf = weak_from_this(), image](std::optional<platform::Error> error) {
                auto self = weakSelf.lock();
                if (!self)
                    return;
                if (error)
                    return self->failedLoadingNativeAdImageWithError(*error);
                self->finishedLoadingNativeAdImage(image);
            });
    }
}

void DVANativeAdAttribution::finishedLoadingNativeAdImage(std::shared_ptr<DVANativeAdImage> image)
{
    m_availableImages.push_back(std::move(image));
    // A failed icon adds nothing here, so a load with a failure cannot reach the total from its
    // own successes. With 3 icons, the third success makes the size 3 and publishes them.
    if (m_availableImages.size() < m_loadingImages.size())
        return;
    m_icons = m_availableImages;
    // If a failure has already taken the handler, nothing is called here.
    if (auto completion = std::exchange(m_assetCompletionHandler, nullptr))
        completeLater(std::move(completion), std::nullopt);
}

void DVANativeAdAttribution::failedLoadingNativeAdImageWithError(const platform::Error& error)
{
    // Only the first failure finds a handler; later failures, and a later full success, find it
    // empty.
    if (auto completion = std::exchange(m_assetCompletionHandler, nullptr))
        completeLater(std::move(completion), error);
}

} // namespace ads
