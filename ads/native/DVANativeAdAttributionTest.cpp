/*
 * Checks parsing through case tables: duration thresholds, colour components, and text size
 * clamps. It loads icons from a local ad server that serves PNG fixtures and a 404, then lays out
 * the badge in a container and checks its geometry. It also checks that DVAAdChoicesView centres
 * its content view and ignores the same view being set twice.
 */
#include "ads/native/DVANativeAdAttribution.h"
#include "ads/native/DVAAdChoicesView.h"
#include "ads/native/DVANativeAdAttributionView.h"
#include "ads/native/DVANativeTestSupport.h"

#include "ads/foundation/DVAScopedSettings.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/ImageView.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

using namespace ads;

namespace {

// Takes the dictionary by value so each test can pass a braced literal. The pointer is used only
// during this call.
std::shared_ptr<DVANativeAdAttribution> attributionOf(platform::Dictionary dictionary)
{
    return DVANativeAdAttribution::initWithDictionary(&dictionary);
}

TEST(DVANativeAdAttributionTest, DurationsFromMillisecondsWithTheirDefaults)
{
    struct Case {
        const char* name;
        platform::Dictionary dictionary;
        double presentation;
        double animation;
    };
    // 20 ms and 49.9 ms fall below 0.05 s and give the defaults 4 and 1. 50 ms is kept as 0.05. A
    // string, an array or infinity also gives the defaults.
    const Case cases[] = {
        {"absent", {}, 4.0, 1.0},
        {"below 0.05 s", {{"presentation_ms", 20}, {"animation_ms", 49.9}}, 4.0, 1.0},
        {"0.05 s exactly", {{"presentation_ms", 50}, {"animation_ms", 50}}, 0.05, 0.05},
        {"given", {{"presentation_ms", 2500}, {"animation_ms", 300}}, 2.5, 0.3},
        {"not numbers", {{"presentation_ms", "2500"}, {"animation_ms", platform::Array{}}}, 4.0, 1.0},
        {"not finite", {{"presentation_ms", std::numeric_limits<double>::infinity()}}, 4.0, 1.0},
    };
    for (const auto& testCase : cases) {
        // Names the failing case in gtest's output, since all cases share one loop.
        SCOPED_TRACE(testCase.name);
        auto attribution = attributionOf(testCase.dictionary);
        EXPECT_DOUBLE_EQ(attribution->iconPresentationDuration(), testCase.presentation);
        EXPECT_DOUBLE_EQ(attribution->iconAnimationDuration(), testCase.animation);
    }
    // A null dictionary takes the same all-default path: 4 s presentation and no text.
    auto missing = DVANativeAdAttribution::initWithDictionary(nullptr);
    EXPECT_EQ(missing->iconPresentationDuration(), 4.0);
    EXPECT_FALSE(missing->text());
}

TEST(DVANativeAdAttributionTest, ColoursAndTextSizeWithTheirDefaults)
{
    struct Case {
        const char* name;
        platform::Value textColor;
        platform::Color expectedText;
        platform::Value backgroundColor;
        platform::Color expectedBackground;
    };
    const platform::Color defaultText(12 / 255.0, 174 / 255.0, 206 / 255.0, 1);
    const platform::Color defaultBackground(0.8, 0.8, 0.8, 1);
    // "without blue" misses b, and its background r is the string "255", so both colours fall
    // back. In "out of range", 1000, -5 and a=7 clamp to (1, 0, 0, 1), and a background given as a
    // string is not a dictionary, so it gets the default.
    const Case cases[] = {
        {"absent", nullptr, defaultText, nullptr, defaultBackground},
        {"complete", platform::Dictionary{{"r", 255}, {"g", 0}, {"b", 51}, {"a", 0.5}},
         platform::Color(1, 0, 0.2, 0.5), platform::Dictionary{{"r", 0}, {"g", 0}, {"b", 0}},
         platform::Color(0, 0, 0, 1)},
        {"without blue", platform::Dictionary{{"r", 255}, {"g", 0}}, defaultText,
         platform::Dictionary{{"r", "255"}, {"g", 0}, {"b", 0}}, defaultBackground},
        {"out of range", platform::Dictionary{{"r", 1000}, {"g", -5}, {"b", 0}, {"a", 7}},
         platform::Color(1, 0, 0, 1), "#ffffff", defaultBackground},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto attribution =
            attributionOf({{"text_color", testCase.textColor}, {"bg_color", testCase.backgroundColor}});
        EXPECT_EQ(attribution->textColor(), testCase.expectedText);
        EXPECT_EQ(attribution->backgroundColor(), testCase.expectedBackground);
    }
    // Absent gives 12, 9 is kept, 1e9 is capped to kMaximumTextSize, and -3 falls back to 12.
    EXPECT_EQ(attributionOf({})->font().pointSize(), 12);
    EXPECT_EQ(attributionOf({{"text_size", 9}})->font().pointSize(), 9);
    EXPECT_EQ(attributionOf({{"text_size", 1e9}})->font().pointSize(),
              DVANativeAdAttribution::kMaximumTextSize);
    EXPECT_EQ(attributionOf({{"text_size", -3}})->font().pointSize(), 12);
}

// Each test gets a fresh local server with three PNG sizes and one 404 path. m_expectedRequests is
// a running total across the loads in a test.
class DVANativeAdAttributionLoadTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto started = adserver::AdServer::start({});
        ASSERT_FALSE(started.isError());
        m_server = started.releaseValue();
        m_server->addFixture("/adchoices/i.png",
                             {.contentType = "image/png", .body = DVATestPNGBytes(30, 30)});
        m_server->addFixture("/adchoices/wide.png",
                             {.contentType = "image/png", .body = DVATestPNGBytes(60, 20)});
        m_server->addFixture("/adchoices/tall.png",
                             {.contentType = "image/png", .body = DVATestPNGBytes(20, 40)});
        m_server->addFixture("/adchoices/missing.png", {.status = 404, .body = "<html>Not Found</html>"});
    }
    // Scale 2 here is why the layout test expects icon points to be pixels divided by 2.
    platform::Value image(const std::string& path) const
    {
        return platform::Dictionary{{"url", m_server->url(path)}, {"scale", 2}};
    }
    // What the completions got, in order.
    std::vector<std::string> load(DVANativeAdAttribution& attribution)
    {
        std::vector<std::string> outcomes;
        // Records each completion as "ok" or "error <code>", so an extra call shows up as a second
        // entry.
        attribution.loadAssetsWithCompletionHandler([&](std::optional<platform::Error> error) {
            outcomes.push_back(error ? "error " + std::to_string(error->code()) : "ok");
        });
        // The completion always comes on a later main-queue turn, so the loop has to be spun.
        EXPECT_TRUE(platform::spinUntil([&] { return !outcomes.empty(); }));
        // Whatever is still loading finishes.
        platform::spinUntil([&] { return m_server->requests().size() >= m_expectedRequests; },
                            std::chrono::milliseconds(500));
        platform::drainMainLoop();
        return outcomes;
    }

    DVAScopedSettings m_settings;
    std::unique_ptr<adserver::AdServer> m_server;
    std::size_t m_expectedRequests{0};
};

TEST_F(DVANativeAdAttributionLoadTest, IconsLoadOnceAndTheFirstFailureIsReportedAtOnce)
{
    // "nonsense" is not a dictionary and is skipped, and "image" is ignored beside "images", so
    // two requests are made and two icons result.
    auto attribution = attributionOf(
        {{"images", platform::Array{image("/adchoices/wide.png"), "nonsense", image("/adchoices/tall.png")}},
         {"image", image("/adchoices/i.png")}});
    // The request totals run 2, then 2 again for the empty list (which makes no request), 3 after
    // the single icon, and 5 after the two failing-test icons.
    m_expectedRequests = 2;
    EXPECT_EQ(load(*attribution), std::vector<std::string>{"ok"});
    ASSERT_EQ(attribution->icons().size(), 2u) << "\"image\" counts only without \"images\"";

    // An empty "images" list still hides "image". With no icons, the load completes at once.
    auto emptyList = attributionOf({{"images", platform::Array{}}, {"image", image("/adchoices/i.png")}});
    EXPECT_EQ(load(*emptyList), std::vector<std::string>{"ok"});
    EXPECT_TRUE(emptyList->icons().empty()) << "\"images\" yielding nothing still hides \"image\"";

    auto single = attributionOf({{"image", image("/adchoices/i.png")}});
    m_expectedRequests = 3;
    EXPECT_EQ(load(*single), std::vector<std::string>{"ok"});
    EXPECT_EQ(single->icons().size(), 1u);

    auto failing = attributionOf(
        {{"images", platform::Array{image("/adchoices/missing.png"), image("/adchoices/i.png")}}});
    m_expectedRequests = 5;
    // The 404 reports once. i.png still loads afterwards, but the failed icon never counts, so
    // icons stays empty.
    EXPECT_EQ(load(*failing), std::vector<std::string>{"error 11"}) << "reported once, never again";
    EXPECT_TRUE(failing->icons().empty());
}

TEST_F(DVANativeAdAttributionLoadTest, TheBadgeReadsPaddingTextPaddingIcon)
{
    // The markup in the text must come out unchanged in the label.
    auto attribution = attributionOf(
        {{"text", "<b>AdChoices</b>"},
         {"text_size", 10},
         {"images", platform::Array{image("/adchoices/wide.png"), image("/adchoices/tall.png")}}});
    m_expectedRequests = 2;
    ASSERT_EQ(load(*attribution), std::vector<std::string>{"ok"});

    // The badge is pinned only to the container's top and right edges; its size comes from its own
    // constraints.
    platform::View container({0, 0, 320, 100});
    auto& view = container.addSubview(DVANativeAdAttributionView::initWithAttribution(*attribution));
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    MUST(container.addConstraint(MUST(platform::LayoutConstraint::create(
        view, platform::LayoutAttribute::Top, platform::LayoutRelation::Equal, &container,
        platform::LayoutAttribute::Top))));
    MUST(container.addConstraint(MUST(platform::LayoutConstraint::create(
        view, platform::LayoutAttribute::Right, platform::LayoutRelation::Equal, &container,
        platform::LayoutAttribute::Right))));
    container.layoutIfNeeded();

    EXPECT_FALSE(view.isHidden());
    EXPECT_EQ(view.textView().text(), "<b>AdChoices</b>") << "ad text is plain text";
    EXPECT_EQ(view.textView().font().pointSize(), 10);
    EXPECT_EQ(view.backgroundColor(), platform::Color(0.8, 0.8, 0.8, 1));
    EXPECT_EQ(view.layer().cornerRadius(), 3);
    EXPECT_TRUE(view.clipsToBounds());
    // The icon view is as large as the largest icon in each direction (points: pixels / 2).
    platform::Rect icon = view.iconView().frame();
    // The 60x20 and 20x40 pixel icons are 30x10 and 10x20 points, so the largest in each direction
    // is 30x20.
    EXPECT_EQ(icon.size, (platform::Size{30, 20}));
    platform::Rect text = view.textView().frame();
    // Matches the view's padding width of 0.37 times the label height, on both sides of the text.
    double padding = 0.37 * text.height();
    EXPECT_NEAR(text.x(), padding, 0.01);
    EXPECT_NEAR(icon.x(), text.maxX() + padding, 0.01);
    EXPECT_NEAR(view.bounds().width(), icon.maxX(), 0.01);
    EXPECT_NEAR(view.bounds().height(), std::max(text.height(), icon.height()), 0.01);
    EXPECT_NEAR(icon.midY(), view.bounds().height() / 2, 0.01) << "text and icon sit on one centre line";
    EXPECT_NEAR(view.frame().maxX(), 320, 0.01);
    // One image view for each of the two loaded icons; presentation keeps the 4 s default because
    // none was given.
    EXPECT_EQ(view.iconView().viewCount(), 2u);
    EXPECT_EQ(view.iconView().presentationDuration(), 4.0);

    // An empty dictionary gives no icons and no text, so the badge is created hidden.
    EXPECT_TRUE(DVANativeAdAttributionView::initWithAttribution(*attributionOf({}))->isHidden())
        << "a badge without icons or text is hidden";
}

TEST(DVAAdChoicesViewTest, TheContentViewShowsCentredAndSettingItAgainChangesNothing)
{
    platform::ViewSlot content(std::make_unique<platform::View>(platform::Rect(0, 0, 10, 10)));
    platform::View* contentView = content.get();
    DVAAdChoicesView adChoices({0, 0, 40, 40});
    // Setting the slot's view adds it as a subview of the AdChoices view.
    adChoices.setAdChoicesContentView(&content);
    ASSERT_EQ(adChoices.adChoicesContentView(), contentView);
    EXPECT_EQ(contentView->superview(), &adChoices);
    std::size_t constraints = adChoices.constraints().size();
    // Setting the same view again must add no second set of constraints.
    adChoices.setAdChoicesContentView(&content);
    EXPECT_EQ(adChoices.constraints().size(), constraints) << "the same view again does nothing";
    adChoices.layoutIfNeeded();
    // The 10x10 content is centred in the 40x40 view, at (20, 20).
    EXPECT_EQ(contentView->center(), (platform::Point{20, 20}));

    // The slot takes the view back before the content view is cleared, and afterwards it still
    // holds the same view.
    content.takeBack();
    adChoices.setAdChoicesContentView(nullptr);
    EXPECT_EQ(adChoices.adChoicesContentView(), nullptr);
    EXPECT_EQ(content.get(), contentView) << "the content view stays its owner's";
}

} // namespace
