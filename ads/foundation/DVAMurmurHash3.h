#pragma once

// MurmurHash3, x86 32-bit variant, as published: the token hash of the content fingerprint.
// Stateless; any thread.

#include <cstdint>
#include <string_view>

namespace ads {

uint32_t DVAMurmurHash3x86_32(std::string_view bytes, uint32_t seed = 0);

} // namespace ads
