#pragma once

// Test support: keeps every registration registerFormats() makes and puts each back when it goes,
// so a test that starts the formats library leaves the next test the registrations it found. Holds
// one restorer per interface registerFormats() registers.

#include "ads/core/DVAStoreKitProductInlineRendering.h"
#include "ads/display/DVAOpener.h"
#include "ads/foundation/DVAAlertPresenter.h"
#include "ads/foundation/DVAFormatsEarlyActivities.h"
#include "ads/foundation/DVANeighbourRegistration.h"

namespace ads {

struct DVAScopedFormatsRegistration {
    DVAScopedNeighbourRegistration<DVAAlertPresenter> alertPresenter;
    DVAScopedNeighbourRegistration<DVAOpenerMaker> openerMaker;
    DVAScopedNeighbourRegistration<DVAFormatsEarlyActivities> earlyActivities;
    DVAScopedNeighbourRegistration<DVAStoreKitProductInlineRendererMaker> storeKitProductInlineRendererMaker;
};

} // namespace ads
