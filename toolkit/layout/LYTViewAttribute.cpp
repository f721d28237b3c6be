/*
 * Builds view attributes, held weakly, on a view or one of its items, and gives them an equality
 * and a hash that agree: both use only the view and the attribute.
 */
#include "toolkit/layout/LYTViewAttribute.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/View.h"

#include <bit>
#include <cstdint>

namespace toolkit {

using platform::LayoutAttribute;

LYTViewAttribute::LYTViewAttribute(platform::View& view, LayoutAttribute attribute)
    : LYTViewAttribute(view, view, attribute)
{
    MAIN_THREAD_ONLY();
}

LYTViewAttribute::LYTViewAttribute(platform::View& view, platform::LayoutItem& item,
                                   LayoutAttribute attribute)
    : m_view(&view), m_item(&item), m_layoutAttribute(attribute)
{
    MAIN_THREAD_ONLY();
}

bool LYTViewAttribute::isSizeAttribute() const
{
    MAIN_THREAD_ONLY();
    return m_layoutAttribute == LayoutAttribute::Width || m_layoutAttribute == LayoutAttribute::Height;
}

bool LYTViewAttribute::operator==(const LYTViewAttribute& other) const
{
    // Two attributes whose views have both gone compare by null, so they match whenever their
    // attributes do.
    return m_view.get() == other.m_view.get() && m_layoutAttribute == other.m_layoutAttribute;
}

std::size_t LYTViewAttribute::hash() const
{
    MAIN_THREAD_ONLY();
    // Rotating by half a word keeps the view's low (aligned, mostly zero) bits away from the
    // attribute's small value.
    auto viewHash = static_cast<std::uintptr_t>(reinterpret_cast<std::uintptr_t>(m_view.get()));
    // Half the bits of a pointer: 32 on a 64-bit build.
    constexpr int halfWord = sizeof(std::uintptr_t) * 4;
    return static_cast<std::size_t>(std::rotr(viewHash, halfWord) ^
                                    static_cast<std::uintptr_t>(m_layoutAttribute));
}

} // namespace toolkit
