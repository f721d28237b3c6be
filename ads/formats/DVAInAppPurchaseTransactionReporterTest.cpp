/*
 * Checks the pieces of a purchase report and the reporter end to end: the record built from a
 * transaction, the price text, when reporting turns on, and which URLs reach the pinger. A
 * recording pinger is registered as the pinger, and a recorded payment queue acts as the store.
 * Each fixture test enables the reporter, feeds the queue a batch of transactions and then waits
 * for pings, because reports are handed off on a global queue. Scoped settings and registrations
 * are undone when each test ends.
 */
#include "ads/formats/DVAInAppPurchaseTransactionReporter.h"

#include "ads/formats/DVAFormatsRegistration.h"
#include "ads/formats/DVAInAppPurchaseRecords.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVAPingerService.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Mutex.h"
#include "platform/runloop/TestSupport.h"
#include "platform/services/RecordedPaymentQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace ads {
namespace {

using platform::PaymentTransaction;
using platform::PaymentTransactionState;

TEST(DVAInAppPurchaseRecordsTest, ARecordSaysMissingForWhatTheTransactionLacks)
{
    struct Case {
        const char* name;
        PaymentTransaction transaction;
        platform::Dictionary record;
    };
    auto text = [](const char* value) { return platform::Value(std::string(value)); };
    const Case cases[] = {
        {"complete",
         {PaymentTransactionState::Purchased, "gems.100", 3, "T-1", 1700000000.25},
         {{"sku", text("gems.100")},
          {"transactionid", text("T-1")},
          {"quantity", text("3")},
          {"timestamp", text("1700000000.250000")}}},
        {"no date, no identifier, no product",
         {PaymentTransactionState::Purchased, std::nullopt, 1, std::nullopt, std::nullopt},
         {{"sku", text("")},
          {"transactionid", text("missing")},
          {"quantity", text("1")},
          {"timestamp", text("missing")}}},
        {"a zero date",
         {PaymentTransactionState::Purchased, "a", 1, "T-2", 0.0},
         {{"sku", text("a")},
          {"transactionid", text("T-2")},
          {"quantity", text("1")},
          {"timestamp", text("missing")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DVAPurchaseRecordFromTransaction(c.transaction), c.record);
    }
}

TEST(DVAInAppPurchaseRecordsTest, APriceIsCutAfterItsSixthDecimalTowardMinusInfinity)
{
    struct Case {
        const char* price;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"0.9999999", ".999999"},
        {"4.35", "4.35"},
        {"2.50", "2.5"},
        {"1.00", "1"},
        {"1990", "1990"},
        {"0", "0"},
        {"0.0000001", "0"},
        {"-1.0000001", "-1.000001"},
        {"-0.9999999", "-1"},
        {"-2.5", "-2.5"},
        {"12.3456789", "12.345678"},
        {"", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"1e3", std::nullopt},
        {"1.2.3", std::nullopt},
        {"NaN", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        EXPECT_EQ(DVAPurchaseReportPriceText(c.price), c.text);
    }
}

// The pinger as the reporter hands it reports.
class RecordingPinger final : public DVAPingerService {
public:
    struct Ping {
        std::string groupKey;
        std::string url;
        std::string retryURL;
    };
    void start() override {}
    void pingWithRetryGroupKeyURLRetryURLString(const std::string& groupKey, const platform::URL& url,
                                                const std::string& retryURLString) override
    {
        // Reports arrive from a global queue while the test thread reads them, so both sides take
        // the lock.
        platform::MutexLocker lock(m_mutex);
        m_pings.push_back({groupKey, url.absoluteString(), retryURLString});
    }
    // Returns a copy, so the caller can read it without holding the lock.
    std::vector<Ping> pings() const
    {
        platform::MutexLocker lock(m_mutex);
        return m_pings;
    }

private:
    mutable platform::Mutex m_mutex;
    std::vector<Ping> m_pings GUARDED_BY(m_mutex);
};

class DVAInAppPurchaseTransactionReporterTest : public testing::Test {
protected:
    DVAInAppPurchaseTransactionReporterTest()
    {
        // Registered before any report is made, so every report in the test reaches this pinger.
        DVARegisterPinger(m_pinger);
        // gems.100 has a price and a currency. coins is known to the store but has neither, and
        // the reports tell that case apart from a product the store does not know.
        m_queue.catalogue["gems.100"] = {"gems.100", "0.9999999", "USD"};
        m_queue.catalogue["coins"] = {"coins", std::nullopt, std::nullopt};
        m_settings.set("dvas:iap_enable_auto", platform::Value(true));
        // The template uses each kind of placeholder. The expected URLs show that @@x@@ comes out
        // as @x@ and that the unknown @nope@ comes out empty.
        m_settings.set("iap_report_format",
                       platform::Value(std::string(
                           "https://conversions.example.test/c?sku=@sku@&price=@price@"
                           "&cur=@currencycode@&q=@quantity@&src=@iapsource@&at=@@x@@&u=@nope@")));
    }

    // Waits until at least count pings have arrived, then a little longer. That way any extra ping
    // shows up in the returned list and fails the size checks.
    std::vector<RecordingPinger::Ping> waitForPings(std::size_t count)
    {
        EXPECT_TRUE(platform::spinUntil([&] { return m_pinger->pings().size() >= count; }));
        platform::spinFor(std::chrono::milliseconds(5));
        return m_pinger->pings();
    }

    // Members are destroyed in reverse order, so the reporter goes first, before the queue it may
    // observe and the settings it reads.
    DVAScopedSettings m_settings;
    DVAScopedRegistrations m_registrations;
    std::shared_ptr<RecordingPinger> m_pinger = std::make_shared<RecordingPinger>();
    platform::RecordedPaymentQueue m_queue;
    DVAInAppPurchaseTransactionReporter m_reporter;
};

TEST_F(DVAInAppPurchaseTransactionReporterTest,
       ReportingIsOffUnlessTheServerAllowsItAndNoMeasuringClassExists)
{
    // Registered so that this class name is found when it is listed among the measuring classes.
    platform::ClassRegistry::shared().registerClass<DVAInAppPurchaseTransactionReporterTest>(
        "TPCPurchaseMeterForTesting", nullptr);
    struct Case {
        const char* name;
        std::optional<platform::Value> enableAuto;
        std::optional<std::string> equivalentClasses;
        bool enabled;
    };
    const Case cases[] = {
        {"not allowed", std::nullopt, std::nullopt, false},
        {"turned off", platform::Value(false), std::nullopt, false},
        {"allowed, no measuring class", platform::Value(true), std::nullopt, true},
        {"allowed, another list", platform::Value(true), "Foo,Bar", true},
        {"allowed, but a measuring class exists", platform::Value(true), "Foo,TPCPurchaseMeterForTesting",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with neither server setting present.
        DVARemoveSettingsObject("dvas:iap_enable_auto");
        DVARemoveSettingsObject("dvas:iap_equiv_classes");
        if (c.enableAuto)
            m_settings.set("dvas:iap_enable_auto", *c.enableAuto);
        if (c.equivalentClasses)
            m_settings.set("dvas:iap_equiv_classes", platform::Value(*c.equivalentClasses));
        EXPECT_EQ(m_reporter.shouldBeEnabled(), c.enabled);
    }

    // The publisher's switch is for good.
    DVARemoveSettingsObject("dvas:iap_equiv_classes");
    // Enabling adds exactly one observer to the queue and disabling removes it. After that, the
    // server's permission no longer turns reporting on.
    m_reporter.enableReporting();
    EXPECT_EQ(m_queue.observerCount(), 1u);
    m_reporter.disableReporting();
    EXPECT_EQ(m_queue.observerCount(), 0u);
    EXPECT_TRUE(m_reporter.wasDisabled());
    EXPECT_FALSE(m_reporter.shouldBeEnabled());
}

// Of the five transactions, only the three Purchased ones are reported; the restored and failed
// ones are skipped. The store is asked just once, with one set holding the three SKUs the cache
// lacked.
TEST_F(DVAInAppPurchaseTransactionReporterTest, EachPurchaseIsReportedWithItsPriceWhenTheStoreKnowsTheProduct)
{
    m_reporter.enableReporting();
    m_queue.updateTransactions({
        {PaymentTransactionState::Purchased, "gems.100", 2, "T-1", 1700000000.0},
        {PaymentTransactionState::Restored, "gems.100", 1, "T-2", 1700000001.0},
        {PaymentTransactionState::Purchased, "unknown.sku", 1, "T-3", 1700000002.0},
        {PaymentTransactionState::Failed, "coins", 1, "T-4", 1700000003.0},
        {PaymentTransactionState::Purchased, "coins", 1, "T-5", 1700000004.0},
    });
    auto pings = waitForPings(3);
    ASSERT_EQ(m_queue.productRequests.size(), 1u);
    EXPECT_EQ(m_queue.productRequests[0], (std::set<std::string>{"coins", "gems.100", "unknown.sku"}));

    std::vector<std::string> urls;
    for (const auto& ping : pings) {
        EXPECT_EQ(ping.groupKey, "/doruva/ads/auto-iap");
        // Each retry URL is the report URL with "&retry=1" appended.
        EXPECT_EQ(ping.retryURL, ping.url + "&retry=1");
        urls.push_back(ping.url);
    }
    // Sorted because the global queue may deliver reports in any order. coins is known without a
    // price, so its price reads "missing". unknown.sku is unknown to the store, so its price and
    // currency are empty. gems.100's 0.9999999 becomes .999999, and its quantity is 2.
    std::sort(urls.begin(), urls.end());
    EXPECT_EQ(
        urls,
        (std::vector<std::string>{
            "https://conversions.example.test/c?sku=coins&price=missing&cur=&q=1&src=auto&at=@x@&u=",
            "https://conversions.example.test/c?sku=gems.100&price=.999999&cur=USD&q=2&src=auto&at=@x@&u=",
            "https://conversions.example.test/c?sku=unknown.sku&price=&cur=&q=1&src=auto&at=@x@&u=",
        }));

    // Known products are not asked about again; a batch with no purchase sends nothing.
    m_queue.updateTransactions({{PaymentTransactionState::Purchased, "gems.100", 1, "T-6", 1700000005.0}});
    // T-6 adds one report and the restored T-7 adds none, so the count stops at four with no
    // second product request.
    m_queue.updateTransactions({{PaymentTransactionState::Restored, "coins", 1, "T-7", 1700000006.0}});
    EXPECT_EQ(waitForPings(4).size(), 4u);
    EXPECT_EQ(m_queue.productRequests.size(), 1u);
}

TEST_F(DVAInAppPurchaseTransactionReporterTest,
       AFailedProductQuestionStillReportsAndOnlyHttpsTemplatesAreUsed)
{
    // Every product question to the store fails, so nothing gets cached.
    m_queue.failure = platform::Error("SKErrorDomain", 0, "Cannot connect to the store.");
    m_reporter.enableReporting();
    m_queue.updateTransactions({{PaymentTransactionState::Purchased, "never.cached", 1, "T-1", 1.0}});
    // The report still goes out, with price and currency empty, just as for an unknown product.
    auto pings = waitForPings(1);
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings[0].url,
              "https://conversions.example.test/c?sku=never.cached&price=&cur=&q=1&src=auto&at=@x@&u=");

    // Each template that is not https is refused, so the count stays at the one earlier ping.
    // These direct calls reach the pinger before returning, so the counts here are read without
    // waiting.
    for (const char* unsafe : {"http://conversions.example.test/c?sku=@sku@", "ftp://x/@sku@", "@sku@"}) {
        SCOPED_TRACE(unsafe);
        m_settings.set("iap_report_format", platform::Value(std::string(unsafe)));
        DVAInAppPurchaseTransactionReporter::reportTransactionsFromArraySharedParameters(
            {DVAPurchaseRecordFromTransaction({PaymentTransactionState::Purchased, "x", 1, "T", 1.0})}, {});
    }
    EXPECT_EQ(m_pinger->pings().size(), 1u);

    // The built-in template reports to the ad server's conversion endpoint.
    DVARemoveSettingsObject("iap_report_format");
    // Only iapsource is passed as a shared parameter, so the application's other fields come out
    // empty. The space in the SKU is percent-encoded, and the date 1.0 reads 1.000000.
    DVAInAppPurchaseTransactionReporter::reportTransactionsFromArraySharedParameters(
        {DVAPurchaseRecordFromTransaction({PaymentTransactionState::Purchased, "a b", 1, "T", 1.0})},
        {{"iapsource", platform::Value(std::string("auto"))}});
    pings = m_pinger->pings();
    ASSERT_EQ(pings.size(), 2u);
    EXPECT_EQ(pings[1].url, "https://ads.doruva.com/pagead/conversion/?appversion=&bundleid=&currency_code="
                            "&iap_source=auto&lat=&osversion=&price=&quantity=1&rdid=&sdkversion=&sku=a%20b"
                            "&timestamp=1.000000&transaction_id=T");
}

} // namespace
} // namespace ads

namespace ads {
namespace {

// The publisher's switch may be thrown from any thread; it reaches the process's reporter, which lives
// on the main thread, there.
TEST(DVAInAppPurchaseReportingRegistrationTest, ThePublishersSwitchFromAnotherThreadReachesTheReporter)
{
    DVAScopedRegistrations registrations;
    // After registerFormats, a reporting object is registered, and disabling it reaches the
    // process's shared reporter.
    registerFormats();
    auto reporting = DVARegisteredInAppPurchaseReporting();
    ASSERT_TRUE(reporting);
    std::thread publisher([reporting] { reporting->disableReporting(); });
    publisher.join();
    // The switch reaches the reporter on the main thread later, so the test spins until the change
    // lands.
    EXPECT_TRUE(platform::spinUntil(
        [] { return DVAInAppPurchaseTransactionReporter::sharedInstance().wasDisabled(); }));
    EXPECT_FALSE(reporting->shouldBeEnabled());
}

} // namespace
} // namespace ads
