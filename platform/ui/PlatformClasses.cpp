/*
 * Fills the shared class registry with factories for the platform's view and controller classes,
 * each registered under its plain name and built default-constructed when asked for.
 */
#include "platform/ui/PlatformClasses.h"

#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

namespace platform {

namespace {

// Registers, in Base's table, a factory whose lambda answers a unique_ptr to a new,
// default-constructed Class.
template<typename Base, typename Class> void add(const char* name)
{
    ClassRegistry::shared().registerClass<Base>(name, [] { return std::make_unique<Class>(); });
}

} // namespace

void registerPlatformUIClasses()
{
    add<View, View>("View");
    add<View, Label>("Label");
    add<View, Button>("Button");
    add<View, ImageView>("ImageView");
    add<View, TextField>("TextField");
    add<View, SearchBar>("SearchBar");
    add<View, Switch>("Switch");
    add<View, ScrollView>("ScrollView");
    add<View, TableView>("TableView");
    add<View, TableViewCell>("TableViewCell");
    add<View, CollectionView>("CollectionView");
    add<View, CollectionViewCell>("CollectionViewCell");
    // Controllers are registered under ViewController, apart from the views.
    add<ViewController, ViewController>("ViewController");
    add<ViewController, NavigationController>("NavigationController");
}

} // namespace platform
