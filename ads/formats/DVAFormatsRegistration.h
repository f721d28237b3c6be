#pragma once

// Registers with the libraries below everything the formats library implements for them: the alert
// that asks the person's consent to debug settings, the click-through opener of every ad view, the
// store sheets an ad's page shows inside its ad view and the interstitial pool.
// Called once by the SDK's start-up, on the main thread. Tests that call it hold a
// DVAScopedFormatsRegistration, which must name every interface registered here.

namespace ads {

void registerFormats();

} // namespace ads
