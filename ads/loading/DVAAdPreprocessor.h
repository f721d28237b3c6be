#pragma once

// Runs one native ad entry through the native support page before a native ad is built from it: a
// slot with a hidden ad view loads the page, and once the page says its script is loaded the entry
// goes to the page's preprocessing function; the page's answer (the ad configuration the native ad
// classes read), or an error, reaches the completion handler exactly once. A page that never answers
// is cut off kTimeout after it finished loading. On success the slot, the page still loaded in its ad
// view, goes with the answer: the native ad built from it keeps it.
//
// Owned by its ad loader until the completion ran. Main thread only.

#include "ads/loading/DVASlot.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/runloop/Cancellable.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVAAdPreprocessor final : public platform::Weakable, public DVASlotOwner {
    struct PrivateTag {};

public:
    // The page's two messages, which the ad view posts as notifications since no handler takes them.
    static constexpr const char* kJavaScriptLoadedMessage = "jsLoaded";
    static constexpr const char* kPreprocessorMessage = "nativeAdPreProcess";
    static constexpr std::chrono::milliseconds kTimeout{5000};
    // The support page's file, beside the core page on the ad server when no setting names another.
    static constexpr const char* kSupportPageFileName = "native-ad-support.html";

    // The ad configuration and the slot on success; an error (and neither) on failure.
    using CompletionHandler =
        std::function<void(std::optional<platform::Value> adConfiguration, std::shared_ptr<DVASlot> slot,
                           std::optional<platform::Error> error)>;

    static std::unique_ptr<DVAAdPreprocessor> initWithAdUnitID(std::string adUnitID);
    explicit DVAAdPreprocessor(PrivateTag, std::string adUnitID);
    ~DVAAdPreprocessor();

    // The setting "native_ad_support_url" when it is a URL, else the page beside the registered core
    // page; nothing when neither exists.
    static std::optional<platform::URL> supportHTMLURL();
    // {"sdk_version": "7.31.0"}: what the page's preprocessing is told of the SDK.
    static platform::Dictionary environment();

    // Starts the preprocessing of one entry (JSON text). An entry that is not JSON fails at once.
    void preprocessNativeAdJSONCompletionHandler(std::string nativeAdJSON,
                                                 CompletionHandler completionHandler);

    const std::shared_ptr<DVASlot>& slot() const { return m_slot; }

    // DVASlotOwner: how the support page's load ended.
    void slotFinishedLoadingAdContent(DVASlot&) override;
    void slotDidFailToLoadAdContentWithError(DVASlot&, const platform::Error& error) override;

private:
    void handleJavaScriptLoadedNotification();
    void handlePreprocessorNotification(const platform::Notification& notification);
    // The single exit, always on a later turn of the main queue; the first exit wins.
    void
    callAndClearCompletionHandlerWithAdConfigurationSlotError(std::optional<platform::Value> adConfiguration,
                                                              std::shared_ptr<DVASlot> slot,
                                                              std::optional<platform::Error> error);

    std::shared_ptr<DVASlot> m_slot;
    CompletionHandler m_completionHandler;
    // The entry as JSON text written by us, never as it was received.
    platform::Value m_nativeAdEntry;
    std::unique_ptr<platform::ObserverToken> m_javaScriptLoadedObserver;
    std::unique_ptr<platform::ObserverToken> m_preprocessorObserver;
    platform::Cancellable m_timeout;
};

} // namespace ads
