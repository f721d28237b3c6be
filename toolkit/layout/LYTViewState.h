// What the layout language keeps on every view, without subclassing it: the set of the language's
// constraints installed with the view as first view, a debugging key for descriptions, and the
// search for the closest common superview of two views. The state lives as attached objects of the
// view and dies with it. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {
class View;
}

namespace toolkit {

class LYTViewConstraint;

// An unordered set of installed constraints.
class LYTInstalledConstraints {
public:
    void insert(std::shared_ptr<LYTViewConstraint>);
    void remove(const LYTViewConstraint&);
    bool contains(const LYTViewConstraint&) const;
    const std::vector<std::shared_ptr<LYTViewConstraint>>& members() const { return m_members; }
    std::size_t size() const { return m_members.size(); }

private:
    std::vector<std::shared_ptr<LYTViewConstraint>> m_members;
};

// Made empty on first read and kept by the view.
LYTInstalledConstraints& lyt_installedConstraints(platform::View&);

// Empty: no key.
std::string lyt_key(const platform::View&);
void lyt_setKey(platform::View&, std::string key);

// The nearest view that is `view` or one of its ancestors and also `other` or one of its
// ancestors; null when they share none or `other` is null.
platform::View* lyt_closestCommonSuperview(platform::View& view, platform::View* other);

} // namespace toolkit
