#pragma once

// The makers of the dmsg handlers every ad view's delegate starts with, each at a stated place in the
// list. A message goes to the first handler that takes it, so the places decide which handler wins
// where two know the same message. Each library registers the makers of its handlers from its
// registration function (registerCore now; a video, native or mediation library the same way), so a
// new library adds handlers without an edit below it. The ad-view delegate builds its list here.
//
// Registration and lookup may happen on any thread; the handlers made are the main thread's. Tests
// that register hold a DVAScopedRegistrations.

#include "ads/core/DVACSIDMSGHandler.h"
#include "ads/core/DVADMSGHandler.h"
#include "ads/core/DVADMSGOpener.h"
#include "platform/foundation/WeakPtr.h"

#include <functional>
#include <memory>
#include <vector>

namespace ads {

// What a maker may give its handler: the opener and the CSI delegate of the ad-view delegate whose
// list it joins.
struct DVADMSGHandlerContext {
    platform::WeakPtr<DVADMSGOpener> opener;
    platform::WeakPtr<DVACSIDMSGHandlerDelegate> CSIDelegate;
};

using DVADMSGHandlerMaker = std::function<std::shared_ptr<DVADMSGHandler>(const DVADMSGHandlerContext&)>;

// The places of the base handlers, in dispatch order. A handler of a library to come takes a place
// between two of these.
namespace DVADMSGHandlerPlace {
inline constexpr int Viewability = 100;
inline constexpr int Opener = 200;
inline constexpr int Default = 300;
inline constexpr int MRAID = 400;
inline constexpr int VideoPlayer = 500;
inline constexpr int RewardBasedVideoAd = 600;
inline constexpr int Orientation = 700;
inline constexpr int VideoMetadata = 800;
inline constexpr int AdRefresh = 900;
inline constexpr int NativeAdVideoClick = 1000;
inline constexpr int DCache = 1100;
inline constexpr int Analytics = 1200;
inline constexpr int DelayPageClose = 1300;
inline constexpr int AnimateView = 1400;
inline constexpr int CSI = 1500;
} // namespace DVADMSGHandlerPlace

// A maker already at that place is replaced, so registering again changes nothing.
void DVARegisterDMSGHandlerMaker(int place, DVADMSGHandlerMaker maker);
// A new handler from every registered maker, in the order of their places; a maker may give none.
std::vector<std::shared_ptr<DVADMSGHandler>>
DVAMakeRegisteredDMSGHandlers(const DVADMSGHandlerContext& context);

} // namespace ads
