#pragma once

// Registers with the foundation everything the requests library implements for it: the request
// signal, the slot's ad fetcher and the publisher's application volume and mute switch. Called once
// by the SDK's start-up, on the main thread.

namespace ads {

void registerLoading();

} // namespace ads
