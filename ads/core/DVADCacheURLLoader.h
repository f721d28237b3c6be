#pragma once

// DVADCacheURLLoader turns "dcache" URLs (scheme "dcache", the real URL in the "url" query parameter)
// into resource caches of the files the SDK-core page keeps: it asks the page through "ZEVA_DCache" and
// hands back the download the page still runs for that file, or a completed cache over the finished
// file. The page's file URL is used only when it names a file inside the SDK's cache folder.
//
// Holds nothing between calls; any thread may call it. Completions follow the controller's: the
// script's answer comes on the main queue, and the loader completes there.

#include "ads/foundation/DVASDKCoreCommandRunner.h"
#include "ads/telemetry/DVAResourceCache.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"

#include <functional>
#include <memory>
#include <optional>

namespace ads {

class DVASDKCoreController;

using DVADCacheURLLoadCompletion =
    std::function<void(const platform::URL& dcacheURL, std::shared_ptr<DVAResourceCache>,
                       const std::optional<platform::Error>&)>;

class DVADCacheURLLoader {
public:
    // The controller is held weakly; with it gone, no question reaches the page.
    explicit DVADCacheURLLoader(std::weak_ptr<DVASDKCoreController> controller)
        : m_controller(std::move(controller))
    {
    }

    // Nothing happens without a completion.
    void loadDCacheURLWithCompletionBlock(const platform::URL& dcacheURL, DVADCacheURLLoadCompletion);
    // Asks the page to fetch the URL ahead of use, without waiting for its answer.
    void prefetchDCacheURL(const platform::URL& dcacheURL);
    // The page's answer to "ZEVA_DCache" for the URL; the completion may be null.
    void requestDCacheURLLoadWithCompletionBlock(const platform::URL& dcacheURL, DVASDKCoreCommandCompletion);

private:
    std::weak_ptr<DVASDKCoreController> m_controller;
};

// The URL a "dcache" URL stands for: its first "url" query value made into a URL; nothing for other
// schemes, a missing value or a value that is no URL.
std::optional<platform::URL> DVAURLFromDCacheURL(const platform::URL& dcacheURL);

} // namespace ads
