#pragma once

// What a test of the slot's road stands in for around the slot: the banner that owns it, recording
// the failures it hears, and an ad fetcher that writes down each ad URL it is asked for and fetches
// nothing. Main thread only.

#include "ads/loading/DVASlot.h"
#include "ads/loading/DVASlotAdFetcher.h"
#include "platform/foundation/WeakPtr.h"

#include <memory>
#include <string>
#include <vector>

namespace ads {

class DVARecordingBannerSlotOwner final : public platform::Weakable,
                                          public DVASlotDelegate,
                                          public DVASlotAdLoadDelegate {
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
    fetchAdURLHeadersDelegate(const platform::URL& url, const platform::Dictionary&,
                              std::weak_ptr<DVASlotAdFetcherDelegate>) override
    {
        urls.push_back(url.absoluteString());
        return std::make_unique<Fetch>();
    }
    std::vector<std::string> urls;
};

} // namespace ads
