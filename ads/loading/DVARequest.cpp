#include "ads/loading/DVARequest.h"

#include "ads/foundation/DVASDKVersion.h"

namespace ads {

std::string DVARequest::sdkVersion()
{
    return kDVASDKVersion;
}

} // namespace ads
