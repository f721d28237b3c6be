// The HTML adapter on the full engine under the display ./test provides: the engine's own picture of
// a page in the placeholder view tells a page that draws nothing from one that draws its ad, and only
// the second is handed to the connector. One process for both, since each web process takes a second
// or two to start.

#include "ads/display/DVADisplayHostWindow.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/mediation/DVAMAdNetworkConnectorBanner.h"
#include "ads/mediation/DVAMAdapterHTML.h"
#include "ads/mediation/DVAMMediationTestSupport.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using namespace std::chrono_literals;

class DVAMAdapterHTMLDisplayTest : public DVAMMediationTest {
protected:
    ~DVAMAdapterHTMLDisplayTest() override
    {
        DVAApplication::sharedInstance().resetPlaceholderViewForTesting();
    }

    std::shared_ptr<DVAMAdNetworkConnector> askForBanner(const std::string& html)
    {
        platform::Dictionary entry{
            {"id", "n"},
            {"adapters", platform::Array{platform::Value("DVAMAdapterHTML")}},
            {"data", platform::Dictionary{{"adxtym_html", html}}},
        };
        auto config = DVAMConfig::initWithAppKeyConfigDict(
            "unit-1", platform::Dictionary{{"ad_networks", platform::Array{platform::Value(entry)}}});
        m_configs.push_back(config.releaseValue());
        auto connector = DVAMAdNetworkConnectorBanner::initWithConfigNetworkConfig(
            m_configs.back(), m_configs.back()->adNetworkConfigs().front());
        connector->setAdManager(&m_delegate);
        connector->setUpAdapter();
        connector->getAdFromAdapterWithType(DVAAdType::bannerAdTypeForSize(kDVAAdSizeBanner));
        return connector;
    }
    static const DVAMAdapterHTML& adapter(const DVAMAdNetworkConnector& connector)
    {
        return dynamic_cast<const DVAMAdapterHTML&>(*connector.adapter());
    }

    DVADisplayHostWindow m_host{320, 480};
    platform::Window m_window{platform::Rect{0, 0, 320, 480}};
    DVAMScopedAdapterClass m_adapterClass{DVAMAdapterHTML::adapterClass()};
    std::shared_ptr<DVASlot> m_slot{DVASlot::initWithoutAdView()};
    DVAMRecordingConnectorDelegate m_delegate{m_slot};
    std::vector<std::shared_ptr<DVAMConfig>> m_configs;
};

TEST_F(DVAMAdapterHTMLDisplayTest, OnlyAPageThatDrawsIsHandedOver)
{
    m_window.makeKeyAndVisible();

    auto blank = askForBanner("<!DOCTYPE html><html><body></body></html>");
    ASSERT_TRUE(platform::spinUntil([&] { return adapter(*blank).checkRenderingCount() >= 8; }, 30s));
    EXPECT_TRUE(m_delegate.results.empty()) << "a page that draws nothing is no ad yet";

    auto drawn = askForBanner("<!DOCTYPE html><html><body style='margin:0'>"
                              "<div style='width:320px;height:50px;background:#c03'></div></body></html>");
    ASSERT_TRUE(platform::spinUntil([&] { return !m_delegate.results.empty(); }, 30s));
    EXPECT_EQ(m_delegate.results, std::vector<std::string>{"view"});
    // Handed over when it first paints, well before the blank page's limit of checks; a loaded machine
    // paints a few checks later.
    EXPECT_LE(adapter(*drawn).checkRenderingCount(), 50u);
    m_delegate.views.clear();
}

} // namespace
} // namespace ads
