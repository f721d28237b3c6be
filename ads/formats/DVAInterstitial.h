#pragma once

#include "ads/loading/DVARequest.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/runloop/Cancellable.h"

#include <functional>
#include <optional>
#include <string>

namespace platform {
class ViewController;
}

namespace ads {

class DVAInterstitial;

// Told what becomes of an interstitial. Every method is optional and runs on the main thread.
class DVAInterstitialDelegate {
public:
    virtual ~DVAInterstitialDelegate() = default;
    virtual void interstitialDidReceiveAd(DVAInterstitial&) {}
    virtual void interstitialDidFailToReceiveAdWithError(DVAInterstitial&, const platform::Error&) {}
    virtual void interstitialWillPresentScreen(DVAInterstitial&) {}
    virtual void interstitialWillDismissScreen(DVAInterstitial&) {}
    virtual void interstitialDidDismissScreen(DVAInterstitial&) {}
    virtual void interstitialWillLeaveApplication(DVAInterstitial&) {}
};

// A full-screen ad shown once. FIXME: a stand-in for the SDK's interstitial: it keeps the interface and
// the one-use rules, and answers a load only as DVAStandInFill says (or as a test tells it); shown, it
// covers the screen with a plain ad page and a close button. Owned by the screen that offers it; its
// delegate is held weakly. Main thread only.
class DVAInterstitial : public platform::Weakable {
public:
    explicit DVAInterstitial(std::string adUnitID);
    ~DVAInterstitial();
    DVAInterstitial(const DVAInterstitial&) = delete;
    DVAInterstitial& operator=(const DVAInterstitial&) = delete;

    const std::string& adUnitID() const { return m_adUnitID; }
    DVAInterstitialDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVAInterstitialDelegate> delegate) { m_delegate = delegate; }

    void loadRequest(const DVARequest&);
    // A received ad not yet shown.
    bool isReady() const { return m_state == State::Ready; }
    bool hasBeenUsed() const { return m_state == State::Presented || m_state == State::Dismissed; }
    // Covers the screen with the ad over the controller; an interstitial that was used or is not
    // ready only logs why. The caller's navigation is left alone.
    void presentFromRootViewController(platform::ViewController&);

    // What the SDK's loading road will deliver; tests call these to answer a load.
    void deliverAdForTesting();
    void deliverFailureForTesting(const platform::Error&);

private:
    friend class DVAStandInAdViewController;
    enum class State { Idle, Loading, Ready, Presented, Dismissed };

    void adScreenDidDismiss();

    std::string m_adUnitID;
    platform::WeakPtr<DVAInterstitialDelegate> m_delegate;
    State m_state{State::Idle};
    std::optional<platform::Cancellable> m_pendingAnswer;
};

} // namespace ads
