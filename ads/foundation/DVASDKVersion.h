#pragma once

// The SDK's version text, as ad requests, reports and the SDK-core page are told it.

namespace ads {

inline constexpr const char* kDVASDKVersion = "zeva-sdk-i-v7.31.0";
// The number inside it, as scripts that compare versions are told it.
inline constexpr const char* kDVASDKVersionNumber = "7.31.0";

} // namespace ads
