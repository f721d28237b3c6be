#pragma once

// What the slot needs of the ad fetcher: fill the slot's ad (load its ad URL unless it already holds
// its HTML, read the response headers into it, classify the response) and say once whether it
// worked. The fetcher library implements it and registers it; until then a slot's fetch fails at
// once with an internal error.
//
// Registration and lookup may happen on any thread; fetches start, answer and are cancelled on the
// main thread.

#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/loading/DVAAd.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace ads {

// Held weakly by the fetch. Each hears about the ad it asked for, shared with the fetch.
class DVASlotAdFetcherDelegate {
public:
    virtual ~DVASlotAdFetcherDelegate() = default;
    // The ad holds its HTML, its response type and what its headers said.
    virtual void adFetcherDidFetchAd(const std::shared_ptr<DVAAd>& ad) = 0;
    // `responseCode` is the HTTP status, 0 when there was no response.
    virtual void adFetcherDidFailToFetchAdWithErrorResponseCode(const std::shared_ptr<DVAAd>& ad,
                                                                const platform::Error& error,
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
    // `headers` are response headers that came with the ad (the SDK core's own fetch, a debug ad);
    // they are read before those of the fetch. A fetch that cannot start may be reported before this
    // returns.
    virtual std::unique_ptr<DVASlotAdFetch>
    fetchRemainingContentForAdHeadersDelegate(std::shared_ptr<DVAAd> ad,
                                              const std::optional<platform::Dictionary>& headers,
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
