// What the layout language's relations and boxed constants accept: nothing, a view, a view
// attribute, a number, a point, a size, insets, or a list of these. Views are held weakly.
// A small value type; main thread only.
#pragma once

#include "platform/foundation/Geometry.h"
#include "toolkit/layout/LYTViewAttribute.h"

#include <initializer_list>
#include <variant>
#include <vector>

namespace toolkit {

class LYTValue {
public:
    LYTValue() = default;
    LYTValue(platform::View& view);
    LYTValue(platform::View* view); // null is nothing
    LYTValue(const LYTViewAttribute& attribute) : m_single(attribute) {}
    LYTValue(double number) : m_single(number) {}
    LYTValue(int number) : m_single(static_cast<double>(number)) {}
    LYTValue(const platform::Point& point) : m_single(point) {}
    LYTValue(const platform::Size& size) : m_single(size) {}
    LYTValue(const platform::EdgeInsets& insets) : m_single(insets) {}
    LYTValue(std::vector<LYTValue> list) : m_list(std::move(list)), m_isList(true) {}
    LYTValue(std::initializer_list<LYTValue> list) : m_list(list), m_isList(true) {}

    bool isList() const { return m_isList; }
    const std::vector<LYTValue>& list() const { return m_list; }

    // A live view, or null (also for a view that has gone).
    platform::View* view() const;
    const LYTViewAttribute* viewAttribute() const { return std::get_if<LYTViewAttribute>(&m_single); }
    const double* number() const { return std::get_if<double>(&m_single); }
    const platform::Point* point() const { return std::get_if<platform::Point>(&m_single); }
    const platform::Size* size() const { return std::get_if<platform::Size>(&m_single); }
    const platform::EdgeInsets* insets() const { return std::get_if<platform::EdgeInsets>(&m_single); }
    // A number or a boxed structure: a constant rather than a second side.
    bool isBoxedValue() const { return number() || point() || size() || insets(); }

private:
    std::variant<std::monostate, platform::WeakPtr<platform::View>, LYTViewAttribute, double, platform::Point,
                 platform::Size, platform::EdgeInsets>
        m_single;
    std::vector<LYTValue> m_list;
    bool m_isList{false};
};

} // namespace toolkit
