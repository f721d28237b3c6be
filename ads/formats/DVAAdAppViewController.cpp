/*
 * Implements the full-screen controller in three phases. Construction takes or borrows the ad view
 * and builds the close button. The first viewWillAppear runs configureView once: it lays out the
 * ad view, close button and test label, creates the delegate, binds its opener to the slot's
 * banner delegate, and loads any URL or HTML queued by earlier load calls. Later appearance,
 * orientation and foreground callbacks forward to the slot's viewability, the presenter and the
 * opener. The close button is decided by updateCloseButtonVisibilityAndImage and pinned by
 * positionViewForPositionSize, which rebuilds a view's safe-area constraints from scratch.
 */
#include "ads/formats/DVAAdAppViewController.h"

#include "ads/display/DVABannerAdViewDelegate.h"
#include "ads/display/DVATestLabel.h"
#include "ads/display/DVATransparentOverlayPresenter.h"
#include "ads/formats/DVAAdAppAdViewDelegate.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAButtonImages.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVASlot.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutGuide.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"

#include <cmath>
#include <utility>

namespace ads {

namespace {

using Attribute = platform::LayoutAttribute;

// The safe-area anchors a position pins to: horizontal first, then vertical.
std::pair<Attribute, Attribute> anchorsForPosition(DVAAdAppViewController::CustomClosePosition position)
{
    using Position = DVAAdAppViewController::CustomClosePosition;
    // Each position names one anchor per axis; for example, BottomCenter pins the view's CenterX
    // to the guide's CenterX and its Bottom to the guide's Bottom.
    switch (position) {
    case Position::TopRight:
        return {Attribute::Right, Attribute::Top};
    case Position::TopCenter:
        return {Attribute::CenterX, Attribute::Top};
    case Position::TopLeft:
        return {Attribute::Left, Attribute::Top};
    case Position::Center:
        return {Attribute::CenterX, Attribute::CenterY};
    case Position::BottomRight:
        return {Attribute::Right, Attribute::Bottom};
    case Position::BottomCenter:
        return {Attribute::CenterX, Attribute::Bottom};
    case Position::BottomLeft:
        return {Attribute::Left, Attribute::Bottom};
    }
    // Reached only for a value outside the listed cases, which falls back to the TopRight anchors.
    return {Attribute::Right, Attribute::Top};
}

// The image drawn again at `factor` times its size, at the main screen's scale.
std::shared_ptr<const platform::Image> scaledImage(const std::shared_ptr<const platform::Image>& image,
                                                   double factor)
{
    // A 32 by 32 image with factor 2 gives a 64 by 64 canvas, rendered at the main screen's scale
    // (128 by 128 pixels at scale 2).
    auto size = image->size();
    platform::View canvas(platform::Rect(0, 0, size.width * factor, size.height * factor));
    auto& imageView = canvas.addSubview(std::make_unique<platform::ImageView>(image));
    imageView.setFrame(canvas.bounds());
    return platform::Renderer::renderToImage(canvas, platform::Screen::main().scale());
}

bool presentsAlert(const platform::ViewController& controller)
{
    // Only an alert counts; any other presented controller leaves the decision to the later
    // checks.
    return dynamic_cast<platform::AlertController*>(controller.presentedViewController()) != nullptr;
}

} // namespace

std::shared_ptr<DVAAdAppViewController> DVAAdAppViewController::create(std::unique_ptr<DVAAdView> adView)
{
    // Uses new because the constructor is protected, which make_shared cannot reach.
    return std::shared_ptr<DVAAdAppViewController>(new DVAAdAppViewController(std::move(adView)));
}

DVAAdAppViewController::DVAAdAppViewController(std::unique_ptr<DVAAdView> adView)
{
    MAIN_THREAD_ONLY();
    // Only an ad view made here gets this controller set as its controller; a passed-in view keeps
    // whatever its caller set. If creation fails, the slot holds null and every later adView()
    // call returns null.
    if (!adView) {
        adView = DVAAdView::create({});
        if (adView)
            adView->setViewController(this);
    }
    m_adView.reset(std::move(adView));
    makeCloseButton();
}

// The view is borrowed into the slot rather than owned, and this constructor does not set the
// view's controller.
DVAAdAppViewController::DVAAdAppViewController(DVAAdView& borrowedAdView)
{
    MAIN_THREAD_ONLY();
    m_adView.borrow(borrowedAdView);
    makeCloseButton();
}

DVAAdAppViewController::~DVAAdAppViewController()
{
    MAIN_THREAD_ONLY();
    // The back-pointer is cleared only if it still names this controller, so a view already handed
    // to another controller keeps that one.
    if (auto* adView = this->adView(); adView && adView->viewController() == this)
        adView->setViewController(nullptr);
    // Unbinds the opener from the banner delegate that configureView tied it to.
    if (auto* opener = m_adViewDelegate ? m_adViewDelegate->opener() : nullptr)
        opener->setSlot(nullptr);
}

void DVAAdAppViewController::makeCloseButton()
{
    auto button = std::make_unique<platform::Button>(platform::ButtonType::Custom);
    button->setAccessibilityLabel(kCloseButtonAccessibilityLabel);
    // Over the ad's web view, which a window shows above the views' drawing.
    button->setDrawsAboveNativeContent(true);
    button->addTarget(
        *this, [this](platform::Control&) { closeButtonPressed(); }, platform::ControlEvents::TouchUpInside);
    m_closeButton.reset(std::move(button));
}

DVAAdView* DVAAdAppViewController::adView() const
{
    // The slot holds a plain view; the cast relies on the constructors filling it with DVAAdView
    // objects.
    return static_cast<DVAAdView*>(m_adView.get());
}

void DVAAdAppViewController::releaseAdView()
{
    MAIN_THREAD_ONLY();
    if (auto* adView = this->adView(); adView && adView->viewController() == this)
        adView->setViewController(nullptr);
    // After this adView() is null, so load calls queue their content again, and nothing loads it
    // unless configureView has not yet run.
    m_adView.reset(nullptr);
}

platform::Button* DVAAdAppViewController::closeButton() const
{
    return static_cast<platform::Button*>(m_closeButton.get());
}

std::shared_ptr<const DVAAd> DVAAdAppViewController::slotAd() const
{
    auto slot = this->slot();
    return slot ? slot->ad() : nullptr;
}

// A later call before configuration replaces a queued URL; in loadPendingContent a queued URL
// takes precedence over queued HTML.
void DVAAdAppViewController::load(const platform::URL& url)
{
    MAIN_THREAD_ONLY();
    if (auto* adView = this->adView()) {
        adView->loadRequest(platform::URLRequest(url));
        return;
    }
    m_URLToLoad = url;
}

void DVAAdAppViewController::loadHTMLBaseURL(const std::string& html,
                                             const std::optional<platform::URL>& baseURL)
{
    MAIN_THREAD_ONLY();
    if (auto* adView = this->adView()) {
        adView->loadHTMLStringBaseURL(html, baseURL);
        return;
    }
    // The HTML and its base URL are queued together so they load as a pair; a nullopt base URL is
    // kept as nullopt.
    m_HTMLToLoad = html;
    m_HTMLBaseURLToLoad = baseURL;
}

bool DVAAdAppViewController::isLoaded() const
{
    // False until configureView creates the delegate, whatever the ad view has done before then.
    return m_adViewDelegate && m_adViewDelegate->hasLoadedAtLeastOnce();
}

void DVAAdAppViewController::configureView()
{
    MAIN_THREAD_ONLY();
    auto& root = view();
    if (auto* adView = this->adView()) {
        adView->setFrame(root.bounds());
        adView->setAutoresizingMask(platform::AutoresizingMask::FlexibleWidth |
                                    platform::AutoresizingMask::FlexibleHeight);
        adView->setHidden(false);
        // Placed before the close button and test label are added, so both end up above it in the
        // root.
        m_adView.placeIn(root);
    }
    // The button must already be in the root before it is positioned, because
    // positionViewForPositionSize ignores views that are not direct subviews of the root.
    updateCloseButtonVisibilityAndImage();
    positionCloseButton();
    positionTestAdLabel();

    // The page's clicks count on the slot as its own ad view's do: the opener's slot is the one the
    // slot's ad view is bound to, and so is its auto-click protection (read before this controller's
    // delegate takes the ad view over, which an expanded banner's own ad view is).
    auto slot = this->slot();
    auto* slotAdView =
        slot && slot->adView() ? DVAAdView::fromDMSGAdView(&slot->adView()->DMSGAdView()) : nullptr;
    // Null when the slot has no ad view or that view's delegate is not a banner delegate; the new
    // opener then stays unbound.
    auto* slotBinding = slotAdView ? dynamic_cast<DVABannerAdViewDelegate*>(slotAdView->delegate()) : nullptr;
    // The opener may be null, in which case the binding steps are skipped.
    m_adViewDelegate = std::make_unique<DVAAdAppAdViewDelegate>(*this, DVAMakeOpener());
    if (auto* opener = m_adViewDelegate->opener(); opener && slotBinding) {
        opener->setSlot(platform::WeakPtr<DVAOpenerSlot>(slotBinding));
        if (auto* slotOpener = slotBinding->opener())
            opener->setAutoClickProtection(slotOpener->autoClickProtection());
    }
    if (auto* adView = this->adView())
        adView->setDelegate(m_adViewDelegate.get());
    // Runs last, so queued content loads with the new delegate in place and its load-start hooks
    // fire.
    loadPendingContent();
}

void DVAAdAppViewController::loadPendingContent()
{
    auto* adView = this->adView();
    if (!adView)
        return;
    if (m_URLToLoad) {
        // std::exchange moves the value out and clears the member, so a second call finds nothing
        // to load.
        adView->loadRequest(platform::URLRequest(*std::exchange(m_URLToLoad, std::nullopt)));
        return;
    }
    // Reached only when no URL was queued.
    if (m_HTMLToLoad) {
        adView->loadHTMLStringBaseURL(*std::exchange(m_HTMLToLoad, std::nullopt),
                                      std::exchange(m_HTMLBaseURLToLoad, std::nullopt));
    }
}

void DVAAdAppViewController::updateCloseButtonVisibilityAndImage()
{
    MAIN_THREAD_ONLY();
    auto* button = closeButton();
    auto ad = slotAd();
    auto slot = this->slot();
    bool blocking = DVASettingsBool("dvas:custom_close_blocking:enabled", false);
    // For example, with blocking on, an ad that blocks custom close and m_useCustomClose true:
    // customClose becomes false, the error action fires, and the standard image is shown. With the
    // blocking setting off, an ad's block flag is ignored.
    bool blocked = blocking && ad && ad->customCloseBlocked();
    bool customClose = !blocked && m_useCustomClose;
    bool MRAID = slot && slot->viewability().isMRAIDEnabled();
    bool noClosableArea = ad && ad->closableAreaDisabled();

    if (blocked && !noClosableArea && m_useCustomClose && slot)
        slot->handleErrorAction(kCustomCloseDisabledMessage, "useCustomClose");
    // No button at all when the ad disables its closable area, or for a non-MRAID creative that
    // draws its own close control; an MRAID ad with custom close falls through to the transparent
    // image.
    if (noClosableArea || (customClose && !MRAID)) {
        m_closeButton.takeBack();
        return;
    }
    // An MRAID ad that draws its own close control keeps an invisible but tappable close area.
    auto image = customClose ? DVATransparentImage() : DVACloseButtonImage();
    // The factor comes from the server: anything but a positive number draws the image as it is.
    double factor = DVASettingsPositiveDouble("dvas:close_button:scale", 1.0);
    button->setImage(scaledImage(image, factor), platform::ControlState::Normal);
    auto& root = view();
    // A button already in the root is raised above content added since; otherwise it is placed
    // into the root.
    if (button->superview() == &root)
        root.bringSubviewToFront(*button);
    else
        m_closeButton.placeIn(root);
}

void DVAAdAppViewController::positionCloseButton()
{
    MAIN_THREAD_ONLY();
    auto slot = this->slot();
    if (slot && slot->viewability().isMRAIDEnabled()) {
        // The MRAID path needs the button in the root; the update puts it back there unless it
        // decides there should be no button, in which case positioning does nothing.
        if (!closeButton()->superview())
            updateCloseButtonVisibilityAndImage();
        positionMRAIDCloseButton();
        return;
    }
    // For example, a padding setting of 8 gives a 40 by 40 button; if the setting is unset the
    // side stays 32.
    double side =
        kCloseButtonSide + DVASettingsPositiveDouble("dva:interstitial:close_button_padding_dip", 0);
    // On this path the button sits top left whatever m_customClosePosition holds.
    positionViewForPositionSize(*closeButton(), CustomClosePosition::TopLeft, {side, side});
}

void DVAAdAppViewController::positionMRAIDCloseButton()
{
    MAIN_THREAD_ONLY();
    // Uses the position last set through setCustomClosePosition, which is TopRight until then.
    positionViewForPositionSize(*closeButton(), m_customClosePosition,
                                {kMRAIDCloseButtonSide, kMRAIDCloseButtonSide});
}

void DVAAdAppViewController::positionViewForPositionSize(platform::View& view, CustomClosePosition position,
                                                         const platform::Size& size)
{
    MAIN_THREAD_ONLY();
    auto* root = viewIfLoaded();
    if (!root || view.superview() != root)
        return;
    // The list is copied first, since removing constraints changes the view's own list.
    view.removeConstraints(std::vector(view.constraints()));
    // Leaving the tree drops the old anchors the root held for the view.
    root->addSubview(view.removeFromSuperview());
    // Autoresizing must not add constraints of its own, which would conflict with the ones below.
    view.setTranslatesAutoresizingMaskIntoConstraints(false);

    auto& guide = root->safeAreaLayoutGuide();
    auto [horizontal, vertical] = anchorsForPosition(position);
    // Position constraints link the view to the guide and are activated; width and height are
    // constants added to the view itself.
    for (auto attribute : {horizontal, vertical})
        MUST(MUST(platform::LayoutConstraint::create(view, attribute, platform::LayoutRelation::Equal, &guide,
                                                     attribute))
                 ->setActive(true));
    MUST(view.addConstraint(MUST(platform::LayoutConstraint::createConstant(
        view, Attribute::Width, platform::LayoutRelation::Equal, size.width))));
    MUST(view.addConstraint(MUST(platform::LayoutConstraint::createConstant(
        view, Attribute::Height, platform::LayoutRelation::Equal, size.height))));
}

void DVAAdAppViewController::positionTestAdLabel()
{
    MAIN_THREAD_ONLY();
    auto ad = slotAd();
    auto* adView = this->adView();
    auto* label = adView ? adView->testAdLabel() : nullptr;
    // Only a label that the ad view is currently showing is moved; a label with no superview means
    // none is on screen.
    if (!ad || !ad->renderTestAdLabel() || !label || !label->superview())
        return;
    // Keeps the label's current size, which becomes its fixed width and height constraints.
    auto size = label->bounds().size;
    label->setDrawsAboveNativeContent(true);
    // The label is moved from the ad view into the root, because positioning only handles direct
    // subviews of the root.
    view().addSubview(label->removeFromSuperview());
    positionViewForPositionSize(*label, CustomClosePosition::TopCenter, size);
}

void DVAAdAppViewController::setUseCustomClose(bool useCustomClose)
{
    MAIN_THREAD_ONLY();
    // An unchanged value returns early, so repeated requests do not render the image again.
    if (m_useCustomClose == useCustomClose)
        return;
    m_useCustomClose = useCustomClose;
    updateCloseButtonVisibilityAndImage();
}

void DVAAdAppViewController::setCustomClosePosition(CustomClosePosition position)
{
    MAIN_THREAD_ONLY();
    m_customClosePosition = position;
    // For a non-MRAID ad the position is only stored; positionCloseButton uses it if MRAID is on
    // at that time.
    if (auto slot = this->slot(); slot && slot->viewability().isMRAIDEnabled())
        positionMRAIDCloseButton();
}

unsigned DVAAdAppViewController::supportedOrientationsForAdOrientations(
    unsigned adOrientations, unsigned current, const std::function<bool(unsigned)>& applicationSupports)
{
    constexpr unsigned landscape = 8 | 16;
    constexpr unsigned portrait = 2 | 4;
    // For example, an ad asking for 8 alone, in an app that refuses 8 alone but supports 8|16,
    // gets 24. A mixed 2|8 tries the landscape pair before the portrait pair.
    if (applicationSupports(adOrientations))
        return adOrientations;
    if ((adOrientations & landscape) && applicationSupports(landscape))
        return landscape;
    if ((adOrientations & portrait) && applicationSupports(portrait))
        return portrait;
    return current;
}

void DVAAdAppViewController::setAdOrientations(unsigned mask)
{
    MAIN_THREAD_ONLY();
    // In a split screen the app's window decides.
    auto& application = DVAApplication::sharedInstance();
    // A repeated mask is ignored, so the presenter gets no redundant update.
    if (application.isSplitScreenEnabled() || mask == m_adOrientations)
        return;
    m_adOrientations = mask;
    if (m_viewHasAppearedAtLeastOnce) {
        if (auto* presenter = this->presenter())
            presenter->setNeedsUpdateOrientation();
        return;
    }
    // Between configuration and first appearance the mask is only stored; viewWillAppear then asks
    // the presenter to update, because the mask is non-zero.
    if (m_viewWasConfigured)
        return;
    // Before configuration the supported set is changed directly, with the current set as the
    // fallback.
    setSupportedInterfaceOrientations(
        supportedOrientationsForAdOrientations(mask, supportedInterfaceOrientations(), [&](unsigned wanted) {
            return application.supportsOrientations(wanted);
        }));
}

void DVAAdAppViewController::viewChangedToOrientation(platform::InterfaceOrientation orientation)
{
    MAIN_THREAD_ONLY();
    DVAViewController::viewChangedToOrientation(orientation);
    if (auto* adView = this->adView()) {
        if (m_orientationNotifiedToTheAdViewAtLeastOnce)
            adView->didRotateToOrientation(orientation);
        else
            adView->forceRotateHTMLToOrientation(orientation);
    }
    if (auto slot = this->slot())
        slot->viewability().notifyOrientationToMRAIDCreative();
    // Set even when there is no ad view, so the first notice is used up either way.
    m_orientationNotifiedToTheAdViewAtLeastOnce = true;
}

void DVAAdAppViewController::viewWillAppear(bool animated)
{
    MAIN_THREAD_ONLY();
    DVAViewController::viewWillAppear(animated);
    if (!m_viewWasConfigured) {
        // Set before configureView runs, so a setAdOrientations call made during configuration
        // already sees the controller as configured.
        m_viewWasConfigured = true;
        configureView();
    }
    m_viewHasAppearedAtLeastOnce = true;
    // Zero means the ad asked for no orientations, so the presenter is left alone.
    if (m_adOrientations != 0) {
        if (auto* presenter = this->presenter())
            presenter->setNeedsUpdateOrientation();
    }
    // A banner's ad view shown full screen (expanded) keeps the banner's own sampling.
    if (auto slot = this->slot(); slot && slot->isInterstitial())
        slot->interstitialViewWillAppear();
}

void DVAAdAppViewController::viewDidAppear(bool animated)
{
    MAIN_THREAD_ONLY();
    DVAViewController::viewDidAppear(animated);
    // Visibility turns true only once the appearance has finished, but turns false as soon as the
    // view starts to disappear.
    if (auto slot = this->slot())
        slot->viewability().updateVisibility(true);
}

void DVAAdAppViewController::viewWillDisappear(bool animated)
{
    MAIN_THREAD_ONLY();
    DVAViewController::viewWillDisappear(animated);
    auto slot = this->slot();
    if (!slot)
        return;
    if (slot->isInterstitial())
        slot->interstitialViewWillDisappear();
    // When keepsSlotAdOnScreen is true, the slot stays counted as visible while this controller
    // leaves.
    if (!keepsSlotAdOnScreen())
        slot->viewability().updateVisibility(false);
}

void DVAAdAppViewController::closeButtonPressed()
{
    MAIN_THREAD_ONLY();
    relinquishScreenWithCompletion(nullptr);
}

bool DVAAdAppViewController::shouldDismissOnApplicationEnteringForeground()
{
    MAIN_THREAD_ONLY();
    // An alert presented over the ad keeps it, and this check comes before the custom-close rule.
    if (presentsAlert(*this))
        return false;
    if (m_useCustomClose)
        return true;
    // The user comes back from an app the ad opened: the ad is still there to come back to.
    auto* opener = m_adViewDelegate ? m_adViewDelegate->opener() : nullptr;
    // A loaded page is needed as well: if the opener reports another app before any load, that
    // alone does not keep the ad.
    if (isLoaded() && opener && opener->didOpenAnotherApplication())
        return false;
    return DVAViewController::shouldDismissOnApplicationEnteringForeground();
}

void DVAAdAppViewController::didReturnToApplication()
{
    MAIN_THREAD_ONLY();
    // Clears the flag, so the next return to the foreground uses the normal rule again.
    if (auto* opener = m_adViewDelegate ? m_adViewDelegate->opener() : nullptr)
        opener->setDidOpenAnotherApplication(false);
}

bool DVAAdAppViewController::isViewInViewTree() const
{
    auto* root = viewIfLoaded();
    // True only when the root view is loaded and attached to a parent.
    return root && root->superview();
}

void DVAAdAppViewController::setUsesTransparentOverlayPresenter(bool transparent)
{
    // Passing false also drops any transparent presenter set earlier.
    MAIN_THREAD_ONLY();
    // Without a presenter of its own the controller presents modally.
    setPresenter(transparent ? std::make_shared<DVATransparentOverlayPresenter>() : nullptr);
}

} // namespace ads
