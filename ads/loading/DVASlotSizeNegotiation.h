#pragma once

// The slot's size negotiation with its owner. A request says the owner's accepted sizes (or fluid
// height) and where the ad sits; a response may ask for a size of its own, which the slot keeps until
// the view showing the ad is put in place: the owner then resizes to it when it is one of the sizes it
// accepts, and a fluid ad keeps it on the ad view. Later, the creative's content size reaches the
// owner.
//
// Made and owned by its slot (the host), which lends it its owner, ad view, type and ads. Main thread
// only.

#include "ads/loading/DVAAdSize.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <vector>

namespace platform {
class View;
}

namespace ads {

class DVAAd;
class DVAAdType;
class DVASlot;
class DVASlotAdView;
class DVASlotOwner;

// What the size negotiation needs of its slot.
class DVASlotSizeNegotiationHost {
public:
    // The owner the sizes are agreed with (null for none), and the slot as the owner's calls name it.
    virtual DVASlotOwner* owner() const = 0;
    virtual DVASlot& slotForOwner() = 0;
    // The rendering view; null for a slot without one.
    virtual DVASlotAdView* adView() const = 0;
    virtual const DVAAdType& adType() const = 0;
    // The ad shown and the ad being fetched or rendered.
    virtual const std::shared_ptr<DVAAd>& ad() const = 0;
    virtual const std::shared_ptr<DVAAd>& loadingAd() const = 0;

protected:
    ~DVASlotSizeNegotiationHost() = default;
};

class DVASlotSizeNegotiation final {
public:
    explicit DVASlotSizeNegotiation(DVASlotSizeNegotiationHost& host) : m_host(host) {}
    DVASlotSizeNegotiation(const DVASlotSizeNegotiation&) = delete;
    DVASlotSizeNegotiation& operator=(const DVASlotSizeNegotiation&) = delete;

    // The size a response asked for (custom or multi-size); zero when none.
    platform::Size newAdSize() const { return m_newAdSize; }
    bool hasNewAdSize() const { return m_newAdSize != platform::Size(); }
    void setNewAdSize(platform::Size size) { m_newAdSize = size; }

    // "format" and "sz", "sz_array" or "fluid", and the ad's frame and bounds.
    void addFormatAndSizes(platform::Dictionary& parameters) const;
    // Puts the view that shows the ad in place through the owner and resizes the owner to the
    // response; the response's size is then used up.
    void setViewForAdUsingView(platform::View& view);
    // The creative reported the size of its content.
    void updateContentSize(const platform::Size& size);
    DVAAdSize adSizeForMultiSizeAd() const;
    static bool validateAdResponseWithAdSizeAndValidAdSizes(const DVAAdSize& size,
                                                            const std::vector<DVAAdSize>& validAdSizes);

private:
    DVASlotSizeNegotiationHost& m_host;
    platform::Size m_newAdSize;
};

} // namespace ads
