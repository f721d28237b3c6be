#pragma once

namespace ads {

// The first request or slot of the process starts the SDK, so an app that never calls a start-up API
// still has it started before its first ad. It runs on a later turn of the main loop, never inside
// the caller: a request made while the app launches must not run the start-up inside the launch.
// Any thread.
void DVAStartSDKOnFirstUse();

} // namespace ads
