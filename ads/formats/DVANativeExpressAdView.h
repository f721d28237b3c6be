#pragma once

#include "ads/loading/DVAAdSize.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class ViewController;
}

namespace ads {

class DVAAdLoaderOptions;
class DVANativeExpressAdView;
class DVARequest;
class DVAVideoController;

// Told what becomes of a native express ad view's loads: always a failure. Optional, main thread.
class DVANativeExpressAdViewDelegate {
public:
    virtual ~DVANativeExpressAdViewDelegate() = default;
    virtual void nativeExpressAdViewDidFailToReceiveAdWithError(DVANativeExpressAdView&,
                                                                const platform::Error&)
    {
    }
};

// A retired ad format kept so that apps written against it still build and run: a plain view with
// the banner's public properties whose every load fails, after a short delay, with a fixed no-fill
// error. No request leaves the device.
//
// Owned like any view; its root view controller and delegate are held weakly. Main thread only.
class DVANativeExpressAdView : public platform::View {
public:
    // The text every load fails with.
    static constexpr const char* kDeprecationMessage =
        "Native express ads are deprecated ad do not serve ads.";

    DVANativeExpressAdView(const platform::Rect& frame, const DVAAdSize& adSize);
    // The ad size is the standard size of the frame's points, or a custom one.
    explicit DVANativeExpressAdView(const platform::Rect& frame = {});
    explicit DVANativeExpressAdView(const DVAAdSize& adSize);
    DVANativeExpressAdView(const DVAAdSize& adSize, const platform::Point& origin);

    std::string_view className() const override { return "DVANativeExpressAdView"; }

    bool isAutoloadEnabled() const { return m_autoloadEnabled; }
    void setAutoloadEnabled(bool enabled) { m_autoloadEnabled = enabled; }
    // Never made: the format shows no ad.
    DVAVideoController* videoController() const { return nullptr; }
    const std::string& adUnitID() const { return m_adUnitID; }
    void setAdUnitID(std::string adUnitID) { m_adUnitID = std::move(adUnitID); }
    platform::ViewController* rootViewController() const { return m_rootViewController.get(); }
    void setRootViewController(platform::WeakPtr<platform::ViewController> controller)
    {
        m_rootViewController = controller;
    }
    DVANativeExpressAdViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVANativeExpressAdViewDelegate> delegate) { m_delegate = delegate; }
    // Never set: no network serves the format.
    std::optional<std::string> adNetworkClassName() const { return std::nullopt; }
    const DVAAdSize& adSize() const { return m_adSize; }
    void setAdSize(const DVAAdSize& adSize) { m_adSize = adSize; }
    // Ignored.
    void setAdOptions(const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>&) {}

    // The request is ignored: each call fails once after "/doruva/ads/native_express_callback_delay"
    // seconds (5 when unset), unless the view is gone by then.
    void loadRequest(const DVARequest&);

private:
    bool m_autoloadEnabled{false};
    std::string m_adUnitID;
    platform::WeakPtr<platform::ViewController> m_rootViewController;
    platform::WeakPtr<DVANativeExpressAdViewDelegate> m_delegate;
    DVAAdSize m_adSize;
};

} // namespace ads
