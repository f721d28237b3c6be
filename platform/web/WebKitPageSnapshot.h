#pragma once

// A picture of what a WebKitGTK page shows (WebKitGtkWebView::takeSnapshot): private to that engine.
// Main thread only.

#include "platform/web/EngineModules.h"
#include "platform/web/WebView.h"

namespace platform {

// Asks the engine for a picture of the widget's visible region; the completion gets it at a scale that
// fits the view's width in points, or null when the engine had none to give.
void takePageSnapshot(WebKitWebView*, double pointWidth, WebView::SnapshotCompletion);

} // namespace platform
