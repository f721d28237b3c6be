#pragma once

// Registers with the libraries below everything the native formats library implements for them: the
// ad type registry the ad loader builds native ads with.
// Called once by the SDK's start-up, on the main thread. Tests that call it hold a
// DVAScopedNativeRegistration, which must name every interface registered here.

namespace ads {

void registerNative();

} // namespace ads
