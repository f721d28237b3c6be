#pragma once

// Registers everything the SDK-core library implements for the libraries around it: the click
// tracking of creatives' messages, the makers of the ad views' base dmsg handlers, and the SDK-core
// controller, whose page lives on the given ad server. Without an ad server no controller is
// registered and the SDK runs without its core page. Registering only makes small objects; the page loads
// when the SDK first asks for it. Called once by the SDK's start-up, on the main thread.

#include "ads/foundation/DVAAdServer.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <optional>

namespace ads {

// `plainRequestParameters` gives a plain ad request's parameters (the request library's), which the
// page is asked for its constants with.
void registerCore(const std::optional<DVAAdServer>& adServer,
                  std::function<platform::Dictionary()> plainRequestParameters);

} // namespace ads
