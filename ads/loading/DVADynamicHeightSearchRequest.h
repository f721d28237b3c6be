/*
 * Keeps each search option twice: as a typed field in Options, which the getters read, and as an
 * entry in a dictionary of option key to string or number, which alone feeds the URL fragment.
 * Every typed setter goes through setString or setNumber, which store the field and then pass the
 * value under that option's key to parameterHelperSetValueForKey. setAdvancedOptionValueForKey
 * writes only the dictionary, so its options never show up in a getter. copy duplicates both
 * halves, so a copy's options stay in step.
 */
#pragma once

// The request of the dynamic-height search banner. It never goes through the ad server's request
// parameters: its options (each property writes one under its key, anything else goes through
// setAdvancedOptionValueForKey) make the fragment of the search-ads web page's URL. A plain value; not
// locked.

#include "ads/loading/DVARequest.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ads {

// Final, so copy can build exactly this type; className reports kClassName for every instance.
class DVADynamicHeightSearchRequest final : public DVARequest {
public:
    static constexpr const char* kClassName = "DVADynamicHeightSearchRequest";
    // The search-ads host when no "customDomain" option names another.
    static constexpr const char* kDefaultHost = "searchads.doruva.test";
    // Has no leading slash because the URL builder adds one after the host.
    static constexpr const char* kPagePath = "afs/ads/i/webview.html";

    // A new request has no options: strings are unset, numbers zero and flags false in Options,
    // and the dictionary is empty, so its fragment holds only the signal, pubId, SDKVersion and
    // OSType.
    DVADynamicHeightSearchRequest() = default;

    // The options alone: the base request's own settings stay behind.
    std::unique_ptr<DVARequest> copy() const override;
    std::string className() const override { return kClassName; }

    // Option key to string or number.
    const platform::Dictionary& requestParameters() const { return m_requestParameters; }
    // Any option, "customDomain" included.
    void setAdvancedOptionValueForKey(const platform::Value& value, std::string_view key);
    // Keeps strings and numbers; anything else (no string included) leaves an earlier value.
    void parameterHelperSetValueForKey(const platform::Value& value, std::string_view key);

    // "key=value" pairs sorted by key and joined with "&": the options (keys and string values
    // percent-escaped, "customDomain" left out), the request signal, and "pubId", "SDKVersion" and
    // "OSType", which no option overrides.
    std::string dynamicHeightAdURLFragmentsWithAdUnitID(std::string_view adUnitID) const;
    // "https://<host>/afs/ads/i/webview.html#<fragment>".
    platform::URL DSADynamicHeightSearchRequestURLWithAdUnitID(std::string_view adUnitID) const;

    // Each setter stores the property and writes its option (BOOLs as boolean numbers, "adTest" as
    // "on" or "off").
    const std::optional<std::string>& query() const { return m_options.query; }
    // Like every string setter, this passes the value to setString under its option key; a value
    // such as "running shoes" is stored as is and percent-escaped only when the fragment is built.
    void setQuery(std::optional<std::string> value) { setString(m_options.query, std::move(value), "query"); }
    int64_t adPage() const { return m_options.adPage; }
    // The field is int64_t, so setNumber deduces T as int64_t from both the field and the
    // argument; the option is a number, written unescaped into the fragment.
    void setAdPage(int64_t value) { setNumber(m_options.adPage, value, "adPage"); }
    bool adTestEnabled() const { return m_options.adTestEnabled; }
    // Defined out of line: unlike the other flags, its option is a string, so it is
    // percent-escaped in the fragment.
    void setAdTestEnabled(bool value);
    const std::optional<std::string>& channel() const { return m_options.channel; }
    void setChannel(std::optional<std::string> value)
    {
        setString(m_options.channel, std::move(value), "channel");
    }
    const std::optional<std::string>& hostLanguage() const { return m_options.hostLanguage; }
    // The option key is "hl", not the property's name; looking the option up in
    // requestParameters() needs that key.
    void setHostLanguage(std::optional<std::string> value)
    {
        setString(m_options.hostLanguage, std::move(value), "hl");
    }
    const std::optional<std::string>& locationExtensionTextColor() const
    {
        return m_options.locationExtensionTextColor;
    }
    void setLocationExtensionTextColor(std::optional<std::string> value)
    {
        setString(m_options.locationExtensionTextColor, std::move(value), "colorLocation");
    }
    double locationExtensionFontSize() const { return m_options.locationExtensionFontSize; }
    // Double options such as this font size go in as numbers, so fontSizeLocation is not escaped
    // in the fragment.
    void setLocationExtensionFontSize(double value)
    {
        setNumber(m_options.locationExtensionFontSize, value, "fontSizeLocation");
    }
    bool clickToCallExtensionEnabled() const { return m_options.clickToCallExtensionEnabled; }
    // T is deduced as bool here; the clickToCall option is kept only because a bool Value passes
    // the string-or-number check in parameterHelperSetValueForKey.
    void setClickToCallExtensionEnabled(bool value)
    {
        setNumber(m_options.clickToCallExtensionEnabled, value, "clickToCall");
    }
    bool locationExtensionEnabled() const { return m_options.locationExtensionEnabled; }
    void setLocationExtensionEnabled(bool value)
    {
        setNumber(m_options.locationExtensionEnabled, value, "location");
    }
    bool plusOnesExtensionEnabled() const { return m_options.plusOnesExtensionEnabled; }
    void setPlusOnesExtensionEnabled(bool value)
    {
        setNumber(m_options.plusOnesExtensionEnabled, value, "plusOnes");
    }
    bool sellerRatingsExtensionEnabled() const { return m_options.sellerRatingsExtensionEnabled; }
    void setSellerRatingsExtensionEnabled(bool value)
    {
        setNumber(m_options.sellerRatingsExtensionEnabled, value, "sellerRatings");
    }
    bool siteLinksExtensionEnabled() const { return m_options.siteLinksExtensionEnabled; }
    void setSiteLinksExtensionEnabled(bool value)
    {
        setNumber(m_options.siteLinksExtensionEnabled, value, "siteLinks");
    }
    const std::optional<std::string>& CSSWidth() const { return m_options.CSSWidth; }
    // Width is a string option under the key "width", so any CSS text is accepted and escaped in
    // the fragment, unlike the numeric font sizes.
    void setCSSWidth(std::optional<std::string> value)
    {
        setString(m_options.CSSWidth, std::move(value), "width");
    }
    int64_t numberOfAds() const { return m_options.numberOfAds; }
    // The option key is "number", not numberOfAds.
    void setNumberOfAds(int64_t value) { setNumber(m_options.numberOfAds, value, "number"); }
    const std::optional<std::string>& fontFamily() const { return m_options.fontFamily; }
    void setFontFamily(std::optional<std::string> value)
    {
        setString(m_options.fontFamily, std::move(value), "fontFamily");
    }
    const std::optional<std::string>& attributionFontFamily() const
    {
        return m_options.attributionFontFamily;
    }
    // Key "fontFamilyAttribution": the attribution's font, kept apart from fontFamily's key.
    void setAttributionFontFamily(std::optional<std::string> value)
    {
        setString(m_options.attributionFontFamily, std::move(value), "fontFamilyAttribution");
    }
    double annotationFontSize() const { return m_options.annotationFontSize; }
    // Each font size property writes a key made of "fontSize" and the part it sizes, as a double.
    void setAnnotationFontSize(double value)
    {
        setNumber(m_options.annotationFontSize, value, "fontSizeAnnotation");
    }
    double attributionFontSize() const { return m_options.attributionFontSize; }
    void setAttributionFontSize(double value)
    {
        setNumber(m_options.attributionFontSize, value, "fontSizeAttribution");
    }
    double descriptionFontSize() const { return m_options.descriptionFontSize; }
    void setDescriptionFontSize(double value)
    {
        setNumber(m_options.descriptionFontSize, value, "fontSizeDescription");
    }
    double domainLinkFontSize() const { return m_options.domainLinkFontSize; }
    void setDomainLinkFontSize(double value)
    {
        setNumber(m_options.domainLinkFontSize, value, "fontSizeDomainLink");
    }
    double titleFontSize() const { return m_options.titleFontSize; }
    void setTitleFontSize(double value) { setNumber(m_options.titleFontSize, value, "fontSizeTitle"); }
    // Every color property from here to titleLinkColor writes a key made of "color" and a suffix,
    // and takes any string, since only the string-or-number kind is checked.
    const std::optional<std::string>& adBorderColor() const { return m_options.adBorderColor; }
    void setAdBorderColor(std::optional<std::string> value)
    {
        setString(m_options.adBorderColor, std::move(value), "colorAdBorder");
    }
    const std::optional<std::string>& adSeparatorColor() const { return m_options.adSeparatorColor; }
    void setAdSeparatorColor(std::optional<std::string> value)
    {
        setString(m_options.adSeparatorColor, std::move(value), "colorAdSeparator");
    }
    const std::optional<std::string>& annotationTextColor() const { return m_options.annotationTextColor; }
    void setAnnotationTextColor(std::optional<std::string> value)
    {
        setString(m_options.annotationTextColor, std::move(value), "colorAnnotation");
    }
    const std::optional<std::string>& attributionTextColor() const { return m_options.attributionTextColor; }
    void setAttributionTextColor(std::optional<std::string> value)
    {
        setString(m_options.attributionTextColor, std::move(value), "colorAttribution");
    }
    const std::optional<std::string>& backgroundColor() const { return m_options.backgroundColor; }
    void setBackgroundColor(std::optional<std::string> value)
    {
        setString(m_options.backgroundColor, std::move(value), "colorBackground");
    }
    const std::optional<std::string>& borderColor() const { return m_options.borderColor; }
    void setBorderColor(std::optional<std::string> value)
    {
        setString(m_options.borderColor, std::move(value), "colorBorder");
    }
    const std::optional<std::string>& domainLinkColor() const { return m_options.domainLinkColor; }
    void setDomainLinkColor(std::optional<std::string> value)
    {
        setString(m_options.domainLinkColor, std::move(value), "colorDomainLink");
    }
    const std::optional<std::string>& textColor() const { return m_options.textColor; }
    void setTextColor(std::optional<std::string> value)
    {
        setString(m_options.textColor, std::move(value), "colorText");
    }
    const std::optional<std::string>& titleLinkColor() const { return m_options.titleLinkColor; }
    void setTitleLinkColor(std::optional<std::string> value)
    {
        setString(m_options.titleLinkColor, std::move(value), "colorTitleLink");
    }
    // Selections are strings under "adBorderSelections"; setBorderCSSSelections below writes the
    // separate "borderSelections" key.
    const std::optional<std::string>& adBorderCSSSelections() const
    {
        return m_options.adBorderCSSSelections;
    }
    void setAdBorderCSSSelections(std::optional<std::string> value)
    {
        setString(m_options.adBorderCSSSelections, std::move(value), "adBorderSelections");
    }
    double adjustableLineHeight() const { return m_options.adjustableLineHeight; }
    // A double under the same key as the property name.
    void setAdjustableLineHeight(double value)
    {
        setNumber(m_options.adjustableLineHeight, value, "adjustableLineHeight");
    }
    double attributionBottomSpacing() const { return m_options.attributionBottomSpacing; }
    // The key is "attributionSpacingBelow", not the property name.
    void setAttributionBottomSpacing(double value)
    {
        setNumber(m_options.attributionBottomSpacing, value, "attributionSpacingBelow");
    }
    const std::optional<std::string>& borderCSSSelections() const { return m_options.borderCSSSelections; }
    void setBorderCSSSelections(std::optional<std::string> value)
    {
        setString(m_options.borderCSSSelections, std::move(value), "borderSelections");
    }
    bool titleUnderlineHidden() const { return m_options.titleUnderlineHidden; }
    // True hides the underline: the property and the key both name the hidden state, so true is
    // written as is, not inverted.
    void setTitleUnderlineHidden(bool value)
    {
        setNumber(m_options.titleUnderlineHidden, value, "noTitleUnderline");
    }
    bool boldTitleEnabled() const { return m_options.boldTitleEnabled; }
    void setBoldTitleEnabled(bool value) { setNumber(m_options.boldTitleEnabled, value, "titleBold"); }
    double verticalSpacing() const { return m_options.verticalSpacing; }
    void setVerticalSpacing(double value) { setNumber(m_options.verticalSpacing, value, "verticalSpacing"); }
    // The last two extension flags write "detailedAttribution" and "longerHeadlines", names
    // without the Extension and Enabled parts.
    bool detailedAttributionExtensionEnabled() const { return m_options.detailedAttributionExtensionEnabled; }
    void setDetailedAttributionExtensionEnabled(bool value)
    {
        setNumber(m_options.detailedAttributionExtensionEnabled, value, "detailedAttribution");
    }
    bool longerHeadlinesExtensionEnabled() const { return m_options.longerHeadlinesExtensionEnabled; }
    void setLongerHeadlinesExtensionEnabled(bool value)
    {
        setNumber(m_options.longerHeadlinesExtensionEnabled, value, "longerHeadlines");
    }

private:
    // Typed copies of the options for the getters, with zero, false or unset defaults. Only the
    // setters write them, and setAdvancedOptionValueForKey leaves them alone. After an advanced
    // option, or a direct parameterHelperSetValueForKey call with the same key, the field and the
    // dictionary can therefore hold different values.
    struct Options {
        std::optional<std::string> query;
        int64_t adPage{0};
        bool adTestEnabled{false};
        std::optional<std::string> channel;
        std::optional<std::string> hostLanguage;
        std::optional<std::string> locationExtensionTextColor;
        double locationExtensionFontSize{0};
        bool clickToCallExtensionEnabled{false};
        bool locationExtensionEnabled{false};
        bool plusOnesExtensionEnabled{false};
        bool sellerRatingsExtensionEnabled{false};
        bool siteLinksExtensionEnabled{false};
        std::optional<std::string> CSSWidth;
        int64_t numberOfAds{0};
        std::optional<std::string> fontFamily;
        std::optional<std::string> attributionFontFamily;
        double annotationFontSize{0};
        double attributionFontSize{0};
        double descriptionFontSize{0};
        double domainLinkFontSize{0};
        double titleFontSize{0};
        std::optional<std::string> adBorderColor;
        std::optional<std::string> adSeparatorColor;
        std::optional<std::string> annotationTextColor;
        std::optional<std::string> attributionTextColor;
        std::optional<std::string> backgroundColor;
        std::optional<std::string> borderColor;
        std::optional<std::string> domainLinkColor;
        std::optional<std::string> textColor;
        std::optional<std::string> titleLinkColor;
        std::optional<std::string> adBorderCSSSelections;
        double adjustableLineHeight{0};
        double attributionBottomSpacing{0};
        std::optional<std::string> borderCSSSelections;
        bool titleUnderlineHidden{false};
        bool boldTitleEnabled{false};
        double verticalSpacing{0};
        bool detailedAttributionExtensionEnabled{false};
        bool longerHeadlinesExtensionEnabled{false};
    };

    // Takes value by copy so it can both store it in the field and move the string into a Value; a
    // null value becomes a default Value before the kind check.
    void setString(std::optional<std::string>& field, std::optional<std::string> value, std::string_view key);
    // One helper for int64_t, double and bool: T is deduced from both field and value, so they
    // must have the same type. A mismatch, such as an int argument for a double field, does not
    // compile; the setters above pass parameters of the field's exact type.
    template<typename T> void setNumber(T& field, T value, std::string_view key)
    {
        field = value;
        parameterHelperSetValueForKey(platform::Value(value), key);
    }

    // Read by the getters and copied whole by copy; never read when building the URL.
    Options m_options;
    // Option key to string or number, the only source of the fragment's options. Besides the typed
    // keys, it holds whatever advanced options were set, and "customDomain" here picks the URL's
    // host and is left out of the fragment.
    platform::Dictionary m_requestParameters;
};

} // namespace ads
