/*
 * Answers a mediation adapter's questions about the request and ad a network was chosen for. It
 * reads them through answeredRequest, answeredAd, answeringAdapterClass, isLocationShared and
 * sharesOnlyPreciseLocation. Without a request each answer falls back to false, null, nullopt or
 * 0. Every location answer goes through sharedLocation, so the sharing flag gates coordinates and
 * description alike.
 */
#include "ads/mediation/DVAMRequestAnswers.h"

#include "ads/foundation/DVALocation.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVAValueHelpers.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVARequest.h"
#include "ads/mediation/DVAMAdapterRegistry.h"

namespace ads {

bool DVAMRequestAnswers::testMode() const
{
    // The ad's test-label setting, when present, decides alone: false from the ad gives false even
    // on a test device.
    if (auto ad = answeredAd(); ad && ad->renderTestAdLabel())
        return *ad->renderTestAdLabel();
    const auto* request = answeredRequest();
    return request && request->isATestDevice();
}

std::shared_ptr<DVAAdNetworkExtras> DVAMRequestAnswers::networkExtras() const
{
    auto adapterClass = answeringAdapterClass();
    const auto* request = answeredRequest();
    if (!adapterClass || !request)
        return nullptr;
    // An adapter class without a network-extras class name gets null and a public log line, not an
    // error.
    if (!adapterClass->networkExtrasClassName) {
        DVALogger::sharedInstance().logPublicMessage(
            DVAFormat("Adapter class %@ does not respond to %@. Unable to retrieve network extras.",
                      {adapterClass->name, "networkExtrasClass"}));
        return nullptr;
    }
    return request->adNetworkExtrasFor(*adapterClass->networkExtrasClassName);
}

std::optional<bool> DVAMRequestAnswers::childDirectedTreatment() const
{
    const auto* request = answeredRequest();
    return request ? request->childDirectedTreatment() : std::nullopt;
}

const DVALocation* DVAMRequestAnswers::sharedLocation() const
{
    const auto* request = answeredRequest();
    // A location is returned only when sharing is on, a request exists and that request carries a
    // location.
    if (!isLocationShared() || !request || !request->location())
        return nullptr;
    return &*request->location();
}

bool DVAMRequestAnswers::userHasLocation() const
{
    const auto* location = sharedLocation();
    // With precise-only sharing a coarse location gives false here, though userLocationDescription
    // below still returns its description.
    return location && (!sharesOnlyPreciseLocation() || location->isPreciseLocation());
}

double DVAMRequestAnswers::userLatitude() const
{
    // Each coordinate getter returns 0.0 whenever userHasLocation is false, so a 0.0 must be read
    // together with userHasLocation.
    return userHasLocation() ? sharedLocation()->latitude() : 0.0;
}

double DVAMRequestAnswers::userLongitude() const
{
    return userHasLocation() ? sharedLocation()->longitude() : 0.0;
}

double DVAMRequestAnswers::userLocationAccuracyInMeters() const
{
    return userHasLocation() ? sharedLocation()->accuracy() : 0.0;
}

std::optional<std::string> DVAMRequestAnswers::userLocationDescription() const
{
    const auto* location = sharedLocation();
    // Checks only sharedLocation, not userHasLocation, so a coarse location still yields its
    // description.
    return location ? std::optional(location->locationDescription()) : std::nullopt;
}

std::optional<std::vector<std::string>> DVAMRequestAnswers::userKeywords() const
{
    const auto* request = answeredRequest();
    return request ? request->keywords() : std::nullopt;
}

int64_t DVAMRequestAnswers::userGender() const
{
    const auto* request = answeredRequest();
    // Without a request the gender answer is 0.
    return request ? request->gender() : 0;
}

std::optional<platform::Date> DVAMRequestAnswers::userBirthday() const
{
    const auto* request = answeredRequest();
    return request ? request->birthday() : std::nullopt;
}

std::optional<std::string> DVAMRequestAnswers::userRequestAgent() const
{
    const auto* request = answeredRequest();
    return request ? request->requestAgent() : std::nullopt;
}

} // namespace ads
