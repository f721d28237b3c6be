#pragma once

// The one host of the native ad view policy's owned parts (tap routing, AdChoices placement, the
// impression): it answers what each part asks from the policy's own state and its other parts, so the
// policy itself stays out of its parts' interfaces. Owned by the policy, declared before the parts so
// that it outlives them. Main thread only.

#include "ads/native/DVANativeAdViewPolicyAdChoices.h"
#include "ads/native/DVANativeAdViewPolicyImpression.h"
#include "ads/native/DVANativeAdViewPolicyTaps.h"

namespace ads {

class DVANativeAdViewPolicy;

class DVANativeAdViewPolicyPartsHost final : public DVANativeAdViewPolicyTapsHost,
                                             public DVANativeAdViewPolicyAdChoicesHost,
                                             public DVANativeAdViewPolicyImpressionHost {
public:
    explicit DVANativeAdViewPolicyPartsHost(DVANativeAdViewPolicy& policy) : m_policy(policy) {}
    DVANativeAdViewPolicyPartsHost(const DVANativeAdViewPolicyPartsHost&) = delete;
    DVANativeAdViewPolicyPartsHost& operator=(const DVANativeAdViewPolicyPartsHost&) = delete;

    // What every part may ask.
    platform::View* adView() const override;
    const std::shared_ptr<DVANativeAd>& nativeAd() const override;
    bool isAdViewOwnedByPublisher() const override;

    // Tap routing.
    const DVANativeAdAssetViewNames& registeredAssetViews() override;
    bool isClickableAssetName(const std::string& assetName) const override;
    platform::View* findAdChoicesContentView() override;
    platform::Dictionary
    tapHandlingEnvironmentWithTapLocationTappedViewName(const platform::Point& location,
                                                        const std::string& assetName) override;

    // The impression.
    platform::Dictionary nativeAdSignalDictionary() override;

private:
    DVANativeAdViewPolicy& m_policy;
};

} // namespace ads
