// A linear relation between two layout attributes: first.attribute (==, <= or >=)
// multiplier × second.attribute + constant, kept at a priority from 1 to 1000 (1000 = required).
// Constraints are shared objects: the view they are installed on holds them, anyone else (an outlet,
// the layout toolkit) may hold them strongly or weakly; items are referred to weakly.
// Activating installs the constraint on the nearest common ancestor of its items' views.
// Subclasses (such as a toolkit's own constraint class) are made with create<Subclass>(…) and
// take the validated Parameters in their constructor. Main thread only.
#pragma once

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/LayoutItem.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The platform's numbering, which constraint descriptions and archives use.
enum class LayoutAttribute : int {
    NotAnAttribute = 0,
    Left = 1,
    Right = 2,
    Top = 3,
    Bottom = 4,
    Leading = 5,
    Trailing = 6,
    Width = 7,
    Height = 8,
    CenterX = 9,
    CenterY = 10,
    LastBaseline = 11,
    Baseline = 11,
    FirstBaseline = 12,
    LeftMargin = 13,
    RightMargin = 14,
    TopMargin = 15,
    BottomMargin = 16,
    LeadingMargin = 17,
    TrailingMargin = 18,
    CenterXWithinMargins = 19,
    CenterYWithinMargins = 20,
};

enum class LayoutRelation : int {
    LessThanOrEqual = -1,
    Equal = 0,
    GreaterThanOrEqual = 1,
};

using LayoutPriority = float;
inline constexpr LayoutPriority LayoutPriorityRequired = 1000;
inline constexpr LayoutPriority LayoutPriorityDefaultHigh = 750;
inline constexpr LayoutPriority LayoutPriorityDefaultLow = 250;
inline constexpr LayoutPriority LayoutPriorityFittingSizeLevel = 50;

class View;

class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
public:
    // Only create() makes these, so a constructor that takes them knows its values were checked.
    class Parameters {
    private:
        friend class LayoutConstraint;
        Parameters() = default;
        WeakPtr<LayoutItem> firstItem;
        LayoutAttribute firstAttribute{LayoutAttribute::NotAnAttribute};
        LayoutRelation relation{LayoutRelation::Equal};
        WeakPtr<LayoutItem> secondItem;
        LayoutAttribute secondAttribute{LayoutAttribute::NotAnAttribute};
        double multiplier{1.0};
        double constant{0.0};
    };

    // Refuses (with an error naming the problem) a non-finite multiplier or constant, a missing
    // first attribute, a second attribute without a second item, a position attribute without a
    // second item, and pairs of attributes on different axes or of position with size.
    static ErrorOr<Parameters> validate(LayoutItem& firstItem, LayoutAttribute firstAttribute, LayoutRelation,
                                        LayoutItem* secondItem, LayoutAttribute secondAttribute,
                                        double multiplier, double constant);

    template<typename T = LayoutConstraint>
    static ErrorOr<std::shared_ptr<T>> create(LayoutItem& firstItem, LayoutAttribute firstAttribute,
                                              LayoutRelation relation, LayoutItem* secondItem,
                                              LayoutAttribute secondAttribute, double multiplier = 1.0,
                                              double constant = 0.0)
    {
        auto parameters =
            validate(firstItem, firstAttribute, relation, secondItem, secondAttribute, multiplier, constant);
        if (parameters.isError())
            return parameters.error();
        return std::make_shared<T>(parameters.value());
    }

    // A constant size: first.attribute relation constant.
    static ErrorOr<std::shared_ptr<LayoutConstraint>> createConstant(LayoutItem& item, LayoutAttribute,
                                                                     LayoutRelation, double constant);

    // The visual format language, subset: "H:" or "V:", "|" for the superview, "-" (standard 8
    // point space), "-N-" or "-name-" (a metric), views as "[name]" with optional predicates
    // "(==N)", "(>=N,<=M)", "(==other)" and "@priority". Example: "H:|-[label]-10-[button(==label)]-|".
    static ErrorOr<std::vector<std::shared_ptr<LayoutConstraint>>>
    constraintsWithVisualFormat(std::string_view format, const std::map<std::string, double>& metrics,
                                const std::map<std::string, View*>& views);

    static ErrorOr<void> activateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>&);
    static void deactivateConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>&);

    explicit LayoutConstraint(const Parameters&);
    LayoutConstraint(const LayoutConstraint&) = delete;
    LayoutConstraint& operator=(const LayoutConstraint&) = delete;
    virtual ~LayoutConstraint();

    virtual std::string_view className() const { return "LayoutConstraint"; }

    LayoutItem* firstItem() const { return m_firstItem.get(); }
    LayoutAttribute firstAttribute() const { return m_firstAttribute; }
    LayoutRelation relation() const { return m_relation; }
    LayoutItem* secondItem() const { return m_secondItem.get(); }
    LayoutAttribute secondAttribute() const { return m_secondAttribute; }
    double multiplier() const { return m_multiplier; }

    double constant() const { return m_constant; }
    ErrorOr<void> setConstant(double); // refuses non-finite values

    LayoutPriority priority() const { return m_priority; }
    ErrorOr<void> setPriority(LayoutPriority); // refuses values outside 1…1000 and non-finite ones
    bool isRequired() const { return m_priority >= LayoutPriorityRequired; }

    const std::string& identifier() const { return m_identifier; }
    void setIdentifier(std::string identifier) { m_identifier = std::move(identifier); }

    // Active: installed on the nearest common ancestor of the items' views (for a constraint with
    // one item, on that item's view). Activating fails when the items share no ancestor.
    bool isActive() const { return m_installedView.get() != nullptr; }
    ErrorOr<void> setActive(bool);

    // The view holding the constraint while it is active.
    View* installedView() const { return m_installedView.get(); }

    // Readable form, e.g. "<LayoutConstraint View.width == 100>", or what the description provider
    // makes of the constraint when one is set.
    virtual std::string description() const;
    // One process-wide replacement for every constraint's description (a debugging toolkit's
    // naming of items by key); null restores the built-in form.
    using DescriptionProvider = std::function<std::string(const LayoutConstraint&)>;
    static void setDescriptionProvider(DescriptionProvider);
    std::string builtInDescription() const;

private:
    friend class View;

    void didChange();

    WeakPtr<LayoutItem> m_firstItem;
    LayoutAttribute m_firstAttribute;
    LayoutRelation m_relation;
    WeakPtr<LayoutItem> m_secondItem;
    LayoutAttribute m_secondAttribute;
    double m_multiplier;
    double m_constant;
    LayoutPriority m_priority{LayoutPriorityRequired};
    std::string m_identifier;
    WeakPtr<View> m_installedView;
};

std::string_view layoutAttributeName(LayoutAttribute);

} // namespace platform
