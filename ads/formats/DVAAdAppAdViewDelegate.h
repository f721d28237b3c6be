#pragma once

// The delegate a full-screen ad controller gives its ad view. Beside the base dmsg handlers it
// carries the full-screen ad's properties ("customClose" and its kin) and, for an interstitial slot,
// the slot's app events and ad metadata. A link the user clicks in the page pings the ad's click URLs
// again (unless "second_interstitial_click_disabled" is "1"), and the landing page's first start and
// latest finish are kept in the ad's statistics ("tlanding_page_load_start", "tlanding_page_load_end").
//
// Owned by its controller; holds the controller weakly. Main thread only.

#include "ads/display/DVAAdViewDelegate.h"
#include "platform/foundation/WeakPtr.h"

#include <memory>

namespace ads {

class DVAAdAppViewController;

class DVAAdAppAdViewDelegate final : public DVAAdViewDelegate {
public:
    DVAAdAppAdViewDelegate(DVAAdAppViewController&, std::unique_ptr<DVAOpener> opener);

    DVAAdAppViewController* adAppViewController() const { return m_adAppViewController.get(); }

    bool adViewDelegateAdViewShouldStartLoadWithRequestNavigationType(DVAAdView&, const platform::URLRequest&,
                                                                      platform::NavigationType) override;
    void adViewDidStartLoad(DVAAdView&) override;
    void adViewDidFinishLoad(DVAAdView&) override;

private:
    platform::WeakPtr<DVAAdAppViewController> m_adAppViewController;
};

} // namespace ads
