#pragma once

// The first taker of the SDK-core page's dmsg messages. It passes the answers to the controller's
// script calls (ad URLs, ads, invalid requests, the SDK constants, command results, reload and
// refresh-pause requests) to its delegate, and serves the page's own needs directly: HTTP fetches
// made on the page's behalf ("fetchHttpRequest", answered with "fetchHttpRequestCompleted"), the
// application settings the page fetched, the page's saved state, and downloads into, status of and
// removal of files in the SDK's cache folder (answered with "ZEVA_resourceCache"). Replies go through
// the web view's command queue as JSON data. Messages it does not know are left to others.
//
// Page services reach only http(s) servers; a file URL from the page is used only when it names a
// file inside the SDK's cache folder (no "..", no symbolic link out of it).
//
// One per SDK-core web view, made by it. Messages arrive on the main thread; delegate calls run on
// the main thread (the answers to script calls are posted to the main queue).

#include "ads/core/DVADMSGHandler.h"
#include "ads/core/DVANotification.h"
#include "ads/telemetry/DVAResourceCache.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"
#include "platform/net/URLSessionDataTask.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace ads {

class DVAApplication;
class DVASDKCoreDMSGHandler;
class DVASDKCoreWebView;

class DVASDKCoreDMSGHandlerDelegate {
public:
    virtual ~DVASDKCoreDMSGHandlerDelegate() = default;
    // "loadAdURL": every parameter, as the page sent it.
    virtual void
    SDKCoreDMSGHandlerLoadAdURLWithRequestIDParameters(DVASDKCoreDMSGHandler&, const std::string& requestID,
                                                       const platform::Dictionary& parameters) = 0;
    // "loadAd": the decoded "fetched_ad" object.
    virtual void SDKCoreDMSGHandlerLoadAdWithRequestIDParameters(DVASDKCoreDMSGHandler&,
                                                                 const std::string& requestID,
                                                                 const platform::Dictionary& fetchedAd) = 0;
    // "invalidRequest": every parameter ("errors" among them).
    virtual void SDKCoreDMSGHandlerDidReceiveInvalidAdWithRequestIDParameters(
        DVASDKCoreDMSGHandler&, const std::string& requestID, const platform::Dictionary& parameters) = 0;
    // "loadSdkConstants": every parameter, as the page sent it.
    virtual void SDKCoreDMSGHandlerDidLoadSDKConstants(DVASDKCoreDMSGHandler&,
                                                       const platform::Dictionary& constants) = 0;
    // "requestReload".
    virtual void SDKCoreDMSGHandlerDidReceiveSDKCoreUpdateNotification(DVASDKCoreDMSGHandler&) = 0;
    // "result" with a request ID: every parameter.
    virtual void SDKCoreDMSGHandlerDidReceiveResultActionWithRequestIDArguments(
        DVASDKCoreDMSGHandler&, const std::string& requestID, const platform::Dictionary& arguments) = 0;
    // "sdkCoreRefresh": some request still asks for a pause, or none does any more.
    virtual void SDKCoreDMSGHandlerDidReceivePauseSDKCoreRefreshAction(DVASDKCoreDMSGHandler&) = 0;
    virtual void SDKCoreDMSGHandlerDidReceiveResumeSDKCoreRefreshAction(DVASDKCoreDMSGHandler&) = 0;
};

class DVASDKCoreDMSGHandler : public DVADMSGHandler,
                              private DVAResourceCacheDelegate,
                              public std::enable_shared_from_this<DVASDKCoreDMSGHandler> {
public:
    // The saved state the page may keep: more entries or bytes than these are refused.
    static constexpr std::size_t kMaximumSavedStateEntries = 64;
    static constexpr std::size_t kMaximumSavedStateBytes = 64 * 1024;
    // Fetches the page may have running at once; more are answered as failed.
    static constexpr std::size_t kMaximumFetchesInProgress = 16;
    // Pause requests kept at once; more are ignored.
    static constexpr std::size_t kMaximumRefreshPauseIDs = 64;
    // Downloads the page may have running at once; more are answered as failed.
    static constexpr std::size_t kMaximumResourceCaches = 16;

    DVASDKCoreDMSGHandler();

    void setDelegate(std::weak_ptr<DVASDKCoreDMSGHandlerDelegate> delegate);
    void setSDKCoreWebView(std::weak_ptr<DVASDKCoreWebView> webView);
    // Whose configuration fetched settings go to: the shared application unless a test sets its own.
    void setApplication(std::shared_ptr<DVAApplication> application);

    // Whether the message was taken. The page's messages concern no ad view.
    using DVADMSGHandler::handleNotification;
    bool handleNotification(const DVANotification& notification)
    {
        return handleNotification(notification, nullptr);
    }

protected:
    const ActionTable* actionBlockDictionary() const override;

private:
    std::shared_ptr<DVASDKCoreDMSGHandlerDelegate> delegate() const;
    void answerOnMain(std::function<void(DVASDKCoreDMSGHandlerDelegate&, DVASDKCoreDMSGHandler&)> call);

    void handleAppSettingsFetched(const platform::Dictionary&);
    void handleFetchHttpRequest(const platform::Dictionary&);
    void handleSaveState(const platform::Dictionary&);
    void handleSDKCoreRefresh(const platform::Dictionary&);
    void handleCacheResource(const platform::Dictionary&);
    void handleRemoveResource(const platform::Dictionary&);
    void handleResourceStatusCheck(const platform::Dictionary&);
    void handleCleanupCacheDirectory(const platform::Dictionary&);
    // The page's download of this file, else any download writing it now; null when none runs.
    std::shared_ptr<DVAResourceCache> resourceCacheForFile(const std::filesystem::path&) const;
    std::optional<std::string> requestIDForResourceCache(const DVAResourceCache&) const;
    void resourceCacheDidStartCaching(DVAResourceCache&) override;
    void resourceCacheDidReceiveResponse(DVAResourceCache&) override;
    void resourceCacheDidSucceedCaching(DVAResourceCache&) override;
    void resourceCacheDidFailCachingWithError(DVAResourceCache&, const platform::Error&) override;
    void notifyResourceCacheStatus(DVAResourceCache&, const std::string& status, bool cachingInProgress,
                                   const std::optional<platform::Error>&);
    // What the page hears of one of its fetches: a success with the server's answer, or a failure with
    // its reason and whatever the server answered.
    struct FetchReply {
        std::string requestID;
        bool success{false};
        std::string reason;
        int64_t responseCode{0};
        std::string body;
        platform::Array headers;
    };
    void replyToFetch(const FetchReply& reply);
    void didFinishFetch(const std::string& requestID, platform::ErrorOr<platform::URLResponseAndData> result);
    void notifyCacheDictionaryFileDictionaryError(const platform::Dictionary& cache,
                                                  const platform::Dictionary& file,
                                                  const std::optional<std::string>& error);
    void enqueueReply(std::string command);
    std::shared_ptr<DVAApplication> application() const;

    mutable platform::Mutex m_mutex;
    std::weak_ptr<DVASDKCoreDMSGHandlerDelegate> m_delegate GUARDED_BY(m_mutex);
    std::weak_ptr<DVASDKCoreWebView> m_webView GUARDED_BY(m_mutex);
    std::shared_ptr<DVAApplication> m_application GUARDED_BY(m_mutex);
    // The page's fetch IDs in progress.
    std::set<std::string> m_fetchesInProgress GUARDED_BY(m_mutex);
    // Main thread.
    std::set<int64_t> m_SDKCoreRefreshPauseIDs;
    // The page's downloads by its request ID, from "cacheResource" until their final report. Main thread.
    std::map<std::string, std::shared_ptr<DVAResourceCache>> m_resourceCaches;
};

} // namespace ads
