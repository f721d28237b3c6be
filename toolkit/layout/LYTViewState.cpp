/*
 * Stores the language's per-view state as attached objects under fixed keys. That state is a set
 * of installed constraints made on first access, and a key string that is cleared when empty. Also
 * finds the nearest common ancestor of two views.
 */
#include "toolkit/layout/LYTViewState.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace toolkit {

namespace {
constexpr const char* installedConstraintsKey = "lyt_installedConstraints";
constexpr const char* keyKey = "lyt_key";
} // namespace

void LYTInstalledConstraints::insert(std::shared_ptr<LYTViewConstraint> constraint)
{
    // Null and duplicate constraints are skipped, so reinstalling the same constraint keeps a
    // single entry.
    if (!constraint || contains(*constraint))
        return;
    m_members.push_back(std::move(constraint));
}

void LYTInstalledConstraints::remove(const LYTViewConstraint& constraint)
{
    // Members are matched by identity, so the removal may release that constraint's last owner.
    std::erase_if(m_members, [&](auto& member) { return member.get() == &constraint; });
}

bool LYTInstalledConstraints::contains(const LYTViewConstraint& constraint) const
{
    return std::any_of(m_members.begin(), m_members.end(),
                       [&](auto& member) { return member.get() == &constraint; });
}

LYTInstalledConstraints& lyt_installedConstraints(platform::View& view)
{
    MAIN_THREAD_ONLY();
    // The set is created and attached on first access, so callers always get a set that the view
    // keeps.
    auto installed = view.attachedObject<LYTInstalledConstraints>(installedConstraintsKey);
    if (!installed) {
        installed = std::make_shared<LYTInstalledConstraints>();
        view.setAttachedObject(installedConstraintsKey, installed);
    }
    return *installed;
}

std::string lyt_key(const platform::View& view)
{
    MAIN_THREAD_ONLY();
    auto key = view.attachedObject<std::string>(keyKey);
    return key ? *key : std::string();
}

void lyt_setKey(platform::View& view, std::string key)
{
    MAIN_THREAD_ONLY();
    // An empty key removes the attachment, so lyt_key returns an empty string either way.
    if (key.empty())
        view.setAttachedObject<std::string>(keyKey, nullptr);
    else
        view.setAttachedObject(keyKey, std::make_shared<std::string>(std::move(key)));
}

platform::View* lyt_closestCommonSuperview(platform::View& view, platform::View* other)
{
    MAIN_THREAD_ONLY();
    // Returns the first of other's ancestors, other included, that lies on view's own chain. The
    // search is quadratic in depth.
    for (platform::View* candidate = other; candidate; candidate = candidate->superview()) {
        for (platform::View* mine = &view; mine; mine = mine->superview()) {
            if (mine == candidate)
                return candidate;
        }
    }
    return nullptr;
}

} // namespace toolkit
