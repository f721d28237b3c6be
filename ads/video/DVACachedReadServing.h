#pragma once

// How the video loader serves a platform player's read from a download's file: its content
// information once the download's headers are in, then its bytes as far as the download has come, in
// pieces of at most kDVAServedChunkBytes. Any cache with DVAResourceCache's reading face will do, so a
// test can put its own in the download's place.

#include "ads/foundation/DVARequestError.h"
#include "platform/foundation/ErrorOr.h"
#include "platform/media/AssetResourceLoader.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ads {

// The most read from the cache file in one piece while serving a request.
inline constexpr std::int64_t kDVAServedChunkBytes = 1 << 20;

// Finished (the request is answered, or takes nothing more) or waiting for more of the download; the
// reason when the read fails.
template<typename Cache>
platform::ErrorOr<platform::AssetResourceServing>
DVAServeReadFromCache(platform::AssetResourceLoadingRequest& request, const Cache& cache)
{
    using platform::AssetResourceServing;
    // A download that failed has deleted its file: what it held is gone, and what it lacked never comes.
    auto failed = [] {
        return platform::ErrorOr<AssetResourceServing>(
            DVARequestErrorWithDefaultDescription(kDVAErrorNetworkError));
    };
    if (cache.completed() && !cache.valid())
        return failed();
    if (request.wantsContentInformation()) {
        // The type and length come with the download's headers: answered before them, the player would
        // take an empty type and a zero length for the truth, even once the bytes are in.
        if (!cache.responseHeadersReceived() && !cache.completed())
            return AssetResourceServing::Waiting;
        // A body sent without a length has one once its download has ended: the player, which reads it as
        // a stream of unknown size until then, asks again.
        auto length = cache.contentLength() <= 0 && cache.completed() ? cache.cachedContentSize()
                                                                      : cache.contentLength();
        request.setContentInformation({.contentType = cache.contentType().value_or(""),
                                       .contentLength = length,
                                       .byteRangeAccessSupported = true});
    }
    const auto& dataRequest = request.dataRequest();
    if (!dataRequest) {
        // What the request asks is known once the download's headers are in.
        return cache.responseHeadersReceived() || cache.completed() ? AssetResourceServing::Finished
                                                                    : AssetResourceServing::Waiting;
    }
    std::int64_t end = dataRequest->requestedOffset + dataRequest->requestedLength;
    if (dataRequest->requestsAllDataToEndOfResource) {
        end = cache.completed()           ? cache.cachedContentSize()
              : cache.contentLength() > 0 ? cache.contentLength()
                                          : std::numeric_limits<std::int64_t>::max();
    }
    for (;;) {
        // A request cancelled (a seek, its player gone) or finished meanwhile drops every byte and keeps
        // its offset where it stood: reading on for it would read the same piece for ever.
        if (!request.takesData())
            return AssetResourceServing::Finished;
        std::int64_t start = request.currentOffset();
        if (start >= end)
            return AssetResourceServing::Finished;
        std::int64_t available = cache.cachedContentSize();
        if (available <= start) {
            // Validity is settled once the download has ended.
            if (!cache.completed())
                return AssetResourceServing::Waiting;
            return cache.valid() ? AssetResourceServing::Finished : failed();
        }
        std::int64_t length = std::min({end - start, available - start, kDVAServedChunkBytes});
        auto data =
            cache.dataWithRange(static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(length));
        if (data.isError())
            return data.releaseError();
        if (!data.value() || data.value()->empty())
            return AssetResourceServing::Waiting;
        request.respondWithData(*data.value());
    }
}

} // namespace ads
