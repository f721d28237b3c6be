/*
 * Builds and installs layout constraints through a constraint maker in three modes (make, update,
 * remake), for one view or a list of views, and gives attributes for a view's safe-area guide and
 * a controller's top and bottom layout guides. The list forms run the single-view form on each
 * non-null view and join what it installed. The distribute functions find the views' closest
 * common superview and chain constraints along one axis, either with fixed gaps and equal lengths
 * or with fixed lengths and equal gaps.
 */
#include "toolkit/layout/LYTAdditions.h"

#include "platform/ui/ViewController.h"
#include "toolkit/layout/LYTViewState.h"

namespace toolkit {

using platform::LayoutAttribute;
using platform::View;

namespace {

LYTConstraintList makeWith(View& view, const LYTConstraintMakerBlock& block, bool updateExisting,
                           bool removeExisting)
{
    // This is turned off before anything is added, so the view's autoresizing mask is not turned
    // into constraints alongside the new ones. With a null block the maker installs with nothing
    // added.
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    auto maker = LYTConstraintMaker::create(view);
    maker->setUpdateExisting(updateExisting);
    maker->setRemoveExisting(removeExisting);
    if (block)
        block(*maker);
    return maker->install();
}

LYTConstraintList eachView(const std::vector<View*>& views, const LYTConstraintMakerBlock& block,
                           LYTConstraintList (*operation)(View&, const LYTConstraintMakerBlock&))
{
    // Null entries are skipped; the result holds each installed constraint in view order and is
    // empty when the list is empty or all null.
    LYTConstraintList all;
    for (View* view : views) {
        if (!view)
            continue;
        auto installed = operation(*view, block);
        all.insert(all.end(), installed.begin(), installed.end());
    }
    return all;
}

LYTViewAttribute guideAttribute(platform::ViewController& controller, platform::LayoutGuide& guide,
                                LayoutAttribute attribute)
{
    // A guide attribute carries the controller's root view as well as the guide.
    return LYTViewAttribute(controller.view(), guide, attribute);
}

// The attributes that a distribution along the axis uses.
struct AxisAttributes {
    LayoutAttribute lead;
    LayoutAttribute tail;
    LayoutAttribute length;
};

AxisAttributes attributesFor(platform::LayoutAxis axis)
{
    // Any axis other than Horizontal is laid out as vertical.
    if (axis == platform::LayoutAxis::Horizontal)
        return {LayoutAttribute::Left, LayoutAttribute::Right, LayoutAttribute::Width};
    return {LayoutAttribute::Top, LayoutAttribute::Bottom, LayoutAttribute::Height};
}

// Relating to a missing common superview gives the constraint no second side, so it relates to
// the view's own superview with the same offset and multiplier.
LYTValue sideOf(View* superview, LayoutAttribute attribute)
{
    if (!superview)
        return {};
    return lyt_attribute(*superview, attribute);
}

} // namespace

LYTConstraintList lyt_makeConstraints(View& view, const LYTConstraintMakerBlock& block)
{
    // The three modes differ only in the flags passed: make sets neither, update sets
    // updateExisting, and remake sets removeExisting.
    return makeWith(view, block, false, false);
}

LYTConstraintList lyt_updateConstraints(View& view, const LYTConstraintMakerBlock& block)
{
    return makeWith(view, block, true, false);
}

LYTConstraintList lyt_remakeConstraints(View& view, const LYTConstraintMakerBlock& block)
{
    return makeWith(view, block, false, true);
}

LYTViewAttribute lyt_attribute(View& view, LayoutAttribute attribute)
{
    return LYTViewAttribute(view, attribute);
}

LYTViewAttribute lyt_safeAreaLayoutGuide(View& view)
{
    // The plain safe-area attribute is the guide's Bottom edge, the same as
    // lyt_safeAreaLayoutGuideBottom.
    return LYTViewAttribute(view, view.safeAreaLayoutGuide(), LayoutAttribute::Bottom);
}

LYTViewAttribute lyt_safeAreaLayoutGuideTop(View& view)
{
    return LYTViewAttribute(view, view.safeAreaLayoutGuide(), LayoutAttribute::Top);
}

LYTViewAttribute lyt_safeAreaLayoutGuideBottom(View& view)
{
    return LYTViewAttribute(view, view.safeAreaLayoutGuide(), LayoutAttribute::Bottom);
}

LYTViewAttribute lyt_safeAreaLayoutGuideLeft(View& view)
{
    return LYTViewAttribute(view, view.safeAreaLayoutGuide(), LayoutAttribute::Left);
}

LYTViewAttribute lyt_safeAreaLayoutGuideRight(View& view)
{
    return LYTViewAttribute(view, view.safeAreaLayoutGuide(), LayoutAttribute::Right);
}

LYTViewAttribute lyt_topLayoutGuide(platform::ViewController& controller)
{
    // The plain top-guide attribute is the guide's Bottom edge, while the plain bottom-guide
    // attribute below is its Top edge.
    return guideAttribute(controller, controller.topLayoutGuide(), LayoutAttribute::Bottom);
}

LYTViewAttribute lyt_topLayoutGuideTop(platform::ViewController& controller)
{
    return guideAttribute(controller, controller.topLayoutGuide(), LayoutAttribute::Top);
}

LYTViewAttribute lyt_topLayoutGuideBottom(platform::ViewController& controller)
{
    return guideAttribute(controller, controller.topLayoutGuide(), LayoutAttribute::Bottom);
}

LYTViewAttribute lyt_bottomLayoutGuide(platform::ViewController& controller)
{
    return guideAttribute(controller, controller.bottomLayoutGuide(), LayoutAttribute::Top);
}

LYTViewAttribute lyt_bottomLayoutGuideTop(platform::ViewController& controller)
{
    return guideAttribute(controller, controller.bottomLayoutGuide(), LayoutAttribute::Top);
}

LYTViewAttribute lyt_bottomLayoutGuideBottom(platform::ViewController& controller)
{
    return guideAttribute(controller, controller.bottomLayoutGuide(), LayoutAttribute::Bottom);
}

LYTConstraintList lyt_makeConstraints(const std::vector<View*>& views, const LYTConstraintMakerBlock& block)
{
    // Taking the address of the single-view overload picks it by the function-pointer type
    // eachView expects.
    return eachView(views, block, &lyt_makeConstraints);
}

LYTConstraintList lyt_updateConstraints(const std::vector<View*>& views, const LYTConstraintMakerBlock& block)
{
    return eachView(views, block, &lyt_updateConstraints);
}

LYTConstraintList lyt_remakeConstraints(const std::vector<View*>& views, const LYTConstraintMakerBlock& block)
{
    return eachView(views, block, &lyt_remakeConstraints);
}

View* lyt_commonSuperviewOfViews(const std::vector<View*>& views)
{
    // The first non-null view starts as the candidate, and each later view narrows it to its
    // closest common superview with that view. One non-null view yields that view itself; an empty
    // or all-null list yields null. Example: siblings A and B under S give candidate A, then S.
    View* candidate = nullptr;
    bool first = true;
    for (View* view : views) {
        if (!view)
            continue;
        if (first) {
            candidate = view;
            first = false;
            continue;
        }
        // Once two views share no superview, no later view can give them one, so the search stops
        // early.
        if (!candidate)
            return nullptr;
        candidate = lyt_closestCommonSuperview(*view, candidate);
    }
    return candidate;
}

void lyt_distributeViewsAlongAxisWithFixedSpacingLeadSpacingTailSpacing(const std::vector<View*>& views,
                                                                        platform::LayoutAxis axis,
                                                                        double spacing, double leadSpacing,
                                                                        double tailSpacing)
{
    // Fewer than two entries installs nothing.
    if (views.size() < 2)
        return;
    // This is null when the views share no superview, and sideOf then gives the edge pins no
    // second side.
    View* superview = lyt_commonSuperviewOfViews(views);
    AxisAttributes sides = attributesFor(axis);
    // This holds the last non-null view placed, so the chain passes over null entries.
    View* previous = nullptr;
    for (std::size_t index = 0; index < views.size(); ++index) {
        View* view = views[index];
        if (!view)
            continue;
        bool isLast = index + 1 == views.size();
        // Worked: spacing 10, lead and tail spacing 5, three views. The first starts at the
        // superview's lead + 5. The second and third match the previous view's length and start 10
        // past its tail. Only the last pins its tail at the superview's tail − 5, and that fixes
        // the shared length.
        lyt_makeConstraints(*view, [&](LYTConstraintMaker& make) {
            if (!previous) {
                make.addConstraintWithLayoutAttribute(sides.lead)
                    .equalTo(sideOf(superview, sides.lead))
                    .offset(leadSpacing);
                return;
            }
            make.addConstraintWithLayoutAttribute(sides.length)
                .equalTo(lyt_attribute(*previous, sides.length));
            make.addConstraintWithLayoutAttribute(sides.lead)
                .equalTo(lyt_attribute(*previous, sides.tail))
                .offset(spacing);
            if (isLast)
                make.addConstraintWithLayoutAttribute(sides.tail)
                    .equalTo(sideOf(superview, sides.tail))
                    .offset(-tailSpacing);
        });
        previous = view;
    }
}

void lyt_distributeViewsAlongAxisWithFixedItemLengthLeadSpacingTailSpacing(const std::vector<View*>& views,
                                                                           platform::LayoutAxis axis,
                                                                           double itemLength,
                                                                           double leadSpacing,
                                                                           double tailSpacing)
{
    if (views.size() < 2)
        return;
    View* superview = lyt_commonSuperviewOfViews(views);
    AxisAttributes sides = attributesFor(axis);
    // This is the entry count minus one, held as a double so the fraction below is not integer
    // division.
    double lastIndex = static_cast<double>(views.size() - 1);
    for (std::size_t index = 0; index < views.size(); ++index) {
        View* view = views[index];
        if (!view)
            continue;
        lyt_makeConstraints(*view, [&](LYTConstraintMaker& make) {
            make.addConstraintWithLayoutAttribute(sides.length).equalTo(itemLength);
            // The tests use list position, so the lead pin goes to entry 0 and the tail pin to the
            // last entry.
            if (index == 0) {
                make.addConstraintWithLayoutAttribute(sides.lead)
                    .equalTo(sideOf(superview, sides.lead))
                    .offset(leadSpacing);
            } else if (index + 1 < views.size()) {
                // Trailing edges on a straight line from the first view's (lead + length) to the
                // superview's tail, so the gaps come out equal.
                double fraction = static_cast<double>(index) / lastIndex;
                // Worked, with the superview's lead at 0 and width 300, three views, itemLength
                // 40, lead and tail spacing 10: at index 1 the fraction is 0.5 and the offset is
                // 25 − 5 = 20, so the tail sits at 170. The views then span 10–50, 130–170 and
                // 250–290, leaving gaps of 80 and 80.
                double offset = (1 - fraction) * (itemLength + leadSpacing) -
                                static_cast<double>(index) * tailSpacing / lastIndex;
                make.addConstraintWithLayoutAttribute(sides.tail)
                    .equalTo(sideOf(superview, sides.tail))
                    .multipliedBy(fraction)
                    .offset(offset);
            } else {
                // The last entry's tail sits tailSpacing inside the superview's tail, hence the
                // negative offset.
                make.addConstraintWithLayoutAttribute(sides.tail)
                    .equalTo(sideOf(superview, sides.tail))
                    .offset(-tailSpacing);
            }
        });
    }
}

} // namespace toolkit
