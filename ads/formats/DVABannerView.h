#pragma once

#include "ads/loading/DVAAdSize.h"
#include "ads/loading/DVARequest.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/runloop/Cancellable.h"
#include "platform/ui/View.h"

#include <functional>
#include <optional>
#include <string>

namespace platform {
class ViewController;
}

namespace ads {

class DVABannerView;

// Told what becomes of a banner's loads. Every method is optional and runs on the main thread.
class DVABannerViewDelegate {
public:
    virtual ~DVABannerViewDelegate() = default;
    virtual void adViewDidReceiveAd(DVABannerView&) {}
    virtual void adViewDidFailToReceiveAdWithError(DVABannerView&, const platform::Error&) {}
    virtual void adViewWillPresentScreen(DVABannerView&) {}
    virtual void adViewWillDismissScreen(DVABannerView&) {}
    virtual void adViewDidDismissScreen(DVABannerView&) {}
    virtual void adViewWillLeaveApplication(DVABannerView&) {}
};

// A banner ad a screen embeds. FIXME: a stand-in for the SDK's banner: it keeps the interface and the
// sizing rules, checks its set-up on load, and answers a load only as DVAStandInFill says (or as a
// test tells it). Owned like any view; its root view controller and delegate are held weakly. Main
// thread only.
class DVABannerView : public platform::View {
public:
    explicit DVABannerView(DVAAdSize = kDVAAdSizeInvalid);
    ~DVABannerView() override;
    std::string_view className() const override { return "DVABannerView"; }

    const DVAAdSize& adSize() const { return m_adSize; }
    void setAdSize(const DVAAdSize&);

    // A frame whose size differs from the ad size's makes that size the ad size (a custom size of
    // exactly those points); the view keeps its current size until the ad lays it out.
    void setFrame(const platform::Rect&);
    platform::Size intrinsicContentSize() const override;

    const std::string& adUnitID() const { return m_adUnitID; }
    void setAdUnitID(std::string adUnitID) { m_adUnitID = std::move(adUnitID); }
    platform::ViewController* rootViewController() const { return m_rootViewController.get(); }
    void setRootViewController(platform::WeakPtr<platform::ViewController> controller)
    {
        m_rootViewController = controller;
    }
    DVABannerViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVABannerViewDelegate> delegate) { m_delegate = delegate; }

    void loadRequest(const DVARequest&);
    // Whether a load waits for its answer.
    bool isLoading() const { return m_pendingAnswer.has_value(); }

    // What the SDK's loading road will deliver; tests call these to answer a load.
    void deliverAdForTesting();
    void deliverFailureForTesting(const platform::Error&);

private:
    void answerLater(std::function<void(DVABannerView&)>);

    DVAAdSize m_adSize;
    std::string m_adUnitID;
    platform::WeakPtr<platform::ViewController> m_rootViewController;
    platform::WeakPtr<DVABannerViewDelegate> m_delegate;
    std::optional<platform::Cancellable> m_pendingAnswer;
};

} // namespace ads
