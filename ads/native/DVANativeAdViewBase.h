#pragma once

// What the publisher's native ad views (app-install, content, unified) share: the view policy each
// makes at its start with its format's asset ids, the asset view setters that hand views to it, the
// layout and superview hooks it needs, and the media view that shows the ad's media. Each view adds
// its setters, its ad and the ids of its assets.
//
// A view owned by its superview; it holds its policy (and the policy its ad). Main thread only.

#include "ads/native/DVAAdChoicesView.h"
#include "ads/native/DVAMediaView.h"
#include "ads/native/DVANativeAdViewPolicy.h"
#include "ads/native/DVANativeFormatAd.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/View.h"

#include <memory>

namespace ads {

class DVANativeAdViewBase : public platform::View {
public:
    ~DVANativeAdViewBase() override;

    const std::shared_ptr<DVANativeAdViewPolicy>& nativeAdViewPolicy() const { return m_policy; }
    DVAMediaView* mediaView() const { return m_mediaView.get(); }
    DVAAdChoicesView* adChoicesView() const { return m_adChoicesView.get(); }

    void layoutSubviews() override;
    void didMoveToSuperview() override;

protected:
    DVANativeAdViewBase(const platform::Rect& frame, const DVANativeFormatAssetIDs& ids);

    enum class PointAdAtPolicy { No, Yes };
    // Binds the ad through the policy (and, when asked, makes the ad know the policy), then updates
    // the media view.
    void bindNativeAd(std::shared_ptr<DVANativeAd> nativeAd, PointAdAtPolicy);
    // One asset view setter: the view (or null) becomes the asset view of the id.
    void setAssetView(const char* assetID, platform::View* view, platform::WeakPtr<platform::View>& field);
    void setMediaAssetView(const char* assetID, DVAMediaView* view);
    void setAdChoicesAssetView(const char* assetID, DVAAdChoicesView* view)
    {
        setTypedAssetView(assetID, view, m_adChoicesView);
    }

private:
    // An asset view kept as its own kind; the policy knows it as a view.
    template<typename AssetView>
    void setTypedAssetView(const char* assetID, AssetView* view, platform::WeakPtr<AssetView>& field)
    {
        platform::WeakPtr<platform::View> asView(field.get());
        setAssetView(assetID, view, asView);
        field = view;
    }
    // Tells the ad whether the media view shows its playing video, then, on a later turn, shows the
    // ad's media in the media view.
    void updateMediaView();

    const std::shared_ptr<DVANativeAdViewPolicy> m_policy;
    platform::WeakPtr<DVAMediaView> m_mediaView;
    platform::WeakPtr<DVAAdChoicesView> m_adChoicesView;
};

} // namespace ads
