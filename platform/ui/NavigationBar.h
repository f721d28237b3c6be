// The bar at the top of a navigation controller, drawn in our own tree: the bar colour (reaching
// up under the status strip), the top controller's title (or title view) in the title text
// attributes, its left item (or a back button when there is a controller to go back to) and its
// right item. Owned by its navigation controller's view. Main thread only.
#pragma once

#include "platform/ui/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

#include <functional>
#include <optional>

namespace platform {

class NavigationBar : public View {
public:
    static constexpr double barHeight = 44;

    NavigationBar();

    std::string_view className() const override { return "NavigationBar"; }

    const std::optional<Color>& barTintColor() const { return m_barTintColor; }
    void setBarTintColor(std::optional<Color>);
    const TextAttributes& titleTextAttributes() const { return m_titleTextAttributes; }
    void setTitleTextAttributes(TextAttributes);

    // Shows an item: its views are lent into the bar, the previous item's taken back. The back
    // button shows when asked for and the item has no left item of its own.
    void showItem(NavigationItem*, bool showsBackButton, std::function<void()> backAction);
    NavigationItem* topItem() const { return m_item.get(); }

    // The height of the strip above the bar's 44 points (the status bar's).
    void setTopInset(double);
    double topInset() const { return m_topInset; }

    Label& titleLabel() { return *m_titleLabel; }
    Button& backButton() { return *m_backButton; }

    void layoutSubviews() override;

private:
    void refresh();
    void takeBackItemViews();

    std::optional<Color> m_barTintColor;
    TextAttributes m_titleTextAttributes;
    double m_topInset{0};
    WeakPtr<NavigationItem> m_item;
    bool m_showsBackButton{false};
    std::function<void()> m_backAction;
    Label* m_titleLabel{nullptr};
    Button* m_backButton{nullptr};
    Button* m_leftTitleButton{nullptr};
    Button* m_rightTitleButton{nullptr};
};

} // namespace platform
