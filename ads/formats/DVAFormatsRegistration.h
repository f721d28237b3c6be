#pragma once

// Registers with the libraries below everything the formats library implements for them: the alert
// that asks the person's consent to debug settings and the click-through opener of every ad view.
// Called once by the SDK's start-up, on the main thread.

namespace ads {

void registerFormats();

} // namespace ads
