#pragma once

// The texts a purchase report is made of: one record per purchased transaction, and the product's
// price as the report writes it. Stateless; any thread.

#include "platform/foundation/Value.h"
#include "platform/services/PaymentQueue.h"

#include <optional>
#include <string>
#include <string_view>

namespace ads {

// {"sku", "transactionid", "quantity", "timestamp"}, all strings: the payment's product ("" without
// one), the transaction's identifier or "missing", the quantity, and the date as seconds since 1970
// with six decimals ("missing" when there is none or it is 0).
platform::Dictionary DVAPurchaseRecordFromTransaction(const platform::PaymentTransaction& transaction);

// The price cut after its sixth decimal toward minus infinity, without trailing zeros, without a
// point when nothing follows it and without a leading "0" before the point (the report's number format
// "#.######": "0.5" gives ".5", "2.50" gives "2.5", "0" gives "0"). Nothing for a text that is not a
// plain decimal number.
std::optional<std::string> DVAPurchaseReportPriceText(std::string_view decimalPrice);

} // namespace ads
