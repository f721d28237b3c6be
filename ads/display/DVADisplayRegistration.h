#pragma once

// Registers with the libraries below everything the display library implements for them: the maker
// of the SDK-core web view's hidden ad view and the makers of the slot's impression and Viewability
// monitors. Called once by the SDK's start-up, on the main thread, after the loading library's
// registration.

namespace ads {

void registerDisplay();

} // namespace ads
