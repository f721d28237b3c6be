#include "ads/formats/DVAInAppPurchaseRecords.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace ads {

namespace {

constexpr std::size_t kPriceDecimals = 6;
// Prices are short; a longer text is no price the store would give.
constexpr std::size_t kMaximumPriceLength = 64;

std::string missingOr(const std::optional<std::string>& value)
{
    return value && !value->empty() ? *value : "missing";
}

bool isDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Adds one unit in the last place of a digit string (no sign, no point), carrying leftwards.
std::string incremented(std::string digits)
{
    for (auto position = digits.rbegin(); position != digits.rend(); ++position) {
        if (*position != '9') {
            ++*position;
            return digits;
        }
        *position = '0';
    }
    return "1" + digits;
}

} // namespace

platform::Dictionary DVAPurchaseRecordFromTransaction(const platform::PaymentTransaction& transaction)
{
    char quantity[32];
    std::snprintf(quantity, sizeof quantity, "%lld", static_cast<long long>(transaction.quantity));
    std::string timestamp = "missing";
    if (double seconds = transaction.transactionDate.value_or(0); seconds != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", seconds);
        timestamp = text;
    }
    return platform::Dictionary{
        {"sku", platform::Value(transaction.productIdentifier.value_or(""))},
        {"transactionid", platform::Value(missingOr(transaction.transactionIdentifier))},
        {"quantity", platform::Value(std::string(quantity))},
        {"timestamp", platform::Value(timestamp)},
    };
}

std::optional<std::string> DVAPurchaseReportPriceText(std::string_view decimalPrice)
{
    if (decimalPrice.empty() || decimalPrice.size() > kMaximumPriceLength)
        return std::nullopt;
    bool negative = decimalPrice.front() == '-';
    if (negative || decimalPrice.front() == '+')
        decimalPrice.remove_prefix(1);
    auto point = decimalPrice.find('.');
    std::string_view whole = decimalPrice.substr(0, point);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : decimalPrice.substr(point + 1);
    if ((whole.empty() && fraction.empty()) || !isDigits(whole) || !isDigits(fraction))
        return std::nullopt;

    // Worked on the decimal digits, never on a binary double: 4.35 must not become 4.349999.
    std::string kept = std::string(whole) + std::string(fraction.substr(0, kPriceDecimals));
    kept.append(kPriceDecimals - std::min(fraction.size(), kPriceDecimals), '0');
    bool droppedDigits = fraction.size() > kPriceDecimals &&
                         fraction.substr(kPriceDecimals).find_first_not_of('0') != std::string_view::npos;
    // Toward minus infinity: a negative price that lost digits grows by one unit in the last place.
    if (negative && droppedDigits)
        kept = incremented(kept);

    std::string integerPart = kept.substr(0, kept.size() - kPriceDecimals);
    std::string fractionPart = kept.substr(kept.size() - kPriceDecimals);
    integerPart.erase(0, integerPart.find_first_not_of('0'));
    fractionPart.erase(fractionPart.find_last_not_of('0') + 1);
    if (integerPart.empty() && fractionPart.empty())
        return "0";
    std::string text = negative ? "-" : "";
    text += integerPart;
    if (!fractionPart.empty())
        text += "." + fractionPart;
    return text;
}

} // namespace ads
