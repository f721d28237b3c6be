#include "ads/foundation/DVAViewConstraints.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/View.h"

#include <initializer_list>

namespace ads {

namespace {

void constrainEqualToSuperview(platform::View* view,
                               std::initializer_list<platform::LayoutAttribute> attributes)
{
    MAIN_THREAD_ONLY();
    if (!view || !view->superview())
        return;
    platform::View& superview = *view->superview();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    for (platform::LayoutAttribute attribute : attributes) {
        // The same attribute on a view and its superview always makes a valid constraint that the
        // superview may hold, so neither step can fail here.
        MUST(superview.addConstraint(MUST(platform::LayoutConstraint::create(
            *view, attribute, platform::LayoutRelation::Equal, &superview, attribute, 1.0, 0.0))));
    }
}

} // namespace

void DVACenterViewInSuperview(platform::View* view)
{
    constrainEqualToSuperview(view, {platform::LayoutAttribute::CenterX, platform::LayoutAttribute::CenterY});
}

void DVAMatchSizeOfSuperview(platform::View* view)
{
    constrainEqualToSuperview(view, {platform::LayoutAttribute::Width, platform::LayoutAttribute::Height});
}

void DVAConstrainViewToFillSuperview(platform::View* view)
{
    DVACenterViewInSuperview(view);
    DVAMatchSizeOfSuperview(view);
}

} // namespace ads
