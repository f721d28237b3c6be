// A group of constraints of the layout language that forwards every chain call to its children in
// order (`make.edges().equalTo(superview).inset(10)`). It owns its children and is their delegate,
// so a child that grows or replaces itself does so inside the group. Main thread only.
#pragma once

#include "toolkit/layout/LYTConstraint.h"
#include "toolkit/layout/LYTConstraintDelegate.h"

#include <vector>

namespace toolkit {

class LYTCompositeConstraint final : public LYTConstraint, public LYTConstraintDelegate {
public:
    // Makes the group and makes it every child's delegate.
    static std::shared_ptr<LYTCompositeConstraint>
    create(std::vector<std::shared_ptr<LYTConstraint>> children);

    const std::vector<std::shared_ptr<LYTConstraint>>& childConstraints() const { return m_childConstraints; }
    const std::string& lyt_key() const { return m_key; }

    void constraintShouldBeReplacedWithConstraint(LYTConstraint& oldConstraint,
                                                  std::shared_ptr<LYTConstraint> newConstraint) override;
    std::shared_ptr<LYTConstraint>
    constraintAddConstraintWithLayoutAttribute(LYTConstraint*, platform::LayoutAttribute) override;

    LYTConstraint& multipliedBy(double) override;
    LYTConstraint& dividedBy(double) override;
    LYTConstraint& priority(platform::LayoutPriority) override;
    LYTConstraint& equalToWithRelation(const LYTValue&, platform::LayoutRelation) override;
    LYTConstraint& addConstraintWithLayoutAttribute(platform::LayoutAttribute) override;
    // Child i gets the key "key[i]".
    LYTConstraint& key(const std::string&) override;
    void setInsets(const platform::EdgeInsets&) override;
    void setInset(double) override;
    void setOffset(double) override;
    void setSizeOffset(const platform::Size&) override;
    void setCenterOffset(const platform::Point&) override;
    void activate() override;
    void deactivate() override;
    void install() override;
    void uninstall() override;

private:
    explicit LYTCompositeConstraint(std::vector<std::shared_ptr<LYTConstraint>> children);

    std::weak_ptr<LYTConstraintDelegate> weakSelf();
    template<typename Action> void forEachChild(const Action& action)
    {
        // A snapshot: a child may replace itself while the walk runs.
        auto children = m_childConstraints;
        for (auto& child : children)
            action(*child);
    }

    std::vector<std::shared_ptr<LYTConstraint>> m_childConstraints;
    std::string m_key;
};

} // namespace toolkit
