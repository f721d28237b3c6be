#include "ads/formats/DVAStandInFill.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAConfiguration.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/ScreenRenderer.h"

namespace ads {

namespace {

DVAStandInFill s_outcome{DVAStandInFill::Never};

}

DVAStandInFill DVAStandInFillOutcome()
{
    return s_outcome;
}

void DVASetStandInFillOutcome(DVAStandInFill outcome)
{
    s_outcome = outcome;
}

void DVAStandInSlotWillLoad(const std::string& adUnitID)
{
    MAIN_THREAD_ONLY();
    // The ad unit id is copied into the block, so the caller's string need not outlive this call.
    platform::ScreenRenderer::performAfterNextFrame([adUnitID] {
        auto& application = DVAApplication::sharedInstance();
        application.runEarlyActivities();
        application.runAdditionalEarlyActivities();
        // An empty id leaves the last requested ad unit as it was; the activities and the settings
        // refresh still run.
        if (!adUnitID.empty())
            application.configuration()->setObjectForKeyPriority(platform::Value(adUnitID),
                                                                 "last_requested_ad_unit_id",
                                                                 DVAConfiguration::kDVAPublisherPriority);
        application.loadServerSideConfigurationIfNeeded();
    });
}

} // namespace ads
