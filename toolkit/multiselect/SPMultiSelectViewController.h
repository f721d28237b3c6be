// A list of titled items shown in a popup, in which the user ticks any number of rows and then
// confirms with "Select" (the ticked items go to confirmBlock, in list order) or backs out with
// "Cancel" (every tap since the last confirm or cancel is undone). Its view, a white rounded panel
// with a title, the table and the two buttons, is built on first access and becomes the content of
// a new SPPopupView at every show(). The caller owns the controller and the models; the controller
// holds its latest popup until the next show or its own end. Main thread only.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "toolkit/multiselect/SPMultiSelectModel.h"
#include "toolkit/popup/SPPopupTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace toolkit {

class SPPopupView;

using SPMultiSelectModelList = std::vector<std::shared_ptr<SPMultiSelectModel>>;

class SPMultiSelectViewController : public platform::ViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate {
public:
    using Block = std::function<void(const SPMultiSelectModelList&)>;

    SPMultiSelectViewController() = default;
    ~SPMultiSelectViewController() override;

    std::string_view className() const override { return "SPMultiSelectViewController"; }

    const SPMultiSelectModelList& dataArray() const { return m_dataArray; }
    void setDataArray(SPMultiSelectModelList models) { m_dataArray = std::move(models); }
    // Read once, when the view is set up.
    const std::string& titleText() const { return m_titleText; }
    void setTitleText(std::string text) { m_titleText = std::move(text); }

    // Styling: set before the view exists, the value waits for set-up (where set-up reads it);
    // set after, it applies at once.
    void setTitleFont(const platform::Font&);
    void setTitleTextColor(const platform::Color&);
    void setConfirmButtonBackgroudColor(const platform::Color&);
    void setConfirmButtonTitleColor(const platform::Color&);
    void setConfirmButtonTitleFont(const platform::Font&);
    void setCancelButtonBackgroudColor(const platform::Color&);
    void setCancelButtonTitleColor(const platform::Color&);
    void setCancelButtonTitleFont(const platform::Font&);
    void setItemTitleColor(const platform::Color& color) { m_itemTitleColor = color; }
    void setItemTitleFont(const platform::Font& font) { m_itemTitleFont = font; }

    // Set-up writes fade in, fade out and dimmed; set these after the view exists.
    SPPopupViewShowType popupShowType() const { return m_popupShowType; }
    void setPopupShowType(SPPopupViewShowType type) { m_popupShowType = type; }
    SPPopupViewDismissType popupDismissType() const { return m_popupDismissType; }
    void setPopupDismissType(SPPopupViewDismissType type) { m_popupDismissType = type; }
    SPPopupViewMaskType popupMaskType() const { return m_popupMaskType; }
    void setPopupMaskType(SPPopupViewMaskType type) { m_popupMaskType = type; }
    bool dismissOnBackgroundTouch() const { return m_dismissOnBackgroundTouch; }
    void setDismissOnBackgroundTouch(bool value) { m_dismissOnBackgroundTouch = value; }

    void setConfirmBlock(Block block) { m_confirmBlock = std::move(block); }
    // Kept for the caller; "Cancel" does not call it.
    void setCancleBlock(Block block) { m_cancleBlock = std::move(block); }

    // Built by set-up; null before.
    platform::TableView* tableView() const { return m_tableView.get(); }
    platform::Button* confirmButton() const { return m_confirmButton.get(); }
    platform::Button* cancelButton() const { return m_cancelButton.get(); }
    platform::Label* titleLabel() const { return m_titleLabel.get(); }
    platform::View* topSeparator() const { return m_topSeparator.get(); }
    platform::View* bottomSeparator() const { return m_bottomSeparator.get(); }
    SPPopupView* popupView() const;
    // The rows tapped since the last confirm or cancel, in tap order.
    const SPMultiSelectModelList& AR() const { return m_AR; }

    // Shows the view in a new popup, centred, until "Select", "Cancel" or another dismissal.
    void show();
    void reloadTable();

    void viewDidLoad() override;
    void confirmButtonTapped();
    void cancelButtonTapped();

    int tableViewNumberOfRowsInSection(platform::TableView&, int section) override;
    platform::TableViewCell* tableViewCellForRowAtIndexPath(platform::TableView&,
                                                            const platform::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

private:
    void setupUI();
    void setupView();
    void setupTitleLabel();
    void setupTableView();
    void setupButtons();
    void setupPopup();

    SPMultiSelectModelList m_dataArray;
    std::string m_titleText;
    std::optional<platform::Color> m_titleTextColor;
    std::optional<platform::Font> m_titleFont;
    std::optional<platform::Color> m_confirmButtonBackgroudColor;
    std::optional<platform::Color> m_confirmButtonTitleColor;
    std::optional<platform::Font> m_confirmButtonTitleFont;
    std::optional<platform::Color> m_cancelButtonBackgroudColor;
    std::optional<platform::Color> m_cancelButtonTitleColor;
    std::optional<platform::Font> m_cancelButtonTitleFont;
    std::optional<platform::Color> m_itemTitleColor;
    std::optional<platform::Font> m_itemTitleFont;
    SPPopupViewShowType m_popupShowType{SPPopupViewShowTypeNone};
    SPPopupViewDismissType m_popupDismissType{SPPopupViewDismissTypeNone};
    SPPopupViewMaskType m_popupMaskType{SPPopupViewMaskTypeNone};
    bool m_dismissOnBackgroundTouch{false};
    Block m_confirmBlock;
    Block m_cancleBlock;

    platform::WeakPtr<platform::TableView> m_tableView;
    platform::WeakPtr<platform::Button> m_confirmButton;
    platform::WeakPtr<platform::Button> m_cancelButton;
    platform::WeakPtr<platform::Label> m_titleLabel;
    platform::WeakPtr<platform::View> m_topSeparator;
    platform::WeakPtr<platform::View> m_bottomSeparator;
    platform::WeakPtr<SPPopupView> m_popupView;
    SPMultiSelectModelList m_AR;
};

} // namespace toolkit
