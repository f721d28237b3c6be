/*
 * Checks the description format against exact strings, with the provider registered before each
 * test and cleared after, as start-up would do. One test walks every relation, constant sign and
 * priority form. One shows addresses standing in for missing keys, also for a platform constraint
 * made outside the language. One checks the sizes of the name tables and that they are built once.
 */
#include "toolkit/layout/LYTDebugAdditions.h"

#include "platform/ui/View.h"
#include "toolkit/layout/LYTAdditions.h"
#include "toolkit/layout/LYTLayoutConstraint.h"
#include "toolkit/layout/LYTViewConstraint.h"
#include "toolkit/layout/LYTViewState.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace toolkit;
using platform::LayoutAttribute;
using platform::Rect;
using platform::View;

namespace {

std::string address(const void* object)
{
    // Formats with %p as the formatter does, so expected addresses match character for character.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", object);
    return buffer;
}

// The descriptions are registered for the process, as start-up does.
struct LYTDebugAdditionsTest : ::testing::Test {
    void SetUp() override { LYTDebugAdditions::registerDescriptions(); }
    void TearDown() override { platform::LayoutConstraint::setDescriptionProvider(nullptr); }
};

} // namespace

TEST_F(LYTDebugAdditionsTest, DescriptionsReadAsTheFormatSays)
{
    View root{Rect(0, 0, 320, 480)};
    View& a = root.addSubview(std::make_unique<View>());
    View& b = root.addSubview(std::make_unique<View>());
    lyt_setKey(a, "a");
    lyt_setKey(b, "b");
    // root has no key, so it appears by its address.
    std::string rootName = "View:" + address(&root);

    struct Case {
        std::function<void(LYTConstraintMaker&)> make;
        std::string expected;
    };
    const Case cases[] = {
        {[](LYTConstraintMaker& make) { make.width().equalTo(100).key("k"); },
         "<LYTLayoutConstraint:k View:a.width == 100>"},
        {[](LYTConstraintMaker& make) { make.height().lessThanOrEqualTo(0).key("k"); },
         "<LYTLayoutConstraint:k View:a.height <= 0>"},
        {[](LYTConstraintMaker& make) { make.left().offset(10).priorityHigh().key("k"); },
         "<LYTLayoutConstraint:k View:a.left == " + rootName + ".left + 10 ^high>"},
        {[&](LYTConstraintMaker& make) {
             // A constant of -8 against a second attribute prints as " - 8" after the multiplier.
             make.width().equalTo(lyt_height(b)).multipliedBy(0.5).offset(-8).key("k");
         },
         "<LYTLayoutConstraint:k View:a.width == View:b.height * 0.5 - 8>"},
        {[&](LYTConstraintMaker& make) { make.top().greaterThanOrEqualTo(b).key("k"); },
         "<LYTLayoutConstraint:k View:a.top >= View:b.top>"},
        {[&](LYTConstraintMaker& make) { make.centerY().equalTo(b).priority(999).key("k"); },
         "<LYTLayoutConstraint:k View:a.centerY == View:b.centerY ^999>"},
        {[&](LYTConstraintMaker& make) { make.lastBaseline().equalTo(b).priorityLow().key("k"); },
         "<LYTLayoutConstraint:k View:a.baseline == View:b.baseline ^low>"},
        {[&](LYTConstraintMaker& make) { make.trailingMargin().equalTo(b).priorityMedium().key("k"); },
         "<LYTLayoutConstraint:k View:a.trailingMargin == View:b.trailingMargin ^medium>"},
        {[&](LYTConstraintMaker& make) { make.height().equalTo(b).priority(50).key("k"); },
         "<LYTLayoutConstraint:k View:a.height == View:b.height ^fitting size>"},
    };
    for (const Case& testCase : cases) {
        // Remaking removes the previous case's constraint, so only this case's constraint is live
        // on a.
        auto made = lyt_remakeConstraints(a, testCase.make);
        // An empty result stops the case before its text is compared.
        auto live = dynamic_cast<LYTViewConstraint&>(*made.at(0)).layoutConstraint();
        ASSERT_TRUE(live) << testCase.expected;
        EXPECT_EQ(live->description(), testCase.expected);
    }
}

TEST_F(LYTDebugAdditionsTest, UnkeyedObjectsShowTheirAddress)
{
    View root{Rect(0, 0, 320, 480)};
    View& a = root.addSubview(std::make_unique<View>());
    auto made = lyt_makeConstraints(a, [](LYTConstraintMaker& make) { make.width().equalTo(0); });
    auto live = dynamic_cast<LYTViewConstraint&>(*made.at(0)).layoutConstraint();
    // Neither the constraint nor the view has a key, so both print as addresses; the zero constant
    // still shows because there is no second attribute.
    EXPECT_EQ(live->description(),
              "<LYTLayoutConstraint:" + address(live.get()) + " View:" + address(&a) + ".width == 0>");

    // A platform constraint made elsewhere describes itself the same way.
    auto foreign =
        platform::LayoutConstraint::create(a, LayoutAttribute::Left, platform::LayoutRelation::Equal, &root,
                                           LayoutAttribute::Left, 1, 0)
            .value();
    // The platform class prints its own class name; multiplier 1 and constant 0 are both left out.
    EXPECT_EQ(foreign->description(), "<LayoutConstraint:" + address(foreign.get()) + " View:" + address(&a) +
                                          ".left == View:" + address(&root) + ".left>");
}

TEST_F(LYTDebugAdditionsTest, NameTablesHoldEveryValue)
{
    EXPECT_EQ(LYTDebugAdditions::layoutRelationDescriptionsByValue().size(), 3u);
    // 21 entries collapse to 20 because baseline and last baseline share a value.
    EXPECT_EQ(LYTDebugAdditions::layoutAttributeDescriptionsByValue().size(), 20u);
    EXPECT_EQ(LYTDebugAdditions::layoutPriorityDescriptionsByValue().size(), 5u);
    // The same address on two calls shows the table is a function-local static built once.
    EXPECT_EQ(&LYTDebugAdditions::layoutAttributeDescriptionsByValue(),
              &LYTDebugAdditions::layoutAttributeDescriptionsByValue());
}
