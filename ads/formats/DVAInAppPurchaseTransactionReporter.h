#pragma once

// Reports the app's completed store purchases to the ad server as conversions, so that ads for in-app
// purchases can be measured. While enabled it observes the installed payment queue; each purchased
// transaction becomes one report: the application's parameters, the purchase record and, when the
// store knows the product, its price and currency, filled into a URL template and handed to the
// pinger, which retries failed reports. Reporting is off unless the server turns it on, and stays off
// once the publisher disabled it.
//
// sharedInstance() lives for the process (tests make their own). Main thread only, but the reports are
// built and handed off on a global queue.

#include "ads/foundation/DVAInAppPurchaseReporting.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/services/PaymentQueue.h"

#include <string>
#include <vector>

namespace ads {

class DVAInAppPurchaseTransactionReporter final : public platform::Weakable,
                                                  public DVAInAppPurchaseReporting,
                                                  public platform::PaymentTransactionObserver {
public:
    // The retry group of the pinger's store that holds failed reports.
    static constexpr const char* kRetryGroupKey = "/doruva/ads/auto-iap";
    // The ad server's conversion endpoint, used unless the server names another template.
    static constexpr const char* kBuiltInReportTemplate =
        "https://ads.doruva.com/pagead/conversion/"
        "?appversion=@appversion@&bundleid=@bundleid@&currency_code=@currencycode@&iap_source=@iapsource@"
        "&lat=@lat@&osversion=@osversion@&price=@price@&quantity=@quantity@&rdid=@rdid@"
        "&sdkversion=@sdkversion@&sku=@sku@&timestamp=@timestamp@&transaction_id=@transactionid@";

    static DVAInAppPurchaseTransactionReporter& sharedInstance();
    DVAInAppPurchaseTransactionReporter() = default;
    ~DVAInAppPurchaseTransactionReporter() override;

    // DVAInAppPurchaseReporting. Yes when the server allows reporting, the publisher never disabled it
    // and no class of "/doruva/ads/dvas:iap_equiv_classes" (which measure purchases themselves) exists.
    bool shouldBeEnabled() override;
    // Observes the installed payment queue.
    void enableReporting() override;
    void disableReporting() override;
    bool isReportingEnabled() const { return m_queue != nullptr; }
    bool wasDisabled() const { return m_wasDisabled; }

    // Reports each purchase record, with the application's parameters, from a global queue.
    void reportTransactionsFromArray(std::vector<platform::Dictionary> records);
    // Builds and hands off one report per record; any thread.
    static void reportTransactionsFromArraySharedParameters(const std::vector<platform::Dictionary>& records,
                                                            const platform::Dictionary& sharedParameters);

    // platform::PaymentTransactionObserver: each purchased transaction is reported, once the store was
    // asked about the products the cache does not know yet.
    void
    paymentQueueUpdatedTransactions(platform::PaymentQueue&,
                                    const std::vector<platform::PaymentTransaction>& transactions) override;

private:
    // The queue observed while enabled.
    platform::PaymentQueue* m_queue{nullptr};
    bool m_wasDisabled{false};
};

} // namespace ads
