#pragma once

// Loads a page in a web view and, once it has loaded, evaluates a script in it, spinning the main loop
// (with a watchdog) while the view works: for tests that need a page to run before they look at what
// it left behind. Main thread only.

#include "platform/web/WebView.h"

#include <chrono>

namespace platform {

ErrorOr<Value> loadAndEvaluate(WebView&, const std::string& html, const std::string& script,
                               std::chrono::milliseconds patience = std::chrono::seconds(5));

} // namespace platform
