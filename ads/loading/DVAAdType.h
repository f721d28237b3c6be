#pragma once

// The kind of ad a slot loads: a banner of one ad size, an interstitial, or a rewarded video. An
// immutable value; any thread.
//
// Rewarded-video types equal each other and nothing else; interstitial types equal each other; banner
// types equal when their sizes do.

#include "ads/loading/DVAAdSize.h"

#include <cstddef>
#include <string>

namespace ads {

class DVAAdType {
public:
    static DVAAdType bannerAdTypeForSize(const DVAAdSize& size) { return DVAAdType(size, Kind::Banner); }
    static DVAAdType interstitialAdType() { return DVAAdType(kDVAAdSizeInvalid, Kind::Interstitial); }
    static DVAAdType rewardBasedVideoAdType() { return DVAAdType(kDVAAdSizeInvalid, Kind::RewardBasedVideo); }

    const DVAAdSize& adSize() const { return m_adSize; }
    bool isInterstitial() const { return m_kind == Kind::Interstitial; }
    bool isRewardBasedVideoAd() const { return m_kind == Kind::RewardBasedVideo; }

    bool operator==(const DVAAdType& other) const;
    std::size_t hash() const;
    // An interstitial always; otherwise whether the size is valid.
    bool isValid() const;
    std::string description() const;

private:
    enum class Kind { Banner, Interstitial, RewardBasedVideo };

    DVAAdType(const DVAAdSize& size, Kind kind) : m_adSize(size), m_kind(kind) {}

    DVAAdSize m_adSize;
    Kind m_kind;
};

} // namespace ads
