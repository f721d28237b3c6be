/*
 * Lays out a navigation bar: a centred bold title label, a back button, two plain buttons standing
 * in for bar button items, and any custom views the shown NavigationItem lends. showItem takes
 * back the views lent for the previous item, holds the new item weakly, installs a change handler
 * that calls refresh, and refreshes. refresh lends the item's views again, sets texts, images and
 * which buttons are hidden, then asks for layout. layoutSubviews places one left and one right
 * view, centred vertically in the bar below m_topInset, and gives the title whatever width stays
 * centred between them.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/ui/NavigationItem.h"

#include <algorithm>

namespace platform {

namespace {
// Gap between the bar's edges and the side items, and between the side items and the title.
constexpr double itemSpacing = 8;
constexpr double titleFontSize = 17;
} // namespace

NavigationBar::NavigationBar()
{
    m_titleLabel = &addSubview(std::make_unique<Label>());
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setFont(Font::boldSystemFont(titleFontSize));
    m_backButton = &addSubview(std::make_unique<Button>(ButtonType::System));
    m_backButton->setTitle(std::string("Back"), ControlState::Normal);
    m_backButton->addTarget(
        *this,
        [this](Control&) {
            // A copy of the callback is called, so it still runs as a whole if it replaces
            // m_backAction, for example by showing another item.
            if (auto action = m_backAction)
                action();
        },
        ControlEvents::TouchUpInside);
    m_leftTitleButton = &addSubview(std::make_unique<Button>(ButtonType::System));
    m_rightTitleButton = &addSubview(std::make_unique<Button>(ButtonType::System));
    m_leftTitleButton->addTarget(
        *this,
        [this](Control&) {
            // The item is looked up at tap time, so the button acts for whatever item is shown
            // then, and does nothing when there is none.
            if (m_item && m_item->leftBarButtonItem())
                m_item->leftBarButtonItem()->performAction();
        },
        ControlEvents::TouchUpInside);
    m_rightTitleButton->addTarget(
        *this,
        [this](Control&) {
            if (m_item && m_item->rightBarButtonItem())
                m_item->rightBarButtonItem()->performAction();
        },
        ControlEvents::TouchUpInside);
    setBackgroundColor(Color::fromWhite(0.97));
}

void NavigationBar::setBarTintColor(std::optional<Color> color)
{
    m_barTintColor = color;
    // No tint restores the same 0.97 white the constructor sets.
    setBackgroundColor(color ? color : std::optional<Color>(Color::fromWhite(0.97)));
}

void NavigationBar::setTitleTextAttributes(TextAttributes attributes)
{
    m_titleTextAttributes = std::move(attributes);
    refresh();
}

void NavigationBar::setTopInset(double inset)
{
    // An unchanged inset asks for no layout.
    if (m_topInset == inset)
        return;
    m_topInset = inset;
    setNeedsLayout();
}

void NavigationBar::takeBackItemViews()
{
    if (!m_item)
        return;
    // The old item's handler is cleared first, so its later changes no longer refresh this bar;
    // then its title and custom views are taken back.
    m_item->setChangeHandler({});
    m_item->titleViewSlot().takeBack();
    if (auto* left = m_item->leftBarButtonItem())
        left->customViewSlot().takeBack();
    if (auto* right = m_item->rightBarButtonItem())
        right->customViewSlot().takeBack();
}

void NavigationBar::showItem(NavigationItem* item, bool showsBackButton, std::function<void()> backAction)
{
    takeBackItemViews();
    m_item = WeakPtr<NavigationItem>(item);
    m_showsBackButton = showsBackButton;
    m_backAction = std::move(backAction);
    if (m_item) {
        WeakPtr<NavigationBar> weakThis(this);
        // The handler holds the bar weakly, so a change after the bar is destroyed does nothing.
        m_item->setChangeHandler([weakThis] {
            if (auto* bar = weakThis.get())
                bar->refresh();
        });
    }
    refresh();
}

void NavigationBar::refresh()
{
    // Items may have been replaced: lend the current views again.
    if (m_item) {
        m_item->titleViewSlot().placeIn(*this);
        for (auto* item : {m_item->leftBarButtonItem(), m_item->rightBarButtonItem()}) {
            if (item && item->customView())
                item->customViewSlot().placeIn(*this);
        }
    }
    auto* left = m_item ? m_item->leftBarButtonItem() : nullptr;
    auto* right = m_item ? m_item->rightBarButtonItem() : nullptr;
    m_titleLabel->setText(m_item ? m_item->title() : std::string());
    m_titleLabel->setHidden(!m_item || m_item->titleView());
    if (m_titleTextAttributes.font)
        m_titleLabel->setFont(*m_titleTextAttributes.font);
    m_titleLabel->setTextColor(m_titleTextAttributes.foregroundColor.value_or(Color::blackColor()));
    // The back button gives way to any left item, plain or custom, and to an item that hides it.
    m_backButton->setHidden(!m_showsBackButton || left || (m_item && m_item->hidesBackButton()));
    auto configure = [](Button& button, BarButtonItem* item) {
        // A plain button shows only for an item without a custom view; a custom view is placed in
        // the bar in its place.
        bool plain = item && !item->customView();
        button.setHidden(!plain);
        if (!plain)
            return;
        button.setTitle(item->title().empty() ? std::nullopt : std::optional<std::string>(item->title()),
                        ControlState::Normal);
        button.setImage(item->image(), ControlState::Normal);
    };
    configure(*m_leftTitleButton, left);
    configure(*m_rightTitleButton, right);
    setNeedsLayout();
}

void NavigationBar::layoutSubviews()
{
    View::layoutSubviews();
    double width = bounds().width();
    double top = m_topInset;
    auto place = [&](View& view, bool leftSide) {
        Size size = view.frame().size;
        // A view with no size yet is measured within a third of the bar width and the bar height.
        if (size.width <= 0 || size.height <= 0)
            size = view.sizeThatFits({width / 3, barHeight});
        double x = leftSide ? itemSpacing : width - itemSpacing - size.width;
        view.setFrame({x, top + (barHeight - size.height) / 2, size.width, size.height});
        // Returns the edge facing the title: the right edge for a left view, the left edge for a
        // right view.
        return leftSide ? x + size.width : x;
    };
    double leftEdge = 0;
    double rightEdge = width;
    auto* left = m_item ? m_item->leftBarButtonItem() : nullptr;
    auto* right = m_item ? m_item->rightBarButtonItem() : nullptr;
    // One view per side: a custom view first, then the plain button, and on the left the back
    // button last.
    if (left && left->customView())
        leftEdge = place(*left->customView(), true);
    else if (!m_leftTitleButton->isHidden())
        leftEdge = place(*m_leftTitleButton, true);
    else if (!m_backButton->isHidden())
        leftEdge = place(*m_backButton, true);
    if (right && right->customView())
        rightEdge = place(*right->customView(), false);
    else if (!m_rightTitleButton->isHidden())
        rightEdge = place(*m_rightTitleButton, false);
    // The title stays centred in the bar, as wide as the items on both sides allow.
    double sideRoom = std::max(leftEdge, width - rightEdge) + itemSpacing;
    Rect titleFrame{sideRoom, top, std::max(0.0, width - 2 * sideRoom), barHeight};
    // A title view keeps its own size, centred across the whole width rather than between the side
    // items.
    if (View* titleView = m_item ? m_item->titleView() : nullptr) {
        Size size = titleView->frame().size;
        titleView->setFrame(
            {(width - size.width) / 2, top + (barHeight - size.height) / 2, size.width, size.height});
    }
    m_titleLabel->setFrame(titleFrame);
}

} // namespace platform
