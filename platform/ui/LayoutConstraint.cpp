/*
 * Checks and builds linear layout constraints, turns them into text, and installs or removes them
 * on views. validate() runs every rule on the raw arguments and, only if all pass, fills a
 * Parameters that the constructor copies; create() in the header joins the two. A live constraint
 * tells its installed view to re-solve through didChange() whenever its constant or priority
 * actually changes. setActive() picks the view to install on from the items' views, and
 * description() goes through one process-wide provider before falling back to
 * builtInDescription().
 */
#include "platform/ui/LayoutConstraint.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/View.h"

#include <cmath>
#include <cstdio>

namespace platform {

namespace {

// Every error from this file carries this domain; the codes group the rules: 1 non-finite numbers,
// 2 out-of-range enum values, 3 to 6 bad attribute use, 7 priority range, 8 and 9 activation.
Error constraintError(int64_t code, std::string description)
{
    return Error("platform.LayoutConstraint", code, std::move(description));
}

// Axis and role of an attribute, used only to decide which pairs may be related.
enum class AttributeKind {
    HorizontalPosition,
    VerticalPosition,
    HorizontalSize,
    VerticalSize,
};

// Everything not listed falls to HorizontalPosition, including Left, Right, Leading, Trailing,
// CenterX, the horizontal margins and NotAnAttribute; validate() rules out NotAnAttribute with
// codes 3 and 4 before it calls this.
AttributeKind kindOf(LayoutAttribute attribute)
{
    switch (attribute) {
    case LayoutAttribute::Width:
        return AttributeKind::HorizontalSize;
    case LayoutAttribute::Height:
        return AttributeKind::VerticalSize;
    case LayoutAttribute::Top:
    case LayoutAttribute::Bottom:
    case LayoutAttribute::CenterY:
    case LayoutAttribute::LastBaseline:
    case LayoutAttribute::FirstBaseline:
    case LayoutAttribute::TopMargin:
    case LayoutAttribute::BottomMargin:
    case LayoutAttribute::CenterYWithinMargins:
        return AttributeKind::VerticalPosition;
    default:
        return AttributeKind::HorizontalPosition;
    }
}

bool isSize(LayoutAttribute attribute)
{
    return attribute == LayoutAttribute::Width || attribute == LayoutAttribute::Height;
}

// Left/right and leading/trailing share one kind, so kindOf() lets them pair; this test and the
// next let validate() refuse mixing the two.
bool isAbsoluteDirection(LayoutAttribute attribute)
{
    return attribute == LayoutAttribute::Left || attribute == LayoutAttribute::Right ||
           attribute == LayoutAttribute::LeftMargin || attribute == LayoutAttribute::RightMargin;
}

bool isWritingDirection(LayoutAttribute attribute)
{
    return attribute == LayoutAttribute::Leading || attribute == LayoutAttribute::Trailing ||
           attribute == LayoutAttribute::LeadingMargin || attribute == LayoutAttribute::TrailingMargin;
}

// An enum value is an int, so a cast can carry any number; only 0 through 20 name an attribute.
// Baseline shares 11 with LastBaseline and so passes.
bool isKnown(LayoutAttribute attribute)
{
    int value = static_cast<int>(attribute);
    return value >= 0 && value <= static_cast<int>(LayoutAttribute::CenterYWithinMargins);
}

// %g gives up to six significant digits and drops trailing zeros: 0.5 prints as "0.5", 100 as
// "100", 1234567 as "1.23457e+06".
std::string formatNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

std::string_view layoutAttributeName(LayoutAttribute attribute)
{
    // Indexed by the enum's int value, so the order must follow LayoutAttribute; Baseline, sharing
    // 11, prints as "lastBaseline".
    static constexpr std::string_view names[] = {
        "notAnAttribute",
        "left",
        "right",
        "top",
        "bottom",
        "leading",
        "trailing",
        "width",
        "height",
        "centerX",
        "centerY",
        "lastBaseline",
        "firstBaseline",
        "leftMargin",
        "rightMargin",
        "topMargin",
        "bottomMargin",
        "leadingMargin",
        "trailingMargin",
        "centerXWithinMargins",
        "centerYWithinMargins",
    };
    // A value outside the table, which a cast can produce, gets "unknown" instead of a read past
    // the array.
    int value = static_cast<int>(attribute);
    if (value < 0 || value >= static_cast<int>(std::size(names)))
        return "unknown";
    return names[value];
}

ErrorOr<LayoutConstraint::Parameters>
LayoutConstraint::validate(LayoutItem& firstItem, LayoutAttribute firstAttribute, LayoutRelation relation,
                           LayoutItem* secondItem, LayoutAttribute secondAttribute, double multiplier,
                           double constant)
{
    // The rules run in this order and only the first broken one is reported, so a NaN multiplier
    // together with a bad attribute reports code 1.
    if (!std::isfinite(multiplier) || !std::isfinite(constant))
        return constraintError(1, "a constraint's multiplier and constant must be finite numbers");
    if (!isKnown(firstAttribute) || !isKnown(secondAttribute))
        return constraintError(2, "unknown layout attribute");
    if (relation != LayoutRelation::Equal && relation != LayoutRelation::LessThanOrEqual &&
        relation != LayoutRelation::GreaterThanOrEqual)
        return constraintError(2, "unknown layout relation");
    if (firstAttribute == LayoutAttribute::NotAnAttribute)
        return constraintError(3, "a constraint needs a first attribute");
    if (!secondItem && secondAttribute != LayoutAttribute::NotAnAttribute)
        return constraintError(4, "a second attribute needs a second item");
    if (secondItem && secondAttribute == LayoutAttribute::NotAnAttribute)
        return constraintError(4, "a second item needs a second attribute");
    // With no second item only a size can stand alone, as in width == 100; a position such as left
    // has nothing to be measured from.
    if (!secondItem && !isSize(firstAttribute))
        return constraintError(5, std::string("a constant ") +
                                      std::string(layoutAttributeName(firstAttribute)) +
                                      " needs a second item to be relative to");
    if (secondItem) {
        AttributeKind first = kindOf(firstAttribute);
        AttributeKind second = kindOf(secondAttribute);
        // Width with height (an aspect ratio) is the one cross-axis pair allowed; any other pair
        // must share axis and role, so left with width or left with top fails.
        bool bothSizes = isSize(firstAttribute) && isSize(secondAttribute);
        if (!bothSizes && first != second)
            return constraintError(6, std::string("invalid pairing of ") +
                                          std::string(layoutAttributeName(firstAttribute)) + " with " +
                                          std::string(layoutAttributeName(secondAttribute)));
        // Left/right and leading/trailing share a kind, so they pass the test above and need this
        // one.
        if ((isAbsoluteDirection(firstAttribute) && isWritingDirection(secondAttribute)) ||
            (isWritingDirection(firstAttribute) && isAbsoluteDirection(secondAttribute)))
            return constraintError(6, "left and right cannot be related to leading and trailing");
    }
    // Items are kept weakly: a constraint never keeps its views alive, and an item destroyed later
    // reads as null from firstItem() or secondItem().
    Parameters parameters;
    parameters.firstItem = WeakPtr<LayoutItem>(firstItem);
    parameters.firstAttribute = firstAttribute;
    parameters.relation = relation;
    parameters.secondItem = WeakPtr<LayoutItem>(secondItem);
    parameters.secondAttribute = secondAttribute;
    parameters.multiplier = multiplier;
    parameters.constant = constant;
    return parameters;
}

ErrorOr<std::shared_ptr<LayoutConstraint>> LayoutConstraint::createConstant(LayoutItem& item,
                                                                            LayoutAttribute attribute,
                                                                            LayoutRelation relation,
                                                                            double constant)
{
    // The multiplier 1.0 has no effect without a second item; validate() still requires the
    // attribute to be a size.
    return create(item, attribute, relation, nullptr, LayoutAttribute::NotAnAttribute, 1.0, constant);
}

LayoutConstraint::LayoutConstraint(const Parameters& parameters)
    : m_firstItem(parameters.firstItem), m_firstAttribute(parameters.firstAttribute),
      m_relation(parameters.relation), m_secondItem(parameters.secondItem),
      m_secondAttribute(parameters.secondAttribute), m_multiplier(parameters.multiplier),
      m_constant(parameters.constant)
{
}

LayoutConstraint::~LayoutConstraint() = default;

// A constraint that is not installed only stores the new value, which takes effect once it is
// activated.
void LayoutConstraint::didChange()
{
    if (View* view = m_installedView.get())
        view->setNeedsConstraintUpdate();
}

ErrorOr<void> LayoutConstraint::setConstant(double constant)
{
    MAIN_THREAD_ONLY();
    if (!std::isfinite(constant))
        return constraintError(1, "a constraint's constant must be a finite number");
    // Setting the value it already has is a no-op, so no further solve is scheduled.
    if (m_constant == constant)
        return {};
    m_constant = constant;
    didChange();
    return {};
}

ErrorOr<void> LayoutConstraint::setPriority(LayoutPriority priority)
{
    MAIN_THREAD_ONLY();
    // The range test also refuses 0 and negatives; NaN fails both comparisons, so only isfinite
    // catches it.
    if (!std::isfinite(priority) || priority < 1 || priority > LayoutPriorityRequired)
        return constraintError(7, "a constraint's priority must be between 1 and 1000");
    if (m_priority == priority)
        return {};
    m_priority = priority;
    didChange();
    return {};
}

ErrorOr<void> LayoutConstraint::setActive(bool active)
{
    MAIN_THREAD_ONLY();
    // Deactivating a constraint that is not installed succeeds and does nothing, so this branch
    // never returns an error and deactivateConstraints() can use MUST.
    if (!active) {
        if (View* view = m_installedView.get())
            view->removeConstraint(*this);
        return {};
    }
    // Already installed: it stays on its view, even if its items have moved since.
    if (isActive())
        return {};
    LayoutItem* first = firstItem();
    View* firstView = first ? first->viewForLayout() : nullptr;
    if (!firstView)
        return constraintError(8, "the constraint's first item is gone or belongs to no view");
    View* target = firstView;
    // A null secondItem() with the second attribute set means the item was destroyed; a constant
    // constraint has neither, and installs on the first item's view.
    if (LayoutItem* second = secondItem()) {
        View* secondView = second->viewForLayout();
        // For a view and its own parent the nearest common ancestor is the parent, so a
        // child-to-parent constraint is held by the parent.
        target = secondView ? firstView->nearestCommonAncestor(*secondView) : nullptr;
    } else if (m_secondAttribute != LayoutAttribute::NotAnAttribute) {
        return constraintError(8, "the constraint's second item is gone");
    }
    if (!target)
        return constraintError(9, "the constraint's items share no common ancestor: " + description());
    // shared_from_this() needs the constraint to be owned by a shared_ptr already, which create()
    // ensures; the view then holds it strongly.
    return target->addConstraint(shared_from_this());
}

ErrorOr<void>
LayoutConstraint::activateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints)
{
    // Stops at the first failure; constraints before it stay active and those after it are not
    // tried.
    for (auto& constraint : constraints)
        TRY(constraint->setActive(true));
    return {};
}

void LayoutConstraint::deactivateConstraints(
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints)
{
    for (auto& constraint : constraints)
        MUST(constraint->setActive(false));
}

namespace {

// A function-local static, built on first use; an empty function means no provider is set.
LayoutConstraint::DescriptionProvider& descriptionProvider()
{
    static LayoutConstraint::DescriptionProvider provider;
    return provider;
}

} // namespace

void LayoutConstraint::setDescriptionProvider(DescriptionProvider provider)
{
    MAIN_THREAD_ONLY();
    descriptionProvider() = std::move(provider);
}

std::string LayoutConstraint::description() const
{
    // A provider that called description() would come back here; builtInDescription() is what it
    // can use, as the tests do.
    if (auto& provider = descriptionProvider())
        return provider(*this);
    return builtInDescription();
}

std::string LayoutConstraint::builtInDescription() const
{
    // "(gone)" stands for an item whose weak pointer has expired.
    auto itemName = [](const LayoutItem* item) {
        return item ? std::string(item->className()) : std::string("(gone)");
    };
    std::string text = "<" + std::string(className());
    if (!m_identifier.empty())
        text += ":" + m_identifier;
    text += " " + itemName(firstItem()) + "." + std::string(layoutAttributeName(m_firstAttribute));
    text += m_relation == LayoutRelation::Equal             ? " == "
            : m_relation == LayoutRelation::LessThanOrEqual ? " <= "
                                                            : " >= ";
    // Constant form: "View.width == 100". The relative form drops a multiplier of 1 and a constant
    // of 0 and shows the constant's sign as the operator: multiplier 2, constant -8 gives
    // "View.width == View.height * 2 - 8".
    if (m_secondAttribute == LayoutAttribute::NotAnAttribute) {
        text += formatNumber(m_constant);
    } else {
        text += itemName(secondItem()) + "." + std::string(layoutAttributeName(m_secondAttribute));
        if (m_multiplier != 1.0)
            text += " * " + formatNumber(m_multiplier);
        if (m_constant != 0.0)
            text += (m_constant < 0 ? " - " : " + ") + formatNumber(std::abs(m_constant));
    }
    // Required priority is left out; 250 appends " @250".
    if (m_priority != LayoutPriorityRequired)
        text += " @" + formatNumber(m_priority);
    return text + ">";
}

} // namespace platform
