#pragma once

// A key/value store in which every key carries a priority, so a value set by the publisher's code
// (999) outranks one fetched from the server (500). The application keeps its server-side settings
// in one and archives it into user defaults.
//
// Shared-owned. Every method may be called from any thread: the dictionaries live on a private
// serial queue; reads are synchronous, writes asynchronous, so a read after a write on the same
// thread sees it. The delegate hears of each change once, on a global queue, after it is visible.

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVAConfiguration;

class DVAConfigurationDelegate {
public:
    virtual ~DVAConfigurationDelegate() = default;
    virtual void configurationDidUpdate(DVAConfiguration& configuration) = 0;
};

class DVAConfiguration : public std::enable_shared_from_this<DVAConfiguration> {
    struct PrivateTag {};

public:
    static constexpr int64_t kDVAPublisherPriority = 999;
    static constexpr int64_t kDVAServerPriority = 500;

    static std::shared_ptr<DVAConfiguration> create();
    // Strict: "parameters" and "priorities" must be dictionaries and each priority an integer;
    // anything else is an error, and an entry without a priority is dropped.
    static platform::ErrorOr<std::shared_ptr<DVAConfiguration>>
    initWithCoder(const platform::KeyedUnarchiver& coder);

    explicit DVAConfiguration(PrivateTag);
    ~DVAConfiguration();

    std::optional<platform::Value> objectForKeyedSubscript(std::string_view key) const;
    // A null value removes the value and still records the priority.
    void setObjectForKeyPriority(const platform::Value& value, std::string key, int64_t priority);
    void addEntriesFromDictionaryPriority(const platform::Dictionary& entries, int64_t priority);
    // For every key of `priorities`, the value from `values` (null when missing) at that priority.
    // Never notifies: it is how decoding and copying fill a new configuration.
    void addEntriesFromDictionaryPriorities(const platform::Dictionary& values,
                                            const platform::Dictionary& priorities);

    std::shared_ptr<DVAConfigurationDelegate> delegate() const;
    void setDelegate(std::weak_ptr<DVAConfigurationDelegate> delegate);

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    // Same values and priorities, no delegate.
    std::shared_ptr<DVAConfiguration> copy() const;

private:
    // Answers whether the store changed.
    bool updatedBySettingValueWithPriorityForKey(const platform::Value& value, int64_t priority,
                                                 const std::string& key) REQUIRES(*m_lockQueue);
    void didUpdate() REQUIRES(*m_lockQueue);

    const std::shared_ptr<platform::DispatchQueue> m_lockQueue;
    // Tells the delegate of changes one at a time, in the order they happened, so the last report
    // (and whatever the delegate stores from it) is always the newest state.
    const std::shared_ptr<platform::DispatchQueue> m_delegateQueue;
    platform::Dictionary m_parameters GUARDED_BY(*m_lockQueue);
    platform::Dictionary m_priorities GUARDED_BY(*m_lockQueue);
    std::weak_ptr<DVAConfigurationDelegate> m_delegate GUARDED_BY(*m_lockQueue);
};

} // namespace ads
