#pragma once

#include "app/BaseVC.h"
#include "platform/ui/TableView.h"

#include <string>
#include <vector>

namespace platform {
class URL;
}

namespace app {

// The side menu of the slide-menu container: rate the app in the store, share its store link, and the
// publisher's other apps. One row per section, each under a 20-point gap. Made at start-up and kept by
// the container for the whole run. Main thread only.
class LeftMenuVC : public BaseVC, public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    std::string_view className() const override { return "LeftMenuVC"; }
    bool setOutlet(std::string_view property, const platform::OutletValue&) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    platform::TableView* tableView() const { return m_tableView.get(); }
    const std::vector<std::string>& lableText() const { return m_lableText; }
    double cellSpacingHeight() const { return m_cellSpacingHeight; }

    int numberOfSectionsInTableView(platform::TableView&) override;
    int tableViewNumberOfRowsInSection(platform::TableView&, int section) override;
    platform::TableViewCell* tableViewCellForRowAtIndexPath(platform::TableView&,
                                                            const platform::IndexPath&) override;
    double tableViewHeightForHeaderInSection(platform::TableView&, int section) override;
    void tableViewWillDisplayHeaderViewForSection(platform::TableView&, platform::View&,
                                                  int section) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

    void rateApp();
    void shareApp();
    void openMoreApps();

private:
    void openStoreLink(const platform::URL&);

    platform::WeakPtr<platform::TableView> m_tableView;
    std::vector<std::string> m_lableText;
    double m_cellSpacingHeight{20};
};

} // namespace app
