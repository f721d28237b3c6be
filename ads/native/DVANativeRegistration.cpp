/*
 * Builds the native ad classes and registers them with the ad type registry.
 */
#include "ads/native/DVANativeRegistration.h"

#include "ads/native/DVAAdTypeRegistry.h"

namespace ads {

void registerNative()
{
    DVARegisterNativeAdClasses(DVAMakeNativeAdClasses());
}

} // namespace ads
