// Web views: the script-only engine loading a small ad page with inline scripts, and delivering 1,000
// script messages; the WebKitGTK engine's time to its first finished load, when a display is open.

#include "platform/runloop/TestSupport.h"
#include "platform/web/ScriptOnlyWebView.h"
#include "platform/web/WebKitGtkWebView.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <string>

namespace {

using platform::ScriptMessage;
using platform::WebView;

struct FinishCounter : platform::Weakable, platform::WebViewDelegate {
    int finished{0};
    void webViewDidFinishLoad(WebView&) override { ++finished; }
};

// A banner-sized page: markup, a configuration object, and the ready message an ad page sends.
const std::string adPage = R"(<!DOCTYPE html><html><head><title>Banner</title>
<script>window.adConfig = { size: [320, 50], trackers: ['/impression', '/click'], refresh: 60 };</script>
<script>function layout() { return document.body.textContent.length + window.adConfig.size[0]; }</script>
</head><body><a id="ad" href="/click">Learn Chinese tones</a>
<script>document.addEventListener('DOMContentLoaded', () => window.webkit.messageHandlers.ad.postMessage({ ready: layout() }));</script>
</body></html>)";

// Includes starting a web process for each new view: what the first ad of a session waits for. Runs
// first, so GTK starts before anything else touches the main loop, as in the app.
void webKitFirstLoadFinish(benchmark::State& state)
{
    if (!gtk_init_check()) {
        state.SkipWithError("needs a display");
        return;
    }
    for (auto _ : state) {
        platform::WebKitGtkWebView view;
        FinishCounter counter;
        view.setDelegate(&counter);
        view.loadHTMLString(adPage, std::nullopt);
        platform::spinUntil([&] { return counter.finished == 1; }, std::chrono::seconds(30));
    }
}
BENCHMARK(webKitFirstLoadFinish)->Unit(benchmark::kMillisecond)->Iterations(3);

void scriptOnlyPageLoad(benchmark::State& state)
{
    platform::ScriptOnlyWebView view;
    FinishCounter counter;
    view.setDelegate(&counter);
    int messages = 0;
    view.addScriptMessageHandler("ad", [&](const ScriptMessage&) { ++messages; });
    for (auto _ : state) {
        int expected = counter.finished + 1;
        view.loadHTMLString(adPage, std::nullopt);
        platform::spinUntil([&] { return counter.finished == expected; });
    }
    benchmark::DoNotOptimize(messages);
}
BENCHMARK(scriptOnlyPageLoad)->Unit(benchmark::kMillisecond);

void scriptOnlyThousandMessages(benchmark::State& state)
{
    platform::ScriptOnlyWebView view;
    FinishCounter counter;
    view.setDelegate(&counter);
    std::size_t received = 0;
    view.addScriptMessageHandler("ad", [&](const ScriptMessage&) { ++received; });
    view.loadHTMLString("<p>messages</p>", std::nullopt);
    platform::spinUntil([&] { return counter.finished == 1; });
    for (auto _ : state) {
        auto expected = received + 1000;
        view.evaluateJavaScript(
            "for (let i = 0; i < 1000; ++i) window.webkit.messageHandlers.ad.postMessage({ event: 'tick', "
            "index: i, text: 'a \"quoted\" value' });");
        platform::spinUntil([&] { return received == expected; });
    }
}
BENCHMARK(scriptOnlyThousandMessages)->Unit(benchmark::kMillisecond);

} // namespace
