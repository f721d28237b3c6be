#pragma once

// Test support (ads_mediation_testsupport; never linked into the app): an ad-network adapter whose
// answers a test scripts. Each registered test class keeps a record of every instance it made and of
// what they were asked; an instance answers its connector at once when asked for an ad (a banner view,
// a ready interstitial, an app-install native ad, a no-fill, an error of the network's own), or never, as a
// network that times out. Tests drive the instance's later events (clicks, refreshes, app events,
// presentation) through the record. Main thread only.

#include "ads/foundation/DVARequestError.h"
#include "ads/mediation/DVAMAdNetworkConnectorNativeAd.h"
#include "ads/mediation/DVAMAdapterRegistry.h"
#include "ads/native/DVANativeAdImage.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ads {

enum class DVAMTestAdapterAnswer {
    // A view of the asked size for a banner, "ready" for an interstitial, a native ad.
    Fill,
    // The SDK's own no-fill error (code 1).
    NoFill,
    // An error of the network's own domain.
    NetworkError,
    // No answer at all.
    Nothing,
};

class DVAMTestAdapter;

// A network's native ad as the test adapter delivers it: an app-install ad (or another kind) with a
// headline, a call to action, a body, an advertiser for the content kind, and a ready icon or logo; as
// a custom-template ad it fills template "10104" with a "headline" text and an "icon" image. Tests
// announce its events through the notification source.
class DVAMTestNativeAd final : public DVAMAdapterNativeAd {
public:
    explicit DVAMTestNativeAd(DVAMAdapterNativeAdKind kind = DVAMAdapterNativeAdKind::AppInstall)
        : m_kind(kind),
          m_image(DVANativeAdImage::initWithImage(platform::Image::createFilled({40, 40}, 0xff2a6f97)))
    {
    }

    std::optional<DVAMAdapterNativeAdKind> kind() const override { return m_kind; }
    platform::Dictionary extraAssets() const override { return {{"network_rank", "2"}}; }
    std::optional<std::string> headline() const override { return "Tones in ten minutes a day"; }
    std::optional<std::string> body() const override { return "Drill the four tones with native speakers."; }
    std::optional<std::string> callToAction() const override { return "Install"; }
    std::optional<double> starRating() const override { return 4.5; }
    std::optional<std::string> store() const override { return "App Store"; }
    std::optional<std::string> price() const override { return "Free"; }
    std::optional<std::string> advertiser() const override
    {
        return m_kind == DVAMAdapterNativeAdKind::Content ? std::optional<std::string>("Tone Academy")
                                                          : std::nullopt;
    }
    std::shared_ptr<DVANativeAdImage> icon() const override { return m_image; }
    std::shared_ptr<DVANativeAdImage> logo() const override { return m_image; }
    std::optional<std::string> customTemplateID() const override
    {
        return m_kind == DVAMAdapterNativeAdKind::CustomTemplate ? std::optional<std::string>("10104")
                                                                 : std::nullopt;
    }
    std::map<std::string, std::string> customTemplateStrings() const override
    {
        return {{"headline", *headline()}};
    }
    std::map<std::string, std::shared_ptr<DVANativeAdImage>> customTemplateImages() const override
    {
        return {{"icon", m_image}};
    }

private:
    DVAMAdapterNativeAdKind m_kind;
    std::shared_ptr<DVANativeAdImage> m_image;
};

// Everything the instances of one test class were asked and made.
struct DVAMTestAdapterRecord {
    DVAMTestAdapterAnswer answer{DVAMTestAdapterAnswer::Fill};
    // The kind of native ad a fill delivers.
    DVAMAdapterNativeAdKind nativeKind{DVAMAdapterNativeAdKind::AppInstall};
    // "banner WxH", "interstitial", "native <types>", "stop", "present", "size WxH".
    std::vector<std::string> calls;
    // Every instance made, alive or not; only the alive ones are reachable.
    std::vector<std::weak_ptr<DVAMTestAdapter>> instances;
    std::vector<platform::WeakPtr<platform::View>> views;
    // The native ads delivered, while someone keeps them.
    std::vector<std::weak_ptr<DVAMTestNativeAd>> nativeAds;

    // The newest instance while its connector keeps it; null once it is gone.
    DVAMTestAdapter* lastInstance() const
    {
        return instances.empty() ? nullptr : instances.back().lock().get();
    }
};

class DVAMTestAdapter final : public DVAMAdNetworkAdapter {
public:
    static constexpr const char* kNetworkErrorDomain = "com.example.test-network";

    DVAMTestAdapter(std::weak_ptr<DVAMAdNetworkConnector> connector,
                    std::shared_ptr<DVAMTestAdapterRecord> record)
        : m_connector(std::move(connector)), m_record(std::move(record))
    {
    }

    // A registration of a test class that answers as its record says.
    static DVAMAdapterClass adapterClass(std::string name,
                                         const std::shared_ptr<DVAMTestAdapterRecord>& record)
    {
        return {.name = std::move(name),
                .adapterVersion = "test-1",
                .networkExtrasClassName = "DVAMTestNetworkExtras",
                .makeAdapter = [record](std::weak_ptr<DVAMAdNetworkConnector> connector) {
                    // The connector owns its adapter; the record only watches it, through a pointer
                    // that owns nothing and expires with the adapter.
                    auto adapter = std::make_unique<DVAMTestAdapter>(std::move(connector), record);
                    auto watched = std::shared_ptr<DVAMTestAdapter>(adapter.get(), [](DVAMTestAdapter*) {});
                    adapter->m_self = watched;
                    record->instances.push_back(watched);
                    return std::unique_ptr<DVAMAdNetworkAdapter>(std::move(adapter));
                }};
    }

    void getBannerWithSize(const DVAAdSize& adSize) override
    {
        m_record->calls.push_back("banner " + sizeText(adSize));
        m_bannerSize = {adSize.size.width, adSize.size.height};
        answer([&](DVAMAdNetworkConnector& connector) { deliverBanner(connector); });
    }
    void getInterstitial() override
    {
        m_record->calls.push_back("interstitial");
        answer([&](DVAMAdNetworkConnector& connector) { connector.adapterDidReceiveInterstitial(*this); });
    }
    void stopBeingDelegate() override
    {
        m_record->calls.push_back("stop");
        m_stopped = true;
    }
    void presentInterstitialFromRootViewController(platform::ViewController&) override
    {
        m_record->calls.push_back("present");
    }
    bool respondsToGetNativeAdWithAdTypesOptions() const override { return true; }
    void getNativeAdWithAdTypesOptions(const std::vector<std::string>& adTypes,
                                       const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>&) override
    {
        std::string call = "native";
        for (const auto& type : adTypes)
            call += " " + type;
        m_record->calls.push_back(call);
        answer([&](DVAMAdNetworkConnector& connector) {
            auto* native = dynamic_cast<DVAMAdNetworkConnectorNativeAd*>(&connector);
            if (!native)
                return;
            auto ad = std::make_shared<DVAMTestNativeAd>(m_record->nativeKind);
            m_record->nativeAds.push_back(ad);
            native->adapterDidReceiveMediatedNativeAd(*this, std::move(ad));
        });
    }
    bool respondsToChangeAdSizeTo() const override { return true; }
    void changeAdSizeTo(const DVAAdSize& adSize) override
    {
        m_record->calls.push_back("size " + sizeText(adSize));
    }

    // Later events of the delivered ad; nothing once the adapter was told to stop.
    void deliverBannerAgain()
    {
        withConnector([&](DVAMAdNetworkConnector& connector) { deliverBanner(connector); });
    }
    void failAgain(const platform::Error& error)
    {
        withConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterDidFailAd(*this, error); });
    }
    void click()
    {
        withConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterDidGetAdClick(*this); });
    }
    void leaveApplication()
    {
        withConnector(
            [&](DVAMAdNetworkConnector& connector) { connector.adapterWillLeaveApplication(*this); });
    }
    void sendAppEvent(std::string name, std::optional<std::string> info)
    {
        withConnector([&](DVAMAdNetworkConnector& connector) {
            connector.adapterDidReceiveAppEventWithInfo(*this, std::move(name), std::move(info));
        });
    }
    void presentAndDismissInterstitial(bool sendWillDismiss)
    {
        withConnector([&](DVAMAdNetworkConnector& connector) {
            connector.adapterWillPresentInterstitial(*this);
            if (sendWillDismiss)
                connector.adapterWillDismissInterstitial(*this);
            connector.adapterDidDismissInterstitial(*this);
        });
    }
    // Tells the connector as if this adapter were `other`: a stranger's answer.
    void failAsStranger(DVAMAdNetworkAdapter& other, const platform::Error& error)
    {
        withConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterDidFailAd(other, error); });
    }

    static platform::Error noFillError() { return DVARequestErrorWithDefaultDescription(kDVAErrorNoFill); }
    static platform::Error networkError()
    {
        return DVAErrorWithDomainCodeDescription(kNetworkErrorDomain, 3, "The test network failed.");
    }

private:
    static std::string sizeText(const DVAAdSize& adSize)
    {
        return std::to_string(static_cast<int>(adSize.size.width)) + "x" +
               std::to_string(static_cast<int>(adSize.size.height));
    }

    template<typename Deliver> void answer(Deliver deliver)
    {
        switch (m_record->answer) {
        case DVAMTestAdapterAnswer::Fill:
            return withConnector(deliver);
        case DVAMTestAdapterAnswer::NoFill:
            return failAgain(noFillError());
        case DVAMTestAdapterAnswer::NetworkError:
            return failAgain(networkError());
        case DVAMTestAdapterAnswer::Nothing:
            return;
        }
    }

    template<typename Work> void withConnector(Work work)
    {
        auto connector = m_connector.lock();
        if (connector && !m_stopped)
            work(*connector);
    }

    void deliverBanner(DVAMAdNetworkConnector& connector)
    {
        auto view = std::make_unique<platform::View>(platform::Rect{{0, 0}, m_bannerSize});
        m_record->views.emplace_back(view.get());
        connector.adapterDidReceiveAdView(*this, std::move(view));
    }

    std::weak_ptr<DVAMAdNetworkConnector> m_connector;
    std::shared_ptr<DVAMTestAdapterRecord> m_record;
    std::shared_ptr<DVAMTestAdapter> m_self;
    platform::Size m_bannerSize;
    bool m_stopped{false};
};

} // namespace ads
