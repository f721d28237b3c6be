#pragma once

// A view that offers its web page's text to the content fingerprint: the harvest runs its text
// script only in views that are one, and reads nothing from any other web view. The display
// library's older engine is one; its full engine and bare platform web views are not. A mixin of a
// view in the tree the harvest walks; main thread only.

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <string>

namespace ads {

class DVAPageTextSource {
public:
    using Completion = std::function<void(platform::ErrorOr<platform::Value>)>;

    virtual ~DVAPageTextSource() = default;

    // Runs the script in the page and answers once, on the main thread; a view destroyed before
    // the page answers drops the completion unanswered.
    virtual void evaluatePageTextScript(const std::string& script, Completion) = 0;
};

} // namespace ads
