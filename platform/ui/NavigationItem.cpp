/*
 * Setters for a navigation item's contents, each of which calls the change handler so that the bar
 * showing the item redraws.
 */
#include "platform/ui/NavigationItem.h"

namespace platform {

void NavigationItem::setTitle(std::string title)
{
    // The title and back-button setters skip the handler when the value is unchanged; the view and
    // button setters always call it.
    if (m_title == title)
        return;
    m_title = std::move(title);
    changed();
}

void NavigationItem::setTitleView(std::unique_ptr<View> view)
{
    m_titleView.reset(std::move(view));
    changed();
}

void NavigationItem::setLeftBarButtonItem(std::unique_ptr<BarButtonItem> item)
{
    m_left = std::move(item);
    changed();
}

void NavigationItem::setRightBarButtonItem(std::unique_ptr<BarButtonItem> item)
{
    m_right = std::move(item);
    changed();
}

void NavigationItem::setHidesBackButton(bool hides)
{
    if (m_hidesBackButton == hides)
        return;
    m_hidesBackButton = hides;
    changed();
}

void NavigationItem::changed()
{
    // With no handler set, nobody is told.
    if (m_changed)
        m_changed();
}

} // namespace platform
