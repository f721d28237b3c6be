/*
 * Keeps the device's network state for ad requests on one serial queue. The platform's
 * reachability and radio notifications feed setNetworkTypeFromFlags and setRadioAccessTechnology,
 * and each of these queues an asynchronous write. requestDictionary and userAgentString read the
 * same fields synchronously on that queue. Because the queue is serial, a read always sees every
 * write queued before it. The object must be owned by a shared_ptr from create(), since its writes
 * and observers use shared_from_this and weak_from_this; sharedInstance() is the only caller here
 * that also starts watching.
 */
#include "ads/foundation/DVANetwork.h"

#include "ads/foundation/DVAThreading.h"
#include "platform/foundation/SystemVersion.h"
#include "platform/net/Reachability.h"

namespace ads {

namespace {

// Only cellular and non-cellular have a code. Unknown (0) and not reachable (1) give nothing, so
// the key is left out of the dictionary.
std::optional<std::string> codeOfNetworkType(int64_t type)
{
    switch (type) {
    case DVANetwork::kDVANetworkTypeNonCellular:
        return "wi";
    case DVANetwork::kDVANetworkTypeCellular:
        return "ed";
    default:
        return std::nullopt;
    }
}

// An absent value leaves the key out entirely rather than storing an empty entry.
void setIfPresent(platform::Dictionary& dictionary, std::string key, const std::optional<std::string>& value)
{
    if (value)
        dictionary.set(std::move(key), *value);
}

} // namespace

DVANetwork& DVANetwork::sharedInstance()
{
    // The heap-held shared_ptr is never deleted, so the instance outlives static destruction.
    // Being shared_ptr-owned lets enableRadioAccessTechnologyChecking call shared_from_this, and
    // the lambda runs once under the static's thread-safe initialisation.
    static auto* s_instance = new std::shared_ptr<DVANetwork>([] {
        auto network = create();
        network->enableRadioAccessTechnologyChecking();
        return network;
    }());
    return **s_instance;
}

std::shared_ptr<DVANetwork> DVANetwork::create()
{
    return std::make_shared<DVANetwork>(PrivateTag{});
}

DVANetwork::DVANetwork(PrivateTag) : m_lockQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("network"))) {}

DVANetwork::~DVANetwork()
{
    // Observers go first, so no notification can start new work while the object is being torn
    // down.
    m_reachabilityObserver.reset();
    m_radioAccessTechnologyChangeObserver.reset();
    // An empty synchronous task waits for any task already on the queue to finish before the
    // fields are destroyed.
    m_lockQueue->sync([] {});
}

void DVANetwork::enableRadioAccessTechnologyChecking()
{
    // Below 7.0 nothing is watched, so the network type stays unknown and no radio or carrier
    // values are reported.
    if (!platform::SystemVersion::isAtLeast(7, 0, 0))
        return;
    // Observers and the main-thread task hold only a weak pointer, so they never keep the object
    // alive. weak_from_this needs the object owned by a shared_ptr.
    std::weak_ptr<DVANetwork> weakSelf = weak_from_this();
    auto& center = platform::NotificationCenter::defaultCenter();
    m_reachabilityObserver =
        center.addObserver(platform::Reachability::didChangeNotification, nullptr,
                           [weakSelf](const platform::Notification& notification) {
                               if (auto self = weakSelf.lock())
                                   self->setNetworkTypeFromFlags(static_cast<uint32_t>(
                                       notification.userInfo.valueForKey("flags").integerValue()));
                           });
    // The platform reports changes only; a desktop on a steady network might never report one.
    DVARunOnMainThread([weakSelf] {
        // The object may be gone by the time the main thread runs this.
        if (auto self = weakSelf.lock())
            self->setNetworkTypeFromFlags(static_cast<uint32_t>(platform::Reachability::shared().flags()));
    });
    m_radioAccessTechnologyChangeObserver =
        center.addObserver(platform::TelephonyNetworkInfo::radioAccessTechnologyDidChangeNotification,
                           nullptr, [weakSelf](const platform::Notification&) {
                               // Each change reads a fresh TelephonyNetworkInfo instead of the one
                               // stored for carrier codes.
                               if (auto self = weakSelf.lock())
                                   self->setRadioAccessTechnology(
                                       platform::TelephonyNetworkInfo().currentRadioAccessTechnology());
                           });
    platform::TelephonyNetworkInfo info;
    auto technology = info.currentRadioAccessTechnology();
    // The stored copy is what requestDictionary reads carrier codes from. This write is queued
    // before the first radio reading below, so the serial queue applies them in that order.
    m_lockQueue->asyncAccess([self = shared_from_this(), info] {
        ON_QUEUE(*self->m_lockQueue);
        self->m_telephonyNetworkInfo = info;
    });
    setRadioAccessTechnology(technology);
}

void DVANetwork::setNetworkTypeFromFlags(uint32_t flags)
{
    // IsWWAN is tested before Reachable, so flags 0x40000 | 2 give cellular, not non-cellular.
    if (flags & static_cast<uint32_t>(platform::ReachabilityFlags::IsWWAN))
        return setNetworkType(kDVANetworkTypeCellular);
    if (flags & static_cast<uint32_t>(platform::ReachabilityFlags::Reachable))
        return setNetworkType(kDVANetworkTypeNonCellular);
    setNetworkType(kDVANetworkTypeNotReachable);
}

void DVANetwork::setNetworkType(int64_t type)
{
    m_lockQueue->asyncAccess([self = shared_from_this(), type] {
        ON_QUEUE(*self->m_lockQueue);
        // Repeating the current type changes nothing.
        if (self->m_networkType == type)
            return;
        self->m_networkType = type;
        // Only the two reachable types (2 and 3) update the last known type. For example, cellular
        // then flags 0 leaves "net" absent but "net_last" as "ed".
        if (type >= kDVANetworkTypeNonCellular)
            self->m_lastKnownNetworkType = type;
    });
}

void DVANetwork::setRadioAccessTechnology(std::optional<std::string> technology)
{
    m_lockQueue->asyncAccess([self = shared_from_this(), technology = std::move(technology)] {
        ON_QUEUE(*self->m_lockQueue);
        self->m_radioAccessTechnology = technology;
        // A nullopt clears the current technology but keeps the last one learned.
        if (technology)
            self->m_lastKnownRadioAccessTechnology = technology;
    });
}

platform::Dictionary DVANetwork::requestDictionary() const
{
    platform::Dictionary dictionary;
    // The block captures by reference, which is sound only because syncAccess waits for it to
    // finish.
    m_lockQueue->syncAccess([&] {
        ON_QUEUE(*m_lockQueue);
        setIfPresent(dictionary, "net", codeOfNetworkType(m_networkType));
        setIfPresent(dictionary, "net_last", codeOfNetworkType(m_lastKnownNetworkType));
        // Carrier codes appear only after enableRadioAccessTechnologyChecking has stored an info
        // object, which happens on 7.0 and later only.
        if (m_telephonyNetworkInfo) {
            auto carrier = m_telephonyNetworkInfo->subscriberCellularProvider();
            setIfPresent(dictionary, "cellular_country_code", carrier.mobileCountryCode);
            setIfPresent(dictionary, "cellular_network_code", carrier.mobileNetworkCode);
        }
        setIfPresent(dictionary, "ios_radio", m_radioAccessTechnology);
        setIfPresent(dictionary, "ios_radio_last", m_lastKnownRadioAccessTechnology);
    });
    return dictionary;
}

std::string DVANetwork::userAgentString() const
{
    std::string userAgent;
    m_lockQueue->syncAccess([&] {
        ON_QUEUE(*m_lockQueue);
        userAgent = m_userAgentString;
    });
    return userAgent;
}

void DVANetwork::setUserAgentString(std::string_view userAgent)
{
    // Every navigation of an ad's page tells it again: only the first is worth a task on the queue.
    if (userAgent.empty() || m_hasLearnedUserAgentString.exchange(true))
        return;
    // The view is copied into a std::string because the caller's buffer may be gone when the task
    // runs.
    m_lockQueue->asyncAccess([self = shared_from_this(), userAgent = std::string(userAgent)] {
        ON_QUEUE(*self->m_lockQueue);
        self->m_userAgentString = userAgent;
    });
}

} // namespace ads
