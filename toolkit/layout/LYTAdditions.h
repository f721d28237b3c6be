// The layout language's entry points on views, lists of views and view controllers:
//   lyt_makeConstraints(label, [&](LYTConstraintMaker& make) {
//       make.left().equalTo(container).offset(15);
//       make.top().equalTo(lyt_bottom(title)).offset(10);
//   });
// plus the attribute getters that name a side of another view, and the even distribution of a row
// or column of views. Main thread only.
#pragma once

#include "platform/ui/View.h"
#include "toolkit/layout/LYTConstraintMaker.h"
#include "toolkit/layout/LYTViewAttribute.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {
class ViewController;
}

namespace toolkit {

using LYTConstraintMakerBlock = std::function<void(LYTConstraintMaker&)>;
using LYTConstraintList = std::vector<std::shared_ptr<LYTConstraint>>;

// Each turns off the view's autoresizing translation, runs the block with a maker and installs
// what it made: plainly; updating the constants of matching installed constraints; or after
// uninstalling every constraint the language installed for the view.
LYTConstraintList lyt_makeConstraints(platform::View&, const LYTConstraintMakerBlock&);
LYTConstraintList lyt_updateConstraints(platform::View&, const LYTConstraintMakerBlock&);
LYTConstraintList lyt_remakeConstraints(platform::View&, const LYTConstraintMakerBlock&);

LYTViewAttribute lyt_attribute(platform::View&, platform::LayoutAttribute);
inline LYTViewAttribute lyt_left(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::Left);
}
inline LYTViewAttribute lyt_right(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::Right);
}
inline LYTViewAttribute lyt_top(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::Top);
}
inline LYTViewAttribute lyt_bottom(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::Bottom);
}
inline LYTViewAttribute lyt_leading(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::Leading);
}
inline LYTViewAttribute lyt_trailing(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::Trailing);
}
inline LYTViewAttribute lyt_width(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::Width);
}
inline LYTViewAttribute lyt_height(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::Height);
}
inline LYTViewAttribute lyt_centerX(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::CenterX);
}
inline LYTViewAttribute lyt_centerY(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::CenterY);
}
inline LYTViewAttribute lyt_baseline(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::Baseline);
}
inline LYTViewAttribute lyt_firstBaseline(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::FirstBaseline);
}
inline LYTViewAttribute lyt_lastBaseline(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::LastBaseline);
}
inline LYTViewAttribute lyt_leftMargin(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::LeftMargin);
}
inline LYTViewAttribute lyt_rightMargin(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::RightMargin);
}
inline LYTViewAttribute lyt_topMargin(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::TopMargin);
}
inline LYTViewAttribute lyt_bottomMargin(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::BottomMargin);
}
inline LYTViewAttribute lyt_leadingMargin(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::LeadingMargin);
}
inline LYTViewAttribute lyt_trailingMargin(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::TrailingMargin);
}
inline LYTViewAttribute lyt_centerXWithinMargins(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::CenterXWithinMargins);
}
inline LYTViewAttribute lyt_centerYWithinMargins(platform::View& view)
{
    return lyt_attribute(view, platform::LayoutAttribute::CenterYWithinMargins);
}

// The view's safe-area layout guide (the bare getter names its bottom).
LYTViewAttribute lyt_safeAreaLayoutGuide(platform::View&);
LYTViewAttribute lyt_safeAreaLayoutGuideTop(platform::View&);
LYTViewAttribute lyt_safeAreaLayoutGuideBottom(platform::View&);
LYTViewAttribute lyt_safeAreaLayoutGuideLeft(platform::View&);
LYTViewAttribute lyt_safeAreaLayoutGuideRight(platform::View&);

// A controller's layout guides, on the controller's view.
LYTViewAttribute lyt_topLayoutGuide(platform::ViewController&);
LYTViewAttribute lyt_topLayoutGuideTop(platform::ViewController&);
LYTViewAttribute lyt_topLayoutGuideBottom(platform::ViewController&);
LYTViewAttribute lyt_bottomLayoutGuide(platform::ViewController&);
LYTViewAttribute lyt_bottomLayoutGuideTop(platform::ViewController&);
LYTViewAttribute lyt_bottomLayoutGuideBottom(platform::ViewController&);

// The same operation on every view in order; the installed constraints concatenated.
LYTConstraintList lyt_makeConstraints(const std::vector<platform::View*>&, const LYTConstraintMakerBlock&);
LYTConstraintList lyt_updateConstraints(const std::vector<platform::View*>&, const LYTConstraintMakerBlock&);
LYTConstraintList lyt_remakeConstraints(const std::vector<platform::View*>&, const LYTConstraintMakerBlock&);

// Fixed gaps between the views, which share one length set by the room between lead and tail.
void lyt_distributeViewsAlongAxisWithFixedSpacingLeadSpacingTailSpacing(const std::vector<platform::View*>&,
                                                                        platform::LayoutAxis, double spacing,
                                                                        double leadSpacing,
                                                                        double tailSpacing);
// Views of a fixed length with equal gaps between them.
void lyt_distributeViewsAlongAxisWithFixedItemLengthLeadSpacingTailSpacing(
    const std::vector<platform::View*>&, platform::LayoutAxis, double itemLength, double leadSpacing,
    double tailSpacing);

// The closest superview all the views share; null for no views or once two share none. Null
// entries are skipped.
platform::View* lyt_commonSuperviewOfViews(const std::vector<platform::View*>&);

} // namespace toolkit
