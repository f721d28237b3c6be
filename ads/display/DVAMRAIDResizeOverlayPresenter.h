#pragma once

// The transparent presenter of an MRAID "resize": it places the ad's view at the size and offset the
// creative asked for, relative to where the ad sat (its reference view), and keeps it there through
// rotations. Properties that do not fit the screen are refused with an MRAID error to the creative,
// and a resized ad that no longer fits after a rotation closes itself.
//
// Owned by the controller it shows; holds the reference view and the MRAID event handler (the slot)
// weakly. Main thread only.

#include "ads/core/DVADMSGSlot.h"
#include "ads/core/DVAMRAIDResizeProperties.h"
#include "ads/display/DVATransparentOverlayPresenter.h"

#include <memory>
#include <optional>

namespace ads {

class DVAMRAIDResizeOverlayPresenter final : public DVATransparentOverlayPresenter {
    struct PrivateTag {};

public:
    // Null without a reference view.
    static std::shared_ptr<DVAMRAIDResizeOverlayPresenter>
    initWithReferenceView(platform::View* referenceView);
    DVAMRAIDResizeOverlayPresenter(PrivateTag, platform::View& referenceView);

    // The smallest moves that bring each pair of edges inside the bounds; the size never changes.
    static platform::Rect adjustedContentFrameInBounds(const platform::Rect& contentFrame,
                                                       const platform::Rect& bounds);

    // Whether the properties' frame fits the application frame seen from `view`, as it is or, when
    // the ad may not leave the screen, once moved inside.
    bool resizePropertiesAreValidRelativeToView(const DVAMRAIDResizeProperties& properties,
                                                const platform::View& view) const;
    const std::optional<DVAMRAIDResizeProperties>& resizeProperties() const { return m_resizeProperties; }
    // Keeps valid properties; reports invalid ones to the event handler and keeps the last valid.
    void setResizeProperties(const DVAMRAIDResizeProperties& properties);

    // The properties' frame in the crop view, moved inside when the ad may not leave the screen.
    platform::Rect contentFrame() const;
    void repositionContentIfNeeded();

    bool dismissToDefaultState() const { return m_dismissToDefaultState; }
    void setDismissToDefaultState(bool dismiss) { m_dismissToDefaultState = dismiss; }
    std::shared_ptr<DVADMSGSlot> MRAIDEventHandler() const { return m_MRAIDEventHandler.lock(); }
    void setMRAIDEventHandler(std::weak_ptr<DVADMSGSlot> handler)
    {
        m_MRAIDEventHandler = std::move(handler);
    }
    platform::View* referenceView() const { return m_referenceView.get(); }

    // Not ready without valid properties (an error tells the creative why).
    bool isReadyToPresent() override;
    void composeTransparentInterstitialViewsForPresentation() override;
    void updateTransparentInterstitialOrientation() override;

private:
    void reportError(const std::string& message, const std::string& action) const;

    bool m_dismissToDefaultState{true};
    std::optional<DVAMRAIDResizeProperties> m_resizeProperties;
    std::weak_ptr<DVADMSGSlot> m_MRAIDEventHandler;
    platform::WeakPtr<platform::View> m_referenceView;
};

} // namespace ads
