/*
 * Tests that a store sheet answers every load later on the main run loop, fails without a product
 * when no test catalog is set, and, with a fake catalog, loads only a numeric identifier the
 * catalog knows, shows the product once presented, and reports "Done" to its delegate.
 */
#include "platform/ui/StoreProductViewController.h"

#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/FakeStoreCatalog.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Counts "Done" reports; it derives from Weakable so the sheet can hold it through a WeakPtr.
class Finishing final : public Weakable, public StoreProductViewControllerDelegate {
public:
    void productViewControllerDidFinish(StoreProductViewController&) override { ++finished; }
    int finished{0};
};

struct Outcome {
    bool answered{false};
    bool result{false};
    std::optional<Error> error;
};

// Starts a load and spins the run loop until the completion has run, failing the test if it never
// does.
Outcome load(StoreProductViewController& sheet, const Dictionary& parameters)
{
    Outcome outcome;
    sheet.loadProductWithParameters(parameters, [&](bool result, const std::optional<Error>& error) {
        outcome = {true, result, error};
    });
    EXPECT_TRUE(spinUntil([&] { return outcome.answered; }));
    return outcome;
}

TEST(StoreProductViewControllerTest, WithoutAStoreNoProductLoadsLaterAndTheSheetShowsNone)
{
    StoreProductViewController sheet;
    bool answered = false;
    sheet.loadProductWithParameters({{StoreProductParameterITunesItemIdentifier, 1234}},
                                    [&](bool, const std::optional<Error>&) { answered = true; });
    // Checked straight after the call, this proves the answer is not given synchronously.
    EXPECT_FALSE(answered) << "a store answers later";
    EXPECT_TRUE(spinUntil([&] { return answered; }));
    // The second load gets the full outcome, which without a test catalog must be a failure in the
    // catalog's error domain.
    auto outcome = load(sheet, {{StoreProductParameterITunesItemIdentifier, 1234}});
    EXPECT_FALSE(outcome.result);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain(), StoreCatalog::ErrorDomain);
    EXPECT_FALSE(sheet.product());
}

TEST(StoreProductViewControllerTest, ACatalogsProductIsShownAndDoneTellsTheDelegate)
{
    ScopedFakeStoreCatalog catalog;
    // The fake catalog knows only product 42.
    catalog->products[42] = {42, "Tonal Phrases", "Example Publisher"};
    // Reset before and after so application state from this test neither comes from nor leaks into
    // others.
    Application::shared().resetForTesting();
    {
        Window window({0, 0, 320, 480});
        window.setRootViewController(std::make_unique<ViewController>());
        window.makeKeyAndVisible();
        auto sheet = std::make_shared<StoreProductViewController>();
        Finishing finishing;
        sheet->setDelegate(&finishing);
        // Only the last case loads: 7 is unknown to the catalog, "42" is a string rather than a
        // number, and the empty dictionary names nothing.
        for (auto [parameters, loads] : std::vector<std::pair<Dictionary, bool>>{
                 {{{StoreProductParameterITunesItemIdentifier, 7}}, false},
                 {{{StoreProductParameterITunesItemIdentifier, "42"}}, false},
                 {{}, false},
                 {{{StoreProductParameterITunesItemIdentifier, 42}}, true},
             }) {
            EXPECT_EQ(load(*sheet, parameters).result, loads);
        }
        // Presenting after the load makes loadView find the product already there and fill the
        // label at once.
        window.rootViewController()->presentViewController(sheet, false);
        window.layoutIfNeeded();
        // The label is found by its text, name and seller on two lines.
        EXPECT_NE(window.viewWithAccessibilityLabel("Tonal Phrases\nExample Publisher"), nullptr);
        auto* done = dynamic_cast<Button*>(window.viewWithAccessibilityLabel("Done"));
        ASSERT_NE(done, nullptr);
        // Simulates a tap, which must reach the delegate exactly once.
        done->sendActionsForControlEvents(ControlEvents::TouchUpInside);
        EXPECT_EQ(finishing.finished, 1);
        // Dismissed before the window and delegate go out of scope.
        window.rootViewController()->dismissViewControllerAnimated(false);
    }
    Application::shared().resetForTesting();
}

} // namespace
} // namespace platform
