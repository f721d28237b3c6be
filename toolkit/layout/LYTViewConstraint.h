// One constraint of the layout language between a first view attribute and an optional second one
// (relation, multiplier, constant, priority, debugging key), installed as one LYTLayoutConstraint.
// Once installed it is recorded in its first view's installed set (which keeps it alive) and follows
// its platform constraint weakly: the view holding that constraint decides how long it lives.
// Main thread only.
#pragma once

#include "platform/foundation/WeakPtr.h"
#include "toolkit/layout/LYTConstraint.h"
#include "toolkit/layout/LYTViewAttribute.h"

#include <optional>
#include <vector>

namespace toolkit {

class LYTLayoutConstraint;

class LYTViewConstraint final : public LYTConstraint {
public:
    explicit LYTViewConstraint(const LYTViewAttribute& firstViewAttribute);

    // A fresh constraint on the same first attribute with the same constant, relation, priority,
    // multiplier and delegate; not the second attribute, the key or the installation.
    std::shared_ptr<LYTViewConstraint> copy() const;

    static std::vector<std::shared_ptr<LYTViewConstraint>> installedConstraintsForView(platform::View&);

    const LYTViewAttribute& firstViewAttribute() const { return m_firstViewAttribute; }
    const std::optional<LYTViewAttribute>& secondViewAttribute() const { return m_secondViewAttribute; }
    // A boxed value sets the constant instead; a view means its attribute of the same kind as the
    // first; anything else changes nothing.
    void setSecondViewAttribute(const LYTValue&);

    platform::LayoutRelation layoutRelation() const { return m_layoutRelation; }
    void setLayoutRelation(platform::LayoutRelation relation) { m_layoutRelation = relation; }
    double layoutMultiplier() const { return m_layoutMultiplier; }
    double layoutConstant() const { return m_layoutConstant; }
    // Also changes the live platform constraint, so offsets set after installing take effect.
    void setLayoutConstant(double);
    platform::LayoutPriority layoutPriority() const { return m_layoutPriority; }
    const std::string& lyt_key() const { return m_key; }

    platform::View* installedView() const { return m_installedView.get(); }
    std::shared_ptr<LYTLayoutConstraint> layoutConstraint() const { return m_layoutConstraint.lock(); }

    // Our platform constraints always answer the activation property.
    bool supportsActiveProperty() const { return layoutConstraint() != nullptr; }
    bool isActive() const;
    bool hasBeenInstalled() const;

    LYTConstraint& multipliedBy(double) override;
    LYTConstraint& dividedBy(double) override;
    LYTConstraint& priority(platform::LayoutPriority) override;
    LYTConstraint& equalToWithRelation(const LYTValue&, platform::LayoutRelation) override;
    LYTConstraint& addConstraintWithLayoutAttribute(platform::LayoutAttribute) override;
    LYTConstraint& key(const std::string&) override;
    void setInsets(const platform::EdgeInsets&) override;
    void setInset(double) override;
    void setOffset(double) override;
    void setSizeOffset(const platform::Size&) override;
    void setCenterOffset(const platform::Point&) override;
    void activate() override { install(); }
    void deactivate() override { uninstall(); }
    void install() override;
    void uninstall() override;

    // The latest installed language constraint on the installed view that matches this one in all
    // but its constant.
    std::shared_ptr<LYTLayoutConstraint> layoutConstraintSimilarTo(const LYTLayoutConstraint&) const;

private:
    void refuseInstall(const std::string& reason) const;

    LYTViewAttribute m_firstViewAttribute;
    std::optional<LYTViewAttribute> m_secondViewAttribute;
    platform::LayoutRelation m_layoutRelation{platform::LayoutRelation::Equal};
    double m_layoutMultiplier{1.0};
    double m_layoutConstant{0.0};
    platform::LayoutPriority m_layoutPriority{platform::LayoutPriorityRequired};
    std::string m_key;
    platform::WeakPtr<platform::View> m_installedView;
    std::weak_ptr<LYTLayoutConstraint> m_layoutConstraint;
};

} // namespace toolkit
