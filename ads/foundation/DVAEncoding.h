#pragma once

// Digests and Base64 as the SDK uses them in cache names, fingerprints and request parameters.
// Stateless; any thread may call them.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace ads {

inline constexpr std::string_view kDVABase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
inline constexpr std::string_view kDVAWebSafeBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

platform::Data DVAMD5DigestOfData(const platform::Data& data);
// Of the text's UTF-8 bytes.
platform::Data DVAMD5DigestOfString(std::string_view text);
// 32 lower-case hexadecimal digits.
std::string DVAHexMD5DigestOfString(std::string_view text);

// RFC 4648 Base64 over the given 64-character alphabet, always padded with "="; nothing for an
// alphabet that is not 64 characters long.
std::optional<std::string> DVABase64EncodedStringWithAlphabet(std::string_view alphabet,
                                                              const platform::Data& data);
std::string DVABase64EncodedString(const platform::Data& data);
std::string DVAWebSafeBase64EncodedString(const platform::Data& data);

// Strict standard Base64: a multiple of four characters, "=" only as the last one or two; nothing
// for any other text.
std::optional<platform::Data> DVADataFromBase64String(std::string_view text);

} // namespace ads
