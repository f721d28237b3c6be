/*
 * Loads the HTML, spins the main loop until the view stops loading, then evaluates the script and
 * spins until its callback delivers a result; either wait timing out returns an error.
 */
#include "platform/web/PageEvaluation.h"

#include "platform/runloop/TestSupport.h"

namespace platform {

ErrorOr<Value> loadAndEvaluate(WebView& view, const std::string& html, const std::string& script,
                               std::chrono::milliseconds patience)
{
    view.loadHTMLString(html, std::nullopt);
    if (!spinUntil([&] { return !view.isLoading(); }, patience))
        return Error("test", 0, "the page never loaded");
    std::optional<ErrorOr<Value>> result;
    view.evaluateJavaScript(script, [&](ErrorOr<Value> value) { result = std::move(value); });
    // Each wait gets the full patience, so the call can last up to twice it.
    if (!spinUntil([&] { return result.has_value(); }, patience))
        return Error("test", 0, "the script never answered");
    return *result;
}

} // namespace platform
