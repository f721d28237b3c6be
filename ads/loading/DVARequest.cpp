#include "ads/loading/DVARequest.h"

namespace ads {

std::string DVARequest::sdkVersion()
{
    return "1.0.0";
}

} // namespace ads
