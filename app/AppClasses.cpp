/*
 * Fills the shared class registry with factories keyed by name, each under the base type callers
 * look it up by. It registers the application delegate, four view controllers and ten views, then
 * adds the layout toolkit's descriptions.
 */
#include "app/AppClasses.h"

#include "app/AppDelegate.h"
#include "app/CatFilterCell.h"
#include "app/CategoryCell.h"
#include "app/CornerImage.h"
#include "app/CornerView.h"
#include "app/HomeVC.h"
#include "app/LeftMenuVC.h"
#include "app/PhraseCell.h"
#include "app/PhrasesVC.h"
#include "app/SearchPhraseCell.h"
#include "app/SearchVC.h"
#include "app/ShadowView.h"
#include "app/TButton.h"
#include "app/WLabel.h"
#include "app/leftMenuCell.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/Window.h"
#include "toolkit/layout/LYTDebugAdditions.h"

namespace app {

namespace {

// The lambda builds a new default-constructed T on each call and hands it over as a unique_ptr.
template<typename Base, typename T> void registerClass(const char* name)
{
    platform::ClassRegistry::shared().registerClass<Base>(name, [] { return std::make_unique<T>(); });
}

} // namespace

void registerAppClasses()
{
    // The delegate's name comes from its className constant; the others are literals that must
    // match the names used in lookups.
    registerClass<platform::ApplicationDelegate, AppDelegate>(AppDelegate::className);

    registerClass<platform::ViewController, HomeVC>("HomeVC");
    registerClass<platform::ViewController, PhrasesVC>("PhrasesVC");
    registerClass<platform::ViewController, SearchVC>("SearchVC");
    registerClass<platform::ViewController, LeftMenuVC>("LeftMenuVC");

    registerClass<platform::View, CategoryCell>("CategoryCell");
    registerClass<platform::View, PhraseCell>("PhraseCell");
    registerClass<platform::View, SearchPhraseCell>("SearchPhraseCell");
    registerClass<platform::View, CatFilterCell>("CatFilterCell");
    registerClass<platform::View, leftMenuCell>("leftMenuCell");

    registerClass<platform::View, WLabel>("WLabel");
    registerClass<platform::View, TButton>("TButton");
    registerClass<platform::View, CornerView>("CornerView");
    registerClass<platform::View, CornerImage>("CornerImage");
    registerClass<platform::View, ShadowView>("ShadowView");

    toolkit::LYTDebugAdditions::registerDescriptions();
}

} // namespace app
