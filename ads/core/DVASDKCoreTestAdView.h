#pragma once

// A stand-in for the display library's hidden ad view, so the SDK-core library's tests run on their
// own: it puts the platform web view straight under the SDK-core web view, turns messages posted to
// "dvaDMSGHandler" into navigation questions, and plays a plain ad-view delegate that records the
// navigations left to it and lets none of them load. DVASDKCoreTestAdViewEnvironment registers its
// maker for a whole test program. Test support (ads_core_testsupport); main thread only.

#include "ads/core/DVASDKCoreAdView.h"
#include "ads/foundation/DVANeighbourRegistration.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

class DVASDKCoreTestAdViewMaker final : public DVASDKCoreAdViewMaker {
public:
    std::unique_ptr<DVASDKCoreAdView>
    makeSDKCoreAdView(std::weak_ptr<DVASDKCoreAdViewEvents> events, const PlatformWebViewFactory& factory,
                      const std::optional<std::string>& webViewClassKey) override;

    // What each hidden ad view's plain delegate was asked, oldest first (URL text).
    std::vector<std::string> navigationsLeftToTheDelegate;
    // The class key each hidden ad view was asked to be made with, oldest first.
    std::vector<std::optional<std::string>> webViewClassKeys;
};

class DVASDKCoreTestAdViewEnvironment final : public testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

private:
    std::optional<DVAScopedNeighbourRegistration<DVASDKCoreAdViewMaker>> m_registration;
};

} // namespace ads
