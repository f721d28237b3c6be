#include "ads/loading/DVAAdSize.h"

#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"

#include <cmath>

namespace ads {

platform::Size DVAAdSize::resolvedSize() const
{
    if (!(flags & SmartBanner))
        return size;
    double height = 0;
    switch (platform::Device::current().userInterfaceIdiom()) {
    case platform::UserInterfaceIdiom::Phone:
        height = 50;
        break;
    case platform::UserInterfaceIdiom::Pad:
        height = 90;
        break;
    case platform::UserInterfaceIdiom::Unspecified:
        return {};
    }
    return {platform::Screen::main().portraitBounds().size.width, height};
}

bool DVAAdSize::isValid() const
{
    if (!size.isFinite() || size.width < 0 || size.height < 0)
        return false;
    if (flags & (SmartBanner | Fluid))
        return true;
    return size.width > 0 && size.height > 0;
}

DVAAdSize DVAAdSizeFromCGSize(platform::Size size)
{
    return {size, 0};
}

} // namespace ads
