#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The road by which a player reads an asset whose URL has a scheme of the app's own (anything but
// http, https and file): the player never fetches such a URL itself. It asks the asset's resource
// loader delegate for the bytes instead, one loading request at a time, and plays what the delegate
// hands back. Without a delegate, or when the delegate declines, the item fails. The URL is only the
// asset's name for the delegate: the player never opens, resolves or fetches it.
//
// A loading request asks first for content information (type, length, whether ranges may be read),
// then for byte ranges. The delegate answers on its own queue, at once or later, from any thread:
// respondWithData() as bytes become available, then finishLoading() or finishLoadingWithError().
// A request the player no longer needs (a seek, the item leaving its player) is cancelled: the
// delegate is told on its queue, and later answers to it are ignored. A delegate that does not know the
// length yet answers 0: the player then reads the resource as a stream, asks for the length again with
// its later requests, and takes the end of the bytes for the end of the resource.

namespace platform {

class AssetResourceLoader;
class DispatchQueue;

// Thread-safe; shared by the player and the delegate.
class AssetResourceLoadingRequest {
public:
    struct ContentInformation {
        // A MIME type ("video/mp4"); empty when unknown.
        std::string contentType;
        std::int64_t contentLength{0};
        bool byteRangeAccessSupported{false};
    };

    struct DataRequest {
        std::int64_t requestedOffset{0};
        // The length asked for; ignored when requestsAllDataToEndOfResource.
        std::int64_t requestedLength{0};
        bool requestsAllDataToEndOfResource{false};
    };

    AssetResourceLoadingRequest(URL url, bool wantsContentInformation,
                                std::optional<DataRequest> dataRequest);
    AssetResourceLoadingRequest(const AssetResourceLoadingRequest&) = delete;
    AssetResourceLoadingRequest& operator=(const AssetResourceLoadingRequest&) = delete;

    const URL& url() const { return m_url; }

    // Whether the request carries a content-information part, and filling it in.
    bool wantsContentInformation() const { return m_wantsContentInformation; }
    // May be set again as the delegate learns more (a length it learns once a download has ended).
    void setContentInformation(ContentInformation);
    // What the delegate has said of the content so far, without taking the answer's bytes.
    std::optional<ContentInformation> contentInformation() const;

    // The data part, or none.
    const std::optional<DataRequest>& dataRequest() const { return m_dataRequest; }
    // The next byte the request expects: its requested offset plus every byte already handed back.
    std::int64_t currentOffset() const;
    // Hands back the next bytes of the range, from currentOffset() on. Bytes past the requested length
    // are dropped.
    void respondWithData(std::span<const std::uint8_t> bytes);

    void finishLoading();
    void finishLoadingWithError(const Error&);
    bool isFinished() const;
    bool isCancelled() const;
    // Whether answers are still taken: false once the request is finished or cancelled, when whoever
    // serves it stops reading for it, since every byte would be dropped.
    bool takesData() const;

    // For the player: what the delegate has answered so far.
    struct Answer {
        std::optional<ContentInformation> contentInformation;
        std::vector<std::uint8_t> data; // Bytes handed back and not yet taken.
        bool finished{false};
        std::optional<Error> error;
    };
    // Takes the bytes handed back so far (and the rest of the answer as it stands).
    Answer takeAnswer();
    // Called with no lock held, on the delegate's thread, after each answer; set before the request is
    // given to the delegate.
    void setAnswerCallback(std::function<void()>);
    void cancel();

private:
    void notifyAnswer();

    const URL m_url;
    const bool m_wantsContentInformation;
    const std::optional<DataRequest> m_dataRequest;

    mutable Mutex m_mutex;
    std::optional<ContentInformation> m_contentInformation GUARDED_BY(m_mutex);
    std::vector<std::uint8_t> m_pendingData GUARDED_BY(m_mutex);
    std::int64_t m_bytesResponded GUARDED_BY(m_mutex) = 0;
    bool m_finished GUARDED_BY(m_mutex) = false;
    bool m_cancelled GUARDED_BY(m_mutex) = false;
    std::optional<Error> m_error GUARDED_BY(m_mutex);
    std::function<void()> m_answerCallback GUARDED_BY(m_mutex);
};

// Optional methods do what "not implemented" means: no cancellation notices.
class AssetResourceLoaderDelegate {
public:
    virtual ~AssetResourceLoaderDelegate() = default;
    // Answer true to serve the request (now or later), false to decline it (the item then fails).
    virtual bool resourceLoaderShouldWaitForLoadingOfRequestedResource(
        AssetResourceLoader&, const std::shared_ptr<AssetResourceLoadingRequest>&) = 0;
    virtual void resourceLoaderDidCancelLoadingRequest(AssetResourceLoader&,
                                                       const std::shared_ptr<AssetResourceLoadingRequest>&)
    {
    }
};

// What a delegate's try at answering a request from the bytes it holds came to: the request is
// answered in full, stays open until more bytes come, or has failed.
enum class AssetResourceServing { Finished, Waiting, Failed };

// Owned by its asset (and kept alive by work queued for its delegate). Any thread.
class AssetResourceLoader : public std::enable_shared_from_this<AssetResourceLoader> {
public:
    AssetResourceLoader() = default;
    AssetResourceLoader(const AssetResourceLoader&) = delete;
    AssetResourceLoader& operator=(const AssetResourceLoader&) = delete;

    // The delegate is held weakly and called on `queue` (a null delegate removes it). Requests already
    // with the old delegate stay with it.
    void setDelegate(std::weak_ptr<AssetResourceLoaderDelegate>, std::shared_ptr<DispatchQueue> queue);
    std::shared_ptr<AssetResourceLoaderDelegate> delegate() const;

    // For the player: gives the request to the delegate on its queue. Without a delegate, or when it
    // declines, the request is finished with an error.
    void startRequest(std::shared_ptr<AssetResourceLoadingRequest>);
    // For the player: cancels the request and tells the delegate that had it.
    void cancelRequest(std::shared_ptr<AssetResourceLoadingRequest>);

private:
    mutable Mutex m_mutex;
    std::weak_ptr<AssetResourceLoaderDelegate> m_delegate GUARDED_BY(m_mutex);
    std::shared_ptr<DispatchQueue> m_queue GUARDED_BY(m_mutex);
};

// A media resource named by a URL. http, https and file URLs are read by the player itself; any other
// scheme only through the resource loader's delegate. Shared by the items made on it; any thread.
class URLAsset {
public:
    static std::shared_ptr<URLAsset> create(URL);

    const URL& url() const { return m_url; }
    AssetResourceLoader& resourceLoader() { return *m_resourceLoader; }
    // Whether the player reads this URL itself; otherwise the resource loader serves it.
    bool isReadByPlayer() const;

    // Calls `completion` on the main loop once the asset may be handed to a player; what the media holds
    // (duration, tracks) becomes known on its item once a player has loaded it (VideoPlayerItem).
    void loadValuesAsynchronously(std::function<void()> completion);

private:
    explicit URLAsset(URL url)
        : m_url(std::move(url)), m_resourceLoader(std::make_shared<AssetResourceLoader>())
    {
    }

    const URL m_url;
    const std::shared_ptr<AssetResourceLoader> m_resourceLoader;
};

} // namespace platform
