// The platform constraint that the layout language installs. Its class tells the language's own
// constraints apart from those made elsewhere (storyboards, autoresizing), which updating never
// touches, and it carries the debugging key its descriptions show. Held by the view it is
// installed on, like any platform constraint. Main thread only.
#pragma once

#include "platform/ui/LayoutConstraint.h"

#include <string>

namespace toolkit {

class LYTLayoutConstraint : public platform::LayoutConstraint {
public:
    explicit LYTLayoutConstraint(const Parameters& parameters) : LayoutConstraint(parameters) {}

    std::string_view className() const override { return "LYTLayoutConstraint"; }

    // Empty: no key.
    const std::string& lyt_key() const { return m_key; }
    void lyt_setKey(std::string key) { m_key = std::move(key); }

private:
    std::string m_key;
};

} // namespace toolkit
