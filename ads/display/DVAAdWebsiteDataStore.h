#pragma once

// The website data store every ad view's page runs in: one for the process, in memory only (never
// written to disk), made with the first ad view and kept to the end. Sharing it lets ad pages share
// their web processes and the engine's network set-up instead of starting both anew for each ad.
// Nothing else uses it: the in-app browser, the pinger and the app's own requests keep theirs apart.
// Main thread only.

#include "platform/web/WebsiteDataStore.h"

#include <memory>

namespace ads {

std::shared_ptr<platform::WebsiteDataStore> DVAAdWebsiteDataStore();

} // namespace ads
