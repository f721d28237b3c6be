/*
 * Builds the view forms of a layout value weakly, treating a null pointer as nothing.
 */
#include "toolkit/layout/LYTValue.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/View.h"

namespace toolkit {

LYTValue::LYTValue(platform::View& view) : m_single(platform::WeakPtr<platform::View>(&view))
{
    MAIN_THREAD_ONLY();
}

LYTValue::LYTValue(platform::View* view)
{
    MAIN_THREAD_ONLY();
    if (view)
        m_single = platform::WeakPtr<platform::View>(view);
}

platform::View* LYTValue::view() const
{
    MAIN_THREAD_ONLY();
    // Any other held form, and a view that has gone, answers null.
    if (auto* weak = std::get_if<platform::WeakPtr<platform::View>>(&m_single))
        return weak->get();
    return nullptr;
}

} // namespace toolkit
