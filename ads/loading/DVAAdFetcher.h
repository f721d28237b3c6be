#pragma once

// DVAAdFetcher performs the one HTTP fetch of one ad: it loads the ad's URL over a DVAURLConnection (or
// takes the HTML the ad already holds), reads the "x-zeva-" response headers into the ad, classifies the
// response (HTML, mediation JSON, native, custom rendering), maps HTTP failures to request errors and
// tells its delegate the outcome once. A fetcher is used for one fetch only; the slot makes a new one
// for every load.
//
// Everything the server sends is checked before the ad keeps it: header values are used only when they
// are strings, URLs only when they are web URLs, and a final HTTP status of 400 or more is a failure, never
// an ad. While the "use_https" setting is on, a fetch that started over https is never redirected to http.
//
// Shared-owned (the connection holds it weakly while it loads); main thread only. The delegate is held
// weakly and hears nothing after cancel() or once the fetcher is gone.

#include "ads/foundation/DVATiming.h"
#include "ads/loading/DVAAdResponseType.h"
#include "ads/telemetry/DVAURLConnection.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Value.h"
#include "platform/net/URLRequest.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVAAd;
class DVAAdFetcher;
class DVASlotAdFetcher;

// Exactly one of the two is called for a fetch, on the main thread.
class DVAAdFetcherDelegate {
public:
    virtual void adFetcherDidFetchAd(DVAAdFetcher&, const std::shared_ptr<DVAAd>&) = 0;
    // `responseCode` is the HTTP status, 0 when there is none (-1 when the load failed before one came).
    virtual void adFetcherDidFailToFetchAdWithErrorResponseCode(DVAAdFetcher&, const std::shared_ptr<DVAAd>&,
                                                                const platform::Error&,
                                                                int64_t responseCode) = 0;

protected:
    ~DVAAdFetcherDelegate() = default;
};

class DVAAdFetcher : public std::enable_shared_from_this<DVAAdFetcher>, private DVAURLConnectionDelegate {
    struct PrivateTag {};

public:
    static std::shared_ptr<DVAAdFetcher> create();
    explicit DVAAdFetcher(PrivateTag);
    ~DVAAdFetcher() override;

    DVAAdFetcher(const DVAAdFetcher&) = delete;
    DVAAdFetcher& operator=(const DVAAdFetcher&) = delete;

    // Loads the ad's URL unless the ad already holds its HTML, after applying `headers` (response headers
    // the SDK core already received for it). An ad URL that is not a web URL loads nothing and the fetch
    // ends with "no ad" (code 1).
    platform::ErrorOr<void>
    fetchRemainingContentForAdHeadersDelegate(std::shared_ptr<DVAAd> ad,
                                              const std::optional<platform::Dictionary>& headers,
                                              std::weak_ptr<DVAAdFetcherDelegate> delegate);
    // A fetch into a new, empty ad.
    platform::ErrorOr<void> fetchRequestURLDelegate(platform::URLRequest request,
                                                    std::weak_ptr<DVAAdFetcherDelegate> delegate);
    // Fails with code 2 when this fetcher has already been used; nothing else happens then. Without a
    // request the fetch completes on a later turn of the main queue with what the ad holds.
    platform::ErrorOr<void> fetchRequestURLDelegateResponseHeadersResponseAd(
        std::optional<platform::URLRequest> request, std::weak_ptr<DVAAdFetcherDelegate> delegate,
        const std::optional<platform::Dictionary>& headers, std::shared_ptr<DVAAd> ad);
    // Forgets the delegate and stops the load.
    void cancel();

    // Merges the headers (names lower-cased) into the ad's response headers, classifies them and applies
    // the "x-zeva-" header table to the ad. A failed classification fails the fetch with its error.
    void processHTTPHeaders(const platform::Dictionary& headers);
    // The response type of lower-cased headers; a mediation response that is not JSON fails, with
    // request error code 3 (the ad's type is then DVAAdResponseType::Failure).
    static platform::ErrorOr<DVAAdResponseType>
    adResponseTypeFromHeadersRequestError(const platform::Dictionary& headers);

    // The network logger's components of the request in flight.
    platform::Array logComponents();

    const std::shared_ptr<DVAAd>& ad() const { return m_ad; }
    // Measures the fetch, from its start to the delegate's notice.
    const DVATiming& timer() const { return m_timer; }

private:
    std::optional<platform::Error> connectionShouldRedirectToURL(DVAURLConnection&,
                                                                 const platform::URL&) override;
    void connectionWillPerformRedirect(DVAURLConnection&, const DVAURLConnectionRedirect&) override;
    bool connectionLoadShouldUseCacheForResponse(DVAURLConnection&,
                                                 const platform::HTTPURLResponse&) override;
    void connectionLoadDidReceiveCachedResponse(DVAURLConnection&, const platform::HTTPURLResponse&) override;
    void connectionLoadDidFinishBaseURL(DVAURLConnection&, const std::optional<std::string>& body,
                                        const std::optional<platform::URL>& baseURL) override;
    void connectionLoadDidFailHttpStatusCode(DVAURLConnection&, const std::optional<platform::Error>&,
                                             int64_t httpStatusCode) override;

    void processResponse(const platform::HTTPURLResponse&);
    void applyHeaderTable(const platform::Dictionary& headers);
    void completedURLConnection();
    void loadDidFail(int64_t httpStatusCode);
    void resourceFailedToLoadWithErrorResponseCode(const platform::Error&, int64_t responseCode);
    const std::string& currentNetworkRequestIdentifier();

    DVATiming m_timer;
    bool m_hasStartedFetch{false};
    bool m_hasNotifiedDelegate{false};
    bool m_adConnectionHasCompleted{false};
    // The fetch began over https while https was asked for: it may not continue over http.
    bool m_requiresHTTPS{false};
    // A redirect was refused because of where it led: the ad is missing, not the network broken.
    bool m_refusedRedirect{false};
    // Of the final response, or of the cached one that answered in its place.
    int m_responseStatus{0};
    std::optional<std::string> m_currentNetworkRequestIdentifier;
    std::shared_ptr<DVAAd> m_ad;
    std::weak_ptr<DVAAdFetcherDelegate> m_delegate;
    std::shared_ptr<DVAURLConnection> m_adConnection;
};

// The slot's view of a fetcher: fills the slot's ad. Registered by registerLoading().
std::shared_ptr<DVASlotAdFetcher> DVACreateSlotAdFetcher();

} // namespace ads
