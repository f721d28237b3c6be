#pragma once

// Registers with the foundation everything the formats library implements for it: the alert that
// asks the person's consent to debug settings. Called once by the SDK's start-up, on the main thread.

namespace ads {

void registerFormats();

} // namespace ads
