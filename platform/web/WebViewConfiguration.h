#pragma once

// WebViewConfiguration: how one web view is built, read once when the view is made (later changes
// to the value do not reach the view). A plain value; any thread may build one.

#include "platform/foundation/SharedString.h"
#include "platform/web/WebsiteDataStore.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

struct UserScript {
    enum class InjectionTime { AtDocumentStart = 0, AtDocumentEnd = 1 };
    enum class Frames { MainFrameOnly, AllFrames };

    // Shared, not copied, by every view and page given the script.
    SharedString source;
    InjectionTime injectionTime{InjectionTime::AtDocumentEnd};
    Frames frames{Frames::MainFrameOnly};
};

struct WebViewConfiguration {
    std::vector<UserScript> userScripts;
    bool javaScriptEnabled{true};
    // Where cookies, caches and storage live, shared with the store's other views; none gives the view
    // a store of its own. Either way never on disk.
    std::shared_ptr<WebsiteDataStore> websiteDataStore;
    bool mediaPlaybackRequiresUserAction{false};
    bool allowsInlineMediaPlayback{true};
    // A page wider than the view is zoomed out until it fits the view's width (never in, and never
    // below kMinimumFitScale); each new page starts at its own size. Engines that lay out no page ignore it.
    bool scalesPageToFit{false};
    static constexpr double kMinimumFitScale = 0.25;
    // The page's layers are composited on the GPU, as engines do by default. Without, the page is
    // painted on the CPU into one buffer that the view shows: the same pixels, but a web process that
    // serves only such pages keeps no GPU context with its painting threads and caches, and a page that
    // is loaded but not shown keeps no layer surfaces. Engines that draw no page ignore it.
    bool gpuCompositing{true};
};

} // namespace platform
