#include "app/PhraseCell.h"

namespace app {

bool PhraseCell::setOutlet(std::string_view property, const platform::OutletValue& value)
{
    if (property == "shadow")
        m_shadow = value.view;
    else if (property == "cornerView")
        m_cornerView = value.view;
    else
        return PlayablePhraseCell::setOutlet(property, value);
    return true;
}

} // namespace app
