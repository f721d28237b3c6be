// Shows a content view modally above the app's normal-level window: with one of twelve entrance
// and twelve exit animations, over a dimmed, clear or absent mask, placed by a layout or at a point,
// and dismissed by a tap on the mask or the content, by code, or by itself after a time.
//
// Ownership: a popup in a view tree belongs to that tree, like any view; while it is in none (made
// but not shown yet, or dismissed) the process keeps it, so a dismissed popup can be shown again.
// A caller that is done with a popup calls releasePopup(): it then dies at once when it is in no
// tree, or when its dismissal ends. Everyone else refers to a popup with a WeakPtr.
// Main thread only; the show and the dismissal do their state change at once and the rest on the
// main queue's next turn.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/Cancellable.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewSlot.h"
#include "toolkit/popup/SPPopupTypes.h"

#include <functional>
#include <memory>
#include <optional>

namespace toolkit {

class SPPopupView : public platform::View {
public:
    using Completion = std::function<void()>;
    using AnimationCompletion = std::function<void(bool finished)>;

    // A popup the size of the main screen, kept by the process until it is shown or released.
    static SPPopupView& popup();
    // With a content view the popup owns, or one that belongs to someone else (a controller's
    // view) and is lent to the popup's container.
    static SPPopupView& popupWithContentView(std::unique_ptr<platform::View> contentView);
    static SPPopupView& popupWithContentView(platform::View& lentContentView);
    static SPPopupView& popupWithContentViewShowTypeDismissTypeMaskTypeDismissOnBackgroundTouch(
        platform::View& lentContentView, SPPopupViewShowType, SPPopupViewDismissType, SPPopupViewMaskType,
        bool dismissOnBackgroundTouch);
    static SPPopupView&
    popupWithContentViewShowTypeDismissTypeMaskTypeDismissOnBackgroundTouchDismissOnContentTouch(
        platform::View& lentContentView, SPPopupViewShowType, SPPopupViewDismissType, SPPopupViewMaskType,
        bool dismissOnBackgroundTouch, bool dismissOnContentTouch);
    static void releasePopup(SPPopupView&);

    explicit SPPopupView(const platform::Rect& frame);
    ~SPPopupView() override;

    std::string_view className() const override { return "SPPopupView"; }

    platform::View* contentView() const { return m_contentView.get(); }
    void setContentView(std::unique_ptr<platform::View>);
    void setContentView(platform::View& lent);

    SPPopupViewShowType showType() const { return m_showType; }
    void setShowType(SPPopupViewShowType type) { m_showType = type; }
    SPPopupViewDismissType dismissType() const { return m_dismissType; }
    void setDismissType(SPPopupViewDismissType type) { m_dismissType = type; }
    SPPopupViewMaskType maskType() const { return m_maskType; }
    void setMaskType(SPPopupViewMaskType type) { m_maskType = type; }
    double dimmedMaskAlpha() const { return m_dimmedMaskAlpha; }
    void setDimmedMaskAlpha(double alpha) { m_dimmedMaskAlpha = alpha; }
    bool shouldDismissOnBackgroundTouch() const { return m_shouldDismissOnBackgroundTouch; }
    void setShouldDismissOnBackgroundTouch(bool value) { m_shouldDismissOnBackgroundTouch = value; }
    bool shouldDismissOnContentTouch() const { return m_shouldDismissOnContentTouch; }
    void setShouldDismissOnContentTouch(bool value) { m_shouldDismissOnContentTouch = value; }

    void setWillStartShowingCompletion(Completion block) { m_willStartShowingCompletion = std::move(block); }
    void setDidFinishShowingCompletion(Completion block) { m_didFinishShowingCompletion = std::move(block); }
    void setWillStartDismissingCompletion(Completion block)
    {
        m_willStartDismissingCompletion = std::move(block);
    }
    void setDidFinishDismissingCompletion(Completion block)
    {
        m_didFinishDismissingCompletion = std::move(block);
    }

    platform::View& backgroundView() const { return *m_backgroundView; }
    platform::View& containerView() const { return *m_containerView; }

    bool isBeingShown() const { return m_isBeingShown; }
    bool isShowing() const { return m_isShowing; }
    bool isBeingDismissed() const { return m_isBeingDismissed; }

    // Showing; each returns at once and does the work on the main queue's next turn.
    void show();
    void showWithLayout(const SPPopupViewLayout&);
    void showWithDuration(double seconds);
    void showWithLayoutDuration(const SPPopupViewLayout&, double seconds);
    void showAtCenterInView(const platform::Point& center, platform::View* view);
    void showAtCenterInViewWithDuration(const platform::Point& center, platform::View* view, double seconds);
    void showWithParameters(const SPPopupShowParameters&);

    // Ignored unless the popup is showing (an entrance still running ignores it too).
    void dismiss(bool animated = true);
    // Every popup of every window leaves at once, without animation.
    static void dismissAllPopups();

    // Steps of the show and the dismissal, for subclasses to change.
    virtual void displayWithShowTypeInContainerFrameCompltionBlock(SPPopupViewShowType,
                                                                   const platform::Rect& finalFrame,
                                                                   AnimationCompletion);
    virtual void dismissWithCompletionBlock(AnimationCompletion);
    virtual platform::Rect getContainerFrameWithLayoutContainerFrameContainerAutoresizingMask(
        const SPPopupViewLayout&, const platform::Rect& containerFrame, unsigned autoresizingMask) const;
    virtual void updateForInterfaceOrientation();
    virtual void willStartShowing() {}
    virtual void didFinishShowing() {}
    virtual void willStartDismissing() {}
    virtual void didFinishDismissing() {}

    platform::View* hitTest(const platform::Point&) override;
    // A touch on the mask is taken and goes no further.
    void touchesBegan(const std::vector<platform::Touch*>&) override {}
    void touchesMoved(const std::vector<platform::Touch*>&) override {}
    void touchesEnded(const std::vector<platform::Touch*>&) override {}
    void touchesCancelled(const std::vector<platform::Touch*>&) override {}

    // Where the container (or the mask) is drawn now on the run loop's clock, running animations
    // included along their curves; the model values when none runs.
    platform::Rect presentedContainerFrame() const;
    double presentedContainerAlpha() const;
    double presentedBackgroundAlpha() const;

private:
    void performShow(const SPPopupShowParameters&);
    // Puts the content view in the container, sized to it; answers the container's frame.
    platform::Rect placeContentInContainer();
    // Where the container ends once shown: centred on the asked point, or placed by the layout.
    platform::Rect finalContainerFrame(const SPPopupShowParameters&, const platform::Rect& containerFrame);
    void performDismiss(bool animated);
    void finishDismissal();
    void attachToNormalWindow();
    // The dismissals that leave by an edge, in one stage or in two.
    void slideOut(AnimationCompletion);
    void bounceOut(AnimationCompletion);
    // Runs one platform animation of the container or the mask.
    static void animateView(double duration, unsigned options,
                            std::optional<std::pair<double, double>> spring,
                            const std::function<void()>& changes, AnimationCompletion);
    void setContainer(double alpha, const platform::AffineTransform&, const platform::Rect& frame);

    platform::ViewSlot m_ownedContentView;
    platform::WeakPtr<platform::View> m_contentView;
    platform::View* m_backgroundView{nullptr};
    platform::View* m_containerView{nullptr};

    SPPopupViewShowType m_showType{SPPopupViewShowTypeShrinkIn};
    SPPopupViewDismissType m_dismissType{SPPopupViewDismissTypeShrinkOut};
    SPPopupViewMaskType m_maskType{SPPopupViewMaskTypeDimmed};
    double m_dimmedMaskAlpha{0.5};
    bool m_shouldDismissOnBackgroundTouch{true};
    bool m_shouldDismissOnContentTouch{false};
    Completion m_willStartShowingCompletion;
    Completion m_didFinishShowingCompletion;
    Completion m_willStartDismissingCompletion;
    Completion m_didFinishDismissingCompletion;

    bool m_isBeingShown{false};
    bool m_isShowing{false};
    bool m_isBeingDismissed{false};
    bool m_released{false};

    platform::Cancellable m_delayedDismiss;
    std::unique_ptr<platform::ObserverToken> m_statusBarObserver;
};

// Hands every popup under the view (not the view itself) to the block, depth first; a popup is not
// searched further.
void forEachPopupDoBlock(platform::View&, const std::function<void(SPPopupView&)>&);
// Dismisses, animated, the first popup found from the view up through its superviews.
void dismissPresentingPopup(platform::View&);

} // namespace toolkit
