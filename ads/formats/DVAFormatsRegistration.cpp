#include "ads/formats/DVAFormatsRegistration.h"

#include "ads/formats/DVAClickThroughOpener.h"
#include "ads/formats/DVAStoreKitProductInlineRenderer.h"
#include "ads/formats/DVASystemAlertPresenter.h"

namespace ads {

namespace {

class ClickThroughOpenerMaker final : public DVAOpenerMaker {
public:
    std::unique_ptr<DVAOpener> makeOpener() override { return std::make_unique<DVAClickThroughOpener>(); }
};

} // namespace

void registerFormats()
{
    DVARegisterAlertPresenter(std::make_shared<DVASystemAlertPresenter>());
    DVARegisterOpenerMaker(std::make_shared<ClickThroughOpenerMaker>());
    DVARegisterStoreKitProductInlineRendererMaker(
        std::make_shared<DVAStoreKitProductInlineRendererFactory>());
}

} // namespace ads
