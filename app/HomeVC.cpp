/*
 * Shows the home grid of categories from the fixed category list. viewDidLoad starts reading the
 * phrase file through a promise and keeps the matching shared future. Tapping a category waits on
 * that future through data(), then pushes a phrases screen holding that category's phrases, or
 * none if the file did not load. The magnifier pushes the search screen, and the left button calls
 * openLeft. Each appearance loads the banner and reloads the grid.
 */
#include "app/HomeVC.h"

#include "app/CategoryCell.h"
#include "app/CategoryList.h"
#include "app/Console.h"
#include "app/JsonManager.h"
#include "app/PhrasesVC.h"
#include "app/SearchVC.h"
#include "platform/dispatch/WarmUp.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"

namespace app {

namespace {

// Keeps the text before the first comma. With no comma, find returns npos and substr keeps the
// whole entry: "Greetings" stays "Greetings".
std::string displayName(const std::string& entry)
{
    return entry.substr(0, entry.find(','));
}

// The platform's text of a list of strings: ["Greetings", "Common"].
std::string listDescription(const std::vector<std::string>& names)
{
    // Traced for {"Greetings", "Common"}: the first name gets no separator, the second gets ", ",
    // giving ["Greetings", "Common"].
    std::string text = "[";
    for (std::size_t index = 0; index < names.size(); ++index)
        text += (index ? ", \"" : "\"") + names[index] + "\"";
    return text + "]";
}

} // namespace

bool HomeVC::setOutlet(std::string_view property, const platform::OutletValue& value)
{
    // Every other outlet is passed to BannerHostVC.
    if (property != "categoryCollectionView")
        return BannerHostVC::setOutlet(property, value);
    m_categoryCollectionView = value.viewAs<platform::CollectionView>();
    return true;
}

void HomeVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    if (auto* collection = categoryCollectionView()) {
        collection->setDelegate(this);
        collection->setDataSource(this);
    }
    // The promise is held by a shared pointer, so the copied work lambda and this screen refer to
    // the same one. A shared future lets data() call get() more than once.
    auto read = std::make_shared<std::promise<std::optional<CategoryDictionary>>>();
    m_data = read->get_future().share();
    // The file path is taken now, on the calling thread. The work fulfils the promise with
    // whatever loadCategories returns, including nullopt.
    platform::startOneOffWork([read, path = JsonManager::phraseFilePath()] {
        read->set_value(JsonManager::shared().loadCategories(path));
    });
    navigationItem().setRightBarButtonItem(makeBarButtonItem("magnifier", [this] { rightBtnPressed(); }));
    navigationItem().setTitle("Tonal Phrases");
    navigationItem().setLeftBarButtonItem(makeBarButtonItem("left-menu", [this] { leftBarBtnPressed(); }));
}

const std::optional<CategoryDictionary>& HomeVC::data() const
{
    static const std::optional<CategoryDictionary> notLoaded;
    // Before viewDidLoad the future is invalid, and a static empty optional is returned. After it,
    // get() blocks until the work has set the value.
    return m_data.valid() ? m_data.get() : notLoaded;
}

void HomeVC::viewWillAppear(bool)
{
    // Runs on every appearance, so the banner is requested again and the grid is rebuilt.
    loadBanner();
    if (auto* collection = categoryCollectionView())
        collection->reloadData();
}

void HomeVC::leftBarBtnPressed()
{
    // Replaces BaseVC's interstitial-or-pop behaviour with openLeft.
    openLeft();
}

void HomeVC::rightBtnPressed()
{
    auto* navigation = navigationController();
    if (!navigation)
        return;
    // Nothing is pushed when the scene is missing or is not a SearchVC.
    if (auto search = instantiateScreen<SearchVC>("SearchVC"))
        navigation->pushViewController(std::move(search), true);
}

int HomeVC::collectionViewNumberOfItemsInSection(platform::CollectionView&, int)
{
    // The count comes from the fixed list, not the phrase file, so the grid shows even before the
    // file loads.
    return static_cast<int>(categoryList().size());
}

platform::Size HomeVC::collectionViewLayoutSizeForItemAtIndexPath(platform::CollectionView&,
                                                                  platform::CollectionViewFlowLayout&,
                                                                  const platform::IndexPath&)
{
    double width = categoryCollectionView() ? categoryCollectionView()->frame().size.width : 0;
    // Two items per row: a 320-point-wide grid gives 160 × 110 items. With no collection view the
    // width is 0.
    return {width * 0.5, 110};
}

platform::CollectionViewCell*
HomeVC::collectionViewCellForItemAtIndexPath(platform::CollectionView& collection,
                                             const platform::IndexPath& indexPath)
{
    auto* cell = collection.dequeueReusableCellWithReuseIdentifier("CategoryCell", indexPath);
    auto* categoryCell = dynamic_cast<CategoryCell*>(cell);
    auto& list = categoryList();
    // A cell of another class or an index outside the list comes back unfilled.
    if (!categoryCell || indexPath.item() < 0 || indexPath.item() >= static_cast<int>(list.size()))
        return cell;
    std::string name = displayName(list[indexPath.item()]);
    if (auto* logo = categoryCell->catLogo())
        logo->setImage(platform::Image::named(platform::lowercased(name)));
    if (auto* label = categoryCell->catName())
        label->setText(name);
    return cell;
}

void HomeVC::collectionViewDidSelectItemAtIndexPath(platform::CollectionView&,
                                                    const platform::IndexPath& indexPath)
{
    // Without the phrase file there is nothing to show for a category.
    const auto& categories = data();
    if (!categories)
        return;
    // Rebuilt on each tap from the same list, so the index matches the grid's order.
    auto names = categoryNames(categoryList());
    if (indexPath.item() < 0 || indexPath.item() >= static_cast<int>(names.size()))
        return;
    auto phrasesScreen = instantiateScreen<PhrasesVC>("PhrasesVC");
    if (!phrasesScreen)
        return;
    // A category that is in the list but not in the file gives the screen nullopt phrases.
    auto category = categories->find(names[indexPath.item()]);
    phrasesScreen->setPhrases(category == categories->end() ? std::nullopt : category->second.phrases());
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::move(phrasesScreen), true);
}

std::vector<std::string> HomeVC::categoryNames(const std::vector<std::string>& entries)
{
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (auto& entry : entries) {
        names.push_back(displayName(entry));
        // Logs only the names that a comma shortened; the whole list is logged after the loop.
        if (names.back().size() != entry.size())
            printLine(names.back());
    }
    printLine(listDescription(names));
    return names;
}

} // namespace app
