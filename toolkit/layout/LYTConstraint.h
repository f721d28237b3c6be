// A constraint of the layout language, described by a chain of calls
// (`make.left().equalTo(other.right()).offset(10).priorityHigh()`) and installed as one platform
// constraint per view attribute. Two kinds derive from it: LYTViewConstraint (one attribute) and
// LYTCompositeConstraint (a group that forwards every call to its children). Constraints are shared
// (std::shared_ptr): the maker's list, groups and the views' installed sets hold them; every chain
// call answers the constraint that continues the chain, owned by one of those. Main thread only.
#pragma once

#include "platform/foundation/Geometry.h"
#include "platform/ui/LayoutConstraint.h"
#include "toolkit/layout/LYTAttributeWords.h"
#include "toolkit/layout/LYTValue.h"

#include <memory>
#include <string>

namespace toolkit {

class LYTConstraintDelegate;

class LYTConstraint : public LYTAttributeWords<LYTConstraint>,
                      public std::enable_shared_from_this<LYTConstraint> {
public:
    LYTConstraint() = default;
    LYTConstraint(const LYTConstraint&) = delete;
    LYTConstraint& operator=(const LYTConstraint&) = delete;
    virtual ~LYTConstraint() = default;

    // Relations: the value is a view (its same attribute), a view attribute, a number or boxed
    // structure (a constant), or a list (one constraint per element, grouped).
    LYTConstraint& equalTo(const LYTValue& value)
    {
        return equalToWithRelation(value, platform::LayoutRelation::Equal);
    }
    LYTConstraint& lyt_equalTo(const LYTValue& value) { return equalTo(value); }
    LYTConstraint& greaterThanOrEqualTo(const LYTValue& value)
    {
        return equalToWithRelation(value, platform::LayoutRelation::GreaterThanOrEqual);
    }
    LYTConstraint& lyt_greaterThanOrEqualTo(const LYTValue& value) { return greaterThanOrEqualTo(value); }
    LYTConstraint& lessThanOrEqualTo(const LYTValue& value)
    {
        return equalToWithRelation(value, platform::LayoutRelation::LessThanOrEqual);
    }
    LYTConstraint& lyt_lessThanOrEqualTo(const LYTValue& value) { return lessThanOrEqualTo(value); }

    LYTConstraint& priorityLow() { return priority(platform::LayoutPriorityDefaultLow); }
    LYTConstraint& priorityMedium() { return priority(500); }
    LYTConstraint& priorityHigh() { return priority(platform::LayoutPriorityDefaultHigh); }

    LYTConstraint& insets(const platform::EdgeInsets&);
    LYTConstraint& inset(double);
    LYTConstraint& sizeOffset(const platform::Size&);
    LYTConstraint& centerOffset(const platform::Point&);
    LYTConstraint& offset(double);
    LYTConstraint& valueOffset(const LYTValue&);
    // A number sets the offset; a point the centre offset; a size the size offset; insets the
    // insets. Anything else is ignored.
    void setLayoutConstantWithValue(const LYTValue&);

    // Words for readability; they answer the receiver. (`and` is a reserved word in C++.)
    LYTConstraint& with() { return *this; }
    LYTConstraint& and_() { return *this; }

    // left(), top(), ... (LYTAttributeWords): a further attribute of the same view, grouped with
    // this one.

    // What each kind defines for itself. The base class has no meaning of its own, so it cannot
    // be made.
    virtual LYTConstraint& addConstraintWithLayoutAttribute(platform::LayoutAttribute) = 0;
    virtual LYTConstraint& multipliedBy(double) = 0;
    virtual LYTConstraint& dividedBy(double) = 0;
    virtual LYTConstraint& priority(platform::LayoutPriority) = 0;
    virtual LYTConstraint& equalToWithRelation(const LYTValue&, platform::LayoutRelation) = 0;
    virtual LYTConstraint& key(const std::string&) = 0;
    virtual void setInsets(const platform::EdgeInsets&) = 0;
    virtual void setInset(double) = 0;
    virtual void setSizeOffset(const platform::Size&) = 0;
    virtual void setCenterOffset(const platform::Point&) = 0;
    virtual void setOffset(double) = 0;
    virtual void activate() = 0;
    virtual void deactivate() = 0;
    virtual void install() = 0;
    virtual void uninstall() = 0;

    bool updateExisting() const { return m_updateExisting; }
    void setUpdateExisting(bool updateExisting) { m_updateExisting = updateExisting; }
    std::shared_ptr<LYTConstraintDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<LYTConstraintDelegate> delegate) { m_delegate = std::move(delegate); }

private:
    bool m_updateExisting{false};
    std::weak_ptr<LYTConstraintDelegate> m_delegate;
};

} // namespace toolkit
