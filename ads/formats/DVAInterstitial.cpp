#include "ads/formats/DVAInterstitial.h"

#include "ads/formats/DVAStandInAdViewController.h"
#include "ads/formats/DVAStandInFill.h"
#include "ads/foundation/DVARequestError.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"

#include <iostream>

namespace ads {

DVAInterstitial::DVAInterstitial(std::string adUnitID) : m_adUnitID(std::move(adUnitID)) {}

DVAInterstitial::~DVAInterstitial()
{
    MAIN_THREAD_ONLY();
    if (m_pendingAnswer)
        m_pendingAnswer->cancel();
}

void DVAInterstitial::loadRequest(const DVARequest&)
{
    MAIN_THREAD_ONLY();
    if (m_state != State::Idle)
        return;
    m_state = State::Loading;
    DVAStandInSlotWillLoad(m_adUnitID);
    auto outcome = DVAStandInFillOutcome();
    if (outcome == DVAStandInFill::Never)
        return;
    // Answers come back on a later turn of the main loop, as a network answer would.
    m_pendingAnswer = platform::RunLoop::main().performAfterDelay(
        std::chrono::milliseconds(0), [interstitial = platform::WeakPtr<DVAInterstitial>(this), outcome] {
            if (!interstitial)
                return;
            interstitial->m_pendingAnswer.reset();
            if (outcome == DVAStandInFill::Fill)
                interstitial->deliverAdForTesting();
            else
                interstitial->deliverFailureForTesting(
                    DVARequestErrorWithDescription(kDVAErrorNoFill, std::nullopt));
        });
}

void DVAInterstitial::presentFromRootViewController(platform::ViewController& rootViewController)
{
    MAIN_THREAD_ONLY();
    if (hasBeenUsed()) {
        std::cerr << DVARequestErrorFixedText(kDVAErrorInterstitialAlreadyUsed) << std::endl;
        return;
    }
    if (!isReady()) {
        std::cerr << "Cannot present interstitial. It is not ready." << std::endl;
        return;
    }
    m_state = State::Presented;
    if (auto* delegate = m_delegate.get())
        delegate->interstitialWillPresentScreen(*this);
    rootViewController.presentViewController(std::make_unique<DVAStandInAdViewController>(*this), true);
}

void DVAInterstitial::deliverAdForTesting()
{
    MAIN_THREAD_ONLY();
    if (m_state != State::Idle && m_state != State::Loading)
        return;
    m_state = State::Ready;
    if (auto* delegate = m_delegate.get())
        delegate->interstitialDidReceiveAd(*this);
}

void DVAInterstitial::deliverFailureForTesting(const platform::Error& error)
{
    MAIN_THREAD_ONLY();
    if (m_state != State::Idle && m_state != State::Loading)
        return;
    m_state = State::Idle;
    if (auto* delegate = m_delegate.get())
        delegate->interstitialDidFailToReceiveAdWithError(*this, error);
}

void DVAInterstitial::adScreenDidDismiss()
{
    if (m_state != State::Presented)
        return;
    m_state = State::Dismissed;
    if (auto* delegate = m_delegate.get())
        delegate->interstitialDidDismissScreen(*this);
}

} // namespace ads
