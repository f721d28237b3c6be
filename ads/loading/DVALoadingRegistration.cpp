#include "ads/loading/DVALoadingRegistration.h"

#include "ads/foundation/DVARequestSignalProvider.h"
#include "ads/loading/DVAAdFetcher.h"
#include "ads/loading/DVARequestSignal.h"
#include "ads/loading/DVASlotAdFetcher.h"
#include "ads/loading/VEDAderivOvo.h"

namespace ads {

namespace {

class RequestSignalProvider final : public DVARequestSignalProvider {
public:
    std::optional<platform::Dictionary> requestSignalDictionary() override
    {
        return DVACreateRdiimSignalDictionary();
    }
};

} // namespace

void registerLoading()
{
    DVARegisterRequestSignalProvider(std::make_shared<RequestSignalProvider>());
    DVARegisterSlotAdFetcher(DVACreateSlotAdFetcher());
    VEDAderivOvo::registerPublisherAudio();
}

} // namespace ads
