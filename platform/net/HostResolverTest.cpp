/*
 * Drives HostResolver against names the machine answers itself, pumping the main loop with
 * spinUntil until a completion arrives. Covers addresses for "localhost" and literals,
 * CannotFindHost for names refused before any lookup, the blocking variant, and the rule that
 * cancel answers exactly once while destroying the resolver answers nothing.
 */
#include "platform/net/HostResolver.h"

#include "platform/net/URLError.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform {
namespace {

using Outcome = std::optional<ErrorOr<std::vector<std::string>>>;

// Only names the machine answers itself: the network here is closed.
ErrorOr<std::vector<std::string>> resolve(HostResolver& resolver, const std::string& name)
{
    Outcome outcome;
    resolver.resolve(name,
                     [&](ErrorOr<std::vector<std::string>> result) { outcome.emplace(std::move(result)); });
    // When spinUntil gives up, a distinct "no answer" error comes back, so the test's assertions
    // fail instead of reading an empty outcome.
    if (!spinUntil([&] { return outcome.has_value(); }))
        return Error("test", 0, "no answer");
    return std::move(*outcome);
}

bool contains(const std::vector<std::string>& addresses, const std::string& address)
{
    return std::ranges::find(addresses, address) != addresses.end();
}

TEST(HostResolverTest, ResolvesLocalNamesAndLiterals)
{
    HostResolver resolver;
    auto localhost = resolve(resolver, "localhost");
    ASSERT_FALSE(localhost.isError()) << localhost.error().debugDescription();
    // "localhost" may map to either family on a given machine, so either address passes.
    EXPECT_TRUE(contains(*localhost, "127.0.0.1") || contains(*localhost, "::1"));

    auto literal = resolve(resolver, "127.0.0.1");
    ASSERT_FALSE(literal.isError());
    // A literal resolves to itself and nothing else.
    EXPECT_EQ(*literal, std::vector<std::string>{"127.0.0.1"});
}

TEST(HostResolverTest, ANameThatCannotBeLookedUpIsAnErrorNotACrash)
{
    HostResolver resolver;
    // An empty name, a name with a NUL inside (length 8 keeps it), and bytes that are not valid
    // UTF-8: each fails isPlausibleHostName.
    for (const std::string& name : {std::string(), std::string("bad\0name", 8), std::string("\xff\xfe")}) {
        auto outcome = resolve(resolver, name);
        ASSERT_TRUE(outcome.isError());
        EXPECT_TRUE(isURLError(outcome.error(), URLErrorCode::CannotFindHost))
            << outcome.error().debugDescription();
    }
}

TEST(HostResolverTest, TheBlockingLookupAnswersAsTheOtherOne)
{
    auto literal = HostResolver::resolveSynchronously("::1");
    ASSERT_FALSE(literal.isError()) << literal.error().debugDescription();
    EXPECT_EQ(*literal, std::vector<std::string>{"::1"});
    auto localhost = HostResolver::resolveSynchronously("localhost");
    ASSERT_FALSE(localhost.isError()) << localhost.error().debugDescription();
    EXPECT_TRUE(contains(*localhost, "127.0.0.1") || contains(*localhost, "::1"));
    auto bad = HostResolver::resolveSynchronously(std::string("bad\0name", 8));
    ASSERT_TRUE(bad.isError());
    EXPECT_TRUE(isURLError(bad.error(), URLErrorCode::CannotFindHost));
}

TEST(HostResolverTest, CancelAnswersOnceAndDestructionAnswersNothing)
{
    int answers = 0;
    Outcome outcome;
    {
        HostResolver resolver;
        resolver.resolve("localhost", [&](ErrorOr<std::vector<std::string>> result) {
            ++answers;
            outcome.emplace(std::move(result));
        });
        // Cancelled right after starting; the outcome must be the Cancelled error, with one answer
        // only.
        resolver.cancel();
        ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
        ASSERT_TRUE(outcome->isError());
        EXPECT_TRUE(isURLError(outcome->error(), URLErrorCode::Cancelled));

        // Started and then left in flight as the block ends; the destructor drops its completion,
        // so this never counts.
        resolver.resolve("localhost", [&](ErrorOr<std::vector<std::string>>) { ++answers; });
    }
    // Gives any late GIO callback or posted answer time to arrive, so a second answer would show
    // in the count.
    spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(answers, 1);
}

} // namespace
} // namespace platform
