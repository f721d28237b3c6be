/*
 * Takes each named message from the SDK-core page and runs a small action for it. Some actions
 * post the answer to the delegate on the main queue; the others serve the page directly and send
 * their replies back as JavaScript command text through the web view's queue. Fetches go out
 * through the shared URL session and return through didFinishFetch and replyToFetch. Downloads are
 * DVAResourceCache objects, kept in m_resourceCaches by the page's request ID; their delegate
 * callbacks feed notifyResourceCacheStatus until a final report removes them. The delegate, web
 * view, application and fetch IDs sit behind one mutex, because the session's completion callback
 * also reaches them.
 */
#include "ads/core/DVASDKCoreDMSGHandler.h"

#include "ads/core/DVASDKCoreWebView.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAFiles.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/foundation/DVAURLRequest.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/net/URLSession.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainThread.h"

#include <filesystem>
#include <system_error>

namespace ads {

namespace {

// Dmsg parameters are text; an absent one is nothing.
std::optional<std::string> parameter(const platform::Dictionary& parameters, std::string_view key)
{
    // get returns null only for an absent key, and any present value comes back as its
    // stringValue. So an empty string counts as a value, not as nothing.
    const auto* value = parameters.get(key);
    if (!value)
        return std::nullopt;
    return value->stringValue();
}

// The request a page's fetch asks for: its body, content type and headers, read in place (a pointer
// into a temporary copy would dangle).
platform::URLRequest fetchURLRequest(const platform::Dictionary& request, const platform::URL& url)
{
    // Returns a pointer to one shared, default-made Value when the key is absent. The asString and
    // asArray calls below then need no null checks: an absent member simply reads as neither a
    // string nor an array.
    auto member = [&](std::string_view key) {
        static const platform::Value absent;
        const auto* value = request.get(key);
        return value ? value : &absent;
    };
    // The body stays nullopt unless post_body is a string, whose bytes are copied unchanged.
    std::optional<platform::Data> body;
    if (const auto* postBody = member("post_body")->asString())
        body = platform::Data(postBody->begin(), postBody->end());
    std::optional<std::string> contentType;
    if (const auto* type = member("content_type")->asString())
        contentType = *type;
    platform::Dictionary headers;
    if (const auto* headerList = member("headers")->asArray()) {
        for (const auto& header : *headerList) {
            // Headers that are not dictionaries, or that lack either "key" or "value", are skipped
            // without failing the fetch.
            const auto* pair = header.asDictionary();
            if (pair && pair->contains("key") && pair->contains("value"))
                headers.set(pair->valueForKey("key").stringValue(), pair->valueForKey("value").stringValue());
        }
    }
    return DVAURLRequestWithURL(url, body, headers, contentType);
}

// The page's own decisions arrive as text ("true", "1"); anything else is false.
bool isTrue(const std::optional<std::string>& text)
{
    // Absent text is false without building a Value at all.
    return text && platform::Value(*text).boolValue();
}

// The file a page-given file URL names, only inside the SDK's cache folder.
std::optional<std::filesystem::path> confinedCacheFile(const std::optional<std::string>& fileURL)
{
    // An absent URL gives nullopt without a lookup. Otherwise DVACacheFileFromFileURL alone
    // decides, and its nullopt for a file outside the cache folder passes straight through.
    return fileURL ? DVACacheFileFromFileURL(*fileURL) : std::nullopt;
}

// {"fileurl", "size", "creation_timestamp_in_seconds"} of a regular file; empty when there is none.
platform::Dictionary fileDescription(const std::string& fileURL, const std::filesystem::path& path)
{
    // One error_code serves every call below. Each call uses its non-throwing overload, so any
    // failure yields the empty dictionary instead of an exception. A directory or a missing file
    // fails this first test.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    auto size = std::filesystem::file_size(path, error);
    if (error)
        return {};
    // Linux keeps no creation time that every file system reports; the last change stands in for it.
    auto changed = std::filesystem::last_write_time(path, error);
    if (error)
        return {};
    // The file-clock time is moved to the system clock, then cut to whole seconds since the epoch;
    // duration_cast truncates, so 1.9 seconds becomes 1.
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::file_clock::to_sys(changed).time_since_epoch())
                       .count();
    return {{"fileurl", fileURL},
            {"size", static_cast<int64_t>(size)},
            {"creation_timestamp_in_seconds", static_cast<int64_t>(seconds)}};
}

// {"cache_id", "status", "headers"}, each only when it has a value.
platform::Dictionary responseCacheDictionary(const DVAResourceCache& cache, const std::string& status)
{
    // status is the one key that is always present.
    platform::Dictionary dictionary{{"status", status}};
    if (cache.cacheID())
        dictionary.set("cache_id", *cache.cacheID());
    // The headers key is added only when the response had headers, so a download that has no
    // response yet carries no "headers" at all.
    platform::Dictionary headers;
    for (const auto& [name, value] : cache.responseHeaders())
        headers.set(name, value);
    if (!headers.isEmpty())
        dictionary.set("headers", headers);
    return dictionary;
}

} // namespace

DVASDKCoreDMSGHandler::DVASDKCoreDMSGHandler() = default;

void DVASDKCoreDMSGHandler::setDelegate(std::weak_ptr<DVASDKCoreDMSGHandlerDelegate> delegate)
{
    // Each setter locks because enqueueReply, delegate() and application() read these fields under
    // the same mutex.
    platform::MutexLocker lock(m_mutex);
    m_delegate = std::move(delegate);
}

void DVASDKCoreDMSGHandler::setSDKCoreWebView(std::weak_ptr<DVASDKCoreWebView> webView)
{
    platform::MutexLocker lock(m_mutex);
    m_webView = std::move(webView);
}

void DVASDKCoreDMSGHandler::setApplication(std::shared_ptr<DVAApplication> application)
{
    platform::MutexLocker lock(m_mutex);
    m_application = std::move(application);
}

std::shared_ptr<DVAApplication> DVASDKCoreDMSGHandler::application() const
{
    {
        platform::MutexLocker lock(m_mutex);
        if (m_application)
            return m_application;
    }
    // shared_from_this requires the shared instance to be owned by a shared_ptr; otherwise it
    // throws bad_weak_ptr.
    return DVAApplication::sharedInstance().shared_from_this();
}

std::shared_ptr<DVASDKCoreDMSGHandlerDelegate> DVASDKCoreDMSGHandler::delegate() const
{
    platform::MutexLocker lock(m_mutex);
    // Gives null once the delegate is gone, and every caller checks for that.
    return m_delegate.lock();
}

void DVASDKCoreDMSGHandler::answerOnMain(
    std::function<void(DVASDKCoreDMSGHandlerDelegate&, DVASDKCoreDMSGHandler&)> call)
{
    // The queued block holds only a weak handler, so a pending answer never keeps the handler
    // alive. The delegate is looked up when the block runs, so a delegate set in between still
    // receives the answer, and a missing one drops it.
    platform::DispatchQueue::main().async([weakSelf = weak_from_this(), call = std::move(call)] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (auto delegate = self->delegate())
            call(*delegate, *self);
    });
}

const DVADMSGHandler::ActionTable* DVASDKCoreDMSGHandler::actionBlockDictionary() const
{
    using Parameters = const platform::Dictionary&;
    // Each action runs with this handler; the page's messages concern no ad view.
    auto action = [](void (*body)(DVASDKCoreDMSGHandler&, Parameters)) -> Action {
        return [body](DVADMSGHandler& handler, DVADMSGAdView*, Parameters parameters) {
            MAIN_THREAD_ONLY();
            body(static_cast<DVASDKCoreDMSGHandler&>(handler), parameters);
        };
    };
    // A function-local static is built once, thread-safely, and shared by every handler instance.
    static const ActionTable table{
        {"loadAdURL", action([](DVASDKCoreDMSGHandler& self, Parameters parameters) {
             // An absent request_id becomes the empty string. The parameters are copied into the
             // block because the reference does not outlive this call.
             self.answerOnMain([requestID = parameter(parameters, "request_id").value_or(""),
                                parameters](auto& delegate, auto& handler) {
                 delegate.SDKCoreDMSGHandlerLoadAdURLWithRequestIDParameters(handler, requestID, parameters);
             });
         })},
        {"loadAd", action([](DVASDKCoreDMSGHandler& self, Parameters parameters) {
             // An ad that is not a JSON object is dropped; its requester's time-out answers it.
             auto decoded = dva_decodedJSONObject(parameter(parameters, "fetched_ad").value_or(""));
             // JSON that decodes to an array, a string or a number is dropped, just like
             // undecodable text.
             if (decoded.isError() || !decoded->isDictionary())
                 return;
             self.answerOnMain([requestID = parameter(parameters, "request_id").value_or(""),
                                ad = *decoded->asDictionary()](auto& delegate, auto& handler) {
                 delegate.SDKCoreDMSGHandlerLoadAdWithRequestIDParameters(handler, requestID, ad);
             });
         })},
        {"invalidRequest", action([](DVASDKCoreDMSGHandler& self, Parameters parameters) {
             self.answerOnMain([requestID = parameter(parameters, "request_id").value_or(""),
                                parameters](auto& delegate, auto& handler) {
                 delegate.SDKCoreDMSGHandlerDidReceiveInvalidAdWithRequestIDParameters(handler, requestID,
                                                                                       parameters);
             });
         })},
        {"loadSdkConstants", action([](DVASDKCoreDMSGHandler& self, Parameters parameters) {
             self.answerOnMain([parameters](auto& delegate, auto& handler) {
                 delegate.SDKCoreDMSGHandlerDidLoadSDKConstants(handler, parameters);
             });
         })},
        {"fetchHttpRequest", action([](DVASDKCoreDMSGHandler& self, Parameters parameters) {
             // This action and the other handle* actions run synchronously on the main thread;
             // nothing is posted for them.
             self.handleFetchHttpRequest(parameters);
         })},
        {"requestReload", action([](DVASDKCoreDMSGHandler& self, Parameters) {
             self.answerOnMain([](auto& delegate, auto& handler) {
                 delegate.SDKCoreDMSGHandlerDidReceiveSDKCoreUpdateNotification(handler);
             });
         })},
        {"appSettingsFetched", action([](DVASDKCoreDMSGHandler& self, Parameters parameters) {
             self.handleAppSettingsFetched(parameters);
         })},
        {"saveState", action([](DVASDKCoreDMSGHandler& self, Parameters parameters) {
             self.handleSaveState(parameters);
         })},
        {"result", action([](DVASDKCoreDMSGHandler& self, Parameters parameters) {
             // "result" calls the delegate directly instead of posting. Without a request ID or a
             // live delegate, the message is dropped silently.
             auto requestID = parameter(parameters, "request_id");
             auto delegate = self.delegate();
             if (requestID && delegate)
                 delegate->SDKCoreDMSGHandlerDidReceiveResultActionWithRequestIDArguments(self, *requestID,
                                                                                          parameters);
         })},
        {"cacheResource", action([](DVASDKCoreDMSGHandler& self, Parameters parameters) {
             self.handleCacheResource(parameters);
         })},
        {"removeResource", action([](DVASDKCoreDMSGHandler& self, Parameters parameters) {
             self.handleRemoveResource(parameters);
         })},
        {"resourceStatusCheck", action([](DVASDKCoreDMSGHandler& self, Parameters parameters) {
             self.handleResourceStatusCheck(parameters);
         })},
        {"cleanupCacheDirectory", action([](DVASDKCoreDMSGHandler& self, Parameters parameters) {
             self.handleCleanupCacheDirectory(parameters);
         })},
        {"sdkCoreRefresh", action([](DVASDKCoreDMSGHandler& self, Parameters parameters) {
             self.handleSDKCoreRefresh(parameters);
         })},
    };
    return &table;
}

void DVASDKCoreDMSGHandler::handleSaveState(const platform::Dictionary& parameters)
{
    const auto* key = parameters.get("key");
    const auto* state = parameters.get("state");
    if (!key || !key->isString() || !state || !state->isString())
        return;
    // Stored state that is missing, or that is not a dictionary, is replaced by a fresh one
    // holding only version 1.
    auto stored = DVASettingsObject("sdk_core_state");
    platform::Dictionary saved =
        stored && stored->isDictionary() ? *stored->asDictionary() : platform::Dictionary{{"version", 1}};
    // The entry is set before the limits are measured, so the new key counts. Replacing an
    // existing key leaves the entry count unchanged: with 64 entries, a new key makes 65 and is
    // refused, while updating one of the 64 passes if the bytes fit.
    saved.set(*key->asString(), *state);
    // Kept in the settings file and sent back after every load: the page gets a bounded store.
    std::size_t bytes = 0;
    // Every name and value is counted as text, the version entry included. A refused save never
    // reaches the settings, so the stored state stays as it was.
    for (const auto& [name, value] : saved)
        bytes += name.size() + value.stringValue().size();
    if (saved.size() > kMaximumSavedStateEntries || bytes > kMaximumSavedStateBytes) {
        DVALogWithLevel(1, "The SDK core's saved state is full; %@ is not kept.", {*key->asString()});
        return;
    }
    DVASetSettingsObject("sdk_core_state", saved);
}

void DVASDKCoreDMSGHandler::handleSDKCoreRefresh(const platform::Dictionary& parameters)
{
    auto refresh = parameter(parameters, "refresh").value_or("");
    if (refresh == "cancel") {
        // "cancel" drops every pause, whatever its ID, and then reports resume.
        m_SDKCoreRefreshPauseIDs.clear();
    } else {
        const auto* requestID = parameters.get("request_id");
        // request_id must be the exact text of an integer: "7" and "-3" pass, while "07", "7.0"
        // and " 7" fail the round trip through to_string and are ignored. An absent ID returns
        // too.
        auto number = requestID ? platform::Value(requestID->stringValue()).integerValue() : 0;
        if (!requestID || std::to_string(number) != requestID->stringValue())
            return;
        // A pause at capacity, a repeated pause, a resume of an unknown ID or any other refresh
        // word leaves the set as it is, but still reaches the report below.
        if (refresh == "pause" && m_SDKCoreRefreshPauseIDs.size() < kMaximumRefreshPauseIDs)
            m_SDKCoreRefreshPauseIDs.insert(number);
        else if (refresh == "resume")
            m_SDKCoreRefreshPauseIDs.erase(number);
    }
    auto delegate = this->delegate();
    if (!delegate)
        return;
    // The report covers the whole set. For example, pause 1, pause 2, resume 1 still reports
    // pause, because 2 remains.
    if (m_SDKCoreRefreshPauseIDs.empty())
        delegate->SDKCoreDMSGHandlerDidReceiveResumeSDKCoreRefreshAction(*this);
    else
        delegate->SDKCoreDMSGHandlerDidReceivePauseSDKCoreRefreshAction(*this);
}

void DVASDKCoreDMSGHandler::handleCacheResource(const platform::Dictionary& parameters)
{
    auto requestID = parameter(parameters, "request_id");
    auto cacheID = parameter(parameters, "cache_id");
    auto urlString = parameter(parameters, "url");
    // A request ID that already has a registered download is ignored until that download's final
    // report frees it.
    if (!requestID || !cacheID || !urlString || m_resourceCaches.contains(*requestID))
        return;
    // A cache that cannot be made is not reported to the page; the log says why.
    auto url = platform::URL::parse(*urlString);
    if (url.isError() || !DVAURLIsHTTPOrHTTPS(*url)) {
        DVALogWithLevel(1, "Resource %@ is not cached: not a web URL.", {*urlString});
        return;
    }
    // The page hears "failed" with its cache_id and an empty file description; no download is
    // made.
    if (m_resourceCaches.size() >= kMaximumResourceCaches) {
        notifyCacheDictionaryFileDictionaryError(
            platform::Dictionary{{"cache_id", *cacheID}, {"status", "failed"}}, {},
            "Too many resources caching at once.");
        return;
    }
    // The page's headers are the request's whole header set; anything cached on the way is bypassed.
    platform::URLRequest request(*url, platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    request.setHTTPShouldHandleCookies(true);
    auto headers = dva_decodedJSONObject(parameter(parameters, "headers").value_or("{}"));
    if (!headers.isError() && headers->isDictionary()) {
        for (const auto& [name, value] : *headers->asDictionary())
            request.setValueForHTTPHeaderField(value.stringValue(), name);
    }
    auto cache = DVAResourceCache::createWithURLRequestCacheID(std::move(request), *cacheID);
    // Creation failures are only logged; the page learns nothing until it checks the status.
    if (cache.isError()) {
        DVALogWithLevel(1, "Resource %@ is not cached: %@",
                        {*urlString, cache.error().localizedDescription()});
        return;
    }
    // The delegate side is private: only the caches this handler made hear it.
    (*cache)->setDelegate(std::shared_ptr<DVAResourceCacheDelegate>(
        shared_from_this(), static_cast<DVAResourceCacheDelegate*>(this)));
    // The cache is registered before start, so any callback, even one made during start, finds its
    // request ID instead of being cancelled as a zombie by notifyResourceCacheStatus.
    m_resourceCaches.emplace(*requestID, *cache);
    (*cache)->start();
}

void DVASDKCoreDMSGHandler::handleRemoveResource(const platform::Dictionary& parameters)
{
    auto path = confinedCacheFile(parameter(parameters, "fileurl"));
    if (!path)
        return;
    // A download still writing the file is cancelled first. Errors from the removal, a missing
    // file among them, are ignored, and the page gets no reply.
    if (auto cache = resourceCacheForFile(*path))
        cache->cancelWithError(
            DVARequestErrorWithDescription(kDVAErrorInternalError, "Delete cached resource."));
    std::error_code ignored;
    std::filesystem::remove(*path, ignored);
}

void DVASDKCoreDMSGHandler::handleResourceStatusCheck(const platform::Dictionary& parameters)
{
    auto requestID = parameter(parameters, "request_id");
    auto fileURL = parameter(parameters, "fileurl");
    // A fileurl that does not parse as a URL gets no reply at all.
    if (!requestID || !fileURL || platform::URL::parse(*fileURL).isError())
        return;
    // A file outside the cache folder is as missing as one that is not there.
    auto path = confinedCacheFile(fileURL);
    platform::Dictionary file = path ? fileDescription(*fileURL, *path) : platform::Dictionary{};
    platform::Dictionary cache;
    // Downloads are looked up only for a confined path, so an outside file can never match one.
    if (auto resourceCache = path ? resourceCacheForFile(*path) : nullptr) {
        // A download that ended in error is still reported as running until its failure report arrives.
        bool succeeded = resourceCache->completed() && resourceCache->valid();
        cache = responseCacheDictionary(*resourceCache, succeeded ? "succeed" : "running");
    } else {
        // With no download, an existing file reads "not_running", as a download finished earlier
        // leaves it, and a missing file reads "failed".
        cache.set("status", file.isEmpty() ? "failed" : "not_running");
        if (auto cacheID = parameter(parameters, "cache_id"))
            cache.set("cache_id", *cacheID);
    }
    notifyCacheDictionaryFileDictionaryError(cache, file, std::nullopt);
}

std::shared_ptr<DVAResourceCache>
DVASDKCoreDMSGHandler::resourceCacheForFile(const std::filesystem::path& path) const
{
    MAIN_THREAD_ONLY();
    // The page's file names come resolved; a cache's own name is resolved alike before they are compared.
    for (const auto& [requestID, cache] : m_resourceCaches) {
        std::error_code error;
        if (std::filesystem::weakly_canonical(cache->fileURL(), error) == path && !error)
            return cache;
    }
    // The fallback can return a download this handler did not start, which then reports with its
    // own cache data.
    return DVAResourceCache::runningCacheForFile(path);
}

std::optional<std::string>
DVASDKCoreDMSGHandler::requestIDForResourceCache(const DVAResourceCache& cache) const
{
    MAIN_THREAD_ONLY();
    // The match is by object identity, not by file.
    for (const auto& [requestID, registered] : m_resourceCaches) {
        if (registered.get() == &cache)
            return requestID;
    }
    return std::nullopt;
}

void DVASDKCoreDMSGHandler::resourceCacheDidStartCaching(DVAResourceCache& cache)
{
    // Start and response reports pass true, so the entry stays registered; only success and
    // failure are final.
    notifyResourceCacheStatus(cache, "running", true, std::nullopt);
}

void DVASDKCoreDMSGHandler::resourceCacheDidReceiveResponse(DVAResourceCache& cache)
{
    notifyResourceCacheStatus(cache, "running", true, std::nullopt);
}

void DVASDKCoreDMSGHandler::resourceCacheDidSucceedCaching(DVAResourceCache& cache)
{
    notifyResourceCacheStatus(cache, "succeed", false, std::nullopt);
}

void DVASDKCoreDMSGHandler::resourceCacheDidFailCachingWithError(DVAResourceCache& cache,
                                                                 const platform::Error& error)
{
    notifyResourceCacheStatus(cache, "failed", false, error);
}

void DVASDKCoreDMSGHandler::notifyResourceCacheStatus(DVAResourceCache& cache, const std::string& status,
                                                      bool cachingInProgress,
                                                      const std::optional<platform::Error>& error)
{
    MAIN_THREAD_ONLY();
    auto requestID = requestIDForResourceCache(cache);
    // A cache with no request ID in the map gets its delegate cleared after the cancel, so it
    // reports here no more.
    if (!requestID) {
        // A download nobody asks about any more: it is stopped rather than left to fill the disk.
        cache.cancelWithError(
            DVARequestErrorWithDescription(kDVAErrorInternalError, "Cancel zombie resource cache."));
        cache.setDelegate({});
        return;
    }
    // The same file URL text is used for "fileurl" in the file description.
    auto fileURL = platform::URL::fileURL(cache.fileURL()).absoluteString();
    notifyCacheDictionaryFileDictionaryError(
        responseCacheDictionary(cache, status), fileDescription(fileURL, cache.fileURL()),
        error ? std::optional(error->localizedDescription()) : std::nullopt);
    // A final status frees the request ID after the page has been told, so the page may reuse it
    // for a new cacheResource.
    if (!cachingInProgress)
        m_resourceCaches.erase(*requestID);
}

void DVASDKCoreDMSGHandler::handleCleanupCacheDirectory(const platform::Dictionary&)
{
    // When the folder cannot be found, nothing is removed and nothing is answered. remove_all
    // deletes the folder itself as well as its contents, and its errors are ignored.
    auto folder = DVACacheDirectoryURL();
    if (folder.isError())
        return;
    std::error_code ignored;
    // The folder itself is a symbolic link only if someone else made it one: nothing is followed.
    std::filesystem::remove_all(*folder, ignored);
}

void DVASDKCoreDMSGHandler::notifyCacheDictionaryFileDictionaryError(const platform::Dictionary& cache,
                                                                     const platform::Dictionary& file,
                                                                     const std::optional<std::string>& error)
{
    // The reply always has cache, file and environment. Environment falls back to an empty
    // dictionary when disk space cannot be read, and error is added only when given.
    platform::Dictionary reply{{"cache", cache}, {"file", file}};
    auto environment = DVADiskSpaceDictionary();
    reply.set("environment", environment.isError() ? platform::Dictionary{} : *environment);
    if (error)
        reply.set("error", *error);
    auto json = DVAJSONStringFromObject(reply, platform::JsonStyle::Compact);
    // If encoding fails, the reply is dropped without a log.
    if (!json.isError())
        enqueueReply("ZEVA_resourceCache(" + *json + ")");
}

void DVASDKCoreDMSGHandler::enqueueReply(std::string command)
{
    // The web view is taken under the lock but called outside it, so enqueueJavaScriptCommand
    // never runs while the mutex is held.
    std::shared_ptr<DVASDKCoreWebView> webView;
    {
        platform::MutexLocker lock(m_mutex);
        webView = m_webView.lock();
    }
    if (webView)
        webView->enqueueJavaScriptCommand(std::move(command));
}

void DVASDKCoreDMSGHandler::handleAppSettingsFetched(const platform::Dictionary& parameters)
{
    // Every answer that is not kept says why, so a server sending bad settings shows in the log.
    auto refuse = [](std::string_view reason) { DVALogWithLevel(1, "App settings refused: %@", {reason}); };
    // Anything but true text for isSuccessful is refused, with the page's own message when it gave
    // one.
    if (!isTrue(parameter(parameters, "isSuccessful"))) {
        refuse(parameter(parameters, "errorMessage").value_or("the fetch failed"));
        return;
    }
    // A successful answer that also carries an errorMessage is still not taken; the message is
    // logged unchanged.
    if (auto errorMessage = parameter(parameters, "errorMessage")) {
        DVALogWithLevel(1, "%@", {*errorMessage});
        return;
    }
    auto json = parameter(parameters, "appSettingsJson");
    if (!json) {
        refuse("the answer is missing");
        return;
    }
    // Kept in the settings file and read at every launch, so an oversize answer is never taken.
    if (json->size() > DVAMaximumResponseSize()) {
        refuse(DVAFormat("the answer has %@ bytes, more than the %@ allowed",
                         {std::to_string(json->size()), std::to_string(DVAMaximumResponseSize())}));
        return;
    }
    auto decoded = dva_decodedJSONObject(*json);
    if (decoded.isError() || !decoded->asDictionary()) {
        refuse(decoded.isError() ? decoded.error().localizedDescription()
                                 : "the answer is not a JSON object");
        return;
    }
    platform::Dictionary settings = *decoded->asDictionary();
    const auto* status = settings.get("status");
    // status must be a JSON number equal to 1; the string "1" is refused.
    if (!status || !status->isNumber() || status->doubleValue() != 1) {
        refuse("the answer's status is not 1");
        return;
    }
    // status is dropped so it is not stored with the settings. The two added keys record when the
    // refresh happened and that it happened since the app started.
    settings.remove("status");
    settings.set("app_config_last_refresh_timestamp",
                 platform::Date{platform::Clock::current().wallTimeSeconds()});
    settings.set("app_config_refreshed_since_app_start", true);
    // Merged at server priority into the configuration of the test's application or the shared
    // one.
    application()->configuration()->addEntriesFromDictionaryPriority(settings,
                                                                     DVAConfiguration::kDVAServerPriority);
}

void DVASDKCoreDMSGHandler::handleFetchHttpRequest(const platform::Dictionary& parameters)
{
    // An absent http_request decodes as empty text and fails. That reply has no request ID,
    // because none could be read.
    auto decoded = dva_decodedJSONObject(parameter(parameters, "http_request").value_or(""));
    if (decoded.isError() || !decoded->asDictionary()) {
        std::string reason =
            decoded.isError() ? decoded.error().localizedDescription() : "Not a JSON object.";
        replyToFetch({.reason = reason});
        return;
    }
    const auto& request = *decoded->asDictionary();
    std::string requestID = request.valueForKey("http_request_id").stringValue();
    bool isFull = false;
    {
        platform::MutexLocker lock(m_mutex);
        // A repeated ID that is still in progress gets no reply, so the first fetch's answer is
        // the only one.
        if (m_fetchesInProgress.contains(requestID))
            return;
        // Check and insert happen under one lock, so two calls cannot both pass the limit. A
        // refused seventeenth fetch is never inserted, so it frees nothing later.
        isFull = m_fetchesInProgress.size() >= kMaximumFetchesInProgress;
        if (!isFull)
            m_fetchesInProgress.insert(requestID);
    }
    if (isFull) {
        replyToFetch({.requestID = requestID, .reason = "Too many fetches in progress."});
        return;
    }
    std::string urlString = request.valueForKey("url").stringValue();
    auto url = platform::URL::parse(urlString);
    // The page fetches from web servers only: a file: or data: URL is as invalid as no URL.
    if (urlString.empty() || url.isError() || !DVAURLIsHTTPOrHTTPS(*url)) {
        {
            platform::MutexLocker lock(m_mutex);
            // The ID is freed before the failure reply, so the page may retry with it at once.
            m_fetchesInProgress.erase(requestID);
        }
        auto error = DVARequestErrorWithDescription(
            kDVAErrorInternalError, DVAFormat("Invalid URL (%@) requested for fetching", {urlString}));
        replyToFetch({.requestID = requestID, .reason = error.localizedDescription()});
        return;
    }
    auto task = platform::URLSession::shared().dataTask(
        fetchURLRequest(request, *url),
        [weakSelf = weak_from_this(), requestID](platform::ErrorOr<platform::URLResponseAndData> result) {
            // If the handler is gone when the fetch ends, the result is dropped.
            if (auto self = weakSelf.lock())
                self->didFinishFetch(requestID, std::move(result));
        });
    task->resume();
}

void DVASDKCoreDMSGHandler::didFinishFetch(const std::string& requestID,
                                           platform::ErrorOr<platform::URLResponseAndData> result)
{
    {
        platform::MutexLocker lock(m_mutex);
        // The ID is freed before the reply goes out, so a retry the page makes on hearing the
        // answer is accepted.
        m_fetchesInProgress.erase(requestID);
    }
    if (result.isError()) {
        replyToFetch({.requestID = requestID, .reason = result.error().localizedDescription()});
        return;
    }
    int status = result->response.statusCode();
    std::string responseBody(result->data.begin(), result->data.end());
    platform::Array responseHeaders;
    for (const auto& [key, value] : result->response.allHeaderFields())
        responseHeaders.push_back(platform::Dictionary{{"key", key}, {"value", value}});
    // Any 2xx counts as success and is reported as 200; for example, 204 is sent as 200. Any other
    // status is a failure that keeps the real code, the body and the headers.
    if (status >= 200 && status <= 299) {
        replyToFetch({.requestID = requestID,
                      .success = true,
                      .responseCode = 200,
                      .body = std::move(responseBody),
                      .headers = std::move(responseHeaders)});
        return;
    }
    replyToFetch({.requestID = requestID,
                  .reason = DVARequestErrorFixedText(kDVAErrorNetworkError),
                  .responseCode = status,
                  .body = std::move(responseBody),
                  .headers = std::move(responseHeaders)});
}

void DVASDKCoreDMSGHandler::replyToFetch(const FetchReply& reply)
{
    // The reply travels as JSON text, which cannot carry bytes that are not UTF-8: the page hears that its
    // fetch failed, and why, rather than nothing it could match to its request.
    if (!platform::isValidUtf8(reply.body))
        return replyToFetch({.requestID = reply.requestID,
                             .reason = "The response body is not UTF-8 text.",
                             .responseCode = reply.responseCode});
    platform::Dictionary message{
        {"success", reply.success ? "true" : "false"},
        {"response", platform::Dictionary{{"response_code", reply.responseCode},
                                          {"body", reply.body},
                                          {"http_request_id", reply.requestID},
                                          {"headers", reply.headers}}},
    };
    // reason is sent only with a failure.
    if (!reply.success)
        message.set("reason", reply.reason);
    // The reply is JSON data for the page (U+2028 and U+2029 escaped), never spliced script text.
    auto json = DVAJSONStringFromObject(message, platform::JsonStyle::Compact);
    if (json.isError()) {
        // A header that is not UTF-8: the same failure, told without the parts that cannot be sent.
        if (!reply.body.empty() || !reply.headers.empty())
            return replyToFetch({.requestID = reply.requestID,
                                 .reason = json.error().localizedDescription(),
                                 .responseCode = reply.responseCode});
        DVALogWithLevel(1, "Fetch %@ failed and could not be answered: %@",
                        {reply.requestID, json.error().localizedDescription()});
        return;
    }
    // Every failure that reaches the page is also logged with its reason.
    if (!reply.success)
        DVALogWithLevel(1, "Fetch %@ failed: %@", {reply.requestID, reply.reason});
    // The page hears the JSON as the second argument of a call to its message receiver.
    enqueueReply("ZEVA_ReceiveMessage('fetchHttpRequestCompleted', " + *json + ")");
}

} // namespace ads
