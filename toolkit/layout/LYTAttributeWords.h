// The attribute words a constraint chain starts or continues with (`make.left()`,
// `constraint.left()`): each adds a constraint for its layout attribute through the class's own
// addConstraintWithLayoutAttribute. Shared by the maker and every constraint. Main thread only.
#pragma once

#include "platform/ui/LayoutConstraint.h"

namespace toolkit {

// A declaration is enough: the words only return references to it.
class LYTConstraint;

// Owner must derive from this template with itself as the argument and provide
// addConstraintWithLayoutAttribute answering LYTConstraint&.
template<typename Owner> class LYTAttributeWords {
public:
    // The words differ only in the attribute they pass; each returns whatever the owner answers,
    // so a chain continues from it.
    LYTConstraint& left() { return add(platform::LayoutAttribute::Left); }
    LYTConstraint& top() { return add(platform::LayoutAttribute::Top); }
    LYTConstraint& right() { return add(platform::LayoutAttribute::Right); }
    LYTConstraint& bottom() { return add(platform::LayoutAttribute::Bottom); }
    LYTConstraint& leading() { return add(platform::LayoutAttribute::Leading); }
    LYTConstraint& trailing() { return add(platform::LayoutAttribute::Trailing); }
    LYTConstraint& width() { return add(platform::LayoutAttribute::Width); }
    LYTConstraint& height() { return add(platform::LayoutAttribute::Height); }
    LYTConstraint& centerX() { return add(platform::LayoutAttribute::CenterX); }
    LYTConstraint& centerY() { return add(platform::LayoutAttribute::CenterY); }
    LYTConstraint& baseline() { return add(platform::LayoutAttribute::Baseline); }
    LYTConstraint& firstBaseline() { return add(platform::LayoutAttribute::FirstBaseline); }
    LYTConstraint& lastBaseline() { return add(platform::LayoutAttribute::LastBaseline); }
    LYTConstraint& leftMargin() { return add(platform::LayoutAttribute::LeftMargin); }
    LYTConstraint& rightMargin() { return add(platform::LayoutAttribute::RightMargin); }
    LYTConstraint& topMargin() { return add(platform::LayoutAttribute::TopMargin); }
    LYTConstraint& bottomMargin() { return add(platform::LayoutAttribute::BottomMargin); }
    LYTConstraint& leadingMargin() { return add(platform::LayoutAttribute::LeadingMargin); }
    LYTConstraint& trailingMargin() { return add(platform::LayoutAttribute::TrailingMargin); }
    LYTConstraint& centerXWithinMargins() { return add(platform::LayoutAttribute::CenterXWithinMargins); }
    LYTConstraint& centerYWithinMargins() { return add(platform::LayoutAttribute::CenterYWithinMargins); }

protected:
    // Protected, so only a derived class can make or destroy one; with no virtual destructor,
    // deleting through this base is ruled out.
    LYTAttributeWords() = default;
    ~LYTAttributeWords() = default;

private:
    // The cast is valid only when the object really is an Owner. When Owner is LYTConstraint the
    // named method is pure virtual, so each word still reaches the view or group override.
    LYTConstraint& add(platform::LayoutAttribute attribute)
    {
        return static_cast<Owner&>(*this).addConstraintWithLayoutAttribute(attribute);
    }
};

} // namespace toolkit
