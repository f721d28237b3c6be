/*
 * Parses and compares version text, and keeps the process-wide device values. compareNumerically
 * orders version strings, and setSystemVersion turns text into numbers for SystemVersion, which
 * stores the version. Device::current is a lazily built singleton, and resetForTesting restores
 * its idiom, model, version and orientation.
 */
#include "platform/ui/Device.h"

#include "platform/foundation/SystemVersion.h"

#include <cctype>

namespace platform {

namespace {

bool isDigit(char character)
{
    return std::isdigit(static_cast<unsigned char>(character)) != 0;
}

// Leading digits of a part as a number; "3b" reads 3, "b" reads 0.
long leadingNumber(std::string_view text)
{
    long value = 0;
    for (char character : text) {
        // Growth stops once value exceeds 100000000. The check runs before multiplying, so value
        // stays below about 1e9 and fits even a 32-bit long.
        if (!isDigit(character) || value > 100000000)
            break;
        value = value * 10 + (character - '0');
    }
    return value;
}

} // namespace

bool isLandscape(InterfaceOrientation orientation)
{
    return orientation == InterfaceOrientation::LandscapeLeft ||
           orientation == InterfaceOrientation::LandscapeRight;
}

std::strong_ordering compareNumerically(std::string_view left, std::string_view right)
{
    size_t leftIndex = 0;
    size_t rightIndex = 0;
    while (leftIndex < left.size() && rightIndex < right.size()) {
        // Two digit runs compare by value. "10.0" against "9.3" meets runs "10" and "9"; the first
        // is longer, so "10.0" is greater.
        if (isDigit(left[leftIndex]) && isDigit(right[rightIndex])) {
            // Compare digit runs by value: skip leading zeros, then the longer run is larger.
            while (leftIndex < left.size() && left[leftIndex] == '0')
                ++leftIndex;
            while (rightIndex < right.size() && right[rightIndex] == '0')
                ++rightIndex;
            size_t leftEnd = leftIndex;
            while (leftEnd < left.size() && isDigit(left[leftEnd]))
                ++leftEnd;
            size_t rightEnd = rightIndex;
            while (rightEnd < right.size() && isDigit(right[rightEnd]))
                ++rightEnd;
            if (auto order = (leftEnd - leftIndex) <=> (rightEnd - rightIndex); order != 0)
                return order;
            // Runs of equal length with no leading zeros compare as text exactly as they would as
            // numbers.
            if (auto order = left.substr(leftIndex, leftEnd - leftIndex)
                                 .compare(right.substr(rightIndex, rightEnd - rightIndex));
                order != 0)
                return order <=> 0;
            leftIndex = leftEnd;
            rightIndex = rightEnd;
            continue;
        }
        // Other characters compare as unsigned bytes.
        if (left[leftIndex] != right[rightIndex])
            return static_cast<unsigned char>(left[leftIndex]) <=>
                   static_cast<unsigned char>(right[rightIndex]);
        ++leftIndex;
        ++rightIndex;
    }
    // Whatever remains decides. "8" against "8.0" leaves 0 against 2, so "8" sorts first. "007"
    // against "7" leaves nothing on both sides, since leading zeros were skipped, so they are
    // equal.
    return (left.size() - leftIndex) <=> (right.size() - rightIndex);
}

Device& Device::current()
{
    static Device device;
    return device;
}

Device::Device() : m_systemName("phoneOS"), m_name("Linux") {}

void Device::resetForTesting()
{
    m_idiom = UserInterfaceIdiom::Phone;
    m_model.reset();
    SystemVersion::setCurrent(std::nullopt);
    m_orientation = InterfaceOrientation::Portrait;
}

std::string Device::systemVersion() const
{
    return SystemVersion::currentString();
}

void Device::setSystemVersion(std::string_view version)
{
    long parts[3] = {0, 0, 0};
    std::string_view rest = version;
    // Parts fill in order and text past the third dot is ignored. "9.3" gives {9, 3, 0}, "10.0.1"
    // gives {10, 0, 1}, and "" gives {0, 0, 0}.
    for (long& part : parts) {
        if (rest.empty())
            break;
        size_t dot = rest.find('.');
        part = leadingNumber(rest.substr(0, dot));
        rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
    }
    SystemVersion::setCurrent(OperatingSystemVersion{parts[0], parts[1], parts[2]});
}

OperatingSystemVersion Device::operatingSystemVersion() const
{
    return SystemVersion::current();
}

bool Device::isOperatingSystemAtLeastVersion(OperatingSystemVersion version) const
{
    return operatingSystemVersion() >= version;
}

std::string Device::model() const
{
    if (m_model)
        return *m_model;
    // With no model set, the model follows the idiom, so Unspecified reads as "phone".
    return m_idiom == UserInterfaceIdiom::Pad ? "pad" : "phone";
}

} // namespace platform
