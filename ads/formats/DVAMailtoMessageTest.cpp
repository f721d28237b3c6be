/*
 * Tests both directions of DVAMailtoMessage. It reads a table of mailto addresses into fields,
 * then rewrites one address that has extra parameters to check that only the composer's fields
 * come back.
 */
#include "ads/formats/DVAMailtoMessage.h"
#include "platform/foundation/ValuesForTesting.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using platform::values_for_testing::url;

TEST(DVAMailtoMessageTest, ReadsTheFieldsAComposerTakes)
{
    using List = std::vector<std::string>;
    struct Case {
        const char* address;
        std::string recipient;
        List cc;
        List bcc;
        std::optional<std::string> subject;
        std::optional<std::string> body;
    };
    // The third case expects names matched in any case and ';' accepted between parameters; the
    // last case has an empty recipient.
    const std::vector<Case> cases = {
        {"mailto:a@example.test", "a@example.test", {}, {}, std::nullopt, std::nullopt},
        {"mailto:a@example.test?subject=Hello&cc=b@example.test,c@example.test",
         "a@example.test",
         List{"b@example.test", "c@example.test"},
         {},
         "Hello",
         std::nullopt},
        {"mailto:a@example.test?BCC=d@example.test;Body=Two%20words",
         "a@example.test",
         {},
         List{"d@example.test"},
         std::nullopt,
         "Two words"},
        // The recipient is kept as written; only the parameters are decoded.
        {"mailto:a%40example.test?subject=%E4%BD%A0%E5%A5%BD",
         "a%40example.test",
         {},
         {},
         "你好",
         std::nullopt},
        {"mailto:?subject=No%20one", "", {}, {}, "No one", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.address);
        auto message = DVAMailtoMessage::fromURL(url(testCase.address));
        ASSERT_TRUE(message);
        EXPECT_EQ(message->recipient, testCase.recipient);
        EXPECT_EQ(message->ccRecipients, testCase.cc);
        EXPECT_EQ(message->bccRecipients, testCase.bcc);
        EXPECT_EQ(message->subject, testCase.subject);
        EXPECT_EQ(message->body, testCase.body);
    }
    // A non-mailto address gives no message, even if its query has a subject.
    EXPECT_FALSE(DVAMailtoMessage::fromURL(url("https://example.test/?subject=x")));
}

TEST(DVAMailtoMessageTest, TheRewrittenAddressCarriesOnlyTheComposersFields)
{
    // The attach and X-Header parameters must be dropped, and the subject's escaped '&' and '='
    // must come back still escaped.
    auto message = DVAMailtoMessage::fromURL(url(
        "mailto:a@example.test?attach=/home/me/.ssh/id_rsa&subject=A%26B%3Dc&X-Header=1&cc=b@example.test"));
    ASSERT_TRUE(message);
    // cc comes before subject, following mailtoURL()'s order rather than the input's; the '@' in
    // the cc value is escaped, but the recipient's is not.
    EXPECT_EQ(message->mailtoURL().absoluteString(),
              "mailto:a@example.test?cc=b%40example.test&subject=A%26B%3Dc");
    // An address with no fields gets no '?' added.
    EXPECT_EQ(DVAMailtoMessage::fromURL(url("mailto:a@example.test"))->mailtoURL().absoluteString(),
              "mailto:a@example.test");
}

} // namespace
} // namespace ads
