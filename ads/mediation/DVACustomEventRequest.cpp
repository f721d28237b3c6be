/*
 * Builds a custom event's request by copying each targeting value from the connector into members
 * at construction, so later changes on the connector do not reach it.
 */
#include "ads/mediation/DVACustomEventRequest.h"

#include "ads/mediation/DVACustomEventExtras.h"
#include "ads/mediation/DVAMediationAdRequest.h"

namespace ads {

namespace {

// Yields extras only when the network extras are a DVACustomEventExtras and the entry's
// credentials carry a "label" string. A missing credentials dictionary, a missing label, or a
// label with no stored extras all give nothing.
std::optional<platform::Dictionary> extrasForEntryLabel(const DVAMediationAdRequest& connector)
{
    auto extras = std::dynamic_pointer_cast<DVACustomEventExtras>(connector.networkExtras());
    if (!extras)
        return std::nullopt;
    auto credentials = connector.credentials();
    const auto* label = credentials ? credentials->getString("label") : nullptr;
    return label ? extras->extrasForLabel(*label) : std::nullopt;
}

} // namespace

DVACustomEventRequest::DVACustomEventRequest(const DVAMediationAdRequest& connector)
    : m_userHasLocation(connector.userHasLocation()), m_isTesting(connector.testMode()),
      m_userLatitude(connector.userLatitude()), m_userLongitude(connector.userLongitude()),
      m_userLocationAccuracyInMeters(connector.userLocationAccuracyInMeters()),
      m_userLocationDescription(connector.userLocationDescription()),
      m_userKeywords(connector.userKeywords()), m_additionalParameters(extrasForEntryLabel(connector)),
      m_userGender(connector.userGender()), m_userBirthday(connector.userBirthday())
{
}

} // namespace ads
