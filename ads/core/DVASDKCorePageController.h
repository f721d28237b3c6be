#pragma once

// The one gateway between native code and the SDK-core script page: it keeps the page loaded in its
// hidden DVASDKCoreWebView (loading it on the first request, and again when it failed or is over an
// hour old), runs the script commands others hand it once the page is ready, asks the page for the
// SDK constants after each load and stores them (DVAStoreSDKCoreConstants). It is the foundation's
// DVASDKCoreController, registered at start-up.
//
// Shared-owned; one per process in the app. Any thread may hand it commands: its bookkeeping lives
// on its private "sdk-core-controller" queue, where command blocks are called; the page and its web
// view live on the main thread.

#include "ads/core/DVASDKCoreDMSGHandler.h"
#include "ads/core/DVASDKCoreWebView.h"
#include "ads/foundation/DVASDKCoreController.h"
#include "ads/foundation/DVASDKVersion.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/ErrorOr.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

class DVAApplication;

class DVASDKCorePageController final : public DVASDKCoreController,
                                       public DVASDKCoreDMSGHandlerDelegate,
                                       public DVASDKCoreWebViewObserver,
                                       public std::enable_shared_from_this<DVASDKCorePageController> {
    struct PrivateTag {};

public:
    static constexpr const char* kSDKCorePagePath = "/mads/static/sdk/native/sdk-core-v40.html";
    // A loaded page older than this is reloaded at the next request, unless the page paused refreshes.
    static constexpr uint64_t kRefreshIntervalMilliseconds = 3'600'000;
    static constexpr double kDefaultCompletionTimeoutSeconds = 10.0;

    struct Options {
        platform::URL pageURL;
        // Makes the hidden page's engine; the script-only engine when not set.
        DVASDKCoreWebView::WebViewFactory webViewFactory;
        // Sent with the constants request as {"js": version}.
        std::string sdkVersion = kDVASDKVersion;
        // Whose settings and adapter names the page's answers update; the shared application when null.
        std::shared_ptr<DVAApplication> application;
    };

    // The core page on the ad server at `serverBaseURL`: an https server, or an http one on this
    // machine ("http://127.0.0.1:8080").
    static platform::ErrorOr<platform::URL> SDKCorePageURLOnServer(const std::string& serverBaseURL);
    static std::shared_ptr<DVASDKCorePageController> create(Options options);

    DVASDKCorePageController(PrivateTag, Options options);
    ~DVASDKCorePageController() override;

    std::shared_ptr<DVASDKCoreWebView> activeSDKCoreWebView() const { return m_activeSDKCoreWebView; }

    // DVASDKCoreController. The completion runs once on the main queue: when the page answers a
    // command carrying the request ID, when the completion timeout passes, when a refresh cancels the
    // wait, or at once when the block gives no command.
    void
    executeJavaScriptFromBlockWhenReadyWithCompletionBlock(std::function<std::optional<std::string>()> block,
                                                           std::function<void()> completion) override;

    double SDKCoreJavaScriptCompletionBlockTimeoutInterval() const;
    void setSDKCoreJavaScriptCompletionBlockTimeoutInterval(double seconds);

    // DVASDKCoreDMSGHandlerDelegate.
    void SDKCoreDMSGHandlerDidLoadSDKConstants(DVASDKCoreDMSGHandler&,
                                               const platform::Dictionary& constants) override;
    void SDKCoreDMSGHandlerDidReceiveResultAction(DVASDKCoreDMSGHandler&, const std::string& requestID,
                                                  const platform::Dictionary& arguments) override;

    // DVASDKCoreWebViewObserver.
    void didFinishLoadingSDKCoreInSDKCoreWebView(DVASDKCoreWebView&) override;

private:
    using CommandBlock = std::function<std::optional<std::string>()>;
    using Completion = std::function<void()>;

    // On the lock queue.
    void attemptToRefreshActiveWebViewSDKCore();
    void refreshActiveWebViewSDKCore();
    void handleSDKCoreUpdate();
    void executePendingJavaScriptBlocks();
    std::string nextRequestID();
    std::shared_ptr<DVAApplication> application() const;

    const std::shared_ptr<platform::DispatchQueue> m_lockQueue;
    const std::string m_sdkVersion;
    const std::shared_ptr<DVAApplication> m_application;
    // Not const: the destructor moves it to the main thread.
    std::shared_ptr<DVASDKCoreWebView> m_activeSDKCoreWebView;

    // On m_lockQueue.
    uint64_t m_requestID{1};
    uint64_t m_lastWebViewRefreshTimestamp{0};
    bool m_SDKCoreUpdateHandled{false};
    double m_completionTimeoutSeconds{kDefaultCompletionTimeoutSeconds};
    struct PendingBlock {
        std::string requestID;
        CommandBlock block;
        Completion completion;
    };
    // In the order they were asked for.
    std::vector<PendingBlock> m_pendingJavaScriptBlocks;
    std::map<std::string, Completion> m_pendingJavaScriptCompletions;
};

} // namespace ads
