/*
 * Wires the storyboard outlets named "catName" and "catLogo" to the cell's weak references. Any
 * other name returns false and is left unhandled.
 */
#include "app/CategoryCell.h"

namespace app {

bool CategoryCell::setOutlet(std::string_view property, const platform::OutletValue& value)
{
    if (property == "catName") {
        m_catName = value.viewAs<platform::Label>();
        return true;
    }
    if (property == "catLogo") {
        m_catLogo = value.viewAs<platform::ImageView>();
        return true;
    }
    return false;
}

} // namespace app
