/*
 * Builds the size part of an ad request and carries out the size a response asked for.
 * addFormatAndSizes reads the owner's accepted sizes, frame and bounds into the request.
 * setNewAdSize must store a response's size before setViewForAdUsingView runs: that method keeps
 * the size on the ad view for fluid ads, resizes the owner through adSizeForMultiSizeAd, and then
 * clears it. updateContentSize later passes the creative's content size on to the owner. The only
 * state is m_newAdSize; everything else is read from the host on each call.
 */
#include "ads/loading/DVASlotSizeNegotiation.h"

#include "ads/foundation/DVAValueHelpers.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVAAdType.h"
#include "ads/loading/DVASlotAdView.h"
#include "ads/loading/DVASlotOwner.h"
#include "platform/runloop/MainThread.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace ads {

namespace {

// A default-constructed Size means "no size" here: a response that asked for none and a slot
// without ad view both yield it.
bool isZeroSize(const platform::Size& size)
{
    return size == platform::Size();
}

// Whole points; a publisher's size that is negative or no number reads as 0.
std::string pointsText(double points)
{
    // NaN, infinities, zero and negatives all print "0"; for example -320 gives "0".
    if (!std::isfinite(points) || points <= 0)
        return "0";
    // The 1e15 cap keeps the cast to unsigned long long in range, and the cast truncates, so 320.7
    // prints "320".
    return std::to_string(static_cast<unsigned long long>(std::min(points, 1e15)));
}

} // namespace

void DVASlotSizeNegotiation::addFormatAndSizes(platform::Dictionary& parameters) const
{
    const auto& adType = m_host.adType();
    // Interstitials send only a format; the early return also leaves out frame and bounds.
    if (adType.isInterstitial()) {
        parameters.set("format", "interstitial_mb");
        return;
    }
    auto* owner = m_host.owner();
    std::vector<DVAAdSize> validSizes;
    if (owner) {
        for (const auto& size : owner->validAdSizes()) {
            // Invalid entries are dropped, so an owner listing only kDVAAdSizeInvalid falls
            // through to the fluid branch below.
            if (DVAIsValidAdSize(size))
                validSizes.push_back(size);
        }
    }
    if (!validSizes.empty()) {
        platform::Array sizeArray;
        std::string joined;
        for (const auto& size : validSizes) {
            platform::Size points = DVAResolveAdSizeToCGSize(size);
            std::string text = pointsText(points.width) + "x" + pointsText(points.height);
            // Entries join with "|": a banner plus a fluid 300x250 give "320x50|300x250".
            joined += (joined.empty() ? "" : "|") + text;
            // sz keeps a fluid entry's points, while sz_array names it "fluid", so the two lists
            // differ for fluid sizes.
            sizeArray.emplace_back(DVAIsFluidAdSize(size) ? std::string("fluid") : text);
        }
        parameters.set("sz", joined);
        parameters.set("sz_array", sizeArray);
    } else if (DVAIsFluidAdSize(adType.adSize())) {
        parameters.set("format", "320x50_mb");
        parameters.set("fluid", "height");
    }
    // Where the owner does not say where the ad sits, the ad view's own frame tells (an empty one for
    // a slot without ad view).
    auto* adView = m_host.adView();
    // The owner's value wins, and frame and bounds each fall back on the ad view separately.
    auto frame = owner ? owner->frame() : std::nullopt;
    if (!frame && adView)
        frame = adView->view().frame();
    auto bounds = owner ? owner->bounds() : std::nullopt;
    if (!bounds && adView)
        bounds = adView->view().bounds();
    // standardized() makes a negative width positive: {10, 20, -320, 50} is sent as x -310, width
    // 320.
    parameters.set("ad_frame", DVADictionaryFromRect(frame.value_or(platform::Rect()).standardized()));
    parameters.set("ad_bounds", DVADictionaryFromRect(bounds.value_or(platform::Rect()).standardized()));
}

void DVASlotSizeNegotiation::setViewForAdUsingView(platform::View& view)
{
    // Tells whether the owner's callback destroyed the view; `view` must not be used once this has
    // expired.
    platform::WeakPtr<platform::View> weakView(&view);
    auto* owner = m_host.owner();
    if (owner)
        owner->slotDidReceiveAdView(m_host.slotForOwner(), &view);
    // When the view is gone, m_newAdSize is left as it was, because the clearing at the end is
    // skipped.
    if (!weakView)
        return;
    // The response's size is the slot's ad view's to keep, whichever view shows the ad.
    auto* adView = m_host.adView();
    if (adView)
        adView->setAdResponseSize({});

    std::vector<DVAAdSize> validAdSizes = owner ? owner->validAdSizes() : std::vector<DVAAdSize>();
    // The size stays on the ad view only when fluid is among the accepted sizes, or when the owner
    // lists none but has a fluid size, and the loading ad is not itself fluid.
    bool fluidAllowed = validateAdResponseWithAdSizeAndValidAdSizes(kDVAAdSizeFluid, validAdSizes);
    std::optional<DVAAdSize> ownerAdSize = owner ? owner->adSize() : std::nullopt;
    bool ownerSizeIsFluid = validAdSizes.empty() && ownerAdSize && DVAIsFluidAdSize(*ownerAdSize);
    const auto& loadingAd = m_host.loadingAd();
    bool loadingAdIsFluid = loadingAd && loadingAd->isFluid();
    if (adView && !loadingAdIsFluid && (fluidAllowed || ownerSizeIsFluid) && !isZeroSize(m_newAdSize))
        adView->setAdResponseSize(m_newAdSize);

    // Invalid when the owner lists no sizes or the response asked for nothing usable, and then the
    // owner is not resized.
    DVAAdSize size = adSizeForMultiSizeAd();
    if (owner && !DVAAdSizesAreEqual(size, kDVAAdSizeInvalid)) {
        owner->slotWillResizeToAdSize(m_host.slotForOwner(), size);
        if (owner->respondsToSetAdSizeAndReload()) {
            // The view is hidden while the owner reloads at its new size; the check covers a view
            // destroyed by slotWillResizeToAdSize.
            if (weakView)
                view.setHidden(true);
            // Computed again after the owner's callback, so it reads the owner's bounds as they
            // are now.
            owner->setAdSizeAndReload(adSizeForMultiSizeAd(), false);
        }
    }
    if (owner)
        owner->layoutSubviewsIfNeeded();
    // The response's size is used up: a later placement without a new response resizes nothing.
    m_newAdSize = {};
}

bool DVASlotSizeNegotiation::validateAdResponseWithAdSizeAndValidAdSizes(
    const DVAAdSize& size, const std::vector<DVAAdSize>& validAdSizes)
{
    // An invalid entry never matches, even when kDVAAdSizeInvalid itself is asked about; an empty
    // list gives false.
    return std::any_of(validAdSizes.begin(), validAdSizes.end(), [&](const DVAAdSize& validSize) {
        return DVAIsValidAdSize(validSize) && DVAAdSizesAreEqual(validSize, size);
    });
}

DVAAdSize DVASlotSizeNegotiation::adSizeForMultiSizeAd() const
{
    MAIN_THREAD_ONLY();
    auto* owner = m_host.owner();
    std::vector<DVAAdSize> validAdSizes = owner ? owner->validAdSizes() : std::vector<DVAAdSize>();
    if (validAdSizes.empty())
        return kDVAAdSizeInvalid;
    // Fluid takes precedence over the response's size. owner is non-null here, because a missing
    // owner gives an empty list above.
    if (validateAdResponseWithAdSizeAndValidAdSizes(kDVAAdSizeFluid, validAdSizes)) {
        auto bounds = owner->bounds();
        return DVAMakeFluidAdSizeWithCGSize(bounds ? bounds->standardized().size : platform::Size());
    }
    DVAAdSize responseSize = DVAMakeAdSizeFromCGSize(m_newAdSize);
    // The response counts only when it is set, accepted, and different from the ad type's size. A
    // 300x250 response on a 320x50 banner accepting both returns 300x250; a 320x50 response
    // returns invalid.
    if (!isZeroSize(m_newAdSize) && validateAdResponseWithAdSizeAndValidAdSizes(responseSize, validAdSizes) &&
        m_newAdSize != DVAResolveAdSizeToCGSize(m_host.adType().adSize()))
        return responseSize;
    return kDVAAdSizeInvalid;
}

void DVASlotSizeNegotiation::updateContentSize(const platform::Size& size)
{
    MAIN_THREAD_ONLY();
    auto* owner = m_host.owner();
    if (!owner)
        return;
    // The shown ad decides whether the ad is fluid, and the loading ad is used before any ad is
    // shown.
    const auto& ad = m_host.ad() ? m_host.ad() : m_host.loadingAd();
    bool fluid = ad && ad->isFluid();
    auto* adView = m_host.adView();
    platform::Size responseSize = adView ? adView->adResponseSize() : platform::Size();
    // Without a response size kept on the ad view, only fluid ads report.
    if (isZeroSize(responseSize) && !fluid)
        return;
    auto bounds = owner->bounds();
    // The width is the owner's bounds (not standardized) when it has them, otherwise the
    // creative's. The height is the kept response height, otherwise the creative's. For example, a
    // fluid ad with bounds 320 wide, no response size and content 320x120 reports 320x120.
    platform::Size reported{bounds ? bounds->size.width : size.width,
                            isZeroSize(responseSize) ? size.height : responseSize.height};
    owner->slotContentSizeDidChange(m_host.slotForOwner(), reported);
}

} // namespace ads
