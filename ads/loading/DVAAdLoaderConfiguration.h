#pragma once

// What an ad loader accepts: the ad types the publisher named with their classes, the options it
// passed (DVAAdConfiguration: one copy per option class) and, once a load starts, each class's
// request parameters. Made with the loader and owned by it. The per-class request parameters are
// locked, since native classes may read them from elsewhere; the rest is fixed at creation.

#include "ads/loading/DVAAdLoaderOptions.h"
#include "ads/loading/DVALoadable.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ads {

class DVAAdConfiguration {
public:
    // Options of one class after the first, and values that are no options, are ignored with a public
    // log line.
    explicit DVAAdConfiguration(const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>& options);

    // By class name; nothing when no valid option was given.
    const std::optional<std::map<std::string, std::shared_ptr<DVAAdLoaderOptions>>>& options() const
    {
        return m_options;
    }
    // The option of that class, when one was given.
    std::shared_ptr<DVAAdLoaderOptions> optionNamed(const std::string& className) const;
    // Every kept option's request parameters in one dictionary.
    platform::Dictionary requestParameters() const;

private:
    std::optional<std::map<std::string, std::shared_ptr<DVAAdLoaderOptions>>> m_options;
};

class DVAAdLoaderConfiguration {
    struct PrivateTag {};

public:
    // Null when no type is given or a type has no registered class.
    static std::unique_ptr<DVAAdLoaderConfiguration>
    initWithAdTypesOptions(const std::vector<std::string>& adTypes,
                           const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>& options);
    DVAAdLoaderConfiguration(PrivateTag, std::set<std::string> adTypes,
                             std::vector<std::shared_ptr<DVALoadableClass>> adTypeClasses,
                             const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>& options);

    const std::set<std::string>& adTypes() const { return m_adTypes; }
    // One per class, in the order the types were given.
    const std::vector<std::shared_ptr<DVALoadableClass>>& adTypeClasses() const { return m_adTypeClasses; }
    const DVAAdConfiguration& adConfiguration() const { return m_adConfiguration; }
    platform::Dictionary requestParameters() const { return m_adConfiguration.requestParameters(); }

    // By class name.
    platform::Dictionary adClassRequestParameters() const;
    void setAdClassRequestParameters(platform::Dictionary parameters);

private:
    const std::set<std::string> m_adTypes;
    const std::vector<std::shared_ptr<DVALoadableClass>> m_adTypeClasses;
    const DVAAdConfiguration m_adConfiguration;
    mutable platform::Mutex m_mutex;
    platform::Dictionary m_adClassRequestParameters GUARDED_BY(m_mutex);
};

} // namespace ads
