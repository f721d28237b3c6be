/*
 * Reads signed debug URLs from the pasteboard and stores the settings they carry. On creation and
 * on each foreground notification, refresh reads the pasteboard on the main thread and passes the
 * text to a global queue. There processString checks the signature, the app's identifier and the
 * scrambled payload; a consent payload first shows an alert on the main thread. Settings are
 * written and read only on m_lockQueue, and queued callbacks reach the instance through weak
 * pointers, except the write in addEntriesFromDictionary, which holds it until it runs.
 */
#include "ads/foundation/DVAInjectedSettings.h"

#include "ads/foundation/DVAAlertPresenter.h"
#include "ads/foundation/DVAEncoding.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "platform/crypto/Digest.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/foundation/SystemVersion.h"
#include "platform/foundation/URL.h"

namespace ads {

namespace {

constexpr const char* applicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";

// Maps the web-safe base64 alphabet to the standard one before decoding; padding is not added.
std::string webSafeToStandardBase64(std::string_view text)
{
    std::string standard(text);
    for (char& character : standard) {
        if (character == '-')
            character = '+';
        else if (character == '_')
            character = '/';
    }
    return standard;
}

// Base64 decoding, then XOR with a key from the certificate, then JSON; nothing when any step
// fails or the JSON is not an object.
std::optional<platform::Dictionary> unscrambledDictionary(std::string_view encoded,
                                                          const platform::Data& certificateData)
{
    auto data = DVADataFromBase64String(webSafeToStandardBase64(encoded));
    if (!data)
        return std::nullopt;
    auto clear = DVAInjectedSettings::scrambledPayload(*data, certificateData);
    auto object =
        dva_decodedJSONObject(std::string_view(reinterpret_cast<const char*>(clear.data()), clear.size()));
    if (object.isError() || !object->isDictionary())
        return std::nullopt;
    return *object->asDictionary();
}

// The string at key, else fallback: absent texts, a missing key or a non-string value all give
// fallback.
std::string textOr(const std::optional<platform::Dictionary>& texts, std::string_view key,
                   std::string fallback)
{
    if (!texts)
        return fallback;
    const auto* value = texts->get(key);
    return value && value->isString() ? *value->asString() : fallback;
}

// Trailing slashes are dropped, so "/sig/" gives "sig"; a path without a slash comes back whole.
std::string lastPathComponent(const platform::URL& url)
{
    std::string path = url.path();
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

DVAInjectedSettings& DVAInjectedSettings::sharedInstance()
{
    // Built once on first call and not freed, so the instance outlives static destruction. The
    // certificate is taken only when the bundle value is a string.
    static auto* s_instance = new std::shared_ptr<DVAInjectedSettings>([] {
        Environment environment;
        environment.pasteboard = &platform::Pasteboard::general();
        const auto& bundle = platform::Bundle::main();
        if (const auto* certificate = bundle.objectForInfoDictionaryKey("DVADebugSettingsCertificate");
            certificate && certificate->isString())
            environment.certificatePEM = *certificate->asString();
        environment.bundleIdentifier = bundle.bundleIdentifier();
        return create(std::move(environment));
    }());
    return **s_instance;
}

std::shared_ptr<DVAInjectedSettings> DVAInjectedSettings::create(Environment environment)
{
    // The observer is added after make_shared because the weak pointer needs a shared owner;
    // capturing it weakly keeps the notification center from keeping the instance alive.
    auto settings = std::make_shared<DVAInjectedSettings>(PrivateTag{}, std::move(environment));
    std::weak_ptr<DVAInjectedSettings> weakSettings = settings;
    settings->m_foregroundObserver = platform::NotificationCenter::defaultCenter().addObserver(
        applicationWillEnterForegroundNotification, nullptr, [weakSettings](const platform::Notification&) {
            if (auto strongSettings = weakSettings.lock())
                strongSettings->refresh();
        });
    // Reads the pasteboard once at creation instead of waiting for the first foreground.
    settings->refresh();
    return settings;
}

DVAInjectedSettings::DVAInjectedSettings(PrivateTag, Environment environment)
    : m_environment(std::move(environment)),
      m_lockQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("debug-settings-lock")))
{
}

DVAInjectedSettings::~DVAInjectedSettings()
{
    // Dropping the observer first stops new refreshes from being started by notifications.
    m_foregroundObserver.reset();
    m_lockQueue->sync([] {});
}

void DVAInjectedSettings::refresh()
{
    // The pasteboard is read on the main thread; text over kDVAMaximumDebugURLLength is dropped
    // before any parsing, which moves to a global queue.
    DVARunOnMainThread([weakSelf = weak_from_this()] {
        auto self = weakSelf.lock();
        if (!self || !self->m_environment.pasteboard || !self->m_environment.pasteboard->hasStrings())
            return;
        auto text = self->m_environment.pasteboard->string();
        if (!text || text->size() > kDVAMaximumDebugURLLength)
            return;
        platform::DispatchQueue::global().async([weakSelf, text = std::move(*text)]() mutable {
            if (auto strongSelf = weakSelf.lock())
                strongSelf->processString(std::move(text));
        });
    });
}

const DVAPublicKey* DVAInjectedSettings::publicKey()
{
    // Parsed once on first use from any thread; without certificatePEM it stays null and every
    // debug URL is refused.
    std::call_once(m_publicKeyOnce, [this] {
        if (m_environment.certificatePEM)
            m_publicKey = DVAPublicKey::initWithCertificateData(*m_environment.certificatePEM);
    });
    return m_publicKey.get();
}

void DVAInjectedSettings::processString(std::string text)
{
    std::string trimmed = platform::trim(text);
    // Only a debug URL makes the key; any other pasted text is left alone.
    if (!platform::lowercased(trimmed).starts_with("dvadebug:"))
        return;
    auto contents = processDebugURLString(trimmed, publicKey(), m_environment.bundleIdentifier);
    if (!contents)
        return;
    // When consent is asked, the settings wait on the main thread until the user answers.
    if (contents->asksForConsent) {
        DVARunOnMainThread([weakSelf = weak_from_this(), contents = std::move(*contents)]() mutable {
            if (auto self = weakSelf.lock())
                self->presentConsentAlert(std::move(contents));
        });
        return;
    }
    addEntriesFromDictionary(contents->settings);
}

std::optional<DVAInjectedSettings::DebugURLContents>
DVAInjectedSettings::processDebugURLString(std::string_view text, const DVAPublicKey* publicKey,
                                           std::string_view bundleIdentifier)
{
    if (!platform::SystemVersion::isAtLeast(7, 0, 0) || !publicKey)
        return std::nullopt;
    auto url = platform::URL::parse(platform::trim(text));
    if (url.isError() || !DVAURLHasScheme(*url, "dvadebug") || !url->query())
        return std::nullopt;
    // The signature covers the query exactly as it was written, before any unescaping.
    auto signature = DVADataFromBase64String(webSafeToStandardBase64(lastPathComponent(*url)));
    // The signature is the URL's last path component, in web-safe base64, checked against the raw
    // query.
    if (!signature || !publicKey->isSignatureValidForMessage(*signature, *url->query()))
        return std::nullopt;
    auto parameters = DVADictionaryFromURLQuery(*url, false);
    // "a" is optional: when present it must equal the bundle identifier, and when absent any app
    // accepts the URL.
    if (const auto* application = parameters.get("a");
        application && application->stringValue() != bundleIdentifier)
        return std::nullopt;
    const auto* settingsPayload = parameters.get("b");
    if (!settingsPayload)
        return std::nullopt;
    auto settings = unscrambledDictionary(settingsPayload->stringValue(), publicKey->certificateData());
    if (!settings)
        return std::nullopt;
    DebugURLContents contents{std::move(*settings), false, std::nullopt};
    // The mere presence of "c" asks for consent; if its texts fail to unscramble, consentTexts
    // stays empty and the default texts are shown.
    if (const auto* consentPayload = parameters.get("c")) {
        contents.asksForConsent = true;
        contents.consentTexts =
            unscrambledDictionary(consentPayload->stringValue(), publicKey->certificateData());
    }
    return contents;
}

platform::Data DVAInjectedSettings::scrambledPayload(const platform::Data& payload,
                                                     const platform::Data& certificateData)
{
    // The key is the 64-byte SHA-512 of the certificate, repeated, so byte 70 is XORed with key
    // byte 6. XOR undoes itself, so the same call scrambles and unscrambles.
    platform::Data keyStream = platform::sha512Digest(
        std::string_view(reinterpret_cast<const char*>(certificateData.data()), certificateData.size()));
    platform::Data result = payload;
    for (std::size_t index = 0; index < result.size(); ++index)
        result[index] ^= keyStream[index % keyStream.size()];
    return result;
}

void DVAInjectedSettings::presentConsentAlert(DebugURLContents contents)
{
    // Without a registered presenter the settings are dropped.
    auto presenter = DVARegisteredAlertPresenter();
    // No way to ask the user means no consent.
    if (!presenter)
        return;
    const auto& texts = contents.consentTexts;
    presenter->presentAlertWithTitleMessageAcceptButtonTitleCancelButtonTitle(
        textOr(texts, "title", "Enable debug logging for ads?"),
        textOr(texts, "message",
               "Please use this feature for app debugging purposes.\nNote: Logs may include information, "
               "such as location."),
        textOr(texts, "acceptButtonTitle", "OK"), textOr(texts, "cancelButtonTitle", "Cancel"),
        [weakSelf = weak_from_this(), settings = std::move(contents.settings)](bool accepted) {
            auto self = weakSelf.lock();
            // Only acceptance stores the settings; cancelling drops them.
            if (self && accepted)
                self->addEntriesFromDictionary(settings);
        });
}

void DVAInjectedSettings::addEntriesFromDictionary(const std::optional<platform::Dictionary>& entries)
{
    if (!entries)
        return;
    // The entries are copied into the block; a key already stored is overwritten.
    m_lockQueue->async([self = shared_from_this(), entries = *entries] {
        ON_QUEUE(*self->m_lockQueue);
        for (const auto& [key, value] : entries)
            self->m_settings.set(key, value);
    });
}

std::optional<platform::Value> DVAInjectedSettings::objectForKeyedSubscript(std::string_view key) const
{
    std::optional<platform::Value> value;
    // The value is copied inside the queue, so the caller never holds a reference into m_settings.
    m_lockQueue->syncAccess([&] {
        ON_QUEUE(*m_lockQueue);
        if (const auto* stored = m_settings.get(key))
            value = *stored;
    });
    return value;
}

} // namespace ads
