/*
 * Turns the process's command-line arguments into launch options and applies them to the device
 * and main screen. parse walks the arguments once in order. Flags set booleans, each option that
 * takes a value consumes the next argument, and anything else is kept in order for the app. A
 * repeated option overwrites the earlier value. apply then copies only the options that were given
 * onto Device::current() and Screen::main().
 */
#include "platform/ui/LaunchOptions.h"

#include "platform/foundation/SystemVersion.h"
#include "platform/ui/Screen.h"

#include <charconv>
#include <cmath>

namespace platform {

namespace {

Error optionError(const std::string& option, const std::string& value)
{
    // Every option error has the same domain and code; a missing value is reported with an empty
    // value.
    return Error("platform.ui.launch", 1, "bad value \"" + value + "\" for " + option);
}

std::optional<double> parsePositiveNumber(std::string_view text)
{
    double value = 0;
    // from_chars must consume the whole text, so "2x" or a leading space fails; "inf" parses but
    // is rejected as non-finite, and zero or negatives are rejected too.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

// "375x667"
std::optional<Size> parseSize(std::string_view text)
{
    // Splits at the first 'x': "375x667" gives 375 by 667, while "375x" or "x667" fails because
    // one side is empty.
    size_t separator = text.find('x');
    if (separator == std::string_view::npos)
        return std::nullopt;
    auto width = parsePositiveNumber(text.substr(0, separator));
    auto height = parsePositiveNumber(text.substr(separator + 1));
    if (!width || !height)
        return std::nullopt;
    return Size{*width, *height};
}

} // namespace

ErrorOr<LaunchOptions> LaunchOptions::parse(const std::vector<std::string>& arguments)
{
    LaunchOptions options;
    for (size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == "--headless") {
            options.headless = true;
            continue;
        }
        if (argument == "--exit-after-first-frame") {
            options.exitAfterFirstFrame = true;
            continue;
        }
        // Only these six options take a value; every other argument, including unknown options, is
        // passed on.
        bool takesValue = argument == "--device" || argument == "--size" || argument == "--scale" ||
                          argument == "--system-version" || argument == "--script" ||
                          argument == "--snapshot-dir";
        if (!takesValue) {
            options.remainingArguments.push_back(argument);
            continue;
        }
        // A value option given as the last argument is an error.
        if (index + 1 >= arguments.size())
            return optionError(argument, "");
        // The value is consumed here, so it is never read as an option itself, even if it starts
        // with "--".
        const std::string& value = arguments[++index];
        if (argument == "--device") {
            if (value == "pad")
                options.idiom = UserInterfaceIdiom::Pad;
            else if (value == "phone")
                options.idiom = UserInterfaceIdiom::Phone;
            else
                return optionError(argument, value);
        } else if (argument == "--size") {
            options.screenSize = parseSize(value);
            if (!options.screenSize)
                return optionError(argument, value);
        } else if (argument == "--scale") {
            options.scale = parsePositiveNumber(value);
            if (!options.scale)
                return optionError(argument, value);
        } else if (argument == "--system-version") {
            // The version is only checked to parse; the string itself is what is stored and
            // applied.
            if (!SystemVersion::parse(value))
                return optionError(argument, value);
            options.systemVersion = value;
        } else if (argument == "--script") {
            // The script and snapshot paths are kept as given, without checking that they exist.
            options.scriptPath = value;
        } else {
            // Only "--snapshot-dir" is left once the other five value options have been matched.
            options.snapshotDirectory = value;
        }
    }
    return options;
}

void LaunchOptions::apply() const
{
    Device& device = Device::current();
    // Options that were not given leave the device's current values untouched.
    if (idiom)
        device.setUserInterfaceIdiom(*idiom);
    if (systemVersion)
        device.setSystemVersion(*systemVersion);
    Screen& screen = Screen::main();
    // An explicit size wins; a pad with no size gets 768 by 1024, and a phone with no size keeps
    // the screen's current size.
    if (screenSize)
        screen.setPortraitSize(*screenSize);
    else if (idiom == UserInterfaceIdiom::Pad)
        screen.setPortraitSize({768, 1024});
    if (scale)
        screen.setScale(*scale);
}

} // namespace platform
