#pragma once

// The store sheet of an app-install ad shown inside its own ad view, as the page's "animateViews"
// message places and moves it. The formats library, which owns the store products, implements the
// renderer and registers its maker at start-up; with none registered, the page's store animations show
// nothing. Main thread only.

#include "ads/foundation/DVANeighbourRegistration.h"
#include "platform/foundation/Geometry.h"

#include <functional>
#include <memory>
#include <string>

namespace ads {

class DVADMSGAdView;

class DVAStoreKitProductInlineRendering {
public:
    virtual ~DVAStoreKitProductInlineRendering() = default;
    // Shows the sheet inside the ad view. The block runs once when the sheet goes (the user closed it,
    // or dismiss()), or at once when the sheet cannot be shown; it may drop the renderer, so the caller
    // holds it across this call.
    virtual void renderInViewDismissalCompletionBlock(DVADMSGAdView&, std::function<void()> dismissal) = 0;
    // Moves the sheet while it is shown.
    virtual void resizeToFrame(const platform::Rect&) = 0;
    // Ends the sheet as if the user closed it.
    virtual void dismiss() = 0;
};

class DVAStoreKitProductInlineRendererMaker {
public:
    virtual ~DVAStoreKitProductInlineRendererMaker() = default;
    // A renderer of the product with this id: the one the ad view fetched ahead, taken out of its
    // prefetched products, or a new one; its fetch is started. Null when the product has been used.
    virtual std::shared_ptr<DVAStoreKitProductInlineRendering>
    makeRendererForProductIDAdView(const std::string& productID, DVADMSGAdView&) = 0;
};

inline void
DVARegisterStoreKitProductInlineRendererMaker(std::shared_ptr<DVAStoreKitProductInlineRendererMaker> maker)
{
    DVANeighbourRegistration<DVAStoreKitProductInlineRendererMaker>::set(std::move(maker));
}

inline std::shared_ptr<DVAStoreKitProductInlineRendererMaker>
DVARegisteredStoreKitProductInlineRendererMaker()
{
    return DVANeighbourRegistration<DVAStoreKitProductInlineRendererMaker>::get();
}

} // namespace ads
