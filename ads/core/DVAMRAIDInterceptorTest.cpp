/*
 * Exercises the process-wide interceptor: which request URLs are redirected, which kind each ad
 * view and slot maps to, that each kind's script carries its own settings and is shared, and what
 * clearing an address does. Every test mutates the one shared instance, so the fixture resets it
 * afterwards to keep the tests independent of their order.
 */
#include "ads/core/DVAMRAIDInterceptor.h"

#include "ads/core/DVARecordingDMSGTargets.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using Kind = DVAMRAIDInterceptor::Kind;

class DVAMRAIDInterceptorTest : public testing::Test {
protected:
    // Restores the default addresses and the enabled flag so the next test starts from a fresh
    // state.
    ~DVAMRAIDInterceptorTest() override { m_interceptor.resetForTesting(); }
    DVAMRAIDInterceptor& m_interceptor = DVAMRAIDInterceptor::sharedInstance();
};

TEST_F(DVAMRAIDInterceptorTest, OnlyARequestForMRAIDJSItselfIsRedirected)
{
    // Query and fragment pass because only the path's last component is compared. Near-miss names,
    // a different case and a deeper path fail the exact match, and the dvamraid address fails
    // because its file name is not mraid.js.
    const std::pair<const char*, bool> cases[] = {
        {"https://ads.example.test/creative/mraid.js", true},
        {"https://ads.example.test/mraid.js?v=2", true},
        {"https://ads.example.test/mraid.js#top", true},
        {"https://ads.example.test/mraid.jsx", false},
        {"https://ads.example.test/mraid.js.map", false},
        {"https://ads.example.test/my-mraid.js", false},
        {"https://ads.example.test/MRAID.JS", false},
        {"https://ads.example.test/mraid.js/other.js", false},
        {"dvamraid://mraid/mraid_app_banner.js", false},
    };
    for (const auto& [url, redirected] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(m_interceptor.shouldRedirectRequest(platform::URL::parse(url).value()), redirected);
    }
    // Once an address ending in mraid.js is configured, its exact presence in the address set
    // blocks redirection even though the file name matches.
    m_interceptor.setBannerImplementationURLString("https://cdn.example.test/sdk/mraid.js");
    EXPECT_FALSE(m_interceptor.shouldRedirectRequest(
        platform::URL::parse("https://cdn.example.test/sdk/mraid.js").value()))
        << "an implementation address is never redirected again";
    EXPECT_TRUE(m_interceptor.URLisImplementationURL(
        platform::URL::parse("https://cdn.example.test/sdk/mraid.js").value()));
}

TEST_F(DVAMRAIDInterceptorTest, EachAdViewGetsTheImplementationOfItsKind)
{
    DVARecordingDMSGAdView own;
    DVARecordingDMSGAdView expanded;
    DVARecordingDMSGSlot<> slot;
    // With ownAdView set to own, the expected kinds are Banner for own and ExpandedBanner for any
    // other view.
    slot.ownAdView = &own;
    EXPECT_EQ(DVAMRAIDInterceptor::kindForAdViewSlot(own, &slot), Kind::Banner);
    EXPECT_EQ(DVAMRAIDInterceptor::kindForAdViewSlot(expanded, &slot), Kind::ExpandedBanner);
    // Without a slot, even the slot's own view maps to ExpandedBanner.
    EXPECT_EQ(DVAMRAIDInterceptor::kindForAdViewSlot(own, nullptr), Kind::ExpandedBanner);
    // The interstitial flag overrides the view check, so own now resolves to the interstitial
    // default address.
    slot.interstitial = true;
    EXPECT_EQ(DVAMRAIDInterceptor::kindForAdViewSlot(expanded, &slot), Kind::Interstitial);
    EXPECT_EQ(m_interceptor.MRAIDURLStringForAdViewSlot(own, &slot),
              "dvamraid://mraid/mraid_app_interstitial.js");
}

TEST_F(DVAMRAIDInterceptorTest, TheThreeImplementationsShareOneSourceWithTheirOwnSettings)
{
    const std::pair<Kind, std::string> kinds[] = {
        {Kind::Banner, R"(({"initialState":"default","placementType":"inline"});)"},
        {Kind::ExpandedBanner, R"(({"initialState":"expanded","placementType":"inline"});)"},
        {Kind::Interstitial, R"(({"initialState":"default","placementType":"interstitial"});)"},
    };
    for (const auto& [kind, settings] : kinds) {
        const std::string& script = DVAMRAIDInterceptor::implementationScript(kind);
        SCOPED_TRACE(settings);
        // The method name shows the shared source is present; rfind searches from the end, where
        // the settings call is appended.
        EXPECT_NE(script.find("getPlacementType"), std::string::npos);
        EXPECT_NE(script.rfind(settings), std::string::npos);
        // The very text, not a copy of it: every page of the kind shares it.
        auto found = m_interceptor.implementationScriptForURLString(
            DVAMRAIDInterceptor::defaultImplementationURLString(kind));
        ASSERT_TRUE(found);
        // Equal addresses prove the returned SharedString refers to the same text as the static
        // table rather than a fresh copy.
        EXPECT_EQ(&found->string(), &script);
    }
    // An address that belongs to no kind yields no script.
    EXPECT_FALSE(m_interceptor.implementationScriptForURLString("https://elsewhere.example.test/mraid.js"));
}

TEST_F(DVAMRAIDInterceptorTest, AKindWithoutAnAddressGetsNothing)
{
    // A null slot maps to ExpandedBanner, which now has no address. Its default address also
    // leaves the set because no other kind holds it.
    m_interceptor.setExpandedBannerImplementationURLString(std::nullopt);
    DVARecordingDMSGAdView adView;
    EXPECT_FALSE(m_interceptor.MRAIDURLStringForAdViewSlot(adView, nullptr));
    EXPECT_FALSE(m_interceptor.URLisImplementationURL(
        platform::URL::parse(DVAMRAIDInterceptor::defaultImplementationURLString(Kind::ExpandedBanner))
            .value()));
    // Disabling changes only canRedirect; shouldRedirectRequest does not read the flag.
    m_interceptor.setEnabled(false);
    EXPECT_FALSE(m_interceptor.canRedirect());
}

} // namespace
} // namespace ads
