#pragma once

// PageScanner: the little the script-only engine needs from an HTML page: its title, its body text and
// its scripts in document order (inline text or a src to fetch). Not an HTML parser: markup it does not
// understand is skipped, never an error. Pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct PageScript {
    // Exactly one of the two is set.
    std::optional<std::string> source;
    std::optional<std::string> src;
};

struct ScannedPage {
    std::string title;
    std::string bodyText;
    std::vector<PageScript> scripts;
};

ScannedPage scanPage(std::string_view html);

} // namespace platform
