#pragma once

// HTTPHeaderFields is the header block of a request or a response: name/value pairs kept in the order they
// were first set, with names compared case-insensitively (ASCII), as HTTP requires. Setting a name that is
// present replaces its value in place; adding appends to it with ", " the way HTTP folds repeated fields.
// A plain copyable value; the usual single-writer rules apply.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class HTTPHeaderFields {
public:
    using Field = std::pair<std::string, std::string>;
    using const_iterator = std::vector<Field>::const_iterator;

    HTTPHeaderFields() = default;
    HTTPHeaderFields(std::initializer_list<Field> fields);

    std::optional<std::string> get(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) != m_fields.end(); }
    void set(std::string_view name, std::string_view value);
    void add(std::string_view name, std::string_view value);
    void remove(std::string_view name);

    std::size_t size() const { return m_fields.size(); }
    bool isEmpty() const { return m_fields.empty(); }
    const_iterator begin() const { return m_fields.begin(); }
    const_iterator end() const { return m_fields.end(); }

    // Equal when they hold the same values under the same names, whatever the case of the names or the order.
    bool operator==(const HTTPHeaderFields&) const;

    // Whether the text may be sent as a field name (an HTTP token) or value (no CR, LF or NUL); fields that
    // fail these checks are refused when a request is sent, never passed on to the wire.
    static bool isValidName(std::string_view);
    static bool namesEqual(std::string_view, std::string_view);
    static bool isValidValue(std::string_view);

private:
    const_iterator find(std::string_view name) const;

    std::vector<Field> m_fields;
};

} // namespace platform
