/*
 * Wraps typed apply functions as key-value setters that check the shape of the incoming value
 * first and refuse a wrong one with an error, so the property is left untouched.
 */
#include "app/StyledProperties.h"

#include "platform/ui/Storyboard.h"

#include <cmath>

namespace app {

namespace {

platform::Error refused(const char* expected)
{
    // Every refusal shares this domain and code 1; only the message names the expected shape.
    return platform::Error("tonalPhraseCompanion.styledViews", 1,
                           std::string("The value is not ") + expected + ".");
}

} // namespace

platform::KeyValueObservable::Setter numberSetter(std::function<void(double)> apply)
{
    return [apply = std::move(apply)](const platform::Value& value) -> platform::ErrorOr<void> {
        // NaN and infinities pass isNumber but are refused here, so an applied width or radius is
        // always finite.
        if (!value.isNumber() || !std::isfinite(value.doubleValue()))
            return refused("a number");
        apply(value.doubleValue());
        return {};
    };
}

platform::KeyValueObservable::Setter flagSetter(std::function<void(bool)> apply)
{
    return [apply = std::move(apply)](const platform::Value& value) -> platform::ErrorOr<void> {
        // A flag arrives as a number, which the storyboard's JSON true satisfies; a string is
        // refused.
        if (!value.isNumber())
            return refused("a flag");
        apply(value.boolValue());
        return {};
    };
}

platform::KeyValueObservable::Setter colorSetter(std::function<void(const platform::Color&)> apply)
{
    return [apply = std::move(apply)](const platform::Value& value) -> platform::ErrorOr<void> {
        auto color = platform::colorFromValue(value);
        if (!color)
            return refused("a colour");
        apply(*color);
        return {};
    };
}

platform::Value colorValue(const platform::Color& color)
{
    return color.description();
}

} // namespace app
