/*
 * Adds the "cornerRadius" key to the three that StyledBorder registers, reading back the stored
 * value.
 */
#include "app/TButton.h"

#include "app/StyledProperties.h"

namespace app {

void TButton::registerProperties()
{
    registerProperty(
        "cornerRadius", [this] { return platform::Value(m_cornerRadius); },
        numberSetter([this](double radius) { setCornerRadius(radius); }));
}

} // namespace app
