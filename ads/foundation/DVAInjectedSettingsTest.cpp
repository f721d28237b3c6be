/*
 * Tests for DVAInjectedSettings: which pasted texts processDebugURLString accepts, and the whole
 * flow from pasteboard to merged settings, including the consent alert. A single DebugURLSigner
 * plays the developer tool: it scrambles, encodes and signs queries with a key whose certificate
 * the tests then hand to the code under test. The flow tests build instances over their own
 * pasteboard and wait on the run loop, because the checking and merging finish on other queues.
 */
#include "ads/foundation/DVAInjectedSettings.h"

#include "ads/foundation/DVAAlertPresenter.h"
#include "ads/foundation/DVAEncoding.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "platform/crypto/SigningKey.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/SystemVersion.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

constexpr std::string_view bundleIdentifier = "com.example.phrasebook";

// What the developer tool does: scramble and encode the payloads, sign the exact query text.
class DebugURLSigner {
public:
    // A function-local static, so every test in the process shares one generated key and
    // certificate.
    static DebugURLSigner& shared()
    {
        static DebugURLSigner s_signer;
        return s_signer;
    }

    // Mirrors what the parser undoes, in order: JSON text, then scrambling with the certificate's
    // DER bytes, then web-safe base64, then percent escaping.
    std::string payload(const platform::Value& object) const
    {
        std::string json = platform::toJson(object);
        auto scrambled = DVAInjectedSettings::scrambledPayload(platform::Data(json.begin(), json.end()),
                                                               m_publicKey->certificateData());
        // Padding "=" must be escaped: a query piece holds exactly one "=".
        return DVAPercentEscapedString(DVAWebSafeBase64EncodedString(scrambled));
    }

    // Signs signedQuery instead of query when it is given, so a test can build a URL whose query
    // differs from what was signed. The signature goes in the path, and the query follows "?".
    std::string url(const std::string& query, std::string_view signedQuery = {}) const
    {
        std::string message = signedQuery.empty() ? query : std::string(signedQuery);
        auto signature = m_key.sign(platform::DigestAlgorithm::SHA256, message);
        return "dvadebug://settings/" + DVAWebSafeBase64EncodedString(*signature) + "?" + query;
    }

    const std::string& certificatePEM() const { return m_certificatePEM; }
    const DVAPublicKey* publicKey() const { return m_publicKey.get(); }

private:
    // Relies on declaration order: m_key is built first, the PEM comes from it, and the public key
    // comes from the PEM.
    DebugURLSigner()
        : m_key(*platform::SigningKey::generate(platform::SigningKeyType::RSA2048)),
          m_certificatePEM(*m_key.certificatePEM()),
          m_publicKey(DVAPublicKey::initWithCertificateData(m_certificatePEM))
    {
    }

    platform::SigningKey m_key;
    std::string m_certificatePEM;
    std::shared_ptr<DVAPublicKey> m_publicKey;
};

std::string settingsQuery(std::string_view application = {})
{
    auto& signer = DebugURLSigner::shared();
    // The "b" piece carries the settings that the accepted cases check.
    std::string query =
        "b=" + signer.payload(platform::Dictionary{{"use_pseudonym", true}, {"request_params", "x=1"}});
    // With no application the URL names no app, which any app accepts; an "a" piece put first
    // names one.
    if (!application.empty())
        query = "a=" + std::string(application) + "&" + query;
    return query;
}

TEST(DVAInjectedSettingsTest, AcceptsOnlySignedURLsForThisApp)
{
    auto& signer = DebugURLSigner::shared();
    const std::string mine = signer.url(settingsQuery(bundleIdentifier));
    struct Case {
        std::string text;
        bool isAccepted;
    };
    // Accepted: a valid URL, the same URL inside surrounding whitespace, and a URL that names no
    // app. Refused: another app's name; a query with "&x=1" appended after signing; the "http"
    // scheme (dropping the 8 characters of "dvadebug"); an undecodable "b"; bytes that do not
    // descramble to settings; no "b" at all; an empty signature; and text that is no URL.
    const Case cases[] = {
        {mine, true},
        {" \n" + mine + "\n ", true},
        {signer.url(settingsQuery()), true},
        {signer.url(settingsQuery("com.example.other")), false},
        {signer.url(settingsQuery(bundleIdentifier) + "&x=1", settingsQuery(bundleIdentifier)), false},
        {"http" + mine.substr(8), false},
        {signer.url("b=not-base64!"), false},
        {signer.url("b=" + DVAWebSafeBase64EncodedString({1, 2, 3})), false},
        {signer.url("a=" + std::string(bundleIdentifier)), false},
        {"dvadebug://settings/?" + settingsQuery(), false},
        {"not a url", false},
    };
    for (const auto& testCase : cases) {
        auto contents =
            DVAInjectedSettings::processDebugURLString(testCase.text, signer.publicKey(), bundleIdentifier);
        EXPECT_EQ(contents.has_value(), testCase.isAccepted) << testCase.text;
        if (contents) {
            EXPECT_EQ(contents->settings.valueForKey("use_pseudonym"), platform::Value(true));
        }
    }
    // Without a public key, even a valid URL is refused.
    EXPECT_FALSE(DVAInjectedSettings::processDebugURLString(mine, nullptr, bundleIdentifier));

    // With the current system version set to 6.1.0 the same valid URL is refused. Resetting to
    // nullopt afterwards keeps the override from leaking into later tests.
    platform::SystemVersion::setCurrent(platform::OperatingSystemVersion{6, 1, 0});
    EXPECT_FALSE(DVAInjectedSettings::processDebugURLString(mine, signer.publicKey(), bundleIdentifier));
    platform::SystemVersion::setCurrent(std::nullopt);
}

class RecordingAlertPresenter : public DVAAlertPresenter {
public:
    // Calls the completion at once with the preset answer and records "title|accept button" so a
    // test can check which texts were shown.
    void presentAlertWithTitleMessageAcceptButtonTitleCancelButtonTitle(
        const std::string& title, const std::string&, const std::string& acceptButtonTitle,
        const std::string&, std::function<void(bool)> completion) override
    {
        m_titles.push_back(title + "|" + acceptButtonTitle);
        completion(m_accepts);
    }

    bool m_accepts{false};
    std::vector<std::string> m_titles;
};

class DVAInjectedSettingsFlowTest : public testing::Test {
protected:
    std::shared_ptr<DVAInjectedSettings> makeSettings(std::optional<std::string> certificate)
    {
        return DVAInjectedSettings::create(
            {&m_pasteboard, std::move(certificate), std::string(bundleIdentifier)});
    }

    DVAScopedRegistrations m_registrations;
    platform::Pasteboard m_pasteboard;
};

TEST_F(DVAInjectedSettingsFlowTest, ReadsThePasteboardAtStartAndOnEachReturnToTheForeground)
{
    auto settings = makeSettings(DebugURLSigner::shared().certificatePEM());
    // create refreshes once, but the pasteboard is still empty at that point.
    EXPECT_FALSE(settings->objectForKeyedSubscript("use_pseudonym"));

    m_pasteboard.setString(DebugURLSigner::shared().url(settingsQuery(bundleIdentifier)));
    // Posting the foreground notification makes the instance read the pasteboard again; the merge
    // finishes on other queues, hence the spin.
    platform::NotificationCenter::defaultCenter().post("UIApplicationWillEnterForegroundNotification");
    ASSERT_TRUE(
        platform::spinUntil([&] { return settings->objectForKeyedSubscript("use_pseudonym").has_value(); }));
    EXPECT_EQ(settings->objectForKeyedSubscript("request_params"), platform::Value("x=1"));

    settings->addEntriesFromDictionary(platform::Dictionary{{"verbose_logging", true}});
    // A missing dictionary merges nothing, and a later merge keeps the keys added before it.
    settings->addEntriesFromDictionary(std::nullopt);
    EXPECT_EQ(settings->objectForKeyedSubscript("verbose_logging"), platform::Value(true));
    EXPECT_EQ(settings->objectForKeyedSubscript("use_pseudonym"), platform::Value(true));
}

TEST_F(DVAInjectedSettingsFlowTest, WithoutACertificateNothingIsAccepted)
{
    m_pasteboard.setString(DebugURLSigner::shared().url(settingsQuery()));
    auto settings = makeSettings(std::nullopt);
    // This only shows that nothing arrived within 30 ms. With no certificate the URL is refused
    // anyway.
    platform::spinFor(std::chrono::milliseconds(30));
    EXPECT_FALSE(settings->objectForKeyedSubscript("use_pseudonym"));
}

TEST_F(DVAInjectedSettingsFlowTest, ConsentAlertGuardsTheSettings)
{
    auto presenter = std::make_shared<RecordingAlertPresenter>();
    DVARegisterAlertPresenter(presenter);
    auto& signer = DebugURLSigner::shared();

    // The "c" piece asks for consent, but its texts cannot be decoded, so the alert shows the
    // default title and button. The presenter declines by default, so nothing is merged.
    m_pasteboard.setString(signer.url(settingsQuery() + "&c=undecodable"));
    auto declined = makeSettings(signer.certificatePEM());
    ASSERT_TRUE(platform::spinUntil([&] { return presenter->m_titles.size() == 1; }));
    EXPECT_EQ(presenter->m_titles[0], "Enable debug logging for ads?|OK");
    EXPECT_FALSE(declined->objectForKeyedSubscript("use_pseudonym"));

    presenter->m_accepts = true;
    // Decodable consent texts replace the defaults. With the presenter accepting, the settings are
    // merged.
    m_pasteboard.setString(signer.url(
        settingsQuery() +
        "&c=" + signer.payload(platform::Dictionary{{"title", "Debug?"}, {"acceptButtonTitle", "Yes"}})));
    auto accepted = makeSettings(signer.certificatePEM());
    ASSERT_TRUE(
        platform::spinUntil([&] { return accepted->objectForKeyedSubscript("use_pseudonym").has_value(); }));
    ASSERT_EQ(presenter->m_titles.size(), 2u);
    EXPECT_EQ(presenter->m_titles.back(), "Debug?|Yes");
}

} // namespace
} // namespace ads
