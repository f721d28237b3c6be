/*
 * Gives each installation one random, upper-case version 4 UUID, kept in a file, or in memory only
 * when the path is empty. advertisingIdentifier() holds the mutex throughout. It returns zeros
 * while tracking is off, and otherwise the cached value. Without one, it reads the value from the
 * file when the file holds valid UUID text. Otherwise it generates an identifier, caches it and
 * writes it atomically.
 */
#include "platform/services/AdvertisingIdentifier.h"

#include "platform/crypto/SecureRandom.h"
#include "platform/foundation/FileManager.h"

#include <glib.h>

#include <cstdio>

namespace platform {

namespace {

// Accepts only 36 characters: upper-case hex digits with dashes at 8, 13, 18 and 23. Lower-case
// text fails, so such a file is replaced.
bool isUUIDText(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        bool isDashPosition = index == 8 || index == 13 || index == 18 || index == 23;
        char character = text[index];
        bool isHex = (character >= '0' && character <= '9') || (character >= 'A' && character <= 'F');
        if (isDashPosition ? character != '-' : !isHex)
            return false;
    }
    return true;
}

} // namespace

AdvertisingIdentifier& AdvertisingIdentifier::shared()
{
    static auto* s_shared = [] {
        auto folder = applicationSupportDirectory();
        // If the folder lookup fails, the empty path makes the shared instance memory-only.
        return new AdvertisingIdentifier(folder.isError() ? std::filesystem::path()
                                                          : *folder / "AdvertisingIdentifier");
    }();
    return *s_shared;
}

AdvertisingIdentifier::AdvertisingIdentifier(std::filesystem::path file) : m_file(std::move(file)) {}

bool AdvertisingIdentifier::isAdvertisingTrackingEnabled() const
{
    MutexLocker lock(m_mutex);
    return m_isTrackingEnabled;
}

void AdvertisingIdentifier::setAdvertisingTrackingEnabled(bool enabled)
{
    MutexLocker lock(m_mutex);
    m_isTrackingEnabled = enabled;
}

std::string AdvertisingIdentifier::makeUUIDString()
{
    auto bytes = secureRandomBytes(16);
    // When random bytes cannot be had, the result is the zero identifier.
    if (bytes.isError())
        return zeroIdentifier;
    Data& uuid = *bytes;
    // The high nibble of byte 6 becomes 4, so character 14 of the text is always '4'.
    uuid[6] = static_cast<uint8_t>((uuid[6] & 0x0f) | 0x40);
    // The top two bits of byte 8 become 10.
    uuid[8] = static_cast<uint8_t>((uuid[8] & 0x3f) | 0x80);
    // 32 hex digits, 4 dashes and the terminating NUL make 37.
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  uuid[0], uuid[1], uuid[2], uuid[3], uuid[4], uuid[5], uuid[6], uuid[7], uuid[8], uuid[9],
                  uuid[10], uuid[11], uuid[12], uuid[13], uuid[14], uuid[15]);
    return text;
}

std::string AdvertisingIdentifier::advertisingIdentifier()
{
    MutexLocker lock(m_mutex);
    if (!m_isTrackingEnabled)
        return zeroIdentifier;
    if (m_identifier)
        return *m_identifier;
    if (!m_file.empty()) {
        // Stored text that fails to read or to parse falls through, and a new identifier
        // overwrites it.
        if (auto stored = readFile(m_file); !stored.isError() && isUUIDText(*stored)) {
            m_identifier = *stored;
            return *m_identifier;
        }
    }
    m_identifier = makeUUIDString();
    // Kept for the installation; if it cannot be written, this run still uses one identifier.
    if (m_file.empty())
        return *m_identifier;
    if (auto written = writeFileAtomically(m_file, *m_identifier); written.isError())
        g_warning("The advertising identifier is not kept: %s",
                  written.error().localizedDescription().c_str());
    return *m_identifier;
}

} // namespace platform
