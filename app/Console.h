#pragma once

#include <string_view>

namespace app {

// The app's diagnostics: one line on standard output, flushed at once so it interleaves with other
// output in order. Any thread: a line is written whole.
void printLine(std::string_view line);

} // namespace app
