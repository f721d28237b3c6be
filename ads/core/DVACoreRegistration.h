#pragma once

// Registers with the foundation everything the SDK-core library implements for it: the SDK-core
// controller, whose page lives on the given ad server. Without a usable ad server nothing is
// registered and the SDK runs without its core page. Registering only makes small objects; the page
// loads when the SDK first asks for it. Called once by the SDK's start-up, on the main thread.

#include <optional>
#include <string>

namespace ads {

void registerCore(const std::optional<std::string>& adServer);

} // namespace ads
