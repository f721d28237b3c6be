/*
 * Forwards each question a part of the native ad view policy asks to the policy it was made with.
 * It either reads the policy's members directly (its publisher-ownership flag, clickable asset
 * names and AdChoices part) or calls the policy's own methods, and keeps no state besides that
 * reference.
 */
#include "ads/native/DVANativeAdViewPolicyPartsHost.h"

#include "ads/native/DVANativeAdViewPolicy.h"

namespace ads {

platform::View* DVANativeAdViewPolicyPartsHost::adView() const
{
    return m_policy.adView();
}

const std::shared_ptr<DVANativeAd>& DVANativeAdViewPolicyPartsHost::nativeAd() const
{
    return m_policy.nativeAd();
}

bool DVANativeAdViewPolicyPartsHost::isAdViewOwnedByPublisher() const
{
    return m_policy.m_isAdViewOwnedByPublisher;
}

const DVANativeAdAssetViewNames& DVANativeAdViewPolicyPartsHost::registeredAssetViews()
{
    return m_policy.liveAssetViews();
}

bool DVANativeAdViewPolicyPartsHost::isClickableAssetName(const std::string& assetName) const
{
    // An asset name the policy never registered as clickable counts as not clickable, so the tap
    // routing swallows a tap on it.
    return m_policy.m_clickableAssetNames.contains(assetName);
}

platform::View* DVANativeAdViewPolicyPartsHost::findAdChoicesContentView()
{
    return m_policy.m_adChoices.findAdChoicesContentView();
}

platform::Dictionary DVANativeAdViewPolicyPartsHost::tapHandlingEnvironmentWithTapLocationTappedViewName(
    const platform::Point& location, const std::string& assetName)
{
    return m_policy.tapHandlingEnvironmentWithTapLocationTappedViewName(location, assetName);
}

platform::Dictionary DVANativeAdViewPolicyPartsHost::nativeAdSignalDictionary()
{
    return m_policy.nativeAdSignalDictionary();
}

} // namespace ads
