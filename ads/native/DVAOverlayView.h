#pragma once

// Lets the hidden page behind a native ad (its slot's ad view) show an HTML overlay over the
// publisher's native ad view and talk to it. Each native ad built from JSON owns one, hidden; the view
// policy places it over the ad view, filling it. The page asks for the overlay through its messages
// (which no handler takes, so they arrive as notifications from its ad view): "loadHtml" loads an
// overlay page into a second ad view made on first use, "showOverlay" and "hideOverlay" show and hide
// this view, and "sendMessageToNativeJs" / "sendMessageToSdk" carry messages between the two pages
// (a message from the overlay takes the loaded overlay's "id" when it has none). An overlay page loads
// with an http(s) base address or about:blank, never another.
//
// Owned by its ad (or, while placed, by the ad view it covers). It keeps the slot's ad view weakly.
// Main thread only.

#include "ads/display/DVAAdView.h"
#include "ads/display/DVAAdViewDelegate.h"
#include "ads/display/DVAAdViewEventDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

class DVAOverlayView : public platform::View, public DVAAdViewEventDelegate {
public:
    explicit DVAOverlayView(const platform::Rect& frame = {});
    ~DVAOverlayView() override;

    std::string_view className() const override { return "DVAOverlayView"; }

    DVAAdView* adView() const { return m_adView.get(); }
    // Another ad view drops the overlay page and hides this view.
    void setAdView(DVAAdView* adView);
    // The overlay page's ad view; null until a page or a message needs one.
    DVAAdView* overlayWebView() const { return m_overlayView.get(); }
    // The "id" of the overlay page that loaded.
    const std::optional<std::string>& overlayIdentifier() const { return m_overlayIdentifier; }

    // DVAAdViewEventDelegate: the overlay page's events, each first to its own dmsg delegate.
    bool adViewShouldStartLoadWithRequestNavigationType(DVAAdView&, const platform::URLRequest&,
                                                        platform::NavigationType) override;
    void adViewDidStartLoad(DVAAdView&) override;
    void adViewDidFinishLoad(DVAAdView&) override;
    void adViewDidFailLoadWithError(DVAAdView&, const platform::Error&) override;
    void adViewWebProcessDidTerminate(DVAAdView&) override;

private:
    using Handler = void (DVAOverlayView::*)(const platform::Dictionary&);

    void observe(std::vector<std::unique_ptr<platform::ObserverToken>>& tokens, const DVAAdView& sender,
                 const char* name, Handler handler);
    void addOverlayWebView();
    void removeOverlayWebView();
    void handleLoadHtml(const platform::Dictionary& parameters);
    void handleShowOverlay(const platform::Dictionary&);
    void handleHideOverlay(const platform::Dictionary&);
    void handleMessageToOverlay(const platform::Dictionary& parameters);
    void handleMessageFromOverlay(const platform::Dictionary& parameters);

    platform::WeakPtr<DVAAdView> m_adView;
    // A subview of this view.
    platform::WeakPtr<DVAAdView> m_overlayView;
    std::unique_ptr<DVAAdViewDelegate> m_adViewDelegate;
    std::optional<platform::Dictionary> m_loadOverlayUserInfo;
    std::optional<std::string> m_overlayIdentifier;
    std::vector<std::unique_ptr<platform::ObserverToken>> m_adViewObservers;
    std::vector<std::unique_ptr<platform::ObserverToken>> m_overlayObservers;
};

} // namespace ads
