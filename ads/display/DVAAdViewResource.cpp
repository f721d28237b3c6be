/*
 * Holds one resource an ad view loaded. That covers its request, with headers merged from later
 * sightings, its response, and a capped copy of its body. It also keeps the resource's place in a
 * parent/child tree of resources and a lookup of its host's network address, started at
 * construction. dictionaryRepresentationExcludingHeaders flattens all of this into one entry and
 * links relatives by sequence number.
 */
#include "ads/display/DVAAdViewResource.h"

#include "ads/foundation/DVAEncoding.h"
#include "ads/telemetry/DVANetworkLogger.h"
#include "platform/foundation/StringUtilities.h"

#include <algorithm>

namespace ads {

namespace {

// Annotations the SDK adds to its own copies of a request never make two sightings disagree.
bool isAnnotation(std::string_view name)
{
    // The comparison is case-insensitive, so any casing of the prefix counts as an annotation.
    return platform::lowercased(name).starts_with("x-zeva-annotation-");
}

// Whether `holder` carries every significant header of `fields` with the same value.
bool holdsSignificantHeadersOf(const platform::HTTPHeaderFields& holder,
                               const platform::HTTPHeaderFields& fields)
{
    return std::all_of(fields.begin(), fields.end(), [&](const auto& field) {
        if (isAnnotation(field.first))
            return true;
        auto value = holder.get(field.first);
        return value && *value == field.second;
    });
}

} // namespace

DVAAdViewResource::DVAAdViewResource(DVAAdViewResourceRequest request, int64_t sequenceNumber)
    : m_request(std::move(request)), m_sequenceNumber(sequenceNumber)
{
    std::string host = m_request.URL().host();
    // The address lookup starts now, so networkAddress later only waits on it. A URL without a
    // host borrows the main document's host.
    if (host.empty() && m_request.mainDocumentURL())
        host = m_request.mainDocumentURL()->host();
    m_networkAddress = DVAHostAddressLookup::sharedInstance().addressForHost(host);
}

void DVAAdViewResource::addChild(DVAAdViewResource& child)
{
    // Linking a resource to itself is ignored. Re-adding a child of this resource erases it and
    // appends it again, so it moves to the end and is never listed twice.
    if (&child == this)
        return;
    if (auto* previous = child.m_parent)
        std::erase(previous->m_children, &child);
    m_children.push_back(&child);
    child.m_parent = this;
}

std::size_t DVAAdViewResource::appendContent(const platform::Data& data, std::size_t budget)
{
    if (!m_content)
        m_content.emplace();
    // Example: 10 bytes with a budget of 4 append 4 bytes and return 4. A zero budget still
    // creates an empty body.
    std::size_t taken = std::min(data.size(), budget);
    m_content->insert(m_content->end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(taken));
    return taken;
}

void DVAAdViewResource::addRequestHeaders(const platform::HTTPHeaderFields& headers)
{
    const auto& stored = m_request.headers();
    if (stored.isEmpty()) {
        m_request = m_request.resourceRequestWithHeaders(headers);
        return;
    }
    // Headers from another sighting are merged only when one set holds the other's non-annotation
    // headers. Stored {Accept: a} with incoming {Accept: a, Cookie: c} merges, with incoming
    // values overwriting; incoming {Accept: b} is dropped.
    if (!holdsSignificantHeadersOf(stored, headers) && !holdsSignificantHeadersOf(headers, stored))
        return;
    platform::HTTPHeaderFields merged = stored;
    for (const auto& [name, value] : headers)
        merged.set(name, value);
    m_request = m_request.resourceRequestWithHeaders(std::move(merged));
}

std::optional<std::string> DVAAdViewResource::networkAddress() const
{
    // Blocks for at most kAddressWait while the lookup started in the constructor finishes.
    return m_networkAddress->waitForAddress(kAddressWait);
}

platform::Dictionary
DVAAdViewResource::dictionaryRepresentationExcludingHeaders(const std::set<std::string>& excluded) const
{
    platform::Dictionary entry{{"id", m_sequenceNumber},
                               {"request", m_request.dictionaryRepresentationExcludingHeaders(excluded)},
                               {"ad_resource_type", static_cast<int64_t>(m_type)}};
    if (const auto& url = m_request.URL().absoluteString(); !url.empty())
        entry.set("url", url);
    platform::Dictionary response;
    if (m_response)
        response = DVAResponseDictionaryFromHTTPResponse(*m_response, excluded);
    if (m_content) {
        for (auto& [key, value] : DVABodyDictionaryFromData(*m_content, true))
            response.set(key, value);
    }
    if (auto address = networkAddress())
        response.set("remote_ip", DVABase64EncodedString(platform::Data(address->begin(), address->end())));
    if (!response.isEmpty())
        entry.set("response", std::move(response));
    if (m_parent)
        entry.set("parent_id", m_parent->m_sequenceNumber);
    platform::Array children;
    for (const auto* child : m_children)
        children.emplace_back(child->m_sequenceNumber);
    // child_ids is always present, and empty for a leaf, while response appears only when it has
    // at least one key.
    entry.set("child_ids", std::move(children));
    return entry;
}

} // namespace ads
