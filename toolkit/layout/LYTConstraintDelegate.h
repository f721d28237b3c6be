// The owner of a constraint of the layout language (the maker, or a group), which a constraint asks
// to grow it by a further attribute or to put a replacement in its place. Constraints hold their
// delegate weakly. Main thread only.
#pragma once

#include "platform/ui/LayoutConstraint.h"

#include <memory>

namespace toolkit {

class LYTConstraint;

class LYTConstraintDelegate {
public:
    virtual ~LYTConstraintDelegate() = default;

    // Puts the new constraint where the old one is in the owner's list.
    virtual void constraintShouldBeReplacedWithConstraint(LYTConstraint& oldConstraint,
                                                          std::shared_ptr<LYTConstraint> newConstraint) = 0;
    // Makes a constraint on another attribute of the same view; `constraint` is the asking one, or
    // null for an attribute operation of the owner itself.
    virtual std::shared_ptr<LYTConstraint>
    constraintAddConstraintWithLayoutAttribute(LYTConstraint* constraint, platform::LayoutAttribute) = 0;
};

} // namespace toolkit
