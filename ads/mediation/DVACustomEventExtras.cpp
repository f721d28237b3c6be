/*
 * Keeps one extras dictionary per label in an ordered map. Lookups return a copy of the stored
 * dictionary, or nothing for an unknown label.
 */
#include "ads/mediation/DVACustomEventExtras.h"

#include "ads/foundation/DVALogger.h"

namespace ads {

void DVACustomEventExtras::setExtrasForLabel(std::optional<platform::Dictionary> extras,
                                             const std::optional<std::string>& label)
{
    if (!label) {
        DVALogger::sharedInstance().logPublicMessage("Must specify a label for extras.");
        return;
    }
    if (!extras) {
        m_extras.erase(*label);
        return;
    }
    // insert_or_assign overwrites any earlier entry, so the last call for a label wins.
    m_extras.insert_or_assign(*label, std::move(*extras));
}

std::optional<platform::Dictionary> DVACustomEventExtras::extrasForLabel(const std::string& label) const
{
    auto found = m_extras.find(label);
    return found == m_extras.end() ? std::nullopt : std::optional(found->second);
}

} // namespace ads
