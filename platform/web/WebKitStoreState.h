#pragma once

// WebKitStoreState: what a shared website data store keeps in WebKitGTK, private to the WebKitGTK
// engine (WebKitGtkWebView.h): its network session and a web context of its own, and its live views,
// in whose web process each new view of the store runs. Main thread only.

#include "platform/web/EngineModules.h"
#include "platform/web/LaunchingProcessLoadQueue.h"
#include "platform/web/WebsiteDataStore.h"

#include <memory>
#include <vector>

namespace platform {

class WebKitGtkWebView;

class WebKitStoreState final : public WebsiteDataStore::EngineState {
public:
    // Takes the context's reference.
    explicit WebKitStoreState(WebKitWebContext* context) : m_context(context) {}
    ~WebKitStoreState() override;

    WebKitWebContext* context() const { return m_context; }
    // The store's ephemeral network session, made at the first ask: a step apart from the context
    // when the store is set up ahead (WebKitGtkWebView::setUpEngineInSlices).
    WebKitNetworkSession* session();
    // A view whose widget lives, and that widget.
    struct LiveView {
        WebKitWebView* widget;
        WebKitGtkWebView* view;
    };
    // The widget a new one shares its web process with, when the store has any.
    WebKitWebView* liveView() const { return m_liveViews.empty() ? nullptr : m_liveViews.back().widget; }
    const std::vector<LiveView>& liveViews() const { return m_liveViews; }
    void addLiveView(WebKitWebView* widget, WebKitGtkWebView& view)
    {
        m_liveViews.push_back({widget, &view});
    }
    void removeLiveView(WebKitWebView* widget);
    LaunchingProcessLoadQueue& loadQueue() { return m_loadQueue; }

private:
    LaunchingProcessLoadQueue m_loadQueue;
    WebKitWebContext* m_context;
    WebKitNetworkSession* m_session{nullptr};
    std::vector<LiveView> m_liveViews;
};

// What WebKitGTK keeps for a shared store; null for a view of its own store, or before the store's
// first widget.
WebKitStoreState* engineStateOf(const std::shared_ptr<WebsiteDataStore>& store);

} // namespace platform
