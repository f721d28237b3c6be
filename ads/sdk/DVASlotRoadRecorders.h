#pragma once

// What a test of the slot's road stands in for around the slot: the banner that owns it, recording
// the failures it hears, and an ad fetcher that writes down each ad URL it is asked for and fetches
// nothing; and the start of a banner slot's load. Main thread only.

#include "ads/loading/DVAAdSize.h"
#include "ads/loading/DVAAdType.h"
#include "ads/loading/DVARequest.h"
#include "ads/loading/DVASlot.h"
#include "ads/loading/DVASlotAdFetcher.h"
#include "platform/foundation/WeakPtr.h"

#include <memory>
#include <string>
#include <vector>

namespace ads {

class DVARecordingBannerSlotOwner final : public platform::Weakable, public DVASlotOwner {
public:
    int64_t requestedAdType() const override { return 1; }
    void slotFinishedLoadingAdContent(DVASlot&) override {}
    void slotDidFailToLoadAdContentWithError(DVASlot&, const platform::Error& error) override
    {
        failures.push_back(error.localizedDescription());
    }
    std::vector<std::string> failures;
};

class DVARecordingSlotAdFetcher : public DVASlotAdFetcher {
public:
    struct Fetch : DVASlotAdFetch {
        void cancel() override {}
    };
    std::unique_ptr<DVASlotAdFetch>
    fetchRemainingContentForAdHeadersDelegate(std::shared_ptr<DVAAd> ad,
                                              const std::optional<platform::Dictionary>&,
                                              std::weak_ptr<DVASlotAdFetcherDelegate>) override
    {
        urls.push_back(ad->adURL() ? ad->adURL()->absoluteString() : "");
        return std::make_unique<Fetch>();
    }
    std::vector<std::string> urls;
};

// A banner slot of `owner` for `adUnitID`, loading `request` (a plain one by default).
inline std::shared_ptr<DVASlot> DVAStartBannerSlotLoad(DVARecordingBannerSlotOwner& owner,
                                                       const std::string& adUnitID,
                                                       const DVARequest& request = DVARequest())
{
    auto slot = DVASlot::create();
    slot->setOwner(&owner);
    slot->setAdTypeAndReloadRequest(DVAAdType::bannerAdTypeForSize(kDVAAdSizeBanner), false);
    slot->setAdUnitID(adUnitID);
    slot->loadRequest(request);
    return slot;
}

} // namespace ads
