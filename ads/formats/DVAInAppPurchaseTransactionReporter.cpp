/*
 * Reports purchased in-app transactions as pings. Once enabled on the main thread, the reporter
 * observes the default payment queue and turns each purchased transaction into a record. It asks
 * the product cache about products it does not yet know, then builds one report URL per record
 * from a template on a global queue. shouldBeEnabled agrees only when automatic reporting is on in
 * settings, disableReporting has not run and none of the listed equivalent classes exists.
 */
#include "ads/formats/DVAInAppPurchaseTransactionReporter.h"

#include "ads/formats/DVAInAppPurchaseProductCache.h"
#include "ads/formats/DVAInAppPurchaseRecords.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAPingerService.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVATemplates.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/runloop/MainThread.h"

#include <map>
#include <set>

namespace ads {

namespace {

constexpr const char* kDefaultEquivalentClasses = "DMRMeasurement";
constexpr const char* kDefaultRetrySuffix = "&retry=1";

// Falls back to the default when the setting is absent or is not a string.
std::string settingsString(std::string_view name, const char* defaultValue)
{
    auto value = DVASettingsObject(name);
    return value && value->isString() ? *value->asString() : defaultValue;
}

// Splits on commas and tests every piece, empty ones included. For "A,B" it tests "A" (0 to 1),
// then "B" (2 to 3), and stops at start 4. For "" it tests one empty name.
bool anyClassExists(const std::string& commaSeparatedNames)
{
    std::size_t start = 0;
    while (start <= commaSeparatedNames.size()) {
        auto end = std::min(commaSeparatedNames.find(',', start), commaSeparatedNames.size());
        if (platform::ClassRegistry::shared().containsClass(commaSeparatedNames.substr(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

// The record's values after the shared ones, then the product's price and currency when known.
std::map<std::string, std::string, std::less<>> reportParameters(const platform::Dictionary& sharedParameters,
                                                                 const platform::Dictionary& record)
{
    std::map<std::string, std::string, std::less<>> parameters;
    // Record values override shared ones of the same name because they are written second;
    // non-string values are left out.
    for (const auto* dictionary : {&sharedParameters, &record})
        for (const auto& [name, value] : *dictionary)
            if (value.isString())
                parameters.insert_or_assign(name, *value.asString());
    auto sku = parameters.find("sku");
    if (sku == parameters.end())
        return parameters;
    auto product = DVAInAppPurchaseProductCache::sharedInstance().cachedProductForProductID(sku->second);
    if (!product)
        return parameters;
    // A cached product with no price, or a price that is not a plain decimal, reports "missing". A
    // product absent from the cache adds no price key at all.
    auto price = product->price ? DVAPurchaseReportPriceText(*product->price) : std::nullopt;
    parameters.insert_or_assign("price", price.value_or("missing"));
    if (product->currencyCode)
        parameters.insert_or_assign("currencycode", *product->currencyCode);
    return parameters;
}

} // namespace

DVAInAppPurchaseTransactionReporter& DVAInAppPurchaseTransactionReporter::sharedInstance()
{
    MAIN_THREAD_ONLY();
    // The shared reporter is never deleted, so the destructor runs only for other instances.
    static auto* s_reporter = new DVAInAppPurchaseTransactionReporter;
    return *s_reporter;
}

DVAInAppPurchaseTransactionReporter::~DVAInAppPurchaseTransactionReporter()
{
    // Removes the observer if one was added, and marks the instance disabled.
    disableReporting();
}

bool DVAInAppPurchaseTransactionReporter::shouldBeEnabled()
{
    if (m_wasDisabled || !DVASettingsBool("dvas:iap_enable_auto", false))
        return false;
    return !anyClassExists(settingsString("dvas:iap_equiv_classes", kDefaultEquivalentClasses));
}

void DVAInAppPurchaseTransactionReporter::enableReporting()
{
    MAIN_THREAD_ONLY();
    // A second call does nothing, so the observer is added once.
    if (m_queue)
        return;
    m_queue = &platform::PaymentQueue::defaultQueue();
    m_queue->addTransactionObserver(*this);
}

void DVAInAppPurchaseTransactionReporter::disableReporting()
{
    MAIN_THREAD_ONLY();
    // Set even when reporting was never enabled, so later shouldBeEnabled calls answer false.
    m_wasDisabled = true;
    // exchange makes a repeated call harmless: only the first call after enabling removes the
    // observer.
    if (auto* queue = std::exchange(m_queue, nullptr))
        queue->removeTransactionObserver(*this);
}

void DVAInAppPurchaseTransactionReporter::paymentQueueUpdatedTransactions(
    platform::PaymentQueue&, const std::vector<platform::PaymentTransaction>& transactions)
{
    MAIN_THREAD_ONLY();
    std::vector<platform::Dictionary> records;
    std::set<std::string> unknownProducts;
    auto& cache = DVAInAppPurchaseProductCache::sharedInstance();
    for (const auto& transaction : transactions) {
        if (transaction.state != platform::PaymentTransactionState::Purchased)
            continue;
        // Unknown products are gathered so that one cache request covers the batch. A transaction
        // without a product still gets a record.
        if (transaction.productIdentifier && !cache.cachedProductForProductID(*transaction.productIdentifier))
            unknownProducts.insert(*transaction.productIdentifier);
        records.push_back(DVAPurchaseRecordFromTransaction(transaction));
    }
    if (records.empty())
        return;
    // The report runs on a later main-loop turn, so it checks that the reporter still exists.
    platform::WeakPtr<DVAInAppPurchaseTransactionReporter> weakThis(this);
    auto report = [weakThis, records = std::move(records)]() mutable {
        if (weakThis)
            weakThis->reportTransactionsFromArray(std::move(records));
    };
    if (unknownProducts.empty()) {
        // Posted rather than run directly, so both paths report on a later main-loop turn.
        platform::DispatchQueue::main().async(std::move(report));
        return;
    }
    // A failed question still reports: the purchase happened, only its price is unknown.
    cache.requestProductsWithProductIdentifiersQueueCompletionHandler(
        std::move(unknownProducts), platform::DispatchQueue::main().shared_from_this(),
        [report = std::move(report)](auto&, auto&, auto&) mutable { report(); });
}

void DVAInAppPurchaseTransactionReporter::reportTransactionsFromArray(
    std::vector<platform::Dictionary> records)
{
    // Application parameters are read here on the main thread; building the URLs and pinging
    // happen on a global queue.
    auto sharedParameters = DVAApplication::sharedInstance().parameters();
    sharedParameters.set("iapsource", platform::Value(std::string("auto")));
    platform::DispatchQueue::global().async(
        [records = std::move(records), sharedParameters = std::move(sharedParameters)] {
            reportTransactionsFromArraySharedParameters(records, sharedParameters);
        });
}

void DVAInAppPurchaseTransactionReporter::reportTransactionsFromArraySharedParameters(
    const std::vector<platform::Dictionary>& records, const platform::Dictionary& sharedParameters)
{
    auto reportTemplate = settingsString("iap_report_format", kBuiltInReportTemplate);
    auto retrySuffix = settingsString("iap_retry_suffix", kDefaultRetrySuffix);
    auto pinger = DVARegisteredPinger();
    for (const auto& record : records) {
        auto parameters = reportParameters(sharedParameters, record);
        // The values are escaped, not the finished text, so the template's own characters stay as
        // written.
        for (auto& [name, value] : parameters)
            value = DVAPercentEscapedString(value);
        std::string text = reportTemplate;
        // Order matters: placeholders with a parameter are filled, any left over are removed, and
        // escaped at signs are restored last.
        DVAReplaceTemplatePlaceholders(text, parameters);
        DVARemoveTemplatePlaceholders(text);
        DVAUnescapeTemplateAtSigns(text);
        // Purchases are the user's business: they travel encrypted or not at all, whatever template
        // the server names.
        auto url = platform::URL::parse(text);
        // A missing pinger skips every record. A text that does not parse as a URL is skipped
        // alone.
        if (!pinger || url.isError() || url->scheme() != "https")
            continue;
        // The retry URL is the same report text with the retry suffix appended.
        pinger->pingWithRetryGroupKeyURLRetryURLString(kRetryGroupKey, *url, text + retrySuffix);
    }
}

} // namespace ads
