#pragma once

#include <string>
#include <vector>

namespace app {

// The 52 category names in the order the screens show them. A category of the phrase file is shown
// only when its name stands here exactly.
const std::vector<std::string>& categoryList();

} // namespace app
