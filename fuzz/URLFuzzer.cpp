// Fuzzes URL text: the strict parser, the accessors that decode parts, query items and percent decoding.
// Parsing what the parser wrote must give the same parts; query items and text set through URLComponents
// must come back as they were set.

#include "fuzz/FuzzCheck.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLComponents.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

void checkParsed(std::string_view text)
{
    auto url = platform::URL::parse(text);
    if (url.isError())
        return;
    (void)url->host();
    (void)url->path();
    (void)url->filePath();
    auto reparsed = platform::parseURLParts(platform::serializeURLParts(url->parts()));
    FUZZ_CHECK(!reparsed.isError());
    FUZZ_CHECK(*reparsed == url->parts());

    platform::URLComponents components(*url);
    (void)components.host();
    auto items = components.queryItems();
    if (!items)
        return;
    components.setQueryItems(items);
    FUZZ_CHECK(components.queryItems() == items);
    FUZZ_CHECK(!components.url().isError());
}

void checkDecoded(std::string_view text)
{
    auto decoded = platform::percentDecode(text);
    if (!decoded)
        return;
    auto encoded = platform::percentEncode(*decoded, platform::URLCharacterSet::unreserved());
    FUZZ_CHECK(platform::percentDecode(encoded) == decoded);
}

// Arbitrary text set as path, query item and fragment of a well-formed URL must make a URL that gives the
// text back.
void checkComposed(std::string_view text)
{
    platform::URLComponents components;
    components.setScheme("https");
    components.setHost("example.com");
    components.setPath("/" + std::string(text));
    components.setQueryItems(std::vector<platform::QueryItem>{{std::string(text), std::string(text)}});
    components.setFragment(text);
    auto url = components.url();
    FUZZ_CHECK(!url.isError());
    if (platform::isValidUtf8(text) && text.find('\0') == std::string_view::npos) {
        FUZZ_CHECK(url->path() == "/" + std::string(text));
        auto items = platform::URLComponents(*url).queryItems();
        FUZZ_CHECK(items && items->size() == 1 && items->front().name == text &&
                   items->front().value == std::string(text));
    }

    // Host text makes a URL with a host and nothing more, or no URL.
    platform::URLComponents withHost;
    withHost.setScheme("https");
    withHost.setHost(text);
    if (auto hostOnly = withHost.url(); !hostOnly.isError())
        FUZZ_CHECK(!hostOnly->port() && hostOnly->parts().path.empty() && !hostOnly->query() &&
                   !hostOnly->fragment() && !hostOnly->parts().userInfo);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    checkParsed(text);
    checkDecoded(text);
    checkComposed(text);
    return 0;
}
