/*
 * Wraps the platform's MD5 for bytes and for text, and implements Base64 in both directions.
 * Encoding takes any 64-character alphabet, while decoding accepts only the standard one.
 */
#include "ads/foundation/DVAEncoding.h"

#include "platform/crypto/Digest.h"

namespace ads {

platform::Data DVAMD5DigestOfData(const platform::Data& data)
{
    // The bytes are viewed as characters without copying, so one digest call serves both bytes and
    // text.
    return platform::md5Digest(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

platform::Data DVAMD5DigestOfString(std::string_view text)
{
    return platform::md5Digest(text);
}

std::string DVAHexMD5DigestOfString(std::string_view text)
{
    return platform::hexString(DVAMD5DigestOfString(text));
}

std::optional<std::string> DVABase64EncodedStringWithAlphabet(std::string_view alphabet,
                                                              const platform::Data& data)
{
    if (alphabet.size() != 64)
        return std::nullopt;
    std::string text;
    // Four characters are reserved per started group of three bytes; for example, 2 bytes reserve
    // (2 + 2) / 3 * 4 = 4.
    text.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t index = 0; index < data.size(); index += 3) {
        std::size_t remaining = std::min<std::size_t>(3, data.size() - index);
        // Each group of up to three bytes is packed into 24 bits and cut into four 6-bit indices.
        // For "f" (0x66) the group is 0x660000, giving indices 25 and 32, that is "Zg", then "=="
        // for the two missing bytes.
        uint32_t group = uint32_t{data[index]} << 16;
        if (remaining > 1)
            group |= uint32_t{data[index + 1]} << 8;
        if (remaining > 2)
            group |= data[index + 2];
        text.push_back(alphabet[(group >> 18) & 63]);
        text.push_back(alphabet[(group >> 12) & 63]);
        text.push_back(remaining > 1 ? alphabet[(group >> 6) & 63] : '=');
        text.push_back(remaining > 2 ? alphabet[group & 63] : '=');
    }
    return text;
}

std::string DVABase64EncodedString(const platform::Data& data)
{
    // The dereference holds because both built-in alphabets are 64 characters long.
    return *DVABase64EncodedStringWithAlphabet(kDVABase64Alphabet, data);
}

std::string DVAWebSafeBase64EncodedString(const platform::Data& data)
{
    return *DVABase64EncodedStringWithAlphabet(kDVAWebSafeBase64Alphabet, data);
}

std::optional<platform::Data> DVADataFromBase64String(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    // At most two trailing "=" are left out of the count; a third one, or one inside the text, is
    // not in the alphabet and fails the lookup below.
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    platform::Data data;
    data.reserve(text.size() / 4 * 3);
    uint32_t group = 0;
    std::size_t bits = 0;
    for (std::size_t index = 0; index < text.size() - padding; ++index) {
        std::size_t value = kDVABase64Alphabet.find(text[index]);
        if (value == std::string_view::npos)
            return std::nullopt;
        // Bits build up six at a time, and a byte is taken whenever eight are ready. For "Zm8="
        // the values are 25, 38 and 60. After "m", the 12 bits give 102 ("f") and leave 6. After
        // "8", the 10 bits give 111 ("o"). So "Zm8=" decodes to "fo".
        group = (group << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            data.push_back(static_cast<uint8_t>(group >> bits));
            group &= (1u << bits) - 1;
        }
    }
    return data;
}

} // namespace ads
