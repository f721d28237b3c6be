/*
 * Lends a core page for Viewability under a freshly numbered ID and takes it back, with the
 * registered core controller supplying the page and receiving it again.
 */
#include "ads/core/DVAViewabilitySDKCoreWebViewLoan.h"

#include "ads/core/DVASDKCoreController.h"
#include "ads/core/DVASDKCoreWebView.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAThreading.h"

namespace ads {

void DVAViewabilitySDKCoreWebViewLoan::borrow(std::weak_ptr<DVAAdViewViewabilityMonitoring> observer)
{
    // One loan at a time: a second borrow keeps the page and ID already held.
    if (m_webView)
        return;
    auto controller = DVARegisteredSDKCoreController();
    if (!controller)
        return;
    m_viewabilityID = DVAApplication::sharedInstance().nextViewabilityID();
    m_webView = controller->SDKCoreWebViewForViewabilityProcessing();
    m_webView->setViewabilityObserverForViewabilityID(std::move(observer), m_viewabilityID);
}

void DVAViewabilitySDKCoreWebViewLoan::giveBack()
{
    if (!m_webView)
        return;
    // The page stops reporting to the observer before the controller gets it back.
    m_webView->removeViewabilityObserverForViewabilityID(m_viewabilityID);
    if (auto controller = DVARegisteredSDKCoreController())
        controller->finishedUsingSDKCoreWebViewForViewabilityProcessing(std::move(m_webView));
    // The core page's last reference goes on the main thread.
    DVAReleaseOnMainThread(std::move(m_webView));
}

} // namespace ads
