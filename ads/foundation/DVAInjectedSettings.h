#pragma once

// Debug settings a developer injects by copying a signed "dvadebug:" URL: the pasteboard is read at
// start and whenever the app returns to the foreground; a URL whose signature checks out against
// the configured certificate (and that names this app, when it names one) adds its settings,
// after the user accepts a consent alert when the URL asks for one. Every failure ends silently
// with nothing merged, and the pasted text is never logged.
//
// The certificate is configuration: the main bundle's Info.plist key "DVADebugSettingsCertificate"
// (PEM). Without one, every URL is refused. Settings only grow during the process; nothing persists.
//
// Shared-owned; every method may be called from any thread. The pasteboard is read on the main
// thread, the URL is checked on a global queue, the alert runs on the main thread, and the settings
// live on a private serial queue.

#include "ads/foundation/DVAPublicKey.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/services/Pasteboard.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ads {

class DVAInjectedSettings : public std::enable_shared_from_this<DVAInjectedSettings> {
    struct PrivateTag {};

public:
    // Longer pasteboard text is not a debug URL and is not looked at.
    static constexpr std::size_t kDVAMaximumDebugURLLength = 64 * 1024;

    struct Environment {
        platform::Pasteboard* pasteboard{nullptr};
        std::optional<std::string> certificatePEM;
        std::string bundleIdentifier;
    };

    // What a valid URL carries: its settings, and the consent alert's texts when it asks for one.
    struct DebugURLContents {
        platform::Dictionary settings;
        bool asksForConsent{false};
        std::optional<platform::Dictionary> consentTexts;
    };

    // The process's instance over the general pasteboard and the app's configuration; made once.
    static DVAInjectedSettings& sharedInstance();
    // Observes the foreground notification and refreshes once.
    static std::shared_ptr<DVAInjectedSettings> create(Environment environment);

    DVAInjectedSettings(PrivateTag, Environment environment);
    ~DVAInjectedSettings();

    void refresh();
    void addEntriesFromDictionary(const std::optional<platform::Dictionary>& entries);
    std::optional<platform::Value> objectForKeyedSubscript(std::string_view key) const;

    // Checks one pasted text; nothing unless it is a valid URL for this app.
    static std::optional<DebugURLContents> processDebugURLString(std::string_view text,
                                                                 const DVAPublicKey* publicKey,
                                                                 std::string_view bundleIdentifier);
    // The payload scrambling is its own inverse: XOR with the SHA-512 of the certificate's DER bytes.
    static platform::Data scrambledPayload(const platform::Data& payload,
                                           const platform::Data& certificateData);

private:
    void processString(std::string text);
    void presentConsentAlert(DebugURLContents contents);
    const DVAPublicKey* publicKey();

    const Environment m_environment;
    const std::shared_ptr<platform::DispatchQueue> m_lockQueue;
    platform::Dictionary m_settings GUARDED_BY(*m_lockQueue);
    // Made once, under m_publicKeyOnce.
    std::shared_ptr<DVAPublicKey> m_publicKey;
    std::once_flag m_publicKeyOnce;
    std::unique_ptr<platform::ObserverToken> m_foregroundObserver;
};

} // namespace ads
