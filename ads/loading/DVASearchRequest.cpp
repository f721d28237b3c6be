/*
 * Turns a search-ad request's styling options into text values under the "search" key of the
 * request parameters and reads them back. threadSafeParameters writes optional values only when
 * they are set, always writes the two sizes, and writes the two enumerations by name through
 * nameAt. readParameters goes the other way, with indexOf mapping names back to indexes and
 * skipping each value of the wrong type. Both directions share the two name tables, so a table's
 * order must match its enumeration's numeric values.
 */
#include "ads/loading/DVASearchRequest.h"

#include "ads/foundation/DVAColors.h"

#include <array>
#include <cstdio>
#include <span>
#include <string_view>

namespace ads {

namespace {

// A name's position is its enumeration value, from None = 0 to Solid = 3, so reordering a table
// changes what is sent and what is read back.
constexpr std::array<std::string_view, 4> kBorderTypeNames{"none", "dashed", "dotted", "solid"};
constexpr std::array<std::string_view, 3> kCallButtonColorNames{"light", "medium", "dark"};

// An index past the end of the table gives nothing, so a border type of 7 or a call button colour
// of 3 is left out of the parameters rather than sent.
std::optional<std::string> nameAt(std::span<const std::string_view> names, uint64_t index)
{
    return index < names.size() ? std::optional<std::string>(names[index]) : std::nullopt;
}

// A missing value, a value that is not text, or a name not in the table gives nothing, and the
// caller's field then stays as it was.
std::optional<uint64_t> indexOf(std::span<const std::string_view> names, const platform::Value* value)
{
    if (!value || !value->isString())
        return std::nullopt;
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (names[index] == *value->asString())
            return index;
    }
    return std::nullopt;
}

} // namespace

std::unique_ptr<DVASearchRequest> DVASearchRequest::initWithParameters(const platform::Dictionary& parameters)
{
    // The request starts from default values, so any key that is missing or of the wrong type
    // keeps its default.
    auto request = std::make_unique<DVASearchRequest>();
    request->readParameters(parameters);
    return request;
}

std::unique_ptr<DVARequest> DVASearchRequest::copy() const
{
    return std::make_unique<DVASearchRequest>(*this);
}

std::string DVASearchRequest::colorText(const platform::Color& color)
{
    // Eight bytes hold "#", six hex digits and the terminating zero. Each component is cut, not
    // rounded: 0.5 times 255 is 127.5, cut to 127 and written 7f, and 0.2 times 255 is 51, written
    // 33.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(color.red() * 255),
                  static_cast<unsigned>(color.green() * 255), static_cast<unsigned>(color.blue() * 255));
    return text;
}

platform::Dictionary DVASearchRequest::threadSafeParameters() const
{
    platform::Dictionary parameters = DVARequest::threadSafeParameters();
    platform::Dictionary search;
    // Optional text and colours are written only when set, while headersize and bthick below are
    // written even at zero.
    auto setText = [&](const char* key, const std::optional<std::string>& text) {
        if (text)
            search.set(key, *text);
    };
    auto setColor = [&](const char* key, const std::optional<platform::Color>& color) {
        if (color)
            search.set(key, colorText(*color));
    };
    setText("q", m_query);
    setColor("bgcolor", m_backgroundColor);
    setColor("gradientfrom", m_gradientFrom);
    setColor("gradientto", m_gradientTo);
    setColor("hcolor", m_headerColor);
    setColor("dcolor", m_descriptionTextColor);
    setColor("acolor", m_anchorTextColor);
    setText("font", m_fontFamily);
    search.set("headersize", std::to_string(m_headerTextSize));
    setColor("bcolor", m_borderColor);
    // The default border type 0 is sent as "none", and an out-of-range type leaves "btype" out.
    setText("btype", nameAt(kBorderTypeNames, m_borderType));
    search.set("bthick", std::to_string(m_borderThickness));
    setText("channel", m_customChannels);
    setText("callbuttoncolor", nameAt(kCallButtonColorNames, m_callButtonColor));
    // The base class's parameters are kept, and the options are nested as one dictionary under
    // "search", the key readParameters looks for.
    parameters.set("search", std::move(search));
    return parameters;
}

void DVASearchRequest::readParameters(const platform::Dictionary& parameters)
{
    // The base class reads its own keys first; a missing or non-dictionary "search" then leaves
    // every search option at its current value.
    DVARequest::readParameters(parameters);
    const platform::Value* searchValue = parameters.get("search");
    const platform::Dictionary* search = searchValue ? searchValue->asDictionary() : nullptr;
    if (!search)
        return;
    auto readText = [&](const char* key, std::optional<std::string>& field) {
        if (const std::string* text = search->getString(key))
            field = *text;
    };
    auto readColor = [&](const char* key, std::optional<platform::Color>& field) {
        if (const std::string* text = search->getString(key)) {
            if (auto color = DVAColorFromHexString(*text))
                field = *color;
        }
    };
    // Sizes travel as text, so only string values are read and then converted with integerValue; a
    // number value is skipped.
    auto readNumber = [&](const char* key, uint64_t& field) {
        if (search->get(key) && search->get(key)->isString())
            field = static_cast<uint64_t>(search->get(key)->integerValue());
    };
    readText("q", m_query);
    readText("font", m_fontFamily);
    readText("channel", m_customChannels);
    // Each colour is read on its own, so parameters holding both "bgcolor" and the gradient
    // colours restore all three at once, which the two background setters never produce.
    readColor("bgcolor", m_backgroundColor);
    readColor("gradientfrom", m_gradientFrom);
    readColor("gradientto", m_gradientTo);
    readColor("hcolor", m_headerColor);
    readColor("dcolor", m_descriptionTextColor);
    readColor("acolor", m_anchorTextColor);
    readColor("bcolor", m_borderColor);
    readNumber("headersize", m_headerTextSize);
    readNumber("bthick", m_borderThickness);
    // The border type and call button colour change only for a name found in their table.
    if (auto type = indexOf(kBorderTypeNames, search->get("btype")))
        m_borderType = *type;
    if (auto color = indexOf(kCallButtonColorNames, search->get("callbuttoncolor")))
        m_callButtonColor = *color;
}

void DVASearchRequest::setBackgroundSolid(platform::Color color)
{
    // Through this setter and setBackgroundGradientFromToColor, a solid background and a gradient
    // are never both set.
    m_backgroundColor = color;
    m_gradientFrom.reset();
    m_gradientTo.reset();
}

void DVASearchRequest::setBackgroundGradientFromToColor(std::optional<platform::Color> from,
                                                        std::optional<platform::Color> to)
{
    // A single colour leaves the current background untouched, whether it is solid or a gradient.
    if (!from || !to)
        return;
    m_backgroundColor.reset();
    m_gradientFrom = from;
    m_gradientTo = to;
}

} // namespace ads
