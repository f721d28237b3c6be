#pragma once

// Sends pings that are not https through a hidden 1x1 web view with scripts switched off, one at a
// time in the order they came: a peer that speaks plain http sees the request a browser would make.
// A ping succeeds when the document's answer has a 2xx status; the load stops at the answer, and a
// ping that gets no answer within a minute fails.
//
// Owned by DVAPinger; it owns its web view (the engines load pages without a window, so the view is
// parked nowhere) while pings come, and lets it go, with its page process, after a quiet spell. The web view
// never keeps cookies or storage beyond its own session. Main thread only.

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewDelegate.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ads {

// Pings go to servers over http(s) only; any other scheme (file:, data:, ...) is refused like an
// unparsable URL rather than handed to a loader.
std::optional<platform::URL> DVAPingableURL(const std::string& urlString);

class DVAWebViewPinger final : public platform::Weakable, public platform::WebViewDelegate {
    struct PrivateTag {};

public:
    using Completion = std::function<void(bool success)>;
    // Pings beyond this many waiting (while one hangs, say) fail at once rather than pile up.
    static constexpr size_t kMaximumQueuedPings = 100;

    // Whether the system offers the web views this pinger needs.
    static bool isAvailable();
    // Null when the pinger is not available or no web view can be made.
    static std::unique_ptr<DVAWebViewPinger> create();

    DVAWebViewPinger(PrivateTag, std::unique_ptr<platform::WebView> webView);
    ~DVAWebViewPinger() override;

    // The completion runs with the outcome on `queue` when both are given. An empty or unparsable URL,
    // or one beyond the queue's cap, completes with false at once.
    void pingURLString(const std::string& urlString, std::shared_ptr<platform::DispatchQueue> queue,
                       Completion completion);

    size_t queuedPingCount() const { return m_webViewPingQueue.size(); }
    // Whether the pinger holds a web view (and with it the engine's page process) now.
    bool hasWebView() const { return m_webView != nullptr; }

    // WebViewDelegate.
    void webViewDidObserveResourceLoad(platform::WebView&, const platform::ResourceLoad&) override;
    void webViewDidFinishLoad(platform::WebView&) override;
    void webViewDidFailLoadWithError(platform::WebView&, const platform::Error&) override;
    void webViewProcessDidTerminate(platform::WebView&) override;

private:
    struct DVAURLPingData {
        platform::URL URL;
        Completion completionBlock;
        platform::Array logComponents;
    };

    static constexpr std::chrono::seconds kPingTimeout{60};
    // How long the web view outlives the last ping answered.
    static constexpr std::chrono::seconds kIdleWebViewLifetime{10};

    static std::unique_ptr<platform::WebView> makeWebView();
    void sendNextPing();
    void releaseWebViewWhenIdle();
    bool isHeadPingDocument(const platform::ResourceLoad&) const;
    void loadFinishedWithError(const std::optional<platform::Error>& error);

    std::unique_ptr<platform::WebView> m_webView;
    // The head is the ping loading.
    std::deque<DVAURLPingData> m_webViewPingQueue;
    // Changes when a ping is sent or answered, so a timeout or a late event finds its ping gone.
    uint64_t m_pingSequence{0};
};

} // namespace ads
