// Setting view values by key, for storyboards (properties and user-defined runtime attributes).

#include "platform/ui/Storyboard.h"

#include "platform/foundation/KeyValueObserving.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <cmath>
#include <functional>
#include <map>

namespace platform {

namespace {

// Accepts a number or a string holding one; any other kind, or a non-finite result, gives nullopt
// so the calling setter reports failure.
std::optional<double> numberFrom(const Value& value)
{
    if (!value.isNumber() && !value.isString())
        return std::nullopt;
    double number = value.doubleValue();
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

} // namespace

std::optional<Color> colorFromValue(const Value& value)
{
    // A dictionary colour holds red, green and blue on the 0 to 255 scale fromRGB255 takes, and an
    // optional alpha already on the 0 to 1 scale; without alpha the colour is opaque.
    if (const Dictionary* components = value.asDictionary()) {
        double alpha = components->contains("alpha") ? components->valueForKey("alpha").doubleValue() : 1.0;
        return Color::fromRGB255(components->valueForKey("red").doubleValue(),
                                 components->valueForKey("green").doubleValue(),
                                 components->valueForKey("blue").doubleValue(), alpha);
    }
    // Any other colour value must be a string: a name from the table below or a hex form.
    const std::string* text = value.asString();
    if (!text)
        return std::nullopt;
    // Built once on first use; lookup is by exact, case-sensitive name.
    static const std::map<std::string, Color, std::less<>> names{
        {"clear", Color::clearColor()},
        {"white", Color::whiteColor()},
        {"black", Color::blackColor()},
        {"red", Color::redColor()},
        {"gray", Color::grayColor()},
        {"lightGray", Color::lightGrayColor()},
        {"darkGray", Color::darkGrayColor()},
        {"blue", Color::blueColor()},
        {"systemBlue", Color::systemBlueColor()},
    };
    if (auto named = names.find(*text); named != names.end())
        return named->second;
    // Only "#RRGGBB" (seven characters) or "#RRGGBBAA" (nine) can pass; checking the length first
    // also guarantees a first character to test.
    if (text->size() != 7 && text->size() != 9)
        return std::nullopt;
    if ((*text)[0] != '#')
        return std::nullopt;
    // Alpha starts at 255, so a seven-character form is opaque.
    double channels[4] = {0, 0, 0, 255};
    // index takes 0, 2, 4 (and 6 for nine characters) and reads the digit pair at index + 1 and
    // index + 2, just past the '#'; "#FF000080" gives 255, 0, 0, 128. For seven characters the
    // loop stops after 4, since 6 + 1 < 7 fails.
    for (size_t index = 0; index + 1 < text->size(); index += 2) {
        auto high = hexadecimalDigitValue((*text)[index + 1]);
        auto low = hexadecimalDigitValue((*text)[index + 2]);
        // A single character that is not a hex digit rejects the whole string.
        if (!high || !low)
            return std::nullopt;
        channels[index / 2] = *high * 16 + *low;
    }
    // Alpha moves from the 0 to 255 scale to 0 to 1: 128 / 255 is about 0.502.
    return Color::fromRGB255(channels[0], channels[1], channels[2], channels[3] / 255.0);
}

namespace {

// The local name every colour setter below uses; it adds nothing to colorFromValue.
std::optional<Color> colorFrom(const Value& value)
{
    return colorFromValue(value);
}

// {"name": "OpenSans-CondensedBold", "size": 17} or {"system": 17, "weight": "bold"}. A named face
// that is not installed falls back to the bold system font, so text still shows.
std::optional<Font> fontFrom(const Value& value)
{
    const Dictionary* description = value.asDictionary();
    if (!description)
        return std::nullopt;
    // "system" wins over "name" when both are present; a missing weight or any weight but "bold"
    // gives the regular system font.
    if (description->contains("system")) {
        double size = description->valueForKey("system").doubleValue();
        // A zero, negative or non-finite size rejects the whole font.
        if (!std::isfinite(size) || size <= 0)
            return std::nullopt;
        return description->valueForKey("weight").stringValue() == "bold" ? Font::boldSystemFont(size)
                                                                          : Font::systemFont(size);
    }
    double size = description->valueForKey("size").doubleValue();
    if (!std::isfinite(size) || size <= 0)
        return std::nullopt;
    if (auto font = Font::named(description->valueForKey("name").stringValue(), size))
        return font;
    return Font::boldSystemFont(size);
}

// Takes only a two-element array, as width then height; a non-finite component rejects it.
std::optional<Size> sizeFrom(const Value& value)
{
    const Array* numbers = value.asArray();
    if (!numbers || numbers->size() != 2)
        return std::nullopt;
    Size size{(*numbers)[0].doubleValue(), (*numbers)[1].doubleValue()};
    return size.isFinite() ? std::optional<Size>(size) : std::nullopt;
}

// Takes only a four-element array, passed in order to the EdgeInsets constructor; a non-finite
// component rejects it.
std::optional<EdgeInsets> insetsFrom(const Value& value)
{
    const Array* numbers = value.asArray();
    if (!numbers || numbers->size() != 4)
        return std::nullopt;
    EdgeInsets insets{(*numbers)[0].doubleValue(), (*numbers)[1].doubleValue(), (*numbers)[2].doubleValue(),
                      (*numbers)[3].doubleValue()};
    return insets.isFinite() ? std::optional<EdgeInsets>(insets) : std::nullopt;
}

// Looks the value's string form up in a name table; an unknown name gives nullopt, so the setter
// using it reports failure.
template<typename Enum>
std::optional<Enum> enumFrom(const Value& value, const std::map<std::string, Enum, std::less<>>& names)
{
    auto found = names.find(value.stringValue());
    return found == names.end() ? std::nullopt : std::optional<Enum>(found->second);
}

// One setter per key and view type; each answers false when the value has the wrong shape.
template<typename Target> using Setter = std::function<bool(Target&, const Value&)>;

// Gives false when the view is not a Target, when Target has no setter for the key, or when the
// setter rejects the value; false lets setViewValueForKey try its next table.
template<typename Target>
bool apply(View& view, std::string_view key, const Value& value,
           const std::map<std::string, Setter<Target>, std::less<>>& setters)
{
    auto* target = dynamic_cast<Target*>(&view);
    if (!target)
        return false;
    auto setter = setters.find(key);
    return setter != setters.end() && setter->second(*target, value);
}

// Calls applyValue only with a parsed value and reports whether it did, so a setter's true always
// means the value was applied.
template<typename T, typename Apply> bool with(std::optional<T> parsed, Apply&& applyValue)
{
    if (!parsed)
        return false;
    applyValue(*parsed);
    return true;
}

// The keys of a view's layer ("layer.cornerRadius", ...), which a view's own keys include.
const std::map<std::string, Setter<View>, std::less<>>& layerSetters()
{
    // Static, so built on first call and shared by every later call.
    static const std::map<std::string, Setter<View>, std::less<>> setters{
        {"layer.cornerRadius",
         [](View& view, const Value& value) {
             return with(numberFrom(value), [&](double radius) { view.layer().setCornerRadius(radius); });
         }},
        {"layer.borderWidth",
         [](View& view, const Value& value) {
             return with(numberFrom(value), [&](double width) { view.layer().setBorderWidth(width); });
         }},
        {"layer.borderColor",
         [](View& view, const Value& value) {
             return with(colorFrom(value), [&](const Color& color) { view.layer().setBorderColor(color); });
         }},
        {"layer.shadowColor",
         [](View& view, const Value& value) {
             return with(colorFrom(value), [&](const Color& color) { view.layer().setShadowColor(color); });
         }},
        {"layer.shadowOpacity",
         [](View& view, const Value& value) {
             // setShadowOpacity takes a float, so the double is narrowed; the layer itself keeps
             // the opacity in range.
             return with(numberFrom(value),
                         [&](double opacity) { view.layer().setShadowOpacity(static_cast<float>(opacity)); });
         }},
        {"layer.shadowRadius",
         [](View& view, const Value& value) {
             return with(numberFrom(value), [&](double radius) { view.layer().setShadowRadius(radius); });
         }},
        {"layer.shadowOffset",
         [](View& view, const Value& value) {
             return with(sizeFrom(value), [&](const Size& offset) { view.layer().setShadowOffset(offset); });
         }},
        {"layer.masksToBounds",
         [](View& view, const Value& value) {
             // Boolean keys take any value through boolValue and always report success.
             view.layer().setMasksToBounds(value.boolValue());
             return true;
         }},
    };
    return setters;
}

const std::map<std::string, Setter<View>, std::less<>>& viewSetters()
{
    // The immediately invoked lambda builds the table once: the view's own keys, then the layer
    // keys merged in.
    static const auto setters = [] {
        std::map<std::string, Setter<View>, std::less<>> all{
            {"backgroundColor",
             [](View& view, const Value& value) {
                 // Background and tint accept any form colorFromValue reads: a component
                 // dictionary, a name or a hex string.
                 return with(colorFrom(value), [&](const Color& color) { view.setBackgroundColor(color); });
             }},
            {"tintColor",
             [](View& view, const Value& value) {
                 return with(colorFrom(value), [&](const Color& color) { view.setTintColor(color); });
             }},
            {"alpha",
             [](View& view, const Value& value) {
                 // Alpha goes through numberFrom, so a numeric string is accepted and a non-finite
                 // value refused.
                 return with(numberFrom(value), [&](double alpha) { view.setAlpha(alpha); });
             }},
            {"hidden",
             [](View& view, const Value& value) {
                 view.setHidden(value.boolValue());
                 return true;
             }},
            {"clipsToBounds",
             [](View& view, const Value& value) {
                 view.setClipsToBounds(value.boolValue());
                 return true;
             }},
            {"userInteractionEnabled",
             [](View& view, const Value& value) {
                 view.setUserInteractionEnabled(value.boolValue());
                 return true;
             }},
            {"tag",
             [](View& view, const Value& value) {
                 // The tag is narrowed from integerValue to int.
                 view.setTag(static_cast<int>(value.integerValue()));
                 return true;
             }},
            {"accessibilityLabel",
             [](View& view, const Value& value) {
                 // Accessibility text takes the value's string form, so this key never reports
                 // failure.
                 view.setAccessibilityLabel(value.stringValue());
                 return true;
             }},
            {"contentMode",
             [](View& view, const Value& value) {
                 // The mode table is static inside the lambda, built on first use of this key.
                 static const std::map<std::string, ContentMode, std::less<>> modes{
                     {"scaleToFill", ContentMode::ScaleToFill},
                     {"scaleAspectFit", ContentMode::ScaleAspectFit},
                     {"scaleAspectFill", ContentMode::ScaleAspectFill},
                     {"center", ContentMode::Center},
                     {"top", ContentMode::Top},
                     {"bottom", ContentMode::Bottom},
                     {"left", ContentMode::Left},
                     {"right", ContentMode::Right},
                 };
                 return with(enumFrom(value, modes), [&](ContentMode mode) { view.setContentMode(mode); });
             }},
        };
        // std::map::insert keeps an existing entry when keys clash; no layer key clashes with a
        // view key, as each starts with "layer.".
        all.insert(layerSetters().begin(), layerSetters().end());
        return all;
    }();
    return setters;
}

const std::map<std::string, Setter<Label>, std::less<>>& labelSetters()
{
    static const std::map<std::string, Setter<Label>, std::less<>> setters{
        {"text",
         [](Label& label, const Value& value) {
             // Text takes the string form of any value and always succeeds.
             label.setText(value.stringValue());
             return true;
         }},
        {"textColor",
         [](Label& label, const Value& value) {
             return with(colorFrom(value), [&](const Color& color) { label.setTextColor(color); });
         }},
        {"font",
         [](Label& label, const Value& value) {
             return with(fontFrom(value), [&](const Font& font) { label.setFont(font); });
         }},
        {"numberOfLines",
         [](Label& label, const Value& value) {
             // The line count is narrowed from integerValue to int.
             label.setNumberOfLines(static_cast<int>(value.integerValue()));
             return true;
         }},
        {"adjustsFontSizeToFitWidth",
         [](Label& label, const Value& value) {
             label.setAdjustsFontSizeToFitWidth(value.boolValue());
             return true;
         }},
        {"minimumScaleFactor",
         [](Label& label, const Value& value) {
             // Unlike the numberFrom keys, this takes doubleValue as it is and always reports
             // success.
             label.setMinimumScaleFactor(value.doubleValue());
             return true;
         }},
        {"textAlignment",
         [](Label& label, const Value& value) {
             // Alignment names are matched exactly; an unknown name makes the setter report
             // failure.
             static const std::map<std::string, TextAlignment, std::less<>> alignments{
                 {"left", TextAlignment::Left},       {"center", TextAlignment::Center},
                 {"right", TextAlignment::Right},     {"justified", TextAlignment::Justified},
                 {"natural", TextAlignment::Natural},
             };
             return with(enumFrom(value, alignments),
                         [&](TextAlignment alignment) { label.setTextAlignment(alignment); });
         }},
        {"lineBreakMode",
         [](Label& label, const Value& value) {
             // Storyboard names such as "wordWrap" map to the longer ByWordWrapping style values.
             static const std::map<std::string, LineBreakMode, std::less<>> modes{
                 {"wordWrap", LineBreakMode::ByWordWrapping},
                 {"charWrap", LineBreakMode::ByCharWrapping},
                 {"clip", LineBreakMode::ByClipping},
                 {"truncatingHead", LineBreakMode::ByTruncatingHead},
                 {"truncatingTail", LineBreakMode::ByTruncatingTail},
                 {"truncatingMiddle", LineBreakMode::ByTruncatingMiddle},
             };
             return with(enumFrom(value, modes), [&](LineBreakMode mode) { label.setLineBreakMode(mode); });
         }},
    };
    return setters;
}

const std::map<std::string, Setter<Button>, std::less<>>& buttonSetters()
{
    static const std::map<std::string, Setter<Button>, std::less<>> setters{
        {"title",
         [](Button& button, const Value& value) {
             // Every button key sets the Normal control state only.
             button.setTitle(value.stringValue(), ControlState::Normal);
             return true;
         }},
        {"titleColor",
         [](Button& button, const Value& value) {
             return with(colorFrom(value),
                         [&](const Color& color) { button.setTitleColor(color, ControlState::Normal); });
         }},
        {"image",
         [](Button& button, const Value& value) {
             // The string is passed to Image::named, and the setter reports success whatever that
             // returns.
             button.setImage(Image::named(value.stringValue()), ControlState::Normal);
             return true;
         }},
        {"backgroundImage",
         [](Button& button, const Value& value) {
             button.setBackgroundImage(Image::named(value.stringValue()), ControlState::Normal);
             return true;
         }},
        {"font",
         [](Button& button, const Value& value) {
             // The font is set on the button's title label, not on the button.
             return with(fontFrom(value), [&](const Font& font) { button.titleLabel().setFont(font); });
         }},
        {"contentEdgeInsets",
         [](Button& button, const Value& value) {
             // Content insets need the four-element array form insetsFrom reads.
             return with(insetsFrom(value),
                         [&](const EdgeInsets& insets) { button.setContentEdgeInsets(insets); });
         }},
    };
    return setters;
}

const std::map<std::string, Setter<ImageView>, std::less<>>& imageViewSetters()
{
    static const std::map<std::string, Setter<ImageView>, std::less<>> setters{
        {"image",
         [](ImageView& imageView, const Value& value) {
             imageView.setImage(Image::named(value.stringValue()));
             return true;
         }},
    };
    return setters;
}

// Text fields and search bars take their text and placeholder.
template<typename TextInput> const std::map<std::string, Setter<TextInput>, std::less<>>& textInputSetters()
{
    // Each TextInput type gets its own static table; the template is instantiated for TextField
    // and SearchBar.
    static const std::map<std::string, Setter<TextInput>, std::less<>> setters{
        {"text",
         [](TextInput& input, const Value& value) {
             input.setText(value.stringValue());
             return true;
         }},
        {"placeholder",
         [](TextInput& input, const Value& value) {
             input.setPlaceholder(value.stringValue());
             return true;
         }},
    };
    return setters;
}

const std::map<std::string, Setter<ScrollView>, std::less<>>& scrollViewSetters()
{
    static const std::map<std::string, Setter<ScrollView>, std::less<>> setters{
        {"scrollEnabled",
         [](ScrollView& scroll, const Value& value) {
             scroll.setScrollEnabled(value.boolValue());
             return true;
         }},
        {"bounces",
         [](ScrollView& scroll, const Value& value) {
             scroll.setBounces(value.boolValue());
             return true;
         }},
        {"showsVerticalScrollIndicator",
         [](ScrollView& scroll, const Value& value) {
             scroll.setShowsVerticalScrollIndicator(value.boolValue());
             return true;
         }},
        {"showsHorizontalScrollIndicator",
         [](ScrollView& scroll, const Value& value) {
             scroll.setShowsHorizontalScrollIndicator(value.boolValue());
             return true;
         }},
        {"contentInset",
         [](ScrollView& scroll, const Value& value) {
             // Content inset needs four finite numbers; any other shape makes the setter report
             // failure.
             return with(insetsFrom(value),
                         [&](const EdgeInsets& insets) { scroll.setContentInset(insets); });
         }},
        {"contentSize",
         [](ScrollView& scroll, const Value& value) {
             // Content size needs a two-element array of finite numbers.
             return with(sizeFrom(value), [&](const Size& size) { scroll.setContentSize(size); });
         }},
    };
    return setters;
}

const std::map<std::string, Setter<TableView>, std::less<>>& tableSetters()
{
    static const std::map<std::string, Setter<TableView>, std::less<>> setters{
        {"rowHeight",
         [](TableView& table, const Value& value) {
             // Row and section heights go through numberFrom, so numeric strings are accepted and
             // non-finite values refused.
             return with(numberFrom(value), [&](double height) { table.setRowHeight(height); });
         }},
        {"sectionHeaderHeight",
         [](TableView& table, const Value& value) {
             return with(numberFrom(value), [&](double height) { table.setSectionHeaderHeight(height); });
         }},
        {"sectionFooterHeight",
         [](TableView& table, const Value& value) {
             return with(numberFrom(value), [&](double height) { table.setSectionFooterHeight(height); });
         }},
        {"allowsSelection",
         [](TableView& table, const Value& value) {
             // Selection is switched through boolValue and always succeeds.
             table.setAllowsSelection(value.boolValue());
             return true;
         }},
        {"separatorStyle",
         [](TableView& table, const Value& value) {
             // Separator style knows only "none" and "singleLine".
             static const std::map<std::string, TableViewCellSeparatorStyle, std::less<>> styles{
                 {"none", TableViewCellSeparatorStyle::None},
                 {"singleLine", TableViewCellSeparatorStyle::SingleLine},
             };
             return with(enumFrom(value, styles),
                         [&](TableViewCellSeparatorStyle style) { table.setSeparatorStyle(style); });
         }},
    };
    return setters;
}

const std::map<std::string, Setter<TableViewCell>, std::less<>>& tableCellSetters()
{
    static const std::map<std::string, Setter<TableViewCell>, std::less<>> setters{
        {"selectionStyle",
         [](TableViewCell& cell, const Value& value) {
             // Selection style names are matched exactly; any other name makes the setter report
             // failure.
             static const std::map<std::string, TableViewCellSelectionStyle, std::less<>> styles{
                 {"none", TableViewCellSelectionStyle::None},
                 {"blue", TableViewCellSelectionStyle::Blue},
                 {"gray", TableViewCellSelectionStyle::Gray},
                 {"default", TableViewCellSelectionStyle::Default},
             };
             return with(enumFrom(value, styles),
                         [&](TableViewCellSelectionStyle style) { cell.setSelectionStyle(style); });
         }},
    };
    return setters;
}

const std::map<std::string, Setter<CollectionView>, std::less<>>& collectionSetters()
{
    static const std::map<std::string, Setter<CollectionView>, std::less<>> setters{
        {"scrollDirection",
         [](CollectionView& collection, const Value& value) {
             static const std::map<std::string, CollectionViewScrollDirection, std::less<>> directions{
                 {"vertical", CollectionViewScrollDirection::Vertical},
                 {"horizontal", CollectionViewScrollDirection::Horizontal},
             };
             return with(enumFrom(value, directions), [&](CollectionViewScrollDirection direction) {
                 // Every collection key writes to the collection's layout object rather than to
                 // the view.
                 collection.collectionViewLayout().setScrollDirection(direction);
             });
         }},
        {"itemSize",
         [](CollectionView& collection, const Value& value) {
             return with(sizeFrom(value),
                         [&](const Size& size) { collection.collectionViewLayout().setItemSize(size); });
         }},
        {"minimumLineSpacing",
         [](CollectionView& collection, const Value& value) {
             return with(numberFrom(value), [&](double spacing) {
                 collection.collectionViewLayout().setMinimumLineSpacing(spacing);
             });
         }},
        {"minimumInteritemSpacing",
         [](CollectionView& collection, const Value& value) {
             return with(numberFrom(value), [&](double spacing) {
                 collection.collectionViewLayout().setMinimumInteritemSpacing(spacing);
             });
         }},
        {"sectionInset",
         [](CollectionView& collection, const Value& value) {
             return with(insetsFrom(value), [&](const EdgeInsets& insets) {
                 collection.collectionViewLayout().setSectionInset(insets);
             });
         }},
    };
    return setters;
}

// Views of the app's own classes take further keys through key-value coding, with the value as the
// storyboard wrote it (colours through colorFromValue).
bool setObservableValue(View& view, std::string_view key, const Value& value)
{
    // Reaches only views that are also KeyValueObservable, passing the value unchanged; success
    // means setValueForKey gave no error.
    auto* observable = dynamic_cast<KeyValueObservable*>(&view);
    return observable && !observable->setValueForKey(key, value).isError();
}

} // namespace

// Tries the tables in order and stops at the first that applies the value; a type mismatch, an
// unknown key or a rejected value moves on, so a value one table refuses can still be taken by the
// View table or by key-value coding. False means every table and key-value coding declined.
bool setViewValueForKey(View& view, std::string_view key, const Value& value)
{
    // The most specific class first: a key may mean something else further up (a button's font).
    return apply(view, key, value, buttonSetters()) || apply(view, key, value, labelSetters()) ||
           apply(view, key, value, imageViewSetters()) ||
           apply(view, key, value, textInputSetters<TextField>()) ||
           apply(view, key, value, textInputSetters<SearchBar>()) ||
           apply(view, key, value, tableSetters()) || apply(view, key, value, collectionSetters()) ||
           apply(view, key, value, scrollViewSetters()) || apply(view, key, value, tableCellSetters()) ||
           apply(view, key, value, viewSetters()) || setObservableValue(view, key, value);
}

} // namespace platform
