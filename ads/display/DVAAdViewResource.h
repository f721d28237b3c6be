#pragma once

// One network resource an ad loaded, a node of its ad view's resource tree: the request (headers of
// later sightings merged in), the last response, the body bytes as they arrived (capped), the server's
// address and the resources it led to by redirect or as referrer. The address lookup starts when the
// resource is made and runs on the shared lookup pool.
//
// Owned by its DVAAdViewResourceCollection, which drops all of its resources at once; parent and
// children are plain links inside that one owner. Used only on the collection's lock queue, except
// networkAddress, which any thread may read.

#include "ads/display/DVAAdViewResourceRequest.h"
#include "ads/display/DVAHostAddressLookup.h"
#include "platform/net/URLResponse.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ads {

enum class DVAAdViewResourceType : int64_t {
    Unclassified = 0,
    BeforeTouch = 1,
    AfterTouch = 2,
    AutoClick = 3,
};

class DVAAdViewResource {
public:
    // How long a report waits for the server's address before leaving it out.
    static constexpr std::chrono::milliseconds kAddressWait{5000};

    DVAAdViewResource(DVAAdViewResourceRequest, int64_t sequenceNumber);

    const DVAAdViewResourceRequest& request() const { return m_request; }
    int64_t sequenceNumber() const { return m_sequenceNumber; }
    DVAAdViewResource* parent() const { return m_parent; }
    const std::vector<DVAAdViewResource*>& children() const { return m_children; }
    DVAAdViewResourceType type() const { return m_type; }
    void setType(DVAAdViewResourceType type) { m_type = type; }
    const std::optional<platform::HTTPURLResponse>& response() const { return m_response; }
    void setResponse(platform::HTTPURLResponse response) { m_response = std::move(response); }
    // Nothing until data arrives; zero-length data still makes it present.
    const std::optional<platform::Data>& content() const { return m_content; }

    // Moves the child here from its current parent; a resource is never its own child.
    void addChild(DVAAdViewResource&);
    // Appends at most `budget` bytes of the data; answers how many it took.
    std::size_t appendContent(const platform::Data&, std::size_t budget);
    // Merges the headers of a later sighting of the same request (the collection's merge rule).
    void addRequestHeaders(const platform::HTTPHeaderFields&);
    // The server's address in text form; waits for its lookup, at most kAddressWait.
    std::optional<std::string> networkAddress() const;

    platform::Dictionary
    dictionaryRepresentationExcludingHeaders(const std::set<std::string>& excluded) const;

private:
    DVAAdViewResourceRequest m_request;
    int64_t m_sequenceNumber;
    DVAAdViewResource* m_parent{nullptr};
    std::vector<DVAAdViewResource*> m_children;
    DVAAdViewResourceType m_type{DVAAdViewResourceType::Unclassified};
    std::optional<platform::HTTPURLResponse> m_response;
    std::optional<platform::Data> m_content;
    std::shared_ptr<const DVAHostAddress> m_networkAddress;
};

} // namespace ads
