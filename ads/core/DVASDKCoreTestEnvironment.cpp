// Every test of this program runs the core page in the stand-in hidden ad view: the display
// library's own is not linked here.
#include "ads/core/DVASDKCoreTestAdView.h"

namespace {

[[maybe_unused]] testing::Environment* const s_environment =
    testing::AddGlobalTestEnvironment(new ads::DVASDKCoreTestAdViewEnvironment);

} // namespace
