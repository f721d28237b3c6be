#pragma once

// Mediation tracking URLs: a template from the server (or one of the SDK's own) with its mediation
// macros ("@gw_qdata@", "@gw_adnetid@", ...) filled in. Values go in as plain text, in one pass, so
// nothing a value holds is read as a macro or as replacement syntax; "@@" stays an escaped sign. A
// value that makes the text no valid URL gives no URL at all. Stateless; any thread.

#include "ads/telemetry/DVAMediationURLExpander.h"
#include "platform/foundation/URL.h"

#include <optional>
#include <string>

namespace ads {

class DVAMUtilities {
public:
    // The expanded template; nothing when the text comes out empty or is no valid URL. An absent value
    // leaves its macro as it is; "gw_devid" is always "", "gw_adnetstatus" "" without a fill status;
    // with the setting "dva:disable_unused_macro_expansion" on, "gw_aec" and "gw_adt" stay unexpanded.
    static std::optional<platform::URL> mediationURLFrom(const std::string& urlTemplate,
                                                         const DVAMediationTrackingValues& values,
                                                         const std::string& sessionID,
                                                         const std::string& sequenceNumber);
};

} // namespace ads
