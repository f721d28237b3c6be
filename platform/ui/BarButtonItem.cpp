#include "platform/ui/BarButtonItem.h"

namespace platform {

BarButtonItem::BarButtonItem(std::unique_ptr<View> customView) : m_customView(std::move(customView)) {}

BarButtonItem::BarButtonItem(std::string title, Weakable& target, Action action)
    : m_title(std::move(title)), m_target(&target), m_action(std::move(action))
{
}

BarButtonItem::BarButtonItem(std::shared_ptr<const Image> image, Weakable& target, Action action)
    : m_image(std::move(image)), m_target(&target), m_action(std::move(action))
{
}

void BarButtonItem::performAction()
{
    if (!m_target || !m_action)
        return;
    // The action may replace this item; keep the callable alive across the call.
    Action action = m_action;
    action(*this);
}

} // namespace platform
