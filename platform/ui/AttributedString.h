// Text with per-range attributes (font, foreground and background colour), as labels and buttons
// draw it. Ranges are byte ranges of the UTF-8 text; a range past the end is cut at the end.
// A plain value; any thread.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    std::optional<Color> backgroundColor;

    bool operator==(const TextAttributes&) const = default;
};

class AttributedString {
public:
    struct Run {
        size_t location{0};
        size_t length{0};
        TextAttributes attributes;
        bool operator==(const Run&) const = default;
    };

    AttributedString() = default;
    explicit AttributedString(std::string text, TextAttributes attributes = {});

    const std::string& string() const { return m_text; }
    size_t length() const { return m_text.size(); }

    // Later ranges win where they overlap earlier ones, attribute by attribute.
    void addAttributes(size_t location, size_t length, const TextAttributes&);
    void append(const AttributedString&);

    const std::vector<Run>& runs() const { return m_runs; }

    bool operator==(const AttributedString&) const = default;

private:
    std::string m_text;
    std::vector<Run> m_runs;
};

} // namespace platform
