/*
 * Asks the SDK-core page, through its "ZEVA_DCache" command, about a dcache URL and turns the
 * answer into a resource cache. A load checks the scheme, then sends the URL with the disk-space
 * dictionary; the page's file URL must map into the cache folder, a download still running for
 * that file is handed back as is, and otherwise a completed cache is made over the file, keyed to
 * the real URL from the query. A prefetch is the same request with no completion.
 */
#include "ads/core/DVADCacheURLLoader.h"

#include "ads/core/DVASDKCoreController.h"
#include "ads/foundation/DVAFiles.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAURLHelpers.h"

#include <algorithm>

namespace ads {

namespace {

bool isDCacheURL(const platform::URL& url)
{
    // Exactly "dcache": a scheme in other case is not ours.
    return url.scheme() == "dcache";
}

// The "content-length" answer: a number, or the number a text starts with; else 0.
std::int64_t contentLengthFromResult(const platform::Value* value)
{
    if (!value || !(value->isNumber() || value->isString()))
        return 0;
    return std::max<std::int64_t>(value->integerValue(), 0);
}

} // namespace

std::optional<platform::URL> DVAURLFromDCacheURL(const platform::URL& dcacheURL)
{
    if (!isDCacheURL(dcacheURL))
        return std::nullopt;
    // Only the first "url" value counts: with two, the second is ignored.
    auto value = DVAFirstQueryValueForName(dcacheURL, "url");
    if (!value)
        return std::nullopt;
    auto url = platform::URL::parse(*value);
    if (url.isError())
        return std::nullopt;
    return *url;
}

void DVADCacheURLLoader::requestDCacheURLLoadWithCompletionBlock(const platform::URL& dcacheURL,
                                                                 DVASDKCoreCommandCompletion completion)
{
    // With the controller gone, the completion is called at once with an internal error and
    // nothing reaches the page.
    auto controller = m_controller.lock();
    if (!controller) {
        if (completion)
            completion(platform::Dictionary{}, DVARequestErrorWithDescription(
                                                   kDVAErrorInternalError, "The SDK core is not running."));
        return;
    }
    // A failure to read disk space still sends the request, with an empty environment.
    auto space = DVADiskSpaceDictionary();
    platform::Dictionary parameters{{"dcache_url", dcacheURL.absoluteString()},
                                    {"environment", space.isError() ? platform::Dictionary{} : *space}};
    controller->executeExportedJavaScriptCommandParametersCompletionBlock(
        "ZEVA_DCache", std::move(parameters), std::move(completion));
}

void DVADCacheURLLoader::prefetchDCacheURL(const platform::URL& dcacheURL)
{
    requestDCacheURLLoadWithCompletionBlock(dcacheURL, nullptr);
}

void DVADCacheURLLoader::loadDCacheURLWithCompletionBlock(const platform::URL& dcacheURL,
                                                          DVADCacheURLLoadCompletion completion)
{
    // Without a completion no request is made at all, unlike prefetchDCacheURL, which asks the
    // page anyway.
    if (!completion)
        return;
    // A URL of another scheme fails synchronously, before any page call.
    if (!isDCacheURL(dcacheURL)) {
        completion(dcacheURL, nullptr,
                   DVARequestErrorWithDescription(kDVAErrorInternalError, "Provided URL " +
                                                                              dcacheURL.absoluteString() +
                                                                              " isn't a valid dcache URL."));
        return;
    }
    requestDCacheURLLoadWithCompletionBlock(dcacheURL, [dcacheURL, completion = std::move(completion)](
                                                           const platform::Value& result,
                                                           const std::optional<platform::Error>& error) {
        if (error) {
            // A page error, such as the controller's time-out, reaches the caller unchanged.
            completion(dcacheURL, nullptr, error);
            return;
        }
        const auto* answer = result.asDictionary();
        const auto* fileURL = answer ? answer->get("fileurl") : nullptr;
        // The page names the file, so it must lie inside the SDK's cache folder.
        auto path =
            fileURL && fileURL->isString() ? DVACacheFileFromFileURL(fileURL->stringValue()) : std::nullopt;
        if (!path) {
            completion(
                dcacheURL, nullptr,
                DVARequestErrorWithDescription(kDVAErrorInternalError,
                                               "Failed to load dcache URL " + dcacheURL.absoluteString()));
            return;
        }
        // A download still writing this file is handed out as it is, instead of a completed cache
        // over a partial file.
        if (auto running = DVAResourceCache::runningCacheForFile(*path)) {
            completion(dcacheURL, running, std::nullopt);
            return;
        }
        const auto* contentType = answer->get("content-type");
        // Without a usable "url" query value the cache is keyed to the dcache URL itself.
        auto realURL = DVAURLFromDCacheURL(dcacheURL).value_or(dcacheURL);
        // The file comes from the page's answer, not from this cache, so releasing the cache
        // leaves it on disk.
        auto cache = DVAResourceCache::createCompleted(
            platform::URLRequest(realURL), *path,
            contentType && contentType->isString() ? std::optional(contentType->stringValue()) : std::nullopt,
            contentLengthFromResult(answer->get("content-length")), DVARemoveFileOnDealloc::No);
        completion(dcacheURL, cache, std::nullopt);
    });
}

} // namespace ads
