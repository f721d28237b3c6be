#include "ads/formats/DVAFormatsRegistration.h"

#include "ads/formats/DVAAlert.h"

namespace ads {

void registerFormats()
{
    DVARegisterAlertPresenter(std::make_shared<DVAAlert>());
}

} // namespace ads
