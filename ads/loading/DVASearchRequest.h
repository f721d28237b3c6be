#pragma once

// A request for search ads: ads that answer a search query and are styled by the publisher. Its
// options go with the ordinary request parameters under "search" (colours as "#rrggbb" text, sizes
// and enumerations as text). Never served from the SDK's ad caches. A plain value like every request;
// not locked.

#include "ads/loading/DVARequest.h"
#include "platform/ui/Color.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVASearchRequest final : public DVARequest {
public:
    static constexpr const char* kClassName = "DVASearchRequest";

    enum class BorderType : uint64_t { None = 0, Dashed = 1, Dotted = 2, Solid = 3 };
    enum class CallButtonColor : uint64_t { Light = 0, Medium = 1, Dark = 2 };

    DVASearchRequest() = default;
    // Rebuilt from the parameters one made; values of the wrong type are skipped one by one.
    static std::unique_ptr<DVASearchRequest> initWithParameters(const platform::Dictionary& parameters);

    std::unique_ptr<DVARequest> copy() const override;
    std::string className() const override { return kClassName; }
    platform::Dictionary threadSafeParameters() const override;
    bool cacheable() const override { return false; }

    // Clears both gradient colours.
    void setBackgroundSolid(platform::Color color);
    // Does nothing unless both colours are given; clears the solid background.
    void setBackgroundGradientFromToColor(std::optional<platform::Color> from,
                                          std::optional<platform::Color> to);

    const std::optional<std::string>& query() const { return m_query; }
    void setQuery(std::optional<std::string> query) { m_query = std::move(query); }
    const std::optional<platform::Color>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<platform::Color> color) { m_backgroundColor = color; }
    const std::optional<platform::Color>& gradientFrom() const { return m_gradientFrom; }
    void setGradientFrom(std::optional<platform::Color> color) { m_gradientFrom = color; }
    const std::optional<platform::Color>& gradientTo() const { return m_gradientTo; }
    void setGradientTo(std::optional<platform::Color> color) { m_gradientTo = color; }
    const std::optional<platform::Color>& headerColor() const { return m_headerColor; }
    void setHeaderColor(std::optional<platform::Color> color) { m_headerColor = color; }
    const std::optional<platform::Color>& descriptionTextColor() const { return m_descriptionTextColor; }
    void setDescriptionTextColor(std::optional<platform::Color> color) { m_descriptionTextColor = color; }
    const std::optional<platform::Color>& anchorTextColor() const { return m_anchorTextColor; }
    void setAnchorTextColor(std::optional<platform::Color> color) { m_anchorTextColor = color; }
    const std::optional<std::string>& fontFamily() const { return m_fontFamily; }
    void setFontFamily(std::optional<std::string> family) { m_fontFamily = std::move(family); }
    uint64_t headerTextSize() const { return m_headerTextSize; }
    void setHeaderTextSize(uint64_t size) { m_headerTextSize = size; }
    const std::optional<platform::Color>& borderColor() const { return m_borderColor; }
    void setBorderColor(std::optional<platform::Color> color) { m_borderColor = color; }
    // Values outside the enumeration are kept and sent as no border type.
    uint64_t borderType() const { return m_borderType; }
    void setBorderType(uint64_t type) { m_borderType = type; }
    uint64_t borderThickness() const { return m_borderThickness; }
    void setBorderThickness(uint64_t thickness) { m_borderThickness = thickness; }
    const std::optional<std::string>& customChannels() const { return m_customChannels; }
    void setCustomChannels(std::optional<std::string> channels) { m_customChannels = std::move(channels); }
    uint64_t callButtonColor() const { return m_callButtonColor; }
    void setCallButtonColor(uint64_t color) { m_callButtonColor = color; }

    // "#rrggbb", each component times 255 cut to an integer.
    static std::string colorText(const platform::Color& color);

protected:
    void readParameters(const platform::Dictionary& parameters) override;

private:
    std::optional<std::string> m_query;
    std::optional<platform::Color> m_backgroundColor;
    std::optional<platform::Color> m_gradientFrom;
    std::optional<platform::Color> m_gradientTo;
    std::optional<platform::Color> m_headerColor;
    std::optional<platform::Color> m_descriptionTextColor;
    std::optional<platform::Color> m_anchorTextColor;
    std::optional<std::string> m_fontFamily;
    uint64_t m_headerTextSize{0};
    std::optional<platform::Color> m_borderColor;
    uint64_t m_borderType{0};
    uint64_t m_borderThickness{0};
    std::optional<std::string> m_customChannels;
    uint64_t m_callButtonColor{0};
};

} // namespace ads
