#pragma once

// Starting the ads SDK: the one call the host app makes before it runs the application. It hands
// every SDK library's implementations to the libraries below it, in layer order, and arranges for
// the SDK to start itself once launching has finished and the first frame has been drawn, so the
// first frame never waits for it. Main thread, once, before the application runs.

#include <optional>
#include <string>

namespace ads {

struct DVASDKOptions {
    // The ad server's base URL (an https server, or an http one on this machine); none, or one that
    // is not usable, runs the SDK without its core page.
    std::optional<std::string> adServer;
};

void startSDK(const DVASDKOptions& options);

// Only the hand-over between the libraries, for a host that starts the SDK's application itself (a
// benchmark timing that start). startSDK() does this too.
void registerSDKLibraries(const DVASDKOptions& options);

} // namespace ads
