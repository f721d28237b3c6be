/*
 * Keeps the option objects a publisher passes and resolves the ad types a loader accepts into
 * their registered native classes. DVAAdConfiguration keeps one copy per option class name in a
 * map and merges every kept option's request parameters into one dictionary.
 * DVAAdLoaderConfiguration::initWithAdTypesOptions looks each type up in the registry and fails as
 * a whole when one is unknown. The per-class request parameters are read and replaced as whole
 * dictionaries under the mutex.
 */
#include "ads/loading/DVAAdLoaderConfiguration.h"

#include "ads/foundation/DVALogger.h"

#include <algorithm>

namespace ads {

// An option counts only if it is non-null and its class name is new. Given {multiple ads(2),
// images, multiple ads(5), null}, the map keeps two entries and max_num_ads stays 2. Each kept
// value is what the option's copy() returns, not the publisher's object itself.
DVAAdConfiguration::DVAAdConfiguration(const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>& options)
{
    std::map<std::string, std::shared_ptr<DVAAdLoaderOptions>> kept;
    auto& logger = DVALogger::sharedInstance();
    for (const auto& option : options) {
        if (!option) {
            logger.logPublicMessage(DVAFormat("Invalid ad loader option will be ignored (%@).", {"(null)"}));
            continue;
        }
        if (kept.contains(option->className())) {
            logger.logPublicMessage(DVAFormat("Options already provided for %@. Ignoring option object (%@).",
                                              {option->className(), option->description()}));
            continue;
        }
        kept.emplace(option->className(), option->copy());
    }
    // An empty map is never stored. With no usable option, options() stays nullopt, which
    // optionNamed and requestParameters treat as having nothing to give.
    if (!kept.empty())
        m_options = std::move(kept);
}

std::shared_ptr<DVAAdLoaderOptions> DVAAdConfiguration::optionNamed(const std::string& className) const
{
    if (!m_options)
        return nullptr;
    auto found = m_options->find(className);
    return found == m_options->end() ? nullptr : found->second;
}

platform::Dictionary DVAAdConfiguration::requestParameters() const
{
    platform::Dictionary parameters;
    if (!m_options)
        return parameters;
    // The map runs in class-name order and set overwrites an existing key. So when two options
    // write the same key, the one whose class name sorts later wins.
    for (const auto& [name, option] : *m_options) {
        if (auto optionParameters = option->requestParameters()) {
            for (const auto& [key, value] : *optionParameters)
                parameters.set(key, value);
        }
    }
    return parameters;
}

std::unique_ptr<DVAAdLoaderConfiguration> DVAAdLoaderConfiguration::initWithAdTypesOptions(
    const std::vector<std::string>& adTypes,
    const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>& options)
{
    auto registry = DVARegisteredNativeAdClasses();
    // An empty type list or no registered classes gives a null configuration, which the loader
    // treats as unusable ad types.
    if (adTypes.empty() || !registry)
        return nullptr;
    std::vector<std::shared_ptr<DVALoadableClass>> classes;
    for (const auto& adType : adTypes) {
        auto adClass = registry->adClassForAdTypeID(adType);
        // A single unknown type voids the whole list, even when the other types are known.
        if (!adClass)
            return nullptr;
        // Two type identifiers that map to one class keep a single entry, at the place the first
        // of them reached. The set still records each distinct identifier.
        bool known = std::any_of(classes.begin(), classes.end(), [&](const auto& other) {
            return other->className() == adClass->className();
        });
        if (!known)
            classes.push_back(std::move(adClass));
    }
    return std::make_unique<DVAAdLoaderConfiguration>(
        PrivateTag{}, std::set<std::string>(adTypes.begin(), adTypes.end()), std::move(classes), options);
}

DVAAdLoaderConfiguration::DVAAdLoaderConfiguration(
    PrivateTag, std::set<std::string> adTypes, std::vector<std::shared_ptr<DVALoadableClass>> adTypeClasses,
    const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>& options)
    : m_adTypes(std::move(adTypes)), m_adTypeClasses(std::move(adTypeClasses)), m_adConfiguration(options)
{
}

platform::Dictionary DVAAdLoaderConfiguration::adClassRequestParameters() const
{
    // Returns a copy taken under the lock, so a caller never sees a half-replaced dictionary.
    platform::MutexLocker lock(m_mutex);
    return m_adClassRequestParameters;
}

void DVAAdLoaderConfiguration::setAdClassRequestParameters(platform::Dictionary parameters)
{
    platform::MutexLocker lock(m_mutex);
    m_adClassRequestParameters = std::move(parameters);
}

} // namespace ads
