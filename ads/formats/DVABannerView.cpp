#include "ads/formats/DVABannerView.h"

#include "ads/formats/DVAStandInFill.h"
#include "ads/foundation/DVARequestError.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <iostream>

namespace ads {

DVABannerView::DVABannerView(DVAAdSize adSize) : m_adSize(adSize)
{
    MAIN_THREAD_ONLY();
    setClipsToBounds(true);
}

DVABannerView::~DVABannerView()
{
    if (m_pendingAnswer)
        m_pendingAnswer->cancel();
}

void DVABannerView::setAdSize(const DVAAdSize& adSize)
{
    MAIN_THREAD_ONLY();
    if (m_adSize == adSize)
        return;
    m_adSize = adSize;
    invalidateIntrinsicContentSize();
}

void DVABannerView::setFrame(const platform::Rect& frame)
{
    MAIN_THREAD_ONLY();
    if (!frame.size.isFinite() || frame.size == DVAResolveAdSizeToCGSize(m_adSize)) {
        View::setFrame(frame);
        return;
    }
    auto currentSize = View::frame().size;
    View::setFrame({frame.origin, currentSize});
    if (DVAIsFluidAdSize(m_adSize))
        setAdSize({{frame.size.width, m_adSize.size.height}, m_adSize.flags});
    else
        setAdSize(DVAMakeAdSizeFromCGSize(frame.size));
}

platform::Size DVABannerView::intrinsicContentSize() const
{
    MAIN_THREAD_ONLY();
    auto size = DVAResolveAdSizeToCGSize(m_adSize);
    if (DVAIsFluidAdSize(m_adSize))
        size.width = platform::ViewNoIntrinsicMetric;
    return size;
}

void DVABannerView::loadRequest(const DVARequest&)
{
    MAIN_THREAD_ONLY();
    std::optional<std::string> problem;
    if (!m_rootViewController)
        problem = "You must set the rootViewController property of " + std::string(className()) +
                  " before loading a request.";
    else if (!DVAIsValidAdSize(m_adSize))
        problem = "You must set a valid ad size for the banner before loading a request. " +
                  std::string(className());
    if (problem) {
        std::cerr << *problem << std::endl;
        answerLater([error = DVARequestErrorWithDescription(kDVAErrorInvalidRequest, problem)](
                        DVABannerView& banner) { banner.deliverFailureForTesting(error); });
        return;
    }
    DVAStandInSlotWillLoad(m_adUnitID);
    switch (DVAStandInFillOutcome()) {
    case DVAStandInFill::Never:
        return;
    case DVAStandInFill::Fill:
        answerLater([](DVABannerView& banner) { banner.deliverAdForTesting(); });
        return;
    case DVAStandInFill::Fail:
        answerLater([](DVABannerView& banner) {
            banner.deliverFailureForTesting(DVARequestErrorWithDescription(kDVAErrorNoFill, std::nullopt));
        });
        return;
    }
}

// Answers come back on a later turn of the main loop, as a network answer would.
void DVABannerView::answerLater(std::function<void(DVABannerView&)> answer)
{
    if (m_pendingAnswer)
        m_pendingAnswer->cancel();
    m_pendingAnswer = platform::RunLoop::main().performAfterDelay(
        std::chrono::milliseconds(0),
        [banner = platform::WeakPtr<DVABannerView>(this), answer = std::move(answer)] {
            if (!banner)
                return;
            banner->m_pendingAnswer.reset();
            answer(*banner);
        });
}

void DVABannerView::deliverAdForTesting()
{
    MAIN_THREAD_ONLY();
    // The stand-in's "creative": a plain card saying what it is.
    if (subviewCount() == 0) {
        auto label = std::make_unique<platform::Label>(bounds());
        label->setText("Advertisement");
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setTextColor(platform::Color::darkGrayColor());
        label->setAutoresizingMask(platform::AutoresizingMask::FlexibleWidth |
                                   platform::AutoresizingMask::FlexibleHeight);
        addSubview(std::move(label));
    }
    setBackgroundColor(platform::Color::fromWhite(0.93));
    if (auto* delegate = m_delegate.get())
        delegate->adViewDidReceiveAd(*this);
}

void DVABannerView::deliverFailureForTesting(const platform::Error& error)
{
    MAIN_THREAD_ONLY();
    if (auto* delegate = m_delegate.get())
        delegate->adViewDidFailToReceiveAdWithError(*this, error);
}

} // namespace ads
