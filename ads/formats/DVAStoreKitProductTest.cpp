#include "ads/formats/DVAStoreKitProduct.h"

#include "ads/formats/DVAStoreKitProductOpener.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using Strings = std::vector<std::string>;

std::string describe(bool success, const std::optional<platform::Error>& error)
{
    return std::string(success ? "loaded" : "failed") +
           (error ? " " + std::to_string(error->code()) + " " + error->localizedDescription() : "");
}

TEST(DVAStoreKitProductTest, WithNoStoreEveryWaitingCallerHearsTheLoadFailInOrderAndMayTryAgain)
{
    auto product = DVAStoreKitProduct::initWithProductID(42);
    Strings answers;
    product->fetchInAppStoreWithCompletionBlock(
        [&](bool success, const auto& error) { answers.push_back("first " + describe(success, error)); });
    product->fetchInAppStoreWithCompletionBlock(
        [&](bool success, const auto& error) { answers.push_back("second " + describe(success, error)); });
    EXPECT_TRUE(product->isFetchInProgress());
    EXPECT_TRUE(answers.empty()) << "a load answers later";
    platform::drainMainLoop();
    const std::string failure = "failed 11 No store kit product view controller instances to open.";
    EXPECT_EQ(answers, (Strings{"first " + failure, "second " + failure}));
    EXPECT_FALSE(product->isFetchInProgress());
    EXPECT_FALSE(product->fetchSucceeded());

    product->fetchInAppStoreWithCompletionBlock(
        [&](bool success, const auto& error) { answers.push_back("retry " + describe(success, error)); });
    EXPECT_TRUE(product->isFetchInProgress());
    platform::drainMainLoop();
    EXPECT_EQ(answers.back(), "retry " + failure);
}

TEST(DVAStoreKitProductTest, AProductOpensOnceAndNeverWithoutASheet)
{
    auto product = DVAStoreKitProduct::initWithProductID(42);
    auto sheetOpener = DVAStoreKitProductOpener::initWithStoreKitProduct(product);
    ASSERT_NE(sheetOpener, nullptr);
    EXPECT_TRUE(product->isUsed());
    EXPECT_EQ(DVAStoreKitProductOpener::initWithStoreKitProduct(product), nullptr)
        << "a product is used once";

    Strings answers;
    auto record = [&](bool success, const auto& error) { answers.push_back(describe(success, error)); };
    sheetOpener->openWithRootViewControllerSlotCompletionBlock(nullptr, nullptr, record);
    product->fetchInAppStoreWithCompletionBlock(nullptr);
    sheetOpener->openWithRootViewControllerSlotCompletionBlock(nullptr, nullptr, record);
    EXPECT_TRUE(answers.empty()) << "outcomes arrive on the main queue";
    platform::drainMainLoop();
    EXPECT_EQ(answers, (Strings{"failed 11 Can't open unfetched store kit product instances.",
                                "failed 11 No store kit product view controller instances to open."}));
}

} // namespace
} // namespace ads
