#pragma once

// One entry of a mediation response's "ad_networks": an ad network to try, with its credentials, its
// inlined ad, its tracking URL templates, its own time limit, and the adapter class chosen to talk to
// it from the names the entry lists (among the classes registered in DVAMAdapterRegistry). A value
// holder: nothing changes once it is read but the adapter class of a rewarded custom-event entry,
// which resolveAdNetworkClassForCustomEventWithError() replaces with the class the entry names. Any
// thread.

#include "ads/loading/DVAAdMediationDelegate.h"
#include "ads/mediation/DVAMAdapterRegistry.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ads {

// The most templates one list of tracking URLs keeps; each becomes a ping.
inline constexpr std::size_t kDVAMMaxTrackingURLs = 100;

// The first kDVAMMaxTrackingURLs elements of the list under the key, when it is a list.
std::optional<platform::Array> DVAMTrackingURLsFor(const platform::Dictionary& dictionary,
                                                   std::string_view key);

class DVAMAdNetworkConfig final : public DVAMediationNetworkConfig {
    struct PrivateTag {};

public:
    // A code-7 error for an entry without a usable "id". An entry whose adapter list is of no use, or
    // names adapters of the old interface, still reads: it carries that as its adapterListError().
    static platform::ErrorOr<std::shared_ptr<DVAMAdNetworkConfig>>
    initWithDictionary(const platform::Dictionary& dictionary);
    explicit DVAMAdNetworkConfig(PrivateTag) {}

    const std::string& networkID() const { return m_networkID; }
    const std::optional<platform::Dictionary>& credentials() const { return m_credentials; }
    const std::optional<platform::Dictionary>& extras() const { return m_extras; }
    // The ad inlined in the response, for adapters that render it.
    const std::optional<platform::Dictionary>& ad() const { return m_ad; }
    // The adapter class names the entry lists, in order; names that are not text are left out.
    const std::optional<std::vector<std::string>>& adapterList() const { return m_adapterList; }
    // Null when no listed class is usable.
    std::shared_ptr<const DVAMAdapterClass> adapterClass() const;
    // The adapter class's name; nothing without a class.
    std::optional<std::string> adapterClassName() const;
    // Code 8: no usable class among the names the entry lists, or names of the old adapter interface
    // (whether or not a later name served). Its text is empty for an entry that lists no names.
    const std::optional<platform::Error>& adapterListError() const { return m_adapterListError; }
    // A number from the server is kept as its decimal text.
    const std::optional<std::string>& allocationID() const { return m_allocationID; }
    const std::optional<platform::Array>& impressionURLs() const { return m_impressionURLs; }
    const std::optional<platform::Array>& clickURLs() const { return m_clickURLs; }
    const std::optional<platform::Array>& fillURLs() const { return m_fillURLs; }
    const std::optional<platform::Array>& videoStartURLs() const { return m_videoStartURLs; }
    const std::optional<platform::Array>& videoCompleteURLs() const { return m_videoCompleteURLs; }
    const std::optional<platform::Array>& rewardedUserURLs() const { return m_rewardedUserURLs; }
    // "banner", "native", ...; "" when the entry does not say.
    std::string responseType() const override { return m_responseType; }
    // Size texts ("300x250"); a banner asks for the first.
    const std::optional<platform::Array>& slotSizes() const { return m_slotSizes; }
    // Seconds; 0 when the entry sets no time limit of its own.
    double timeout() const { return m_timeout; }

    // credentials["pubid"] when it is text.
    std::optional<std::string> publisherID() const;

    // For an entry served by the custom-events adapter, the class its credentials name in "class_name"
    // becomes its adapter class; rewarded video asks its adapter directly. False with nothing changed
    // for an entry of any other adapter (or one already resolved). False with a code-8 error when no
    // name is given (the entry keeps its class), or when the name is not registered or names a class
    // that is no adapter (the entry is then left without a class).
    bool resolveAdNetworkClassForCustomEventWithError(std::optional<platform::Error>& error) const;

    // "Cannot find an ad network adapter with the name(s): a,b. …"; "" for no names.
    static std::string errorMessageForMissingAdapterClasses(const std::vector<std::string>& names);

    // "networkID:<id> adapter:<class> data:<publisher id, or the credentials>".
    std::string description() const;

private:
    void readAdapterClass();

    std::string m_networkID;
    std::optional<platform::Dictionary> m_credentials;
    std::optional<platform::Dictionary> m_extras;
    std::optional<platform::Dictionary> m_ad;
    std::optional<std::vector<std::string>> m_adapterList;
    mutable platform::Mutex m_adapterClassMutex;
    mutable std::shared_ptr<const DVAMAdapterClass> m_adapterClass GUARDED_BY(m_adapterClassMutex);
    std::optional<platform::Error> m_adapterListError;
    std::optional<std::string> m_allocationID;
    std::optional<platform::Array> m_impressionURLs;
    std::optional<platform::Array> m_clickURLs;
    std::optional<platform::Array> m_fillURLs;
    std::optional<platform::Array> m_videoStartURLs;
    std::optional<platform::Array> m_videoCompleteURLs;
    std::optional<platform::Array> m_rewardedUserURLs;
    std::string m_responseType;
    std::optional<platform::Array> m_slotSizes;
    double m_timeout{0};
};

} // namespace ads
