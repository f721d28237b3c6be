#pragma once

// The first taker of the SDK-core page's dmsg messages. It passes the answers to the controller's
// script calls (the SDK constants, command results) to its delegate, and serves the page's own needs
// directly: the application settings the page fetched ("appSettingsFetched") and HTTP fetches made on
// the page's behalf ("fetchHttpRequest", answered with "fetchHttpRequestCompleted" through the web
// view's command queue). Messages it does not know are left to others.
//
// One per SDK-core web view, made by it. Messages arrive on the main thread; delegate calls are
// posted to the main queue; fetch replies go through the web view's (thread-safe) command queue.

#include "ads/core/DVANotification.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <set>
#include <string>

namespace ads {

class DVAApplication;
class DVASDKCoreDMSGHandler;
class DVASDKCoreWebView;

class DVASDKCoreDMSGHandlerDelegate {
public:
    virtual ~DVASDKCoreDMSGHandlerDelegate() = default;
    // "loadSdkConstants": every parameter, as the page sent it.
    virtual void SDKCoreDMSGHandlerDidLoadSDKConstants(DVASDKCoreDMSGHandler&,
                                                       const platform::Dictionary& constants) = 0;
    // "result" with a request ID.
    virtual void SDKCoreDMSGHandlerDidReceiveResultAction(DVASDKCoreDMSGHandler&,
                                                          const std::string& requestID,
                                                          const platform::Dictionary& arguments) = 0;
};

class DVASDKCoreDMSGHandler : public std::enable_shared_from_this<DVASDKCoreDMSGHandler> {
public:
    DVASDKCoreDMSGHandler();

    void setDelegate(std::weak_ptr<DVASDKCoreDMSGHandlerDelegate> delegate);
    void setSDKCoreWebView(std::weak_ptr<DVASDKCoreWebView> webView);
    // Whose configuration fetched settings go to: the shared application unless a test sets its own.
    void setApplication(std::shared_ptr<DVAApplication> application);

    // Whether the message was taken.
    bool handleNotification(const DVANotification& notification);

private:
    void handleAppSettingsFetched(const DVANotification&);
    void handleFetchHttpRequest(const DVANotification&);
    void replyToFetch(const std::string& requestID, bool success, const std::string& reason,
                      int64_t responseCode, const std::string& body, const platform::Array& headers);
    std::shared_ptr<DVAApplication> application() const;

    mutable platform::Mutex m_mutex;
    std::weak_ptr<DVASDKCoreDMSGHandlerDelegate> m_delegate GUARDED_BY(m_mutex);
    std::weak_ptr<DVASDKCoreWebView> m_webView GUARDED_BY(m_mutex);
    std::shared_ptr<DVAApplication> m_application GUARDED_BY(m_mutex);
    // The page's fetch IDs in progress.
    std::set<std::string> m_fetchesInProgress GUARDED_BY(m_mutex);
};

} // namespace ads
