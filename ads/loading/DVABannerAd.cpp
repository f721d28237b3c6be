/*
 * Builds banner ads through the shared factory and, after the base fields, reads refresh_rate;
 * only an integer or double sets the reload interval.
 */
#include "ads/loading/DVABannerAd.h"

namespace ads {

std::unique_ptr<DVABannerAd> DVABannerAd::initWithDictionary(const platform::Dictionary& dictionary)
{
    return makeFromDictionary<DVABannerAd>(dictionary);
}

void DVABannerAd::readDictionary(const platform::Dictionary& dictionary)
{
    DVAAd::readDictionary(dictionary);
    const platform::Value* refreshRate = dictionary.get("refresh_rate");
    if (refreshRate && (refreshRate->isInteger() || refreshRate->isDouble()))
        setReloadInterval(refreshRate->doubleValue());
}

} // namespace ads
