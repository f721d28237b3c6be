/*
 * Builds the badge's four subviews and their auto-layout constraints once, in the constructor.
 * setAttribution then fills the label and icon view and replaces only the icon view's size
 * constraints, and initWithAttribution combines creation, filling and hiding. Horizontally, left
 * padding, label, right padding and icon view run edge to edge. Vertically, only the left padding
 * is pinned top and bottom, so it sets the badge height, and the other views are centred on it.
 */
#include "ads/native/DVANativeAdAttributionView.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/ImageView.h"

#include <algorithm>

namespace ads {

namespace {

using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::LayoutRelation;

// Turns off autoresizing-mask translation so that only explicit constraints place the subview. The
// superview owns the subview and hands back a reference.
template<typename T> T& addConstrainedSubview(platform::View& superview, std::unique_ptr<T> view)
{
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return superview.addSubview(std::move(view));
}

} // namespace

DVANativeAdAttributionView::DVANativeAdAttributionView(const platform::Rect& frame) : platform::View(frame)
{
    // Clipping makes the rounded corners cut off the subviews too.
    setClipsToBounds(true);
    layer().setCornerRadius(kCornerRadius);
    // These raw pointers point into subviews that this view owns.
    m_iconView = &addConstrainedSubview(*this, std::make_unique<DVAPushTransitionView>());
    m_textView = &addConstrainedSubview(*this, std::make_unique<platform::Label>());
    m_textPaddingLeft = &addConstrainedSubview(*this, std::make_unique<platform::View>());
    m_textPaddingRight = &addConstrainedSubview(*this, std::make_unique<platform::View>());

    std::map<std::string, platform::View*> views{{"_iconView", m_iconView},
                                                 {"_textView", m_textView},
                                                 {"_textPaddingLeft", m_textPaddingLeft},
                                                 {"_textPaddingRight", m_textPaddingRight}};
    std::vector<std::shared_ptr<LayoutConstraint>> constraints;
    // The V format pins only the left padding top to bottom, so the badge's height follows that
    // padding's height.
    for (const char* format :
         {"H:|[_textPaddingLeft][_textView][_textPaddingRight][_iconView]|", "V:|[_textPaddingLeft]|"}) {
        auto made = MUST(LayoutConstraint::constraintsWithVisualFormat(format, {}, views));
        constraints.insert(constraints.end(), made.begin(), made.end());
    }
    // As tall as the taller of text and icon.
    for (platform::View* view : std::initializer_list<platform::View*>{m_textView, m_iconView}) {
        // Keeps the left padding, and so the badge, at least as tall as both the label and the
        // icon view.
        constraints.push_back(MUST(LayoutConstraint::create(*m_textPaddingLeft, LayoutAttribute::Height,
                                                            LayoutRelation::GreaterThanOrEqual, view,
                                                            LayoutAttribute::Height)));
    }
    for (platform::View* view :
         std::initializer_list<platform::View*>{m_textView, m_textPaddingRight, m_iconView}) {
        // Centring on the left padding places the shorter of text and icon on the same centre line
        // as the taller.
        constraints.push_back(
            MUST(LayoutConstraint::create(*view, LayoutAttribute::CenterY, LayoutRelation::Equal,
                                          m_textPaddingLeft, LayoutAttribute::CenterY)));
    }
    for (platform::View* padding : {m_textPaddingLeft, m_textPaddingRight}) {
        // Each padding is 0.37 times the label height wide; a 13.5-point-tall label, for example,
        // gets about 5-point paddings.
        constraints.push_back(
            MUST(LayoutConstraint::create(*padding, LayoutAttribute::Width, LayoutRelation::Equal, m_textView,
                                          LayoutAttribute::Height, 0.37)));
    }
    MUST(addConstraints(constraints));
}

std::unique_ptr<DVANativeAdAttributionView>
DVANativeAdAttributionView::initWithAttribution(const DVANativeAdAttribution& attribution)
{
    auto view = std::make_unique<DVANativeAdAttributionView>();
    view->setAttribution(attribution);
    // Hidden when there are no icons and the text is absent or empty. This is decided only here;
    // setAttribution never changes it.
    view->setHidden(attribution.icons().empty() && attribution.text().value_or("").empty());
    return view;
}

void DVANativeAdAttributionView::setAttribution(const DVANativeAdAttribution& attribution)
{
    MAIN_THREAD_ONLY();
    // Ad text is shown as it is: a label never reads markup.
    m_textView->setText(attribution.text().value_or(""));
    m_textView->setFont(attribution.font());
    m_textView->setTextColor(attribution.textColor());
    setBackgroundColor(attribution.backgroundColor());

    double largestWidth = 0;
    double largestHeight = 0;
    std::vector<std::unique_ptr<platform::View>> iconViews;
    for (const auto& icon : attribution.icons()) {
        // Icons without an image get no view and do not affect the size.
        if (!icon->image())
            continue;
        platform::Size size = icon->image()->size();
        largestWidth = std::max(largestWidth, size.width);
        largestHeight = std::max(largestHeight, size.height);
        iconViews.push_back(std::make_unique<platform::ImageView>(icon->image()));
    }
    m_iconView->setAnimationDuration(attribution.iconAnimationDuration());
    m_iconView->setPresentationDuration(attribution.iconPresentationDuration());
    m_iconView->setViews(std::move(iconViews));

    // Removes the previous width and height constraints so repeated calls do not stack conflicting
    // sizes; on the first call the list is empty.
    m_iconView->removeConstraints(m_dynamicConstraints);
    // With no usable icon, the icon view is 0 by 0 and takes no width in the row.
    m_dynamicConstraints = {
        MUST(LayoutConstraint::createConstant(*m_iconView, LayoutAttribute::Width, LayoutRelation::Equal,
                                              largestWidth)),
        MUST(LayoutConstraint::createConstant(*m_iconView, LayoutAttribute::Height, LayoutRelation::Equal,
                                              largestHeight)),
    };
    MUST(m_iconView->addConstraints(m_dynamicConstraints));
}

} // namespace ads
