#pragma once

// Test support: makes the slot's ad views as the display library does, over recording platform web
// views, and no monitors, so a slot counts no impression and measures nothing by itself. Main thread
// only.

#include "ads/display/DVAAdView.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/loading/DVASlotDisplayMaker.h"

#include <memory>

namespace ads {

class DVARecordingWebAdViewMaker final : public DVASlotDisplayMaker {
public:
    std::unique_ptr<platform::View> makeSlotAdView(const platform::Rect& frame) override
    {
        return makeSlotAdViewWithWebViewSettings(frame, nullptr);
    }
    std::unique_ptr<platform::View>
    makeSlotAdViewWithWebViewSettings(const platform::Rect& frame,
                                      const platform::Dictionary* settings) override
    {
        auto adView = DVAAdView::create(frame, DVAWebViewConfiguration(settings), factory.factory());
        adView->configureAsBannerAdView();
        return adView;
    }

    DVARecordingWebViewFactory factory;
};

} // namespace ads
