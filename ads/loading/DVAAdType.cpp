/*
 * Equality, hashing, validity and description for the ad-type value. Kinds must match to be equal,
 * and only banners go on to compare sizes.
 */
#include "ads/loading/DVAAdType.h"

#include <functional>

namespace ads {

bool DVAAdType::operator==(const DVAAdType& other) const
{
    if (m_kind != other.m_kind)
        return false;
    return m_kind != Kind::Banner || DVAAdSizesAreEqual(m_adSize, other.m_adSize);
}

std::size_t DVAAdType::hash() const
{
    switch (m_kind) {
    case Kind::Interstitial:
        return 1;
    case Kind::RewardBasedVideo:
        return 2;
    case Kind::Banner:
        break;
    }
    // Banners hash the text of their size and their flags joined by a space, so banner hashes
    // depend on both.
    return std::hash<std::string>()(DVAStringFromCGSize(m_adSize.size) + " " +
                                    std::to_string(m_adSize.flags));
}

bool DVAAdType::isValid() const
{
    return isInterstitial() || DVAValidateAdSize(m_adSize, nullptr);
}

std::string DVAAdType::description() const
{
    if (isInterstitial())
        return "DVAAdType interstitial type";
    return "DVAAdType banner with size: " + DVADescribeAdSize(m_adSize);
}

} // namespace ads
