// A native ad from its JSON to its view: the JSON text as the native support page hands it over is
// read, the app-install ad is built, its images (decoded off the main thread in the app) are set, and a
// publisher's view with its asset views binds it and lays out, badge and overlay placed. Aim: our own
// main-thread time at most 4 ms an ad. The decoding of the ad's images, which the app does on a worker
// thread, is measured on its own.

#include "ads/native/DVANativeAdImage.h"
#include "ads/native/DVANativeAppInstallAd.h"
#include "ads/native/DVANativeAppInstallAdView.h"
#include "ads/native/DVANativeTestSupport.h"
#include "platform/foundation/Json.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The JSON of one app-install ad, as a real response carries it.
const char* kAdJSON = R"({"type":"native","template_id":2,"headline":"Tones Trainer: hear every tone",
"call_to_action":"Install","body":"Practise the four tones of Mandarin with native speakers, five minutes a day.",
"store":"App Store","price":"Free","rating":4.5,
"app_icon":{"url":"https://cdn.example/icon.png","scale":2},
"images":[{"url":"https://cdn.example/main.jpg","require":false,"scale":2}],
"attribution":{"text":"AdChoices","text_size":10,"image":{"url":"https://cdn.example/adchoices.png","scale":2}},
"tracking_urls_and_actions":{"impression_tracking_urls":["https://ads.example/imp?a=1"],
"doruva_click_tracking_url":"https://ads.example/click?c=1","viewability":{"sample_ms":400}},
"allow_pub_event_reporting":{"click_reporting":false}})";

void nativeAdFromJSONToBoundView(benchmark::State& state)
{
    auto icon = platform::Image::createWithData(ads::DVATestPNGBytes(128, 128), 2).releaseValue();
    auto main =
        platform::Image::createWithData(ads::DVATestJPEGBytes(1200, 627, 0x1a73e8ff), 2).releaseValue();
    for (auto _ : state) {
        auto json = platform::parseJson(kAdJSON);
        auto ad = ads::DVANativeAppInstallAd::initWithDictionaryOptions(*json->asDictionary(),
                                                                        ads::DVAAdConfiguration({}));
        ad->icon()->setImage(icon);
        ad->images();
        ads::DVANativeAppInstallAdView view(platform::Rect(0, 0, 360, 300));
        auto& headline = view.addSubview(std::make_unique<platform::Label>(platform::Rect(72, 8, 280, 24)));
        headline.setText(*ad->headline());
        auto& iconView = view.addSubview(std::make_unique<platform::ImageView>(platform::Rect(8, 8, 56, 56)));
        iconView.setImage(ad->icon()->image());
        auto& image = view.addSubview(std::make_unique<platform::ImageView>(platform::Rect(0, 72, 360, 188)));
        image.setImage(main);
        auto& callToAction =
            view.addSubview(std::make_unique<platform::Label>(platform::Rect(260, 266, 92, 28)));
        callToAction.setText(*ad->callToAction());
        view.setHeadlineView(&headline);
        view.setIconView(&iconView);
        view.setImageView(&image);
        view.setCallToActionView(&callToAction);
        view.setNativeAppInstallAd(ad);
        view.layoutIfNeeded();
        platform::drainMainLoop();
        benchmark::DoNotOptimize(view.subviewCount());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(nativeAdFromJSONToBoundView)->Unit(benchmark::kMillisecond);

// Off the main thread in the app: the 1200 × 627 headline image and the 128 × 128 icon.
void nativeAdImagesDecode(benchmark::State& state)
{
    std::string main = ads::DVATestJPEGBytes(1200, 627, 0x1a73e8ff);
    std::string icon = ads::DVATestPNGBytes(128, 128);
    for (auto _ : state) {
        auto decodedMain = ads::DVADecodeNativeAdImageData(main, 2);
        auto decodedIcon = ads::DVADecodeNativeAdImageData(icon, 2);
        benchmark::DoNotOptimize(decodedMain.isError() || decodedIcon.isError());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(nativeAdImagesDecode)->Unit(benchmark::kMillisecond);

} // namespace
