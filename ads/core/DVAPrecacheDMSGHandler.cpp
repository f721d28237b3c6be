/*
 * Serves a page's precache requests: it starts or joins a shared download of a web video, listens
 * to that download's cache and reports bytes, total and state back to the page as
 * "onPrecacheEvent" notifications. Each message stores the ad view, source URL, configuration and
 * byte threshold, then calls abort or preload. Cache callbacks pass isCurrentCache before reaching
 * dispatchEventOfCache. Instances are created shared through create so the download can be handed
 * a weak reference to them.
 */
#include "ads/core/DVAPrecacheDMSGHandler.h"

#include "ads/core/DVADMSGHandler.h"
#include "ads/core/DVAVideoConfiguration.h"
#include "ads/foundation/DVAFiles.h"
#include "platform/runloop/MainThread.h"

namespace ads {

std::shared_ptr<DVAPrecacheDMSGHandler> DVAPrecacheDMSGHandler::create()
{
    // The first handler of the process deletes what earlier runs left, off the main thread: the launch
    // makes one (for the home screen's interstitial) before its first frame.
    DVADeleteEndedProcessesCacheFilesInBackground(kPrecacheFolderName);
    return std::make_shared<DVAPrecacheDMSGHandler>(PrivateTag{});
}

// Only the listener is removed here; cancelling the download and deleting the file happen in
// lastBytesAfterCleanUp.
DVAPrecacheDMSGHandler::~DVAPrecacheDMSGHandler()
{
    if (m_download)
        m_download->removeListener(*this);
}

void DVAPrecacheDMSGHandler::adViewDidReceivePrecacheNotification(DVADMSGAdView* adView,
                                                                  const platform::Dictionary& parameters)
{
    MAIN_THREAD_ONLY();
    // The first non-null ad view is kept weakly, and later messages never replace it.
    if (!m_adView && adView)
        m_adView = platform::makeWeakPtr(*adView);
    // A "src" that does not parse leaves the previous source in place.
    if (auto url = DVADMSGHandler::URLFromParams(parameters, "src"))
        m_sourceURL = url;
    // Configuration and threshold are re-read from every message, even an abort; a missing
    // "notifyBytes" means 0, which reports progress on every chunk.
    m_videoConfiguration = DVAVideoConfiguration::initWithDictionary(parameters);
    m_byteThresholdToNotify =
        DVADMSGHandler::integerForKeyFromDictionaryWithDefaultValue("notifyBytes", parameters, 0);
    // When both "abort" and "src" are present, abort wins.
    if (parameters.contains("abort"))
        return abort();
    if (parameters.contains("src"))
        preload();
}

void DVAPrecacheDMSGHandler::preload()
{
    // Once a preload has started, further "src" messages do nothing until cleanup clears the flag,
    // so a new source takes effect only after an abort.
    if (!m_sourceURL || m_hasStartedPreloading)
        return;
    // The page names the source: nothing but the web is fetched for it.
    if (m_sourceURL->scheme() != "http" && m_sourceURL->scheme() != "https")
        return abort();
    auto download = DVAPrecacheDownload::downloadOf(
        *m_sourceURL, m_videoConfiguration->precacheMaxBufferBytes(), weak_from_this());
    // A download that cannot start is reported as canceled, the same as a source that is not on
    // the web.
    if (download.isError())
        return abort();
    // Reset for each download so each preload reports reaching its threshold once.
    m_hasNotifiedAtByteThreshold = false;
    m_hasStartedPreloading = true;
    m_download = download.releaseValue();
    // A download another page started: this page hears where it stands.
    auto& cache = *m_download->cache();
    if (m_download->hasSucceeded())
        dispatchEventOfCache(cache, "precacheComplete");
    else if (m_download->hasAnsweredResponse())
        dispatchEventOfCache(cache, "precacheProgress");
}

void DVAPrecacheDMSGHandler::abort()
{
    auto bytes = lastBytesAfterCleanUp();
    // Read before the reset below; without a download the event carries 0 bytes and a total of -1.
    auto total = m_download ? m_download->cache()->contentLength() : 0;
    dispatchPrecacheEvent(bytes, total, "precacheCanceled");
    // Reset only after the dispatch, so the canceled event still carries the cached file's address
    // and content type.
    m_download.reset();
}

std::int64_t DVAPrecacheDMSGHandler::lastBytesAfterCleanUp()
{
    // Cleared first so a later "src" can preload again even when there is no download.
    m_hasStartedPreloading = false;
    if (!m_download)
        return 0;
    auto& cache = *m_download->cache();
    auto bytes = cache.cachedContentSize();
    m_download->removeListener(*this);
    // The last page that wanted the file: the download ends and the file goes now. Pages that share it
    // keep it.
    if (m_download.use_count() == 1) {
        // A use_count of 1 means this handler holds the only shared pointer: of two pages sharing
        // a download, the first to abort leaves it running and the second cancels it.
        m_download->cancel();
        // Removal errors go into the error_code and are ignored, so cleanup goes on whether or not
        // the file could be deleted.
        std::error_code ignored;
        std::filesystem::remove(cache.fileURL(), ignored);
    }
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
    // With no threshold every chunk reports progress; with notifyBytes=1000, chunks reaching 400
    // and 800 cached bytes stay silent, the one reaching 1200 reports once, and later chunks stay
    // silent.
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
    // Events need the ad view; once it is gone they are dropped.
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
         m_download ? platform::URL::fileURL(m_download->cache()->fileURL()).absoluteString() : ""},
        {"content_type", m_download ? m_download->cache()->contentType().value_or("") : ""},
    };
    // Delivered to the page as one notification whose user info is this dictionary.
    adView->postJSNotificationUserInfo("onPrecacheEvent", info);
}

} // namespace ads
