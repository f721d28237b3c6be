#pragma once

// What the slot needs of the ad fetcher: fetch the ad URL the SDK core built and say once whether it
// worked. The fetcher library implements it and registers it; until then a slot's fetch fails at
// once with an internal error.
//
// Registration and lookup may happen on any thread; fetches start, answer and are cancelled on the
// main thread.

#include "ads/foundation/DVANeighbourRegistration.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>

namespace ads {

// Held weakly by the fetch.
class DVASlotAdFetcherDelegate {
public:
    virtual ~DVASlotAdFetcherDelegate() = default;
    virtual void adFetcherDidFetchAd() = 0;
    // `responseCode` is the HTTP status, 0 when there was no response.
    virtual void adFetcherDidFailToFetchAdWithErrorResponseCode(const platform::Error& error,
                                                                int64_t responseCode) = 0;
};

// One fetch in progress; the delegate hears nothing after cancel() or once the fetch is destroyed.
class DVASlotAdFetch {
public:
    virtual ~DVASlotAdFetch() = default;
    virtual void cancel() = 0;
};

class DVASlotAdFetcher {
public:
    virtual ~DVASlotAdFetcher() = default;
    virtual std::unique_ptr<DVASlotAdFetch>
    fetchAdURLHeadersDelegate(const platform::URL& url, const platform::Dictionary& headers,
                              std::weak_ptr<DVASlotAdFetcherDelegate> delegate) = 0;
};

inline void DVARegisterSlotAdFetcher(std::shared_ptr<DVASlotAdFetcher> fetcher)
{
    DVANeighbourRegistration<DVASlotAdFetcher>::set(std::move(fetcher));
}

inline std::shared_ptr<DVASlotAdFetcher> DVARegisteredSlotAdFetcher()
{
    return DVANeighbourRegistration<DVASlotAdFetcher>::get();
}

} // namespace ads
