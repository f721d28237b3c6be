/*
 * Builds the multi-select panel on first view access and then drives it. viewDidLoad runs the
 * set-up steps in a fixed order, and each later step pins its layout to a view stored by an
 * earlier one. The table callbacks read m_dataArray. A row tap flips its model and appends it to
 * m_AR; confirm reports the ticked models and clears m_AR, while cancel replays m_AR to undo.
 * show() puts the panel in a fresh popup each time. Subviews are reached through weak pointers,
 * and each styling setter stores its value and pushes it to the live subview when there is one.
 */
#include "toolkit/multiselect/SPMultiSelectViewController.h"

#include "platform/runloop/MainThread.h"
#include "toolkit/layout/LYTAdditions.h"
#include "toolkit/multiselect/SPMultiSelectTableViewCell.h"
#include "toolkit/popup/SPPopupView.h"

namespace toolkit {

using platform::Color;
using platform::View;

namespace {

// The same identifier registers the cell class in setupTableView and dequeues cells in
// tableViewCellForRowAtIndexPath, so the two uses must stay equal.
constexpr const char* reuseIdentifier = "multiTableViewCell";

// Used for both 0.5-point separators.
Color separatorGrey()
{
    return Color::fromRGB255(220, 220, 220);
}

} // namespace

SPMultiSelectViewController::~SPMultiSelectViewController()
{
    // The panel ends with the controller, not inside whichever popup last held it.
    takeViewBack();
    // The weak pointer is empty if the popup is already gone; only the latest popup is held here,
    // because show() releases each earlier one.
    if (SPPopupView* popup = m_popupView.get())
        SPPopupView::releasePopup(*popup);
}

SPPopupView* SPMultiSelectViewController::popupView() const
{
    MAIN_THREAD_ONLY();
    return m_popupView.get();
}

void SPMultiSelectViewController::setTitleFont(const platform::Font& font)
{
    MAIN_THREAD_ONLY();
    // The same pattern holds for every styling setter below. Comparing the optional with a value
    // is equal only when it is set and the same, so the first call always stores; an unchanged
    // value skips the redundant subview update.
    if (font == m_titleFont)
        return;
    m_titleFont = font;
    // Before set-up the label pointer is null, so the value is only stored, for set-up's value_or
    // to read.
    if (auto* label = m_titleLabel.get())
        label->setFont(font);
}

void SPMultiSelectViewController::setTitleTextColor(const Color& color)
{
    MAIN_THREAD_ONLY();
    if (color == m_titleTextColor)
        return;
    m_titleTextColor = color;
    if (auto* label = m_titleLabel.get())
        label->setTextColor(color);
}

void SPMultiSelectViewController::setConfirmButtonBackgroudColor(const Color& color)
{
    MAIN_THREAD_ONLY();
    if (color == m_confirmButtonBackgroudColor)
        return;
    m_confirmButtonBackgroudColor = color;
    if (auto* button = m_confirmButton.get())
        button->setBackgroundColor(color);
}

void SPMultiSelectViewController::setConfirmButtonTitleColor(const Color& color)
{
    MAIN_THREAD_ONLY();
    if (color == m_confirmButtonTitleColor)
        return;
    m_confirmButtonTitleColor = color;
    if (auto* button = m_confirmButton.get())
        button->setTitleColor(color, platform::ControlState::Normal);
}

void SPMultiSelectViewController::setConfirmButtonTitleFont(const platform::Font& font)
{
    MAIN_THREAD_ONLY();
    if (font == m_confirmButtonTitleFont)
        return;
    m_confirmButtonTitleFont = font;
    if (auto* button = m_confirmButton.get())
        button->titleLabel().setFont(font);
}

void SPMultiSelectViewController::setCancelButtonBackgroudColor(const Color& color)
{
    MAIN_THREAD_ONLY();
    if (color == m_cancelButtonBackgroudColor)
        return;
    m_cancelButtonBackgroudColor = color;
    if (auto* button = m_cancelButton.get())
        button->setBackgroundColor(color);
}

void SPMultiSelectViewController::setCancelButtonTitleColor(const Color& color)
{
    MAIN_THREAD_ONLY();
    if (color == m_cancelButtonTitleColor)
        return;
    m_cancelButtonTitleColor = color;
    if (auto* button = m_cancelButton.get())
        button->setTitleColor(color, platform::ControlState::Normal);
}

void SPMultiSelectViewController::setCancelButtonTitleFont(const platform::Font& font)
{
    MAIN_THREAD_ONLY();
    if (font == m_cancelButtonTitleFont)
        return;
    m_cancelButtonTitleFont = font;
    if (auto* button = m_cancelButton.get())
        button->titleLabel().setFont(font);
}

void SPMultiSelectViewController::viewDidLoad()
{
    MAIN_THREAD_ONLY();
    ViewController::viewDidLoad();
    setupUI();
    // Starts set-up with no recorded taps.
    m_AR.clear();
}

void SPMultiSelectViewController::setupUI()
{
    // The order matters: the title step stores m_topSeparator, which the table step dereferences;
    // the table step stores m_tableView, which the button step dereferences; setupPopup runs last
    // and overwrites any popup types set before the view existed.
    setupView();
    setupTitleLabel();
    setupTableView();
    setupButtons();
    setupPopup();
}

void SPMultiSelectViewController::setupView()
{
    View& root = view();
    // Clipping keeps the subviews inside the rounded corners.
    root.layer().setCornerRadius(5);
    root.setClipsToBounds(true);
    root.setBackgroundColor(Color::whiteColor());
}

void SPMultiSelectViewController::setupTitleLabel()
{
    View& root = view();
    auto& label = root.addSubview(std::make_unique<platform::Label>());
    // With nothing set by the caller, the title is black, system 15.
    label.setTextColor(m_titleTextColor.value_or(Color::blackColor()));
    label.setFont(m_titleFont.value_or(platform::Font::systemFont(15)));
    // The title text is read only here, so a later setTitleText does not reach the label.
    label.setText(m_titleText);
    label.setTextAlignment(platform::TextAlignment::Center);
    lyt_makeConstraints(label, [&](LYTConstraintMaker& make) {
        make.left().equalTo(root);
        make.right().equalTo(root);
        // The title sits 15 below the panel top; the separator below sits 10 under the title and
        // is 0.5 tall.
        make.top().equalTo(root).offset(15);
    });
    m_titleLabel = &label;

    auto& separator = root.addSubview(std::make_unique<View>());
    separator.setBackgroundColor(separatorGrey());
    lyt_makeConstraints(separator, [&](LYTConstraintMaker& make) {
        make.left().equalTo(root);
        make.right().equalTo(root);
        make.top().equalTo(lyt_bottom(label)).offset(10);
        make.height().equalTo(0.5);
    });
    m_topSeparator = &separator;
}

void SPMultiSelectViewController::setupTableView()
{
    View& root = view();
    auto& table = root.addSubview(std::make_unique<platform::TableView>());
    table.setRowHeight(50);
    table.setTableFooterView(std::make_unique<View>());
    table.registerClass<SPMultiSelectTableViewCell>(reuseIdentifier);
    table.setDataSource(this);
    table.setDelegate(this);
    // Requires setupTitleLabel to have run first; otherwise this dereferences null.
    View& top = *m_topSeparator.get();
    lyt_makeConstraints(table, [&](LYTConstraintMaker& make) {
        make.left().equalTo(root);
        make.right().equalTo(root);
        // The table has no bottom or height constraint; its height comes from the button holder,
        // whose top is 25 below the table and whose bottom is 20 above the panel's bottom, so the
        // table fills what remains.
        make.top().equalTo(lyt_bottom(top));
    });
    m_tableView = &table;

    auto& separator = root.addSubview(std::make_unique<View>());
    separator.setBackgroundColor(separatorGrey());
    lyt_makeConstraints(separator, [&](LYTConstraintMaker& make) {
        make.left().equalTo(root);
        make.right().equalTo(root);
        // Lies inside the 25-point gap between the table and the buttons.
        make.top().equalTo(lyt_bottom(table)).offset(10);
        make.height().equalTo(0.5);
    });
    m_bottomSeparator = &separator;
}

void SPMultiSelectViewController::setupButtons()
{
    View& root = view();
    platform::TableView& table = *m_tableView.get();
    auto& holder = root.addSubview(std::make_unique<View>());
    holder.setBackgroundColor(Color::clearColor());
    lyt_makeConstraints(holder, [&](LYTConstraintMaker& make) {
        make.left().equalTo(root).offset(20);
        make.right().equalTo(root).offset(-20);
        make.bottom().equalTo(root).offset(-20);
        // Insets of 20 at the left, right and bottom: on a 280-wide panel the holder spans x 20 to
        // 260.
        make.top().equalTo(lyt_bottom(table)).offset(25);
    });

    auto makeButton = [&](const std::string& title, const Color& background,
                          void (SPMultiSelectViewController::*action)()) -> platform::Button& {
        auto& button = holder.addSubview(std::make_unique<platform::Button>(platform::ButtonType::Custom));
        button.setBackgroundColor(background);
        button.layer().setCornerRadius(5);
        button.titleLabel().setFont(platform::Font::boldSystemFont(16));
        // On a 320-point screen each button gets about 105 points, less than its title and insets
        // want: the title shrinks a little rather than lose letters.
        button.titleLabel().setAdjustsFontSizeToFitWidth(true);
        button.titleLabel().setMinimumScaleFactor(0.75);
        // Insets are 10 at the top and bottom and 30 at the sides.
        button.setContentEdgeInsets({10, 30, 10, 30});
        // The weak capture makes a tap that arrives after the controller has ended do nothing.
        platform::WeakPtr<SPMultiSelectViewController> weakThis(this);
        button.addTarget(
            *this,
            [weakThis, action](platform::Control&) {
                if (auto* controller = weakThis.get())
                    (controller->*action)();
            },
            platform::ControlEvents::TouchUpInside);
        button.setTitle(title, platform::ControlState::Normal);
        return button;
    };

    // Purple by default when the caller set no colour before set-up.
    auto& confirm =
        makeButton("Select", m_confirmButtonBackgroudColor.value_or(Color::fromRGB255(128, 0, 128)),
                   &SPMultiSelectViewController::confirmButtonTapped);
    lyt_makeConstraints(confirm, [&](LYTConstraintMaker& make) {
        make.left().equalTo(holder);
        make.top().equalTo(holder);
        make.bottom().equalTo(holder);
    });
    m_confirmButton = &confirm;

    auto& cancel =
        makeButton("Cancel", m_cancelButtonBackgroudColor.value_or(Color::fromRGB255(170, 170, 170)),
                   &SPMultiSelectViewController::cancelButtonTapped);
    lyt_makeConstraints(cancel, [&](LYTConstraintMaker& make) {
        make.right().equalTo(holder);
        make.top().equalTo(holder);
        make.bottom().equalTo(holder);
        // Equal widths with a gap of at least 5: in a 216-wide holder (280 minus 2×20), each
        // button is (216−5)/2 = 105.5 wide when the gap is exactly 5.
        make.width().equalTo(confirm);
        make.left().greaterThanOrEqualTo(lyt_right(confirm)).offset(5);
    });
    m_cancelButton = &cancel;
}

void SPMultiSelectViewController::setupPopup()
{
    // Overwrites any popup values the caller set before the first view access.
    m_popupShowType = SPPopupViewShowTypeFadeIn;
    m_popupDismissType = SPPopupViewDismissTypeFadeOut;
    m_popupMaskType = SPPopupViewMaskTypeDimmed;
}

void SPMultiSelectViewController::show()
{
    MAIN_THREAD_ONLY();
    // view() builds the panel if it does not exist yet.
    View& panel = view();
    SPPopupView& popup = SPPopupView::popupWithContentViewShowTypeDismissTypeMaskTypeDismissOnBackgroundTouch(
        panel, m_popupShowType, m_popupDismissType, m_popupMaskType, m_dismissOnBackgroundTouch);
    // The panel moves into the new popup's container before the previous popup is let go, so it
    // never dies with it.
    placeViewIn(popup.containerView(), panel.frame());
    // The previous popup is released only when the factory returned a different one, so a reused
    // popup is not let go.
    if (SPPopupView* previous = m_popupView.get(); previous && previous != &popup)
        SPPopupView::releasePopup(*previous);
    // Kept for the buttons' dismiss calls and for the destructor.
    m_popupView = &popup;
    popup.show();
}

void SPMultiSelectViewController::reloadTable()
{
    MAIN_THREAD_ONLY();
    if (auto* table = m_tableView.get())
        table->reloadData();
}

int SPMultiSelectViewController::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    MAIN_THREAD_ONLY();
    return static_cast<int>(m_dataArray.size());
}

platform::TableViewCell*
SPMultiSelectViewController::tableViewCellForRowAtIndexPath(platform::TableView& table,
                                                            const platform::IndexPath& indexPath)
{
    MAIN_THREAD_ONLY();
    auto* cell = dynamic_cast<SPMultiSelectTableViewCell*>(
        table.dequeueReusableCellWithIdentifier(reuseIdentifier, indexPath));
    // A null cell is returned as is; for a row outside the list, the dequeued cell is returned
    // without being configured.
    if (!cell || indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= m_dataArray.size())
        return cell;
    // There is no row highlight; the check image is the only sign of a tick.
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    const SPMultiSelectModel& model = *m_dataArray[static_cast<std::size_t>(indexPath.row)];
    // Passed as optionals, so the cell gets none when the caller set none.
    cell->setTitleTextColor(m_itemTitleColor);
    cell->setTitleFont(m_itemTitleFont);
    cell->setTitle(model.title());
    // Every field is set on each call, so a reused cell does not keep the previous row's tick.
    cell->setSelectedImageHidden(!model.isSelected());
    return cell;
}

void SPMultiSelectViewController::tableViewDidSelectRowAtIndexPath(platform::TableView& table,
                                                                   const platform::IndexPath& indexPath)
{
    MAIN_THREAD_ONLY();
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= m_dataArray.size())
        return;
    auto& model = m_dataArray[static_cast<std::size_t>(indexPath.row)];
    // For example, row 2 unticked becomes ticked, and a second tap unticks it again.
    model->setIsSelected(!model->isSelected());
    // Duplicates are kept: a row tapped twice appears twice, and cancel flips it twice, which
    // leaves it unchanged.
    m_AR.push_back(model);
    // Only the tapped row is redrawn.
    table.reloadRowsAtIndexPaths({indexPath});
}

void SPMultiSelectViewController::confirmButtonTapped()
{
    MAIN_THREAD_ONLY();
    // The dismissal starts before the report; the list is built afterwards from the models'
    // current ticks.
    if (SPPopupView* popup = m_popupView.get())
        popup->dismiss(true);
    SPMultiSelectModelList selected;
    // Walks the list in list order, not tap order: taps on rows 3 and then 1, with row 0 already
    // ticked, give 0, 1, 3.
    for (auto& model : m_dataArray) {
        if (model->isSelected())
            selected.push_back(model);
    }
    // Clearing the taps makes the ticks final, so a later Cancel has nothing to undo.
    m_AR.clear();
    // Called even when the list is empty; with no block set, nothing is reported.
    if (m_confirmBlock)
        m_confirmBlock(selected);
}

void SPMultiSelectViewController::cancelButtonTapped()
{
    MAIN_THREAD_ONLY();
    if (!m_AR.empty()) {
        // Flipping every tap back, in order, restores the ticks of the last confirm or cancel.
        for (auto& model : m_AR)
            model->setIsSelected(!model->isSelected());
        // The table is redrawn only when something was flipped.
        reloadTable();
    }
    m_AR.clear();
    // Dismisses even when no tap was undone.
    if (SPPopupView* popup = m_popupView.get())
        popup->dismiss(true);
}

} // namespace toolkit
