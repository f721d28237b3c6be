/*
 * Builds the side menu as a table with one section per entry and one row in each, taken from the
 * menuRows table. Each entry supplies a title, an icon name and the member function to run on
 * selection. viewDidLoad copies the titles into m_lableText, whose size sets the section count,
 * and both cell filling and selection look up the entry by section index. Rating and more apps
 * open a store link, and sharing presents an activity sheet; both sharing and more apps call
 * closeLeft first.
 */
#include "app/LeftMenuVC.h"

#include "app/AppFont.h"
#include "app/Configuration.h"
#include "app/leftMenuCell.h"
#include "platform/foundation/URL.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"

namespace app {

namespace {

struct MenuRow {
    const char* title;
    const char* icon;
    // A pointer to a member function lets a selection run its entry's action without a switch. The
    // table's order is the display order.
    void (LeftMenuVC::*action)();
};

constexpr MenuRow menuRows[] = {
    {"Rate us", "rate_us", &LeftMenuVC::rateApp},
    {"Share App", "share_icon", &LeftMenuVC::shareApp},
    {"Our More Apps", "more_apps", &LeftMenuVC::openMoreApps},
};

// Returns nullptr for any section outside the table, so cell filling and selection then leave
// things as they are.
const MenuRow* rowOfSection(int section)
{
    if (section < 0 || section >= static_cast<int>(std::size(menuRows)))
        return nullptr;
    return &menuRows[section];
}

} // namespace

bool LeftMenuVC::setOutlet(std::string_view property, const platform::OutletValue& value)
{
    // Every other outlet is passed on to BaseVC.
    if (property != "tableView")
        return BaseVC::setOutlet(property, value);
    m_tableView = value.viewAs<platform::TableView>();
    return true;
}

void LeftMenuVC::viewDidLoad()
{
    BaseVC::viewDidLoad();
    // The list is cleared first so that a second viewDidLoad does not duplicate the sections.
    m_lableText.clear();
    for (auto& row : menuRows)
        m_lableText.emplace_back(row.title);
    auto* table = tableView();
    if (!table)
        return;
    table->setDelegate(this);
    table->setDataSource(this);
    table->setBackgroundColor(platform::Color::clearColor());
    table->setScrollEnabled(false);
    table->setTableFooterView(std::make_unique<platform::View>(platform::Rect{}));
}

void LeftMenuVC::viewWillAppear(bool animated)
{
    BaseVC::viewWillAppear(animated);
    if (auto* table = tableView())
        table->reloadData();
}

int LeftMenuVC::numberOfSectionsInTableView(platform::TableView&)
{
    return static_cast<int>(m_lableText.size());
}

int LeftMenuVC::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    // Always one row; the gaps between entries come from the section header height,
    // m_cellSpacingHeight.
    return 1;
}

double LeftMenuVC::tableViewHeightForHeaderInSection(platform::TableView&, int)
{
    return m_cellSpacingHeight;
}

void LeftMenuVC::tableViewWillDisplayHeaderViewForSection(platform::TableView&, platform::View& header, int)
{
    header.setTintColor(platform::Color::clearColor());
}

platform::TableViewCell* LeftMenuVC::tableViewCellForRowAtIndexPath(platform::TableView& table,
                                                                    const platform::IndexPath& indexPath)
{
    auto* cell = table.dequeueReusableCellWithIdentifier("cell", indexPath);
    auto* menuCell = dynamic_cast<leftMenuCell*>(cell);
    auto* row = rowOfSection(indexPath.section);
    // The dequeued cell is returned unfilled when it is not a leftMenuCell or its section has no
    // entry.
    if (!menuCell || !row || indexPath.section >= static_cast<int>(m_lableText.size()))
        return cell;
    if (auto* label = menuCell->cellLable()) {
        label->setText(m_lableText[indexPath.section]);
        label->setFont(condensedBoldFont(19));
    }
    if (auto* icon = menuCell->cellImageView())
        icon->setImage(platform::Image::named(row->icon));
    menuCell->setBackgroundColor(platform::Color::clearColor());
    menuCell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    return cell;
}

void LeftMenuVC::tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& indexPath)
{
    if (auto* row = rowOfSection(indexPath.section))
        (this->*row->action)();
}

void LeftMenuVC::openStoreLink(const platform::URL& url)
{
    auto& application = platform::Application::shared();
    // From 10.0.0 on, the call with options and a completion handler is used, and the completion
    // ignores the result.
    if (platform::Device::current().isOperatingSystemAtLeastVersion({10, 0, 0})) {
        application.openURL(url, {}, [](bool) {});
        return;
    }
    (void)application.openURL(url);
}

void LeftMenuVC::rateApp()
{
    // The link is the rate prefix followed by the store ID; if it does not parse, nothing happens.
    auto url = platform::URL::parse(rateLinkPrefix() + appStoreID());
    if (url.isError())
        return;
    openStoreLink(*url);
}

void LeftMenuVC::shareApp()
{
    closeLeft();
    auto url = platform::URL::parse(shareLinkPrefix() + appStoreID());
    if (url.isError())
        return;
    presentViewController(
        std::make_unique<platform::ActivityViewController>(std::vector<platform::URL>{*url}), true);
}

void LeftMenuVC::openMoreApps()
{
    closeLeft();
    auto url = platform::URL::parse(configuration().moreAppsLink);
    if (url.isError())
        return;
    openStoreLink(*url);
}

} // namespace app
