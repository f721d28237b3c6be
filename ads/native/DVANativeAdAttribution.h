#pragma once

// The AdChoices badge of a native ad as its JSON describes it ("attribution"): the icons that take
// turns, how long each shows and how long the change takes, the text, its size and colour, and the
// badge's background. Loads its icons with the ad's assets.
//
// Shared-owned by its ad. Main thread only; the completion of a load comes on a later turn of the main
// queue, once.

#include "ads/native/DVANativeAdImage.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

class DVANativeAdAttribution : public std::enable_shared_from_this<DVANativeAdAttribution> {
    struct PrivateTag {};

public:
    using Completion = std::function<void(std::optional<platform::Error>)>;

    static constexpr double kDefaultIconAnimationDuration = 1.0;
    static constexpr double kDefaultIconPresentationDuration = 4.0;
    // Durations shorter than this read as their default.
    static constexpr double kMinimumDuration = 0.05;
    static constexpr double kDefaultTextSize = 12.0;
    // A text size from the server is kept within reason.
    static constexpr double kMaximumTextSize = 100.0;

    // Every key is optional: a missing dictionary gives the defaults. "images" lists the icons; "image",
    // the single icon, counts only without "images".
    static std::shared_ptr<DVANativeAdAttribution> initWithDictionary(const platform::Dictionary* dictionary);
    DVANativeAdAttribution(PrivateTag, const platform::Dictionary& dictionary);

    // The icons that loaded, in the order they finished; set once every icon has loaded.
    const std::vector<std::shared_ptr<DVANativeAdImage>>& icons() const { return m_icons; }
    // Seconds.
    double iconPresentationDuration() const { return m_iconPresentationDuration; }
    double iconAnimationDuration() const { return m_iconAnimationDuration; }
    const std::optional<std::string>& text() const { return m_text; }
    const platform::Font& font() const { return m_font; }
    const platform::Color& textColor() const { return m_textColor; }
    const platform::Color& backgroundColor() const { return m_backgroundColor; }

    // Loads every icon. The first failure reaches the completion at once; otherwise it gets nothing once
    // all have loaded (at once without icons). Icons still loading after a failure fill icons() later.
    void loadAssetsWithCompletionHandler(Completion completion);

private:
    void finishedLoadingNativeAdImage(std::shared_ptr<DVANativeAdImage> image);
    void failedLoadingNativeAdImageWithError(const platform::Error& error);
    static void completeLater(Completion completion, std::optional<platform::Error> error);

    std::vector<std::shared_ptr<DVANativeAdImage>> m_loadingImages;
    std::vector<std::shared_ptr<DVANativeAdImage>> m_availableImages;
    Completion m_assetCompletionHandler;
    std::vector<std::shared_ptr<DVANativeAdImage>> m_icons;
    double m_iconPresentationDuration{kDefaultIconPresentationDuration};
    double m_iconAnimationDuration{kDefaultIconAnimationDuration};
    std::optional<std::string> m_text;
    platform::Font m_font;
    platform::Color m_textColor;
    platform::Color m_backgroundColor;
};

} // namespace ads
