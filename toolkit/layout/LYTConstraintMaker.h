// Collects the constraints of one view while a caller's block describes them, then installs them:
// plainly, updating the constants of matching installed ones, or after removing every constraint
// the language installed for the view. Lives for one lyt_makeConstraints / lyt_updateConstraints /
// lyt_remakeConstraints call; the installed constraints outlive it in the views' installed sets.
// Main thread only.
#pragma once

#include "toolkit/layout/LYTConstraint.h"
#include "toolkit/layout/LYTConstraintDelegate.h"

#include <functional>
#include <vector>

namespace platform {
class View;
}

namespace toolkit {

// Bit n stands for the layout attribute of value n.
using LYTAttributeMask = long;
inline constexpr LYTAttributeMask LYTAttributeMaskEdges = 30;    // left, right, top, bottom
inline constexpr LYTAttributeMask LYTAttributeMaskSize = 384;    // width, height
inline constexpr LYTAttributeMask LYTAttributeMaskCenter = 1536; // center X, center Y

class LYTConstraintMaker final : public LYTAttributeWords<LYTConstraintMaker>,
                                 public LYTConstraintDelegate,
                                 public std::enable_shared_from_this<LYTConstraintMaker> {
public:
    static std::shared_ptr<LYTConstraintMaker> create(platform::View&);

    platform::View* view() const { return m_view.get(); }
    const std::vector<std::shared_ptr<LYTConstraint>>& constraints() const { return m_constraints; }
    bool updateExisting() const { return m_updateExisting; }
    void setUpdateExisting(bool value) { m_updateExisting = value; }
    bool removeExisting() const { return m_removeExisting; }
    void setRemoveExisting(bool value) { m_removeExisting = value; }

    // left(), top(), ... (LYTAttributeWords) start a constraint on one attribute; these on several.
    LYTConstraint& edges() { return addConstraintWithAttributes(LYTAttributeMaskEdges); }
    LYTConstraint& size() { return addConstraintWithAttributes(LYTAttributeMaskSize); }
    LYTConstraint& center() { return addConstraintWithAttributes(LYTAttributeMaskCenter); }
    LYTConstraint& attributes(LYTAttributeMask mask) { return addConstraintWithAttributes(mask); }
    // The constraints the block makes, as one group (they stay in the list too; the group does not
    // join it, so the caller keeps it).
    std::shared_ptr<LYTConstraint> group(const std::function<void()>& block);

    // Installs every constraint made, empties the list and answers what it held.
    std::vector<std::shared_ptr<LYTConstraint>> install();

    LYTConstraint& addConstraintWithLayoutAttribute(platform::LayoutAttribute);
    LYTConstraint& addConstraintWithAttributes(LYTAttributeMask);

    void constraintShouldBeReplacedWithConstraint(LYTConstraint& oldConstraint,
                                                  std::shared_ptr<LYTConstraint> newConstraint) override;
    std::shared_ptr<LYTConstraint>
    constraintAddConstraintWithLayoutAttribute(LYTConstraint*, platform::LayoutAttribute) override;

private:
    explicit LYTConstraintMaker(platform::View&);

    platform::WeakPtr<platform::View> m_view;
    std::vector<std::shared_ptr<LYTConstraint>> m_constraints;
    bool m_updateExisting{false};
    bool m_removeExisting{false};
};

} // namespace toolkit
