#include "ads/core/DVAPrecacheDMSGHandler.h"

#include "ads/core/DVADMSGHandler.h"
#include "ads/core/DVAVideoConfiguration.h"
#include "ads/foundation/DVAFiles.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAURLRequest.h"
#include "platform/runloop/MainThread.h"

#include <atomic>
#include <fstream>

namespace ads {
namespace {

// Handlers of several ad views share the numbering of their files.
std::atomic<unsigned> s_nextFileNumber{0};

platform::ErrorOr<std::filesystem::path> newPrecacheFile()
{
    // A folder of the process's own: another process numbers its files from 0 too, and empties what it
    // takes for an earlier run's leftovers as it starts.
    auto folder = DVAProcessCacheDirectoryURL(DVAPrecacheDMSGHandler::kPrecacheFolderName);
    if (folder.isError())
        return folder.error();
    auto file = *folder / ("precache_" + std::to_string(s_nextFileNumber++) + ".cache");
    std::ofstream empty(file, std::ios::binary | std::ios::trunc);
    if (!empty)
        return DVARequestErrorWithDescription(kDVAErrorInternalError,
                                              "Fail to create file with empty content at URL " +
                                                  platform::URL::fileURL(file).absoluteString());
    return file;
}

} // namespace

std::shared_ptr<DVAPrecacheDMSGHandler> DVAPrecacheDMSGHandler::create()
{
    // The first handler of the process deletes what earlier runs left, off the main thread: the launch
    // makes one (for the home screen's interstitial) before its first frame.
    DVADeleteEndedProcessesCacheFilesInBackground(kPrecacheFolderName);
    return std::make_shared<DVAPrecacheDMSGHandler>(PrivateTag{});
}

DVAPrecacheDMSGHandler::~DVAPrecacheDMSGHandler()
{
    if (m_resourceCache)
        m_resourceCache->cancelWithError(
            DVARequestErrorWithDescription(kDVAErrorInternalError, "Precache cleanup."));
}

void DVAPrecacheDMSGHandler::adViewDidReceivePrecacheNotification(DVADMSGAdView* adView,
                                                                  const platform::Dictionary& parameters)
{
    MAIN_THREAD_ONLY();
    if (!m_adView && adView)
        m_adView = platform::makeWeakPtr(*adView);
    if (auto url = DVADMSGHandler::URLFromParams(parameters, "src"))
        m_sourceURL = url;
    m_videoConfiguration = DVAVideoConfiguration::initWithDictionary(parameters);
    m_byteThresholdToNotify =
        DVADMSGHandler::integerForKeyFromDictionaryWithDefaultValue("notifyBytes", parameters, 0);
    if (parameters.contains("abort"))
        return abort();
    if (parameters.contains("src"))
        preload();
}

void DVAPrecacheDMSGHandler::preload()
{
    if (!m_sourceURL || m_hasStartedPreloading)
        return;
    // The page names the source: nothing but the web is fetched for it.
    if (m_sourceURL->scheme() != "http" && m_sourceURL->scheme() != "https")
        return abort();
    auto request = DVAURLRequestWithURL(*m_sourceURL, std::nullopt, {}, std::nullopt);
    // A video may be far larger than an answer read into memory; the file has the cache's own cap.
    request.setMaximumResponseSize(std::nullopt);
    auto file = newPrecacheFile();
    if (file.isError())
        return abort();
    m_hasNotifiedAtByteThreshold = false;
    m_hasStartedPreloading = true;
    m_resourceCache = DVAResourceCache::create(std::move(request), *file, DVARemoveFileOnDealloc::Yes);
    m_resourceCache->setDelegate(weak_from_this());
    m_resourceCache->setMaxBytes(m_videoConfiguration->precacheMaxBufferBytes());
    m_resourceCache->start();
}

void DVAPrecacheDMSGHandler::abort()
{
    auto bytes = lastBytesAfterCleanUp();
    auto total = m_resourceCache ? m_resourceCache->contentLength() : 0;
    dispatchPrecacheEvent(bytes, total, "precacheCanceled");
    m_resourceCache.reset();
}

std::int64_t DVAPrecacheDMSGHandler::lastBytesAfterCleanUp()
{
    m_hasStartedPreloading = false;
    if (!m_resourceCache)
        return 0;
    auto bytes = m_resourceCache->cachedContentSize();
    m_resourceCache->setDelegate({});
    m_resourceCache->cancelWithError(
        DVARequestErrorWithDescription(kDVAErrorInternalError, "Precache cleanup."));
    std::error_code ignored;
    std::filesystem::remove(m_resourceCache->fileURL(), ignored);
    return bytes;
}

void DVAPrecacheDMSGHandler::resourceCacheDidReceiveResponse(DVAResourceCache& cache)
{
    if (isCurrentCache(cache))
        dispatchEventOfCache(cache, "precacheProgress");
}

void DVAPrecacheDMSGHandler::resourceCacheDidReceiveData(DVAResourceCache& cache)
{
    if (!isCurrentCache(cache))
        return;
    if (m_byteThresholdToNotify <= 0)
        return dispatchEventOfCache(cache, "precacheProgress");
    if (m_hasNotifiedAtByteThreshold || cache.cachedContentSize() < m_byteThresholdToNotify)
        return;
    m_hasNotifiedAtByteThreshold = true;
    dispatchEventOfCache(cache, "precacheProgress");
}

void DVAPrecacheDMSGHandler::resourceCacheDidSucceedCaching(DVAResourceCache& cache)
{
    if (isCurrentCache(cache))
        dispatchEventOfCache(cache, "precacheComplete");
}

void DVAPrecacheDMSGHandler::resourceCacheDidFailCachingWithError(DVAResourceCache& cache,
                                                                  const platform::Error&)
{
    if (isCurrentCache(cache))
        dispatchEventOfCache(cache, "precacheCanceled");
}

void DVAPrecacheDMSGHandler::dispatchEventOfCache(DVAResourceCache& cache, const char* event)
{
    dispatchPrecacheEvent(cache.cachedContentSize(), cache.contentLength(), event);
}

void DVAPrecacheDMSGHandler::dispatchPrecacheEvent(std::int64_t bytesLoaded, std::int64_t totalBytes,
                                                   const char* event)
{
    auto* adView = m_adView.get();
    if (!adView)
        return;
    platform::Dictionary info{
        {"bytesLoaded", bytesLoaded},
        // The cache knows no length until a header gives one.
        {"totalBytes", totalBytes > 0 ? totalBytes : -1},
        {"event", event},
        {"src", m_sourceURL ? m_sourceURL->absoluteString() : ""},
        {"cachedSrc",
         m_resourceCache ? platform::URL::fileURL(m_resourceCache->fileURL()).absoluteString() : ""},
        {"content_type", m_resourceCache ? m_resourceCache->contentType().value_or("") : ""},
    };
    adView->postJSNotificationUserInfo("onPrecacheEvent", info);
}

} // namespace ads
